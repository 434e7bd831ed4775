#include "search/timecontrol.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "search/root.h"
#include "uci/console.h"
#include "uci/main.h"
#include "uci/output.h"

namespace vornaxel {

int32_t SearchStatus = Thinking;

int32_t SearchStartTime = 0;
int32_t TargetTime = 0;
int32_t MaxTime = 0;
int32_t InfiniteSearch = 0;
int32_t DepthLimit = 0;
int32_t NodeLimit = 0;
int32_t MoveTimeLimit = 0;
int32_t PollInterval = 20000;
int32_t PollCounter = 0;

bool InputPollOff = false;

namespace {

// Milliseconds since the first reading; counting from the process start keeps the
// 32-bit wrap-around weeks away, so differences never overflow in practice.
int64_t monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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

}  // namespace

int32_t elapsed_ms() { return int32_t(uint32_t(now_ms()) - uint32_t(SearchStartTime)); }

int32_t now_ms() {
    static const int64_t base = monotonic_ms();
    return int32_t(uint32_t(uint64_t(monotonic_ms() - base)));
}

int input_available() { return console_input_pending() ? 1 : 0; }

void poll_input() {
    if (InputPollOff || !input_available()) return;
    static char line[255];
    if (!console_read_line(line, sizeof line)) std::strcpy(line, "quit\n");
    if (prefix_match(line, "quit", 4) == 0) {
        engine_quit();
    } else if (prefix_match(line, "stop", 4) == 0) {
        SearchStatus = Stop;
    } else if (prefix_match(line, "ponderhit", 9) == 0) {
        on_ponderhit();
    } else if (prefix_match(line, "isready", 7) == 0) {
        // A GUI waits for this answer; the search goes on.
        std::printf("readyok\n");
    }
}

void periodic_check() {
    const int32_t elapsed = elapsed_ms();
    print_node_info(elapsed);
    if (SearchStatus == Pondering || IterationDepth < 2) return;
    if (!InfiniteSearch) {
        // 64-bit products: a huge clock must not wrap the limit into the past.
        if (elapsed > MaxTime || (CurrMoveNumber == 1 && elapsed > TargetTime) ||
            (!ResearchingRoot && int64_t(elapsed) > 6 * int64_t(TargetTime)))
            SearchStatus = Stop;
    }
    if (NodeLimit != 0 && NodeCount >= uint64_t(int64_t(NodeLimit))) SearchStatus = Stop;
    if (MoveTimeLimit != 0 && elapsed >= MoveTimeLimit) SearchStatus = Stop;
}

void on_ponderhit() {
    if (InfiniteSearch) return;
    const int32_t elapsed = elapsed_ms();
    const bool stop = (IterationDepth >= 2 && RootMoveCount == 1) || MateIterations >= 2 || elapsed > MaxTime ||
                      (elapsed > TargetTime && (CurrMoveNumber == 1 || !ScoreDropped)) ||
                      (IterationDepth >= 5 && EasyMove != 0 && easy_move_settled(elapsed));
    SearchStatus = stop ? Stop : PonderHit;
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
