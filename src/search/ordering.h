// Move ordering: scores for the current ply's list, lazy best-first picking,
// killers and history.
#pragma once
#include "board/board.h"

namespace vornaxel {

constexpr int PICK_SORT_LIMIT = 16;
constexpr int PICK_FLOOR = -10000000;

void score_moves(Move hashMove);     // also sets pickIndex to 0
void score_captures(Move hashMove);  // the caller sets pickIndex to 0
Move pick_next_move();               // 0 when the list is exhausted

// After a beta cut-off by a move that is neither a capture nor a promotion:
// history (saturating) and killer shift at the current ply.
void record_quiet_cutoff(Move move, int depth);

}  // namespace vornaxel
