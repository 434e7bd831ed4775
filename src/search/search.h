// The principal-variation alpha-beta search below the root.
#pragma once
#include "board/board.h"

namespace vornaxel {

extern int UseStaticNullPruning;  // option "Static null move pruning"
extern int StaticPruningDepth;    // option "Static pruning depth", plies
extern int UseLearning;           // option "Position learning"

int search(int alpha, int beta, int depth, int followPV, int nullAllowed);

// After make_move(move): the extension of the move, in depth units, also kept in
// the record of the ply it was made from.
int extension_for_move(Move move, int mateThreat, int ksDelta);

}  // namespace vornaxel
