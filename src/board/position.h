// Position setup from FEN and preparing the current position as a search root.
#pragma once
#include <cstdint>

#include "board/board.h"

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

// Everything the search changes in the position while it walks its lines, and
// the setup values around it: the search works on a copy and gives the root
// back, and the helper threads start from it.
struct PositionRecord {
    uint8_t boardArea[256];
    PieceLink pieces[256];
    int epSquare;
    int castleLost;
    int rule50;
    int side;
    int xside;
    uint64_t hashKey;
    uint64_t pawnKey;
    uint64_t keyHistory[MAX_GAME_KEYS];
    int gamePly;
    int castleKingFile;
    int kingRookFile;
    int queenRookFile;
    int fullMoveNumber;
};

void save_position(PositionRecord& r);
void restore_position(const PositionRecord& r);
// Only what each thread owns (board, pieces, state, keys, history): a helper
// takes the root this way and leaves the shared setup values alone.
void restore_thread_position(const PositionRecord& r);

// The root reset; a helper thread's search uses the second form, which leaves
// the shared table generation to the main thread.
void reset_root_state();
void reset_root_position();
int material_sum(int colour);
int psq_sum(int colour);
int pawn_count(int colour);
void clear_history();

}  // namespace vornaxel
