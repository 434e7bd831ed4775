// The clock, the search status, input polling during a search and the stop rules.
#pragma once
#include <cstdint>

#include "board/relaxed.h"

namespace vornaxel {

// Shared by all search threads: every node of every thread reads it; the main
// thread sets it, and a helper only to Stop (at the node limit).
enum : int32_t { Thinking = 1, Pondering = 2, PonderHit = 3, Stop = 4 };
extern Relaxed<int32_t> SearchStatus;

extern int32_t SearchStartTime;
extern int32_t TargetTime;
extern int32_t MaxTime;
extern int32_t InfiniteSearch;
extern int32_t DepthLimit;
extern int32_t NodeLimit;
extern int32_t MoveTimeLimit;
// The move time counts from here: the go command, or the ponderhit of a ponder search.
extern int32_t MoveTimeStart;
// Each thread's own: the main thread shortens its interval before a node
// limit, the helpers keep the standard one.
extern constinit thread_local int32_t PollInterval;
extern constinit thread_local int32_t PollCounter;  // each thread's own nodes since its last poll

// Nodes between two looks at the input and the clock: small enough that a
// move time or the maximum is overrun by a millisecond or two, not by tens.
constexpr int32_t POLL_INTERVAL = 1000;

// A search under a budget (a clock, a playing level) ends no sooner than one
// root move has its score (a level: its whole first iteration), so that the
// move it plays was searched at all. Real positions get that within a few
// thousand nodes; in a crowded one (many queens) it could take seconds, and
// past these nodes the budget applies regardless.
constexpr uint64_t FIRST_RESULT_NODES = 100000;

// Nodes the root list's quiescence scores may take together. Real positions
// need a few thousand at most, a crowded one could need minutes: the moves
// still unscored when these are spent are ordered by a static guess, and the
// iterations begin. Well below FIRST_RESULT_NODES, so that a budget spent on
// a crowded list finds its first iteration under way.
constexpr uint64_t ROOT_SCORING_NODES = 20000;
static_assert(ROOT_SCORING_NODES < FIRST_RESULT_NODES);

// Kept back from the clock besides "Move Overhead": the engine's own answer,
// from the poll that finds the maximum passed to "bestmove" on the pipe (the
// clock's last millisecond, the nodes to that poll, every helper leaving its
// search, which the main thread waits for, the last lines). Without it a move
// on a clock that its increment dwarfs took the whole clock and more. On a
// machine loaded twice over, the answer came up to 5 ms after the maximum at
// one thread and up to 28 at eight, most of it the helpers' leaving.
constexpr int32_t ANSWER_RESERVE_MS = 10;
constexpr int32_t ANSWER_RESERVE_PER_HELPER_MS = 3;
// The reserve for a search on `threads` threads.
int32_t answer_reserve_ms(int threads);

// Set while a tester command searches on its own: input is left for the command loop.
extern bool InputPollOff;

// Milliseconds of a monotonic clock, wrapping in 32 bits; only differences are used.
int32_t now_ms();
// Milliseconds since the go command.
int32_t elapsed_ms();

// The main thread's look at the clock every PollInterval nodes: the node line
// and the stop rules; then the nodes to the next poll.
void periodic_check();
// The node limit counts the nodes of every thread in the search.
bool node_limit_reached();
// The nodes a thread searches before it looks at the node limit again: its
// share of the nodes left (all of them at one thread), at most POLL_INTERVAL.
int32_t node_limit_poll_interval();
// The nodes from now to the next poll: never past the node limit, so that a
// node-limited search stops on the limit itself, and fine enough for a playing
// level's budget.
int32_t next_poll_interval();
void on_ponderhit();

// Nodes that a search only its depth would end (no clock, node or move-time
// limit) may spend before its first iteration is complete: in a crowded position (many
// queens) the first iteration could run for minutes, and nothing else would
// bound it. Real positions need a few thousand; such a search that runs out
// answers as if stopped.
constexpr uint64_t DEPTH_ONLY_FIRST_ITERATION_NODES = 1000000;
// True at a poll once a search bounded by its depth alone has spent them.
bool first_iteration_overrun();

// True while the search may not end by itself: pondering, or an infinite search
// with no depth, node or move-time limit. Such a search waits for the GUI's word.
bool search_waits_for_gui();

// Called once deeper iterations can find nothing more: waits on the input,
// without printing, until a command or a limit ends the search.
void wait_for_search_end();

// After every completed iteration: true when the search must end now.
bool iteration_end_check(int score);

}  // namespace vornaxel
