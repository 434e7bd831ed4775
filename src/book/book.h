// The opening book: "book.bin", 16-byte big-endian records sorted by position key,
// read straight from the file at each lookup.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/board.h"

namespace vornaxel {

// One record as it lies in the file, every number most significant byte first:
// the upper 48 bits of the position's HashKey, the book move, weight factors B and A.
struct BookEntry {
    uint8_t key[6];
    uint8_t move[2];
    uint8_t weightB[4];
    uint8_t weightA[4];
};
static_assert(sizeof(BookEntry) == 16);

constexpr int BOOK_RECORD_SIZE = 16;
constexpr uint64_t BOOK_KEY_MASK = ~uint64_t(0xffff);
constexpr int MAX_BOOK_CANDIDATES = 64;
constexpr int BOOK_MAX_GAME_PLY = 60;  // the book is asked only in the first 60 half-moves

// Book move: bits 0-6 destination, 7-13 origin (0x88), 14-15 promotion code.
constexpr int BOOK_PROMO_NONE = 0, BOOK_PROMO_QUEEN = 1, BOOK_PROMO_KNIGHT = 2, BOOK_PROMO_BISHOP = 3;

// The 16-bit book form of an engine move; -1 for a rook promotion, which has no code.
int book_move_code(Move move);
// The destination, origin and promotion bits of the engine move a book move stands for.
Move book_move_identity(uint16_t code);
// Fills a record for the file.
void book_encode(uint64_t key, uint16_t move, uint32_t a, uint32_t b, BookEntry& out);

struct BookFile {
    FILE* file;
    int available;
    int64_t size;  // bytes
};
extern BookFile Book;

struct BookCandidate {
    Move move;  // the 16-bit book move
    uint32_t a;
    uint32_t b;
};

// Opens "book.bin" from the working directory, else from the engine's own
// folders (the first that holds a book), and advances the random generator by
// a count taken from a clock that differs between runs (the milliseconds since
// boot), so that book choices vary.
void book_open();
// The same for one path with a given clock reading; false when it does not
// open or is no book: not a regular file, or not one or more whole records in
// the order of their keys.
bool book_open_file(const char* path, int64_t clockMs);
void book_close();

uint64_t book_read_u64();                  // at the current file position
int64_t book_find_first(uint64_t key);     // key with its low 16 bits clear; -1 when absent
int book_collect(uint64_t key, BookCandidate* list);  // at most MAX_BOOK_CANDIDATES

// A weighted random choice among the book moves of the current position (whose
// key is `key`), as the legal engine move it names; 0 when the book has none,
// when the weights sum to 0, or when the chosen move is not legal here (a stale
// or foreign book). The root's move list must be ready for find_legal_move.
Move book_pick_move(uint64_t key);

}  // namespace vornaxel
