// Moves in UCI long algebraic notation.
#pragma once
#include "board/board.h"

namespace vornaxel {

extern int Chess960Mode;

char* move_to_text(Move move, char* buffer);  // buffer of at least 6 bytes
Move parse_move(const char* text);            // 0 when no generated move matches

}  // namespace vornaxel
