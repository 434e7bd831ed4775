#include "search/tt.h"

#include "search/node.h"
#include "search/timecontrol.h"

#include <atomic>
#include <bit>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace vornaxel {

TransEntry* TTEntries = nullptr;
size_t TTBucketCount = 0;

namespace {

constexpr int BUCKET_SLOTS = 4;
constexpr int BUCKET_BYTES = BUCKET_SLOTS * int(sizeof(TransEntry));
static_assert(BUCKET_BYTES == 64);

// The size last asked for, in buckets: a table the system gave smaller is not
// asked for again at every go.
size_t RequestedBuckets = 0;

constexpr uint32_t INFO_MOVE_MASK = 0x1ffff;
constexpr int INFO_BOUND_SHIFT = 19;
constexpr int INFO_MATE_THREAT_SHIFT = 21;
constexpr int INFO_GENERATION_SHIFT = 22;

// When not even one bucket can be allocated the engine still needs somewhere
// to probe and store, so it falls back to this single bucket.
TransEntry FallbackBucket[BUCKET_SLOTS];

constexpr int info_generation(uint32_t info) { return int((info >> INFO_GENERATION_SHIFT) & 0xff); }

// The second word of a slot: info in the low half, then score and depth, as
// the fields lie in memory.
static_assert(std::endian::native == std::endian::little);
constexpr uint32_t data_info(uint64_t data) { return uint32_t(data); }
constexpr int data_score(uint64_t data) { return int16_t(uint16_t(data >> 32)); }
constexpr int data_depth(uint64_t data) { return int16_t(uint16_t(data >> 48)); }
constexpr uint64_t make_data(uint32_t info, int score, int depth) {
    return uint64_t(info) | uint64_t(uint16_t(int16_t(score))) << 32 | uint64_t(uint16_t(int16_t(depth))) << 48;
}

// Whole-word accesses, which other threads may make at the same moment.
inline uint64_t load_word(const uint64_t& word) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
inline void store_word(uint64_t& word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

inline void write_slot(TransEntry* slot, uint64_t key, uint64_t data) {
    store_word(slot->data, data);
    store_word(slot->key, key ^ data);
}

uint32_t pack_info(Move move, int bound, int mateThreat) {
    return (move & INFO_MOVE_MASK) | uint32_t(bound & 3) << INFO_BOUND_SHIFT |
           uint32_t(mateThreat & 1) << INFO_MATE_THREAT_SHIFT |
           uint32_t(SearchGeneration) << INFO_GENERATION_SHIFT;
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

size_t tt_buckets_for(int megabytes) {
    if (megabytes < TT_MIN_MEGABYTES) megabytes = TT_MIN_MEGABYTES;
    if (megabytes > TT_MAX_MEGABYTES) megabytes = TT_MAX_MEGABYTES;
    const int64_t bytes = int64_t(megabytes) << 20;
    if (bytes < 65536) return 512;
    int64_t buckets = 2048;
    while (buckets * BUCKET_BYTES <= bytes) buckets *= 2;
    return size_t(buckets / 2);
}

void tt_resize(int megabytes) {
    const size_t wanted = tt_buckets_for(megabytes);
    if (wanted == RequestedBuckets && TTEntries != nullptr) return;
    RequestedBuckets = wanted;
    if (wanted == TTBucketCount && TTEntries != nullptr) return;

    // Ask while the old block is still held, so that a refused request costs
    // nothing when a smaller table is asked for after a larger one.
    if (TransEntry* block = allocate_buckets(wanted)) {
        release_block();
        TTEntries = block;
        TTBucketCount = wanted;
        return;
    }

    // The largest power of two the system will give, the old table's memory
    // included.
    release_block();
    for (size_t buckets = wanted; buckets >= 1; buckets /= 2) {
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
    if (TTEntries != nullptr) clear_block(TTEntries, TTBucketCount * BUCKET_BYTES);
}

void tt_free() { release_block(); }

size_t tt_megabytes() { return TTBucketCount * BUCKET_BYTES >> 20; }

bool tt_probe(TTHit& hit) {
    const uint64_t key = HashKey;
    const TransEntry* slot = bucket_of(key);
    for (int i = 0; i < BUCKET_SLOTS; i++, slot++) {
        // Each word is read once: what is checked is what is used.
        const uint64_t data = load_word(slot->data);
        if ((load_word(slot->key) ^ data) != key) continue;
        const uint32_t info = data_info(data);
        hit.score = score_from_node(data_score(data), Ply);
        hit.depth = data_depth(data);
        hit.bound = int((info >> INFO_BOUND_SHIFT) & 3);
        hit.move = info & INFO_MOVE_MASK;
        hit.mateThreat = int((info >> INFO_MATE_THREAT_SHIFT) & 1);
        return true;
    }
    return false;
}

void tt_store(int score, int depth, Move move, int bound, int mateThreat) {
    score = score_to_node(score, Ply);
    const uint64_t key = HashKey;
    const int generation = SearchGeneration;
    TransEntry* bucket = bucket_of(key);
    uint64_t data[BUCKET_SLOTS];
    for (int i = 0; i < BUCKET_SLOTS; i++) {
        data[i] = load_word(bucket[i].data);
        if ((load_word(bucket[i].key) ^ data[i]) == key) {
            // An upper bound has no best move of its own; the earlier one is
            // still the best guess for this position.
            if (move == 0) move = data_info(data[i]) & INFO_MOVE_MASK;
            write_slot(bucket + i, key, make_data(pack_info(move, bound, mateThreat), score, depth));
            return;
        }
    }
    // A new position: the shallowest slot of an older search, else the
    // shallowest of this one; the first of equals.
    int candidate = 0;
    for (int i = 1; i < BUCKET_SLOTS; i++) {
        const bool slotCurrent = info_generation(data_info(data[i])) == generation;
        const bool shallower = data_depth(data[i]) < data_depth(data[candidate]);
        if (info_generation(data_info(data[candidate])) == generation ? !slotCurrent || shallower
                                                                       : !slotCurrent && shallower)
            candidate = i;
    }
    write_slot(bucket + candidate, key, make_data(pack_info(move, bound, mateThreat), score, depth));
}

int tt_hashfull() {
    const size_t slots = std::min<size_t>(1000, TTBucketCount * BUCKET_SLOTS);
    if (TTEntries == nullptr || slots == 0) return 0;
    size_t used = 0;
    for (size_t i = 0; i < slots; i++) {
        const uint64_t data = load_word(TTEntries[i].data);
        if ((data | load_word(TTEntries[i].key)) != 0 && info_generation(data_info(data)) == SearchGeneration) used++;
    }
    return int(used * 1000 / slots);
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
