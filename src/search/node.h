// What every search shares at a node: the scale of scores and depths, the
// bookkeeping a node does on entry (counting, polling, clearing its record,
// finding its checkers), the draw test, and the small per-node helpers of the
// alpha-beta and the quiescence search alike (the line, the first move, the
// static score, the check and futility estimates of a move). The bottom of the
// search: it needs only the board and the evaluation.
#pragma once
#include "board/board.h"

namespace vornaxel {

constexpr int SCORE_INFINITE = 30001;
constexpr int SCORE_MATE = 30000;
constexpr int ONE_PLY = 60;
constexpr int MAX_SEARCH_PLY = 60;
// No node generates moves at MAX_SEARCH_PLY or deeper, so the move stack holds
// the lists of the deepest line; a node also clears fields of the two records
// after its own.
static_assert(MAX_SEARCH_PLY * MAX_MOVES <= MOVE_STACK_SIZE);
static_assert(MAX_SEARCH_PLY + 2 <= MAX_PLY);

// Scores of magnitude MATE_SCORE_BOUND and more are mates (for the root's stop rules).
constexpr int MATE_SCORE_BOUND = 29800;
// A position the endgame tablebases call won scores TB_WIN_SCORE less its ply
// (search/tablebase.h): a band below every mate, even the longest (no mate
// score is printed as such below 29700), and above every static evaluation.
constexpr int TB_WIN_SCORE = 29500;
constexpr int TB_SCORE_BOUND = TB_WIN_SCORE - MAX_PLY;
static_assert(TB_WIN_SCORE < 29700 && TB_SCORE_BOUND > 29000);

// Mate and tablebase scores count plies from the root, but a stored result
// (table slot, learned score) serves every root distance of its position: it
// keeps the distance from its node, and a probe at another ply counts it from
// the root again.
constexpr int score_to_node(int score, int ply) {
    return score >= TB_SCORE_BOUND ? score + ply : score <= -TB_SCORE_BOUND ? score - ply : score;
}
constexpr int score_from_node(int score, int ply) {
    return score >= TB_SCORE_BOUND ? score - ply : score <= -TB_SCORE_BOUND ? score + ply : score;
}

// extensionFlags bits of a ply record: why the move made from that ply was
// extended (the pruning of the ply below reads the mate threat).
constexpr int EXT_CHECK = 1;
constexpr int EXT_SINGLE_REPLY = 2;
constexpr int EXT_MATE_THREAT = 8;

// Counts the node, polls input every PollInterval nodes, clears the per-node
// fields and finds the checkers of the current ply.
void node_setup();
// The checkers of the current ply, found from the move that led to it.
void find_ply_checkers();

// kind: what the caller already knows (5: Rule50 > 100, 4: = 100, 3: White has
// no material, 2: White has no pawn, 1: no pawn at all).
int is_draw(int kind);
// The draw test of a node: chooses the kind from Rule50 and the material.
bool node_is_draw();

void update_pv(Move move);

// The move to try first: the previous iteration's line while the node lies on
// it, else the table's move (or 0).
inline Move choose_hash_move(int followPV, Move table_move) {
    const Move line_move = followPV ? PlyStack[0].pv[Ply] : 0;
    return line_move ? line_move : table_move;
}

// The static evaluation of the current node, computed once per ply.
int node_static_eval();

// Before the move is made: does it check the enemy king, directly from its
// to-square or by uncovering a line of one of our sliders?
bool move_gives_check(Move move);

// Before the move is made: the static score plus the material the move wins and
// its piece-square change.
int futility_estimate(Move move, int static_eval);

// Whether the exchanges on the move's square can cost the side to move
// material: only when the moving piece is worth more than what it takes (a
// quiet move takes nothing). Spares the static exchange for the rest.
bool exchange_may_lose(Move move);

// The record of the ply whose move led here; a blank one above the root.
inline const PlyRecord& previous_ply() {
    static const PlyRecord none{};
    return Ply > 0 ? PlyStack[Ply - 1] : none;
}

// This node is the shallow search of a late move: it may send the move back
// for a search at full depth by failing high for the parent.
inline bool reached_by_reduced_move() { return previous_ply().reduced != 0; }

// The change of our king's safety since the ply before (negative: worse).
inline int king_safety_delta() { return PlyStack[Ply].kingSafety[Side] - previous_ply().kingSafety[Side]; }

inline bool pawn_only(const PlyRecord& r, int colour) { return r.material[colour] == 256 * r.pawnCount[colour]; }
inline bool both_pawn_only(const PlyRecord& r) { return pawn_only(r, WHITE) && pawn_only(r, BLACK); }

inline int non_pawn_material(const PlyRecord& r) {
    return r.material[WHITE] + r.material[BLACK] - 256 * (r.pawnCount[WHITE] + r.pawnCount[BLACK]);
}

}  // namespace vornaxel
