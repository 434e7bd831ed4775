// Move generators: each writes the list of PlyStack[Ply] into MoveStack and
// stores its end in PlyStack[Ply + 1].moves.
#pragma once
#include <cstdint>

namespace vornaxel {

void gen_moves();     // all pseudo-legal moves
void gen_evasions();  // legal moves out of check
void gen_captures();  // captures, queen promotions, en passant
void gen_checks();    // quiet checking moves

// Leaf count of the legal move tree of the given depth from the current position.
uint64_t perft(int depth);

// A table of subtree counts that perft uses while it exists (0 frees it).
void perft_table_resize(int megabytes);

}  // namespace vornaxel
