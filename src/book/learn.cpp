#include "book/learn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "platform/datafile.h"
#include "search/node.h"
#include "search/timecontrol.h"

namespace vornaxel {

LearnEntry LearnTable[LEARN_SLOTS];
bool LearnSlotChanged[LEARN_SLOTS];

namespace {

constexpr const char* LEARN_FILE = "learn.bin";

// Where this run reads and writes the table, chosen at start-up.
std::string LearnPath = LEARN_FILE;
bool LearnPathTold = false;

LearnEntry& slot_of(uint64_t key) { return LearnTable[key & (LEARN_SLOTS - 1)]; }

uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

void put_le(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++, v >>= 8) p[i] = uint8_t(v);
}

void decode(const uint8_t* p, LearnEntry& e) {
    e.key = get_le(p, 8);
    e.bestMove = Move(get_le(p + 8, 4));
    e.ponderMove = Move(get_le(p + 12, 4));
    e.storedAt = int32_t(uint32_t(get_le(p + 16, 4)));
    e.searchTime = int32_t(uint32_t(get_le(p + 20, 4)));
    e.iteration = uint16_t(get_le(p + 24, 2));
    e.score = int16_t(uint16_t(get_le(p + 26, 2)));
    std::memcpy(e.reserved, p + 28, 4);
}

void encode(const LearnEntry& e, uint8_t* p) {
    put_le(p, e.key, 8);
    put_le(p + 8, e.bestMove, 4);
    put_le(p + 12, e.ponderMove, 4);
    put_le(p + 16, uint32_t(e.storedAt), 4);
    put_le(p + 20, uint32_t(e.searchTime), 4);
    put_le(p + 24, e.iteration, 2);
    put_le(p + 26, uint16_t(e.score), 2);
    std::memcpy(p + 28, e.reserved, 4);
}

// The stored pair as legal moves of the current position: no best move when it
// is not legal here, no reply when the reply is not legal after it. The castling
// flag counts: in Chess960 a castling and a king step can share both squares.
bool legal_pair(const LearnEntry& e, Move& best, Move& ponder) {
    best = find_legal_move(e.bestMove, MOVE_EXACT_MASK);
    if (!best) return false;
    ponder = 0;
    if (e.ponderMove) {
        make_move(best);
        PlyStack[Ply].checkers = find_checkers(PlyStack[Ply].checkerSq);
        ponder = find_legal_move(e.ponderMove, MOVE_EXACT_MASK);
        unmake_move(best);
    }
    return true;
}

// The records of a file of exactly LEARN_FILE_SIZE bytes; false, with `table`
// untouched, for any other file or none.
bool read_table(const char* path, LearnEntry* table) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    static uint8_t bytes[LEARN_FILE_SIZE];
    const size_t got = std::fread(bytes, 1, sizeof bytes, f);
    // A shorter or longer file is not one of ours: half of it would be read as
    // records that were never written.
    const bool exact = got == sizeof bytes && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!exact) return false;
    for (int i = 0; i < LEARN_SLOTS; i++) decode(bytes + 32 * i, table[i]);
    return true;
}

// True when the file's folder is there or can be made, and may be written.
bool learn_path_writable() {
    if (LearnPath.empty() || !make_folder_of(LearnPath)) return false;
    return folder_writable(std::filesystem::path(LearnPath).parent_path().string());
}

}  // namespace

bool learn_changed() {
    for (const bool changed : LearnSlotChanged)
        if (changed) return true;
    return false;
}

void learn_reset() {
    std::memset(LearnTable, 0, sizeof LearnTable);
    std::memset(LearnSlotChanged, 0, sizeof LearnSlotChanged);
}

bool learn_load_file(const char* path) {
    learn_reset();
    return read_table(path, LearnTable);
}

void learn_load() {
    LearnPath = written_file_path(LEARN_FILE);
    LearnPathTold = false;
    learn_load_file(LearnPath.c_str());
}

void learn_tell_path() {
    if (LearnPathTold) return;
    LearnPathTold = true;
    std::error_code error;
    const std::string shown = std::filesystem::absolute(LearnPath, error).string();
    if (LearnPath.empty())
        std::printf("info string Position learning will be lost: no folder for %s can be written\n", LEARN_FILE);
    else if (!learn_path_writable())
        std::printf("info string Position learning will be lost: %s cannot be written\n", shown.c_str());
    else if (LearnPath != LEARN_FILE)
        std::printf("info string Position learning is kept in %s\n", shown.c_str());
}

bool learn_save_file(const char* path) {
    FileLock lock;
    if (!lock_file(path, lock)) return false;
    // What other engines saved since this one started is kept; a file that is
    // not a table (or none) leaves this run's own table as the base.
    static LearnEntry merged[LEARN_SLOTS];
    if (!read_table(path, merged)) std::memcpy(merged, LearnTable, sizeof merged);
    for (int i = 0; i < LEARN_SLOTS; i++)
        if (LearnSlotChanged[i]) merged[i] = LearnTable[i];
    static uint8_t bytes[LEARN_FILE_SIZE];
    for (int i = 0; i < LEARN_SLOTS; i++) encode(merged[i], bytes + 32 * i);
    const bool saved = write_file_atomically(path, bytes, sizeof bytes);
    unlock_file(lock);
    return saved;
}

void learn_save() {
    if (learn_changed() && learn_path_writable() && learn_save_file(LearnPath.c_str()))
        std::memset(LearnSlotChanged, 0, sizeof LearnSlotChanged);
}

void learn_clear() {
    std::memset(LearnTable, 0, sizeof LearnTable);
    std::fill(std::begin(LearnSlotChanged), std::end(LearnSlotChanged), true);
}

bool learn_probe_root(uint64_t key, int32_t budget, Move& best, Move& ponder) {
    const LearnEntry& e = slot_of(key);
    if (e.key != key || e.searchTime < budget) return false;
    return legal_pair(e, best, ponder);
}

bool learn_probe_tree(uint64_t key, int depth, Move& best, Move& ponder, int& score) {
    const LearnEntry& e = slot_of(key);
    if (e.key != key) return false;
    // At odd plies the opponent is to move; its own search weighed the kings the
    // other way round unless both weights are equal.
    if ((Ply & 1) && !eval_is_symmetric()) return false;
    if ((int(e.iteration) - 1) * ONE_PLY < depth) return false;
    // A search scores at most a mate in one: a record beyond that is damage.
    if (e.score >= SCORE_MATE || e.score <= -SCORE_MATE) return false;
    if (!legal_pair(e, best, ponder)) return false;
    // A root score of its search: a mate counts plies from this position, and
    // the running search counts them from its own root.
    score = score_from_node(e.score, Ply);
    return true;
}

void learn_store(uint64_t key, Move best, Move ponder, int32_t searchTime, int iteration, int score) {
    LearnEntry& e = slot_of(key);
    e.key = key;
    e.bestMove = best;
    e.ponderMove = ponder;
    e.storedAt = now_ms();
    e.searchTime = searchTime;
    e.iteration = uint16_t(iteration);
    e.score = int16_t(uint16_t(score));
    LearnSlotChanged[key & (LEARN_SLOTS - 1)] = true;
}

bool eval_is_symmetric() { return KingSafetyWeight[WHITE] == KingSafetyWeight[BLACK]; }

}  // namespace vornaxel
