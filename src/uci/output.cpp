#include "uci/output.h"

#include <cinttypes>
#include <cstdio>

#include "board/notation.h"
#include "search/qsearch.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace vornaxel {

constinit thread_local int SelDepth = 0;
int LastPrintedScore = 0;
int32_t LastInfoTime = 0;
int ShowCurrLine = 0;
bool InfoOutputOff = false;

namespace {

// The tablebase hits, while tables are loaded: "tbhits N ".
void print_tbhits() {
    if (tb_largest() > 0) std::printf("tbhits %" PRIu64 " ", total_tbhits());
}

}  // namespace

void print_move(Move move) {
    char text[8];
    std::printf("%s ", move_to_text(move, text));
}

void print_pv_line(const Move* pv, int depth, int score, int multipv) {
    if (depth > MAX_SEARCH_PLY) return;
    const int seldepth = depth > SelDepth ? depth : SelDepth;
    // A stopped search returns scores of lines it never finished.
    if (SearchStatus == Stop) score = LastPrintedScore;
    else LastPrintedScore = score;
    if (InfoOutputOff) return;
    const int32_t elapsed = elapsed_ms();
    const uint64_t nodes = total_nodes();
    if (score >= 29700 || score <= -29700) {
        const int distance = score > 0 ? (30001 - score) / 2 : -((score + 30000) / 2);
        std::printf("info multipv %d depth %d seldepth %d score mate %d time %d nodes %" PRIu64 " ", multipv, depth,
                    seldepth, distance, elapsed, nodes);
    } else {
        std::printf("info multipv %d depth %d seldepth %d score cp %d time %d nodes %" PRIu64 " ", multipv, depth,
                    seldepth, score * 100 / 256, elapsed, nodes);
    }
    if (elapsed > 0) std::printf("nps %" PRIu64 " ", nodes * 1000 / uint64_t(elapsed));
    print_tbhits();
    std::printf("pv ");
    for (; *pv; pv++) print_move(*pv);
    std::printf("\n");
}

namespace {

// "info nodes N nps M tbhits B time T hashfull H"; nps is left out while no
// time has passed, tbhits while no tablebase is loaded.
void print_nodes_line(int32_t elapsed) {
    const uint64_t nodes = total_nodes();
    std::printf("info nodes %" PRIu64 " ", nodes);
    if (elapsed > 0) std::printf("nps %" PRIu64 " ", nodes * 1000 / uint64_t(elapsed));
    print_tbhits();
    std::printf("time %d hashfull %d\n", elapsed, tt_hashfull());
}

}  // namespace

void print_node_info(int32_t elapsed) {
    if (elapsed < 1000) {
        LastInfoTime = 0;
        return;
    }
    if (int64_t(elapsed) - LastInfoTime < 1000) return;
    if (!InfoOutputOff) {
        print_nodes_line(elapsed);
        if (ShowCurrLine) print_current_line();
    }
    LastInfoTime = elapsed;
}

void print_search_totals() {
    if (!InfoOutputOff) print_nodes_line(elapsed_ms());
}

void print_finished_position(bool mated) {
    if (!InfoOutputOff) std::printf("info depth 0 score %s 0\n", mated ? "mate" : "cp");
}

void print_current_line() {
    if (InfoOutputOff) return;
    std::printf("info currline ");
    for (int ply = 0; ply < Ply; ply++) print_move(PlyStack[ply].move);
    std::printf("\n");
}

void print_iteration_line(int depth) {
    if (depth > MAX_SEARCH_PLY || InfoOutputOff) return;
    std::printf("info depth %d seldepth %d\n", depth, depth > SelDepth ? depth : SelDepth);
}

void print_current_move(Move move, int number) {
    if (InfoOutputOff) return;
    std::printf("info currmove ");
    print_move(move);
    std::printf("currmovenumber %d\n", number);
}

}  // namespace vornaxel
