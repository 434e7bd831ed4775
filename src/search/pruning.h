// The selective part of the alpha-beta search (search/search.h): every rule
// that cuts a node short, drops a move or searches it shallower, each as a
// named test, and every number those rules use in the one table below. The
// search decides the order of the rules and runs the searches they ask for
// (the null move's, the verification's, internal iterative deepening's); the
// tests here only read the node.
//
// Rules: static null move, null move (its conditions, its reduction, its
// verification), internal iterative deepening, futility pruning, and late-move
// reduction with the tests by which a reduced move's node sends it back early.
#pragma once
#include "board/board.h"
#include "search/node.h"

namespace vornaxel {

extern int UseStaticNullPruning;  // option "Static null move pruning"
extern int StaticPruningDepth;    // option "Static pruning depth", plies

// The numbers of the selective search. Depths are in depth units (ONE_PLY =
// 60), scores and material in the evaluation's units (a pawn 256, a rook 1292;
// a side's material counts its pawns too).
struct SearchMargins {
    // Static null move: the static score must clear beta by a margin that grows
    // with the depth, (depth >> STEP_SHIFT) * STEP; none at one ply or less.
    static constexpr int STATIC_NULL_NO_MARGIN_DEPTH = 60;
    static constexpr int STATIC_NULL_STEP_SHIFT = 5;
    static constexpr int STATIC_NULL_STEP = 120;
    // Only from this ply on, and not when our king's safety fell by this much
    // with the move that led here.
    static constexpr int STATIC_NULL_MIN_PLY = 5;
    static constexpr int STATIC_NULL_KING_SAFETY_DROP = -50;

    // Null move: a side without pawns needs more than a rook to pass (zugzwang).
    static constexpr int NULL_MOVE_MIN_MATERIAL = 1292;
    // The pass is searched four plies shallower with more piece material than
    // this on the board, three otherwise.
    static constexpr int NULL_MOVE_RICH_MATERIAL = 5168;
    static constexpr int NULL_MOVE_REDUCTION_RICH = 240;
    static constexpr int NULL_MOVE_REDUCTION = 180;
    // And a ply more for every DEPTH_STEP of the node's depth, and for every
    // MARGIN_STEP by which the static score clears beta (at most MAX_MARGIN_PLIES).
    static constexpr int NULL_MOVE_DEPTH_STEP = 4 * ONE_PLY;
    static constexpr int NULL_MOVE_MARGIN_STEP = 256;
    static constexpr int NULL_MOVE_MAX_MARGIN_PLIES = 3;
    // A fail-high is verified this deep and deeper, when the side to move has
    // no more material than this, by a search this much shallower.
    static constexpr int NULL_VERIFY_MIN_DEPTH = 420;
    static constexpr int NULL_VERIFY_MAX_MATERIAL = 3376;
    static constexpr int NULL_VERIFY_REDUCTION = 360;

    // Internal iterative deepening, for a node without a first move: deeper
    // than this on the principal variation, deeper than the next off it when
    // the static score is not far below alpha. The shallower search's score
    // settles the node when it is a mate beyond the window's edge.
    static constexpr int IID_PV_MIN_DEPTH = 180;
    static constexpr int IID_MIN_DEPTH = 360;
    static constexpr int IID_EVAL_MARGIN = 512;
    static constexpr int IID_REDUCTION = 120;
    static constexpr int IID_MATE_BOUND = 29900;
    // Off the principal variation a node this deep without a first move is
    // searched a ply shallower instead: it is likely one that fails anyway.
    static constexpr int IIR_MIN_DEPTH = 240;

    // Futility: at the frontier (depth below FRONTIER) and the ply before it
    // (below PRE_FRONTIER), a move whose estimate stays this far below alpha
    // is dropped; the margins are wider with both sides' material at most
    // ENDGAME_MATERIAL, where a pawn race can swing the score.
    static constexpr int FUTILITY_FRONTIER_DEPTH = 120;
    static constexpr int FUTILITY_PRE_FRONTIER_DEPTH = 180;
    static constexpr int FUTILITY_ENDGAME_MATERIAL = 6752;
    static constexpr int FUTILITY_FRONTIER_MARGIN = 512;
    static constexpr int FUTILITY_FRONTIER_MARGIN_ENDGAME = 1024;
    static constexpr int FUTILITY_PRE_FRONTIER_MARGIN = 1536;
    static constexpr int FUTILITY_PRE_FRONTIER_MARGIN_ENDGAME = 3072;
    // A side this far behind prunes nothing: it needs every try.
    static constexpr int FUTILITY_LOST_SCORE = -5088;

    // Static exchange: in the last SEE_PLIES plies, after the first move, a
    // quiet move that loses material on its square, or a capture that loses
    // more than SEE_CAPTURE_MARGIN per ply of depth, is dropped.
    static constexpr int SEE_PLIES = 3;
    static constexpr int SEE_CAPTURE_MARGIN = 256;

