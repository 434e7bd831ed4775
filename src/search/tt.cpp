#include "search/tt.h"

#include "search/qsearch.h"
#include "search/timecontrol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/memory.h"

namespace vornaxel {

TransEntry* TTEntries = nullptr;
size_t TTBucketCount = 0;

namespace {

constexpr int BUCKET_SLOTS = 4;
constexpr int BUCKET_BYTES = BUCKET_SLOTS * int(sizeof(TransEntry));
static_assert(BUCKET_BYTES == 64);

constexpr int MIN_MEGABYTES = 1;
constexpr int MAX_MEGABYTES = 2047;  // keeps megabytes * 2^20 inside a signed 32-bit int

constexpr uint32_t INFO_MOVE_MASK = 0x1ffff;
constexpr int INFO_BOUND_SHIFT = 19;
constexpr int INFO_MATE_THREAT_SHIFT = 21;
constexpr int INFO_GENERATION_SHIFT = 22;

// When not even one bucket can be allocated the engine still needs somewhere
// to probe and store, so it falls back to this single bucket.
TransEntry FallbackBucket[BUCKET_SLOTS];

constexpr int info_generation(uint32_t info) { return int((info >> INFO_GENERATION_SHIFT) & 0xff); }

uint32_t pack_info(Move move, int bound, int mateThreat) {
    return (move & INFO_MOVE_MASK) | uint32_t(bound & 3) << INFO_BOUND_SHIFT |
           uint32_t(mateThreat & 1) << INFO_MATE_THREAT_SHIFT |
           uint32_t(SearchGeneration) << INFO_GENERATION_SHIFT;
}

size_t bucket_count_for(int megabytes) {
    int32_t bytes = megabytes * (int32_t(1) << 20);
    if (bytes < 65536) return 512;
    // 64-bit on purpose: the last doubling reaches 2^31 for the largest sizes.
    int64_t buckets = 2048;
    while (buckets * BUCKET_BYTES <= bytes) buckets *= 2;
    return size_t(buckets / 2);
}

TransEntry* allocate_buckets(size_t buckets) {
    return static_cast<TransEntry*>(table_alloc(buckets * BUCKET_BYTES));
}

void release_block() {
    if (TTEntries != FallbackBucket) table_free(TTEntries);
    TTEntries = nullptr;
    TTBucketCount = 0;
}

TransEntry* bucket_of(uint64_t key) {
    return TTEntries + (key & (TTBucketCount - 1)) * BUCKET_SLOTS;
}

}  // namespace

void tt_resize(int megabytes) {
    if (megabytes < MIN_MEGABYTES) megabytes = MIN_MEGABYTES;
    if (megabytes > MAX_MEGABYTES) megabytes = MAX_MEGABYTES;
    size_t wanted = bucket_count_for(megabytes);
    if (wanted == TTBucketCount && TTEntries != nullptr) return;

    // Ask while the old block is still held, so that a refused request costs
    // nothing: the existing table, contents and all, stays in service.
    if (TransEntry* block = allocate_buckets(wanted)) {
        release_block();
        TTEntries = block;
        TTBucketCount = wanted;
        return;
    }
    if (TTEntries != nullptr && TTEntries != FallbackBucket) return;

    // No table to keep: take the largest power of two the system will give.
    release_block();
    for (size_t buckets = wanted / 2; buckets >= 1; buckets /= 2) {
        if (TransEntry* block = allocate_buckets(buckets)) {
            TTEntries = block;
            TTBucketCount = buckets;
            return;
        }
    }
    std::memset(FallbackBucket, 0, sizeof(FallbackBucket));
    TTEntries = FallbackBucket;
    TTBucketCount = 1;
}

void tt_clear() {
    if (TTEntries != nullptr) std::memset(TTEntries, 0, TTBucketCount * BUCKET_BYTES);
}

void tt_free() { release_block(); }

int tt_hashfull() {
    if (TTEntries == nullptr) return 0;
    const size_t slots = std::min<size_t>(1000, TTBucketCount * BUCKET_SLOTS);
    size_t used = 0;
    // Every stored entry has a bound, so an empty slot is all zeros.
    for (size_t i = 0; i < slots; i++)
        if (TTEntries[i].info != 0 && info_generation(TTEntries[i].info) == SearchGeneration) used++;
    return int(used * 1000 / slots);
}

bool tt_probe(TTHit& hit) {
    const TransEntry* slot = bucket_of(HashKey);
    for (int i = 0; i < BUCKET_SLOTS; i++, slot++) {
        if (slot->key != HashKey) continue;
        hit.score = score_from_node(slot->score, Ply);
        hit.depth = slot->depth;
        hit.bound = int((slot->info >> INFO_BOUND_SHIFT) & 3);
        hit.move = slot->info & INFO_MOVE_MASK;
        hit.mateThreat = int((slot->info >> INFO_MATE_THREAT_SHIFT) & 1);
        return true;
    }
    return false;
}

void tt_store(int score, int depth, Move move, int bound, int mateThreat) {
    score = score_to_node(score, Ply);
    const uint64_t key = HashKey;
    const int generation = SearchGeneration;
    TransEntry* bucket = bucket_of(key);
    TransEntry* candidate = bucket;
    for (int i = 0; i < BUCKET_SLOTS; i++) {
        TransEntry* slot = bucket + i;
        if (slot->key == key) {
            // An upper bound has no best move of its own; the earlier one is
            // still the best guess for this position.
            if (move == 0) move = slot->info & INFO_MOVE_MASK;
            slot->score = int16_t(score);
            slot->depth = int16_t(depth);
            slot->info = pack_info(move, bound, mateThreat);
            return;
        }
        const bool slotCurrent = info_generation(slot->info) == generation;
        if (info_generation(candidate->info) == generation) {
            if (!slotCurrent || slot->depth < candidate->depth) candidate = slot;
        } else if (!slotCurrent && slot->depth < candidate->depth) {
            candidate = slot;
        }
    }
    candidate->key = key;
    candidate->score = int16_t(score);
    candidate->depth = int16_t(depth);
    candidate->info = pack_info(move, bound, mateThreat);
}

bool tt_window_closes(const TTHit& hit, int min_depth, int& alpha, int& beta) {
    if (hit.depth >= min_depth && beta - alpha == 1) {
        if ((hit.bound & BOUND_LOWER) && hit.score > alpha) alpha = hit.score;
        if ((hit.bound & BOUND_UPPER) && hit.score < beta) beta = hit.score;
    }
    return alpha >= beta;
}

void tt_store_result(int best, int beta, int alpha, int alpha_at_entry, int depth, Move best_move,
                     int mateThreat) {
    if (SearchStatus == Stop) return;
    if (best >= beta) tt_store(best, depth, best_move, BOUND_LOWER, mateThreat);
    else if (alpha != alpha_at_entry) tt_store(best, depth, best_move, BOUND_EXACT, mateThreat);
    else tt_store(best, depth, 0, BOUND_UPPER, mateThreat);
}

}  // namespace vornaxel
