// Playing and taking back moves with incremental keys, rights and sums.
#pragma once
#include "board/board.h"

namespace vornaxel {

void make_move(Move move);    // move must be pseudo-legal
void unmake_move(Move move);  // the same move, right after its make_move
void make_null_move();
void unmake_null_move();

}  // namespace vornaxel
