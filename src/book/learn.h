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

// The slots this run stored or cleared. A save writes only these over the file
// as it is then, so that engines sharing a folder (as match tools start them)
// keep each other's learning; a run that changed nothing writes nothing.
extern bool LearnSlotChanged[LEARN_SLOTS];
bool learn_changed();
void learn_reset();  // an empty table, nothing changed: a start without learn.bin

// Reads "learn.bin" (little-endian records) into the table, nothing changed; a
// file that is not exactly LEARN_FILE_SIZE bytes is ignored and leaves the
// table empty. The file is the working directory's, unless the engine may not
// write there (a GUI starts an installed engine in its own system folder):
// then the one in the user's data folder, where the save puts it.
void learn_load();
bool learn_load_file(const char* path);
// Once a run, when learning is turned on: an info string naming the file when
// it is not the working directory's, or saying that what is learnt will be
// lost when it cannot be written.
void learn_tell_path();
// Writes this run's changed slots into the file learn_load chose (its folder
// made when missing), under a lock that keeps two engines from merging at once: the
// file is read again, the changed slots replace its records, and the result
// goes to a temporary file that is renamed over the old one, so that no reader
// ever sees a torn file.
void learn_save();
bool learn_save_file(const char* path);
void learn_clear();  // "Clear position learning": every slot emptied, so every slot changed

// The key must be the current position's: the stored moves are played only as
// the legal moves of this position they name (the move list of PlyStack[Ply]
// must start at free space and its checkers be current).
bool learn_probe_root(uint64_t key, int32_t budget, Move& best, Move& ponder);
// The score is counted from the root of the running search (a stored mate is
// shifted by Ply); a record whose score no search gives is a miss.
bool learn_probe_tree(uint64_t key, int depth, Move& best, Move& ponder, int& score);
void learn_store(uint64_t key, Move best, Move ponder, int32_t searchTime, int iteration, int score);

// Both colours' king safety weighed alike: a score searched by the other side
// then holds for ours.
bool eval_is_symmetric();

}  // namespace vornaxel
