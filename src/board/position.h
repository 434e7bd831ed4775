// Position setup from FEN and preparing the current position as a search root.
#pragma once

namespace vornaxel {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0";

// Square text "e4" -> 0x88 square, or -1. Reads at most two characters.
int parse_square(const char* text);

// Sets up the position; false for a FEN the engine cannot hold (malformed, or
// a position no game reaches: see FenError), after printing "Error!" and
// keeping the position that stood before. chess960: K and Q are X-FEN letters.
bool set_fen(const char* text, bool chess960 = false);
// The same without the message.
bool try_set_fen(const char* text, bool chess960 = false);

// Why the last refused FEN was refused.
extern const char* FenError;

// The full-move number of the FEN, advanced by the moves of a position command.
extern int FullMoveNumber;

// Writes the current position as FEN (castling as KQkq, or as rook files when
// chess960 is asked for or the rooks stand off the a/h files).
void position_to_fen(char* out, int size, bool chess960);

void reset_root_state();
int material_sum(int colour);
int psq_sum(int colour);
int pawn_count(int colour);
void clear_history();

}  // namespace vornaxel