    // Late-move reduction: from the LMR_MIN_MOVES-th move of a node at least
    // LMR_MIN_DEPTH deep, a quiet move is searched LMR_DEPTH_DROP below the
    // node's depth (one ply more than the move would lose anyway) first.
    static constexpr int LMR_MIN_MOVES = 4;
    static constexpr int LMR_MIN_DEPTH = 120;
    static constexpr int LMR_DEPTH_DROP = 2 * ONE_PLY;
    // Deeper nodes and later moves are reduced more: LMR_BASE + ln(depth in
    // plies) * ln(move number) / LMR_DIVISOR plies (in hundredths), a ply less
    // on the principal variation, never below LMR_DEPTH_DROP - ONE_PLY and
    // never to below one ply of depth.
    static constexpr int LMR_BASE = 75;
    static constexpr int LMR_DIVISOR = 225;
    static constexpr int LMR_TABLE_SIZE = 64;
    // The reduced move's node fails at once, for a search at full depth, when
    // our king's safety fell by this much, the opponent gained this much in
    // passed pawns, or its static score lies at most HURT_MARGIN above alpha.
    static constexpr int LMR_KING_SAFETY_DROP = -128;
    static constexpr int LMR_PASSED_PAWN_GAIN = 64;
    static constexpr int LMR_HURT_MARGIN = 256;
};

// Static null move: how far the static score must clear beta, and whether the
// test is made at all at this depth.
constexpr int static_null_margin(int depth) {
    using M = SearchMargins;
    return depth <= M::STATIC_NULL_NO_MARGIN_DEPTH ? 0 : (depth >> M::STATIC_NULL_STEP_SHIFT) * M::STATIC_NULL_STEP;
}
inline bool static_null_depth_ok(int depth) { return depth <= StaticPruningDepth * ONE_PLY; }

// The static null move prunes the node (fails high at beta): the static score
// clears beta by the margin and the opponent has no capture that wins it back.
// ksDelta: the change of our king's safety since the ply before.
bool static_null_prunes(int beta, int depth, int ksDelta);

// May the side to move pass here? Not in check, not under a mate threat, not
// below beta already, and with material enough not to be in zugzwang.
bool null_move_allowed(int beta, int mateThreat);

// The null move skips four plies with much material on the board, three
// otherwise, and more the deeper the node and the further its static score
// lies above beta: there a pass that fails high is a safe bet, and the search
// of it costs most. evalAboveBeta is never negative (the pass needs it).
constexpr int null_move_reduction(int nonPawnMaterial, int depth, int evalAboveBeta) {
    using M = SearchMargins;
    const int base =
        nonPawnMaterial > M::NULL_MOVE_RICH_MATERIAL ? M::NULL_MOVE_REDUCTION_RICH : M::NULL_MOVE_REDUCTION;
    const int margin_plies = evalAboveBeta / M::NULL_MOVE_MARGIN_STEP;
    return base + (depth / M::NULL_MOVE_DEPTH_STEP +
                   (margin_plies < M::NULL_MOVE_MAX_MARGIN_PLIES ? margin_plies : M::NULL_MOVE_MAX_MARGIN_PLIES)) *
                      ONE_PLY;
}

// A null move's fail-high is verified deep in the tree when the side to move is
// short of material, where zugzwang is likely.
constexpr bool null_needs_verification(int depth, int sideMaterial) {
    using M = SearchMargins;
    return depth >= M::NULL_VERIFY_MIN_DEPTH && sideMaterial <= M::NULL_VERIFY_MAX_MATERIAL;
}
constexpr int null_verification_depth(int depth) { return depth - SearchMargins::NULL_VERIFY_REDUCTION; }

// At the shallow search of a reduced move: the null move's refutation moves
// the piece the reduced move has just moved, so that move made a threat.
bool null_threat_from_reduced_move(Move threat);

// Internal iterative deepening: is a shallower search of this node, to find it
// a first move, worth its cost? And how deep it goes.
bool iid_wanted(int alpha, int beta, int depth);
constexpr int iid_depth(int depth) { return depth - SearchMargins::IID_REDUCTION; }
// Internal iterative reduction, in its place off the principal variation.
constexpr bool iir_wanted(int alpha, int beta, int depth) {
    return beta - alpha == 1 && depth >= SearchMargins::IIR_MIN_DEPTH;
}

// How far below alpha a move's estimate must stay to be dropped near the
// horizon: 0 when the depth is too large for futility pruning. total: the
// material of both sides.
constexpr int futility_margin_for(int depth, int total) {
    using M = SearchMargins;
    const bool endgame = total <= M::FUTILITY_ENDGAME_MATERIAL;
    if (depth < M::FUTILITY_FRONTIER_DEPTH)
        return endgame ? M::FUTILITY_FRONTIER_MARGIN_ENDGAME : M::FUTILITY_FRONTIER_MARGIN;
    if (depth < M::FUTILITY_PRE_FRONTIER_DEPTH)
        return endgame ? M::FUTILITY_PRE_FRONTIER_MARGIN_ENDGAME : M::FUTILITY_PRE_FRONTIER_MARGIN;
    return 0;
}

// Near the horizon a quiet-looking move whose best case stays well below alpha
// is not searched (before the move is made; the node is not in check).
bool futility_prunes(Move move, int alpha, int depth, int mateThreat);

// Near the horizon a move that loses material by the exchanges on its square
// is not searched (before the move is made; the node is not in check, and a
// move was searched already).
bool see_prunes(Move move, int depth);

// Late-move reduction, apart from the move's own properties: the move's place
// in the list and the remaining depth.
constexpr bool reduction_allowed(int movesSearched, int depth) {
    return movesSearched >= SearchMargins::LMR_MIN_MOVES && depth >= SearchMargins::LMR_MIN_DEPTH;
}
// The depth a late move is searched to first.
int reduced_depth(int depth, int movesSearched, bool pvNode);

// After make_move(move) from a node of the given depth: is the move, the
// movesSearched-th taken up there, searched one ply shallower first? Only a
// quiet move that is not extended and not a killer here or two plies up.
bool late_move_reduces(Move move, int ext, int movesSearched, int depth);

// At the shallow search of a reduced move, once the node's static score is
// known: the move was not quiet after all (our king came under fire, or the
// opponent got a new passed pawn)...
bool reduced_move_woke_up(int ksDelta);
// ... or, with the list made, the opponent's position is bad and got worse: no
// winning recapture, and the static score near alpha and below the parent's.
bool reduced_move_hurt(int alpha);

}  // namespace vornaxel
