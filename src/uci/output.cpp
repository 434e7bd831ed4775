#include "uci/output.h"

#include <cinttypes>
#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/node.h"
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

// The game is over by rule in the position on the board: the fifty-move
// counter has run out, or the position stands for the third time (the search
// scores the second time as a draw, but the game goes on).
bool drawn_by_rule() {
    if (Rule50 >= 100) return true;
    const int window = GamePly < Rule50 ? GamePly : Rule50;
    int seen = 0;
    for (int back = 2; back <= window; back += 2)
        if (KeyHistory[GamePly - back] == HashKey && ++seen == 2) return true;
    return false;
}

bool playable(Move move) {
    return BoardSq[move_from(move)] == piece_code(Side, move_piece(move)) && is_legal_by_make(move);
}

// How many moves of a line the game can play: none after a position that a
// rule has drawn (in check when the counter runs out the search looks one
// move further), none from a move that cannot be played. The line is played
// out on the board, which is then put back as it was.
int moves_before_game_end(const Move* pv) {
    static PositionRecord root;  // the main thread's: it alone prints
    save_position(root);
    const int ply = Ply;
    int n = 0;
    while (pv[n] && playable(pv[n])) {
        make_move(pv[n++]);
        if (drawn_by_rule()) break;
    }
    // The thread's own state only: the castling files are shared with the helpers.
    restore_thread_position(root);
    Ply = ply;
    return n;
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
    const int shown = moves_before_game_end(pv);
    for (int i = 0; i < shown; i++) print_move(pv[i]);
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
    // A null move is no move of the game: the line shown ends before it.
    for (int ply = 0; ply < Ply && PlyStack[ply].move; ply++) print_move(PlyStack[ply].move);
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
