// Position setup from FEN and preparing the current position as a search root.
#pragma once

namespace vornaxel {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0";

// Square text "e4" -> 0x88 square, or -1. Reads at most two characters.
int parse_square(const char* text);

// Sets up the position. A malformed placement or side field prints "Error!"
// and restores the position that stood before the call.
void set_fen(const char* text);
// The same without the message: false when the position was refused.
bool try_set_fen(const char* text);

// Writes the current position as FEN (castling as KQkq, or as rook files when
// chess960 is asked for or the rooks stand off the a/h files).
void position_to_fen(char* out, int size, bool chess960);

void reset_root_state();
int material_sum(int colour);
int psq_sum(int colour);
int pawn_count(int colour);
void clear_history();

}  // namespace vornaxel
