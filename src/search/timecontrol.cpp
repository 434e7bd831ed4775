#include "search/timecontrol.h"

#include <algorithm>
#include <chrono>

#include "board/board.h"
#include "search/level.h"
#include "search/root.h"
#include "search/threads.h"
#include "uci/console.h"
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

int32_t answer_reserve_ms(int threads) {
    return ANSWER_RESERVE_MS + ANSWER_RESERVE_PER_HELPER_MS * (std::clamp(threads, 1, 1 << 20) - 1);
}

int32_t elapsed_ms() { return int32_t(uint32_t(now_ms()) - uint32_t(SearchStartTime)); }

int32_t now_ms() {
    static const int64_t base = monotonic_ms();
    return int32_t(uint32_t(uint64_t(monotonic_ms() - base)));
}

bool node_limit_reached() { return NodeLimit != 0 && total_nodes() >= uint64_t(int64_t(NodeLimit)); }

int32_t node_limit_poll_interval() {
    // A limit already reached (while pondering it does not apply) needs no closer look.
    if (NodeLimit <= 0) return POLL_INTERVAL;
    // One reading: the other threads go on counting meanwhile.
    const uint64_t limit = uint64_t(int64_t(NodeLimit)), nodes = total_nodes();
    if (nodes >= limit) return POLL_INTERVAL;
    // Each thread takes its share of what is left, and of one interval, before
    // it looks again: also a thread that the system left waiting since its
    // last look, and that resumes after the others reached the limit, passes
    // it by its share of an interval at most.
    const uint64_t left = limit - nodes;
    const uint64_t share = std::min<uint64_t>(left, POLL_INTERVAL) / uint64_t(threads_in_search());
    return share < 1 ? 1 : int32_t(share);
}

namespace {

// The limits no search may pass, checked also before its first iteration: the
// maximum of a timed search (once it has a scored move), the node limit, the
// move time and the first iteration of a search bounded by its depth alone.
bool hard_limit_reached(int32_t elapsed) {
    if (!InfiniteSearch && elapsed > MaxTime && clock_may_end_search()) return true;
    if (node_limit_reached() || first_iteration_overrun()) return true;
    return MoveTimeLimit != 0 && int32_t(uint32_t(now_ms()) - uint32_t(MoveTimeStart)) >= MoveTimeLimit;
}

// The depth limit counts completed iterations; IterationDepth is the one under way.
bool depth_limit_reached() { return DepthLimit != 0 && IterationDepth > DepthLimit; }

bool has_search_limit() { return DepthLimit != 0 || NodeLimit != 0 || MoveTimeLimit != 0; }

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

bool first_iteration_overrun() {
    const bool only_depth_bounds_it = InfiniteSearch && DepthLimit != 0 && NodeLimit == 0 && MoveTimeLimit == 0;
    // The first iteration is under way while IterationDepth is 2 (1 while the
    // root list is scored).
    return only_depth_bounds_it && IterationDepth <= 2 && NodeCount >= DEPTH_ONLY_FIRST_ITERATION_NODES;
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
