#include "search/timecontrol.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "search/level.h"
#include "search/root.h"
#include "search/threads.h"
#include "uci/console.h"
#include "uci/main.h"
#include "uci/output.h"

namespace vornaxel {

Relaxed<int32_t> SearchStatus = Thinking;

int32_t SearchStartTime = 0;
int32_t TargetTime = 0;
int32_t MaxTime = 0;
int32_t InfiniteSearch = 0;
int32_t DepthLimit = 0;
int32_t NodeLimit = 0;
int32_t MoveTimeLimit = 0;
int32_t MoveTimeStart = 0;
constinit thread_local int32_t PollInterval = POLL_INTERVAL;
constinit thread_local int32_t PollCounter = 0;

bool InputPollOff = false;

namespace {

// Milliseconds since the first reading; counting from the process start keeps the
// 32-bit wrap-around weeks away, so differences never overflow in practice.
int64_t monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The best root move's share of all nodes: totalNodes > NodeCount * percent / 100.
bool best_move_share_above(uint64_t percent) {
    return RootMoves[0].totalNodes > NodeCount * percent / 100;
}

// The easy-move shortcut: the clearly best move has taken (nearly) all the effort.
bool easy_move_settled(int32_t elapsed) {
    return (best_move_share_above(85) && elapsed > TargetTime / 16) ||
           (best_move_share_above(99) && elapsed > TargetTime / 32);
}

// The clock may end the search once one root move has its score: however
// little time is left, the move played was searched.
bool clock_may_end_search() { return BestMove != 0 || NodeCount >= FIRST_RESULT_NODES; }

}  // namespace

int32_t elapsed_ms() { return int32_t(uint32_t(now_ms()) - uint32_t(SearchStartTime)); }

int32_t now_ms() {
    static const int64_t base = monotonic_ms();
    return int32_t(uint32_t(uint64_t(monotonic_ms() - base)));
}

int input_available() { return console_input_pending() ? 1 : 0; }

void poll_input() {
    if (InputPollOff || !input_available()) return;
    static std::string line;
    if (!console_read_input_line(line)) line = "quit\n";
    if (command_word_is(line.c_str(), "quit")) {
        engine_quit();
    } else if (command_word_is(line.c_str(), "stop")) {
        SearchStatus = Stop;
    } else if (command_word_is(line.c_str(), "ponderhit")) {
        on_ponderhit();
    } else if (command_word_is(line.c_str(), "isready")) {
        // A GUI waits for this answer; the search goes on.
        std::printf("readyok\n");
    } else if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
        // Anything else (a new position, options, the next go) is the GUI's next
        // step: it runs, in order, once this search has given its bestmove.
        console_defer_line(line);
    }
}

namespace {

// Counts the nodes of every search thread.
bool node_limit_reached() { return NodeLimit != 0 && total_nodes() >= uint64_t(int64_t(NodeLimit)); }

// The limits no search may pass, checked also before its first iteration: the
// maximum of a timed search (once it has a scored move), the node limit and
// the move time.
bool hard_limit_reached(int32_t elapsed) {
    if (!InfiniteSearch && elapsed > MaxTime && clock_may_end_search()) return true;
    if (node_limit_reached()) return true;
    return MoveTimeLimit != 0 && int32_t(uint32_t(now_ms()) - uint32_t(MoveTimeStart)) >= MoveTimeLimit;
}

// The depth limit counts completed iterations; IterationDepth is the one under way.
bool depth_limit_reached() { return DepthLimit != 0 && IterationDepth > DepthLimit; }

bool has_search_limit() { return DepthLimit != 0 || NodeLimit != 0 || MoveTimeLimit != 0; }

int32_t node_limit_poll_interval() {
    // A limit already reached (while pondering it does not apply) needs no closer look.
    if (NodeLimit <= 0) return POLL_INTERVAL;
    // One reading: the helpers go on counting meanwhile.
    const uint64_t limit = uint64_t(int64_t(NodeLimit)), nodes = total_nodes();
    if (nodes >= limit) return POLL_INTERVAL;
    const uint64_t left = limit - nodes;
    return left < uint64_t(POLL_INTERVAL) ? int32_t(left) : POLL_INTERVAL;
}

}  // namespace

