// The principal-variation alpha-beta search below the root: a node's table
// and tablebase probes, its position-learning probe, the null move, internal
// iterative deepening, the move loop with its extensions, and the drop into
// the quiescence search below one ply. The pruning and reduction rules it
// applies, with their numbers, are search/pruning.h's; what it learns from
// cut-offs goes to search/history.h.
#pragma once
#include "board/board.h"
#include "search/node.h"

namespace vornaxel {

extern int UseLearning;  // option "Position learning"

int search(int alpha, int beta, int depth, int followPV, int nullAllowed);

// After make_move(move): the extension of the move, in depth units, also kept
// with its flags in the record of the ply it was made from. mateThreat: the
// mover was threatened with mate; ksDelta: the change of the mover's king
// safety since the ply before.
int extension_for_move(Move move, int mateThreat, int ksDelta);

}  // namespace vornaxel
