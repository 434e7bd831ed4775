// Move generators: each writes the list of PlyStack[Ply] into MoveStack and
// stores its end in PlyStack[Ply + 1].moves.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

void gen_moves();     // all pseudo-legal moves
void gen_evasions();  // legal moves out of check
void gen_captures();  // captures, queen promotions, en passant
void gen_checks();    // quiet checking moves

// The first legal move of the current position whose bits under `compared`
// equal those of `move`, or 0: by default destination, origin and promotion,
// all that a book move keeps. Generates into the list of PlyStack[Ply], which
// must start at free space; its checkers must be current. Moves from files
// (book, learning) pass through here before they are played.
Move find_legal_move(Move move, Move compared = MOVE_IDENTITY_MASK);

// Leaf count of the legal move tree of the given depth from the current position.
uint64_t perft(int depth);

// A table of subtree counts that perft uses while it exists (0 frees it).
void perft_table_resize(int megabytes);

}  // namespace vornaxel
