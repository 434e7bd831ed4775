// The one position of the engine: 0x88 board, piece lists, move word, per-ply records.
#pragma once
#include <cstdint>

#include "board/relaxed.h"

namespace vornaxel {

// Squares: rank * 16 + file, a1 = 0, h8 = 119; on the board when (s & 0x88) == 0.
constexpr int square64(int s) { return (s + (s & 7)) >> 1; }
constexpr int rank_of(int s) { return s >> 4; }
constexpr int file_of(int s) { return s & 7; }
constexpr bool on_board(int s) { return (s & 0x88) == 0; }

// Piece codes: colour * 8 + type.
constexpr int WHITE = 0, BLACK = 1;
constexpr int PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
constexpr int EMPTY = 16, OUTSIDE = 32;
constexpr int piece_code(int colour, int type) { return colour * 8 + type; }
constexpr int type_of(int code) { return code & 7; }
constexpr int colour_of(int code) { return code >> 3; }

// Each search thread has a position of its own (see search/threads.h): what
// make and unmake change, and the search stacks, are thread_local.

// The board area holds guard squares around the 0x88 board so that walks and
// knight jumps stop on OUTSIDE without bound tests; BoardSq[s] is valid for -64..191.
// BoardSq points into the thread's own BoardArea; clear_board and every
// position copy set it.
extern constinit thread_local uint8_t BoardArea[256];
extern constinit thread_local uint8_t* BoardSq;

// Piece lists: elements 0..119 belong to squares, 128 + code is the head of a
// code's list, LIST_END closes each colour's chain king, queen, rook, bishop, knight, pawn.
struct PieceLink {
    uint8_t prev;
    uint8_t next;
};
static_assert(sizeof(PieceLink) == 2);
constexpr int LIST_HEAD = 128;
constexpr int LIST_END = 143;
extern constinit thread_local PieceLink Pieces[256];

constexpr int list_head(int code) { return LIST_HEAD + code; }
inline int king_square(int colour) { return Pieces[LIST_HEAD + colour * 8 + KING].next; }

void list_remove(int s);
void list_insert(int s, int code);
void list_move(int from, int to);

// The move word.
using Move = uint32_t;
constexpr Move MOVE_TO_MASK = 0x7f;
constexpr Move MOVE_FROM_MASK = 0x3f80;
constexpr Move MOVE_PROMO_MASK = 0x1c000;
constexpr Move MOVE_PIECE_MASK = 0xe0000;
constexpr Move MOVE_CAPTURE_MASK = 0x700000;
constexpr Move MOVE_EP = 0x800000;
constexpr Move MOVE_CASTLE = 0x1000000;
// To, from and promotion: what the table and the book keep of a move. They name
// one move of a position, except in Chess960, where a castling king may go to
// the square of a plain king step; the castling flag tells those two apart.
constexpr Move MOVE_IDENTITY_MASK = 0x1ffff;
constexpr Move MOVE_EXACT_MASK = MOVE_IDENTITY_MASK | MOVE_CASTLE;
constexpr bool same_move(Move a, Move b) { return ((a ^ b) & MOVE_EXACT_MASK) == 0; }

constexpr int move_to(Move m) { return m & 0x7f; }
constexpr int move_from(Move m) { return (m >> 7) & 0x7f; }
constexpr int move_promo(Move m) { return (m >> 14) & 7; }
constexpr int move_piece(Move m) { return (m >> 17) & 7; }
constexpr int move_captured(Move m) { return (m >> 20) & 7; }
constexpr Move make_move_word(int from, int to, int piece, int captured = 0, int promo = 0) {
    return Move(to) | Move(from) << 7 | Move(promo) << 14 | Move(piece) << 17 | Move(captured) << 20;
}

struct MoveEntry {
    Move move;
    int32_t score;
};
static_assert(sizeof(MoveEntry) == 8);

// Position state.
extern constinit thread_local int Side;
extern constinit thread_local int XSide;
extern constinit thread_local int EpSquare;
extern constinit thread_local int CastleLost;  // bits 1 white short, 2 white long, 4 black short, 8 black long: set = lost
extern constinit thread_local int Rule50;
extern constinit thread_local uint64_t HashKey;
extern constinit thread_local uint64_t PawnKey;
// The castling files are fixed when a position is set up, never by a move:
// shared by all threads, written only between searches.
extern int CastleKingFile;
extern int KingRookFile;
extern int QueenRookFile;

// Keys in force before each move or null move since the last setup. Repetition
// looks back at most 100 plies (fifty-move rule), so a long game's history is
// compacted to its recent end before it could overflow (see KEY_HISTORY_KEEP).
constexpr int MAX_GAME_KEYS = 1024;
constexpr int KEY_HISTORY_KEEP = 256;
extern constinit thread_local uint64_t KeyHistory[MAX_GAME_KEYS];
extern constinit thread_local int GamePly;

// Search stacks.
constexpr int MAX_PLY = 64;
// The most moves one generated list can hold: a king's eight steps and two
// castlings, and at most fifteen more men (a position is set up with at most
// sixteen a side, and no move adds one), none with more moves than a queen on
// an open board. The lists of a line lie back to back, and with many queens
// each holds a few hundred moves: the stack has room for the longest at every ply.
constexpr int MAX_MOVES = 10 + 15 * 27;
constexpr int MOVE_STACK_SIZE = MAX_PLY * MAX_MOVES;

struct PlyRecord {
    MoveEntry* moves;
    Move pv[MAX_PLY];
    Move move;
    Move killer1, killer2;
    Move mateKiller;
    Move threatMove;
    uint64_t savedKey;
    uint64_t savedPawnKey;
    int32_t savedEp;
    int32_t savedRule50;
    int32_t savedCastle;
    int32_t material[2];
    int32_t psq[2];
    int32_t balance;
    int32_t staticEval;
    int32_t evalDone;
    int32_t kingSafety[2];
    int32_t passedPawns[2];
    int32_t pawnCount[2];
    int32_t checkers;
    int32_t checkerSq[2];
    int32_t checkersFound;  // set once the move's extension found them, cleared by the move that leads here
    int32_t evasionCount;
    int32_t extension;
    int32_t extensionFlags;
    int32_t reduced;
    int32_t goodRecapture;
    int32_t pickIndex;
};

extern constinit thread_local int Ply;
extern constinit thread_local PlyRecord PlyStack[MAX_PLY];
// MOVE_STACK_SIZE entries of the thread's own, on the heap (move_stack_alloc):
// a block this size among the thread-local data would spread the few of them
// that every node reads over many more pages.
extern constinit thread_local MoveEntry* MoveStack;
// Gives the thread its move stack unless it has one; frees it at the thread's end.
void move_stack_alloc();
void move_stack_free();
// The thread's own nodes; the thread pool reads it from the main thread.
extern constinit thread_local Relaxed<uint64_t> NodeCount;
extern constinit thread_local int32_t History[2][4096];
// The age of the transposition table's entries: shared, raised by the main
// thread's root reset before any helper starts.
extern uint8_t SearchGeneration;

void clear_board();
void build_piece_lists();

}  // namespace vornaxel
