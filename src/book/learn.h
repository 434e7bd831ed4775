// Position learning: the results of past searches by position key, kept in
// memory while the engine runs and in "learn.bin" between runs.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

struct LearnEntry {
    uint64_t key;        // the full HashKey
    Move bestMove;
    Move ponderMove;     // 0 when none
    int32_t storedAt;    // now_ms at the store; written, never read
    int32_t searchTime;  // ms from the go command to the store
    uint16_t iteration;
    int16_t score;       // for the side to move, 256 per pawn
    uint8_t reserved[4];
};
static_assert(sizeof(LearnEntry) == 32);

constexpr int LEARN_SLOTS = 16384;  // slot = key & (LEARN_SLOTS - 1)
constexpr int LEARN_FILE_SIZE = LEARN_SLOTS * 32;
static_assert(LEARN_FILE_SIZE == 524288);
extern LearnEntry LearnTable[LEARN_SLOTS];

// Set by a store or a clear: only a run that changed the table writes it back,
// so two engines sharing a folder do not overwrite each other with stale copies.
extern bool LearnChanged;

// Zeroes the table and reads "learn.bin" (little-endian records) from the
// working directory; a file that is not exactly LEARN_FILE_SIZE bytes is ignored.
void learn_load();
bool learn_load_file(const char* path);
// Writes the table to "learn.bin" when this run changed it: to a temporary file
// beside it first, then renamed over it, so that no reader ever sees a torn file.
void learn_save();
bool learn_save_file(const char* path);
void learn_clear();  // "Clear position learning"

// The key must be the current position's: the stored moves are played only as
// the legal moves of this position they name (the move list of PlyStack[Ply]
// must start at free space and its checkers be current).
bool learn_probe_root(uint64_t key, int32_t budget, Move& best, Move& ponder);
bool learn_probe_tree(uint64_t key, int depth, Move& best, Move& ponder, int& score);
void learn_store(uint64_t key, Move best, Move ponder, int32_t searchTime, int iteration, int score);

// Both colours' king safety weighed alike: a score searched by the other side
// then holds for ours.
bool eval_is_symmetric();

}  // namespace vornaxel
