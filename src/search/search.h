// The principal-variation alpha-beta search below the root, with its extensions
// and its pruning: null move, static null move, internal iterative deepening,
// futility pruning and late-move reduction.
#pragma once
#include "board/board.h"

namespace vornaxel {

extern int UseStaticNullPruning;  // option "Static null move pruning"
extern int StaticPruningDepth;    // option "Static pruning depth", plies
extern int UseLearning;           // option "Position learning"

// extensionFlags bits of a ply record.
constexpr int EXT_CHECK = 1;
constexpr int EXT_SINGLE_REPLY = 2;
constexpr int EXT_MATE_THREAT = 8;

int search(int alpha, int beta, int depth, int followPV, int nullAllowed);

// After make_move(move): the extension of the move, in depth units, also kept
// with its flags in the record of the ply it was made from. mateThreat: the
// mover was threatened with mate; ksDelta: the change of the mover's king
// safety since the ply before.
int extension_for_move(Move move, int mateThreat, int ksDelta);

// The rules of the selective search that depend on numbers alone.

// Static null move: how far the static score must clear beta, and whether the
// test is made at all at this depth.
constexpr int static_null_margin(int depth) { return depth <= 60 ? 0 : (depth >> 5) * 120; }
inline bool static_null_depth_ok(int depth) { return depth <= StaticPruningDepth * 60; }

// The null move skips four plies with much material on the board, three otherwise.
constexpr int null_move_reduction(int nonPawnMaterial) { return nonPawnMaterial > 5168 ? 240 : 180; }

// A null move's fail-high is verified deep in the tree when the side to move is
// short of material, where zugzwang is likely.
constexpr bool null_needs_verification(int depth, int sideMaterial) {
    return depth >= 420 && sideMaterial <= 3376;
}

// How far below alpha a move's estimate must stay to be dropped near the
// horizon: 0 when the depth is too large for futility pruning. total: the
// material of both sides.
constexpr int futility_margin_for(int depth, int total) {
    if (depth < 120) return total <= 6752 ? 1024 : 512;
    if (depth < 180) return total <= 6752 ? 3072 : 1536;
    return 0;
}

// Late-move reduction, apart from the move's own properties: the move's place
// in the list and the remaining depth.
constexpr bool reduction_allowed(int movesSearched, int depth) { return movesSearched >= 4 && depth >= 120; }

// After make_move(move) from a node of the given depth: is the move, the
// movesSearched-th taken up there, searched one ply shallower first? Only a
// quiet move that is not extended and not a killer here or two plies up.
bool late_move_reduces(Move move, int ext, int movesSearched, int depth);

}  // namespace vornaxel