int32_t next_poll_interval() { return level_poll_interval(node_limit_poll_interval()); }

namespace {

void apply_stop_rules() {
    const int32_t elapsed = elapsed_ms();
    print_node_info(elapsed);
    // What the search printed since the last poll (its iteration lines) goes out now.
    console_flush();
    // A playing level that has thought enough searches no further, also while
    // it ponders: a search the GUI must end waits for its word, then ends.
    if (level_budget_spent()) {
        wait_for_search_end();
        return;
    }
    if (SearchStatus == Pondering) return;
    if (hard_limit_reached(elapsed)) {
        SearchStatus = Stop;
        return;
    }
    if (IterationDepth < 2 || InfiniteSearch || !clock_may_end_search()) return;
    // 64-bit product: a huge clock must not wrap the limit into the past.
    if ((CurrMoveNumber == 1 && elapsed > TargetTime) ||
        (!ResearchingRoot && int64_t(elapsed) > 6 * int64_t(TargetTime)))
        SearchStatus = Stop;
}

}  // namespace

void periodic_check() {
    apply_stop_rules();
    PollInterval = next_poll_interval();
}

void on_ponderhit() {
    // A ponderhit that comes late, after the search ended its pondering, changes nothing.
    if (SearchStatus != Pondering) return;
    // "go ponder infinite": still only "stop" ends it.
    if (InfiniteSearch && !has_search_limit()) return;
    // From here on the limits apply; a move time counts from this moment.
    MoveTimeStart = now_ms();
    const int32_t elapsed = elapsed_ms();
    bool stop = depth_limit_reached() || hard_limit_reached(elapsed);
    if (!InfiniteSearch && clock_may_end_search())
        stop = stop || (IterationDepth >= 2 && RootMoveCount == 1) || MateIterations >= 2 ||
               (elapsed > TargetTime && (CurrMoveNumber == 1 || !ScoreDropped)) ||
               (IterationDepth >= 5 && EasyMove != 0 && easy_move_settled(elapsed));
    SearchStatus = stop ? Stop : PonderHit;
}

bool root_scoring_cut_ends_search() {
    const bool only_depth_bounds_it = InfiniteSearch && DepthLimit != 0 && NodeLimit == 0 && MoveTimeLimit == 0;
    return only_depth_bounds_it && SearchStatus != Pondering;
}

bool search_waits_for_gui() {
    if (InputPollOff) return false;  // a tester's own search: nobody will send stop
    return SearchStatus == Pondering || (InfiniteSearch && !has_search_limit());
}

void wait_for_search_end() {
    while (SearchStatus != Stop) {
        if (!search_waits_for_gui()) {
            SearchStatus = Stop;
            return;
        }
        // Nothing changes while waiting, so no node line is printed.
        console_wait_input(1000);
        poll_input();
    }
}

namespace {
bool iteration_end_rules(int score) {
    if (score >= 29800 || score <= -29800) MateIterations++;
    const bool clocked = !InfiniteSearch && SearchStatus != Pondering;
    if (clocked && RootMoveCount == 1 && IterationDepth >= 5) return true;
    if (clocked && MateIterations >= 2 && IterationDepth >= 3) return true;
    if (EasyMove != BestLine[0]) EasyMove = 0;
    const int32_t elapsed = elapsed_ms();
    if (IterationDepth >= 5 && EasyMove != 0 && clocked && easy_move_settled(elapsed)) return true;
    // No new iteration once five eighths of the target are gone.
    if (clocked && int64_t(elapsed) > int64_t(TargetTime) * 80 / 128) return true;
    return false;
}
}  // namespace

bool iteration_end_check(int score) {
    if (!iteration_end_rules(score)) return false;
    SearchStatus = Stop;
    return true;
}

}  // namespace vornaxel
