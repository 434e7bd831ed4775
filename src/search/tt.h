// The transposition table: four 16-byte slots a bucket, addressed by the low bits of HashKey.
#pragma once
#include <cstddef>
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

constexpr int BOUND_LOWER = 1;
constexpr int BOUND_UPPER = 2;
constexpr int BOUND_EXACT = 3;

// info: bits 0-16 move (to, from, promotion), 19-20 bound, 21 mate threat, 22-29 generation.
//
// The table is shared by all search threads, without locks. A slot is read
// and written as two whole 64-bit words, and the first holds the position's
// key XORed with the second: a slot that two threads wrote at once, one word
// each, then no longer gives back the key of either position, and a probe
// passes it by. An empty slot (both words 0) stands for the key 0.
struct TransEntry {
    uint64_t key;  // HashKey ^ data
    union {
        struct {
            uint32_t info;
            int16_t score;
            int16_t depth;
        };
        uint64_t data;
    };
};
static_assert(sizeof(TransEntry) == 16);

// The key of the position a slot holds.
inline uint64_t slot_key(const TransEntry& e) { return e.key ^ e.data; }

extern TransEntry* TTEntries;
extern size_t TTBucketCount;

// What a probe found in the slot of the current HashKey.
struct TTHit {
    int score;
    int depth;
    int bound;
    Move move;  // low 17 bits only
    int mateThreat;
};

// Starts loading the bucket of a position about to be searched, so that its
// probe finds it in the cache.
inline void tt_prefetch(uint64_t key) { __builtin_prefetch(TTEntries + (key & (TTBucketCount - 1)) * 4); }

// The option "Hash": the table's size in megabytes.
constexpr int TT_MIN_MEGABYTES = 1;
constexpr int TT_MAX_MEGABYTES = 1048576;

// The largest power of two of buckets not above `megabytes`, at least 512 (a
// size beyond the range counts as its bound).
size_t tt_buckets_for(int megabytes);
// A table of (about) `megabytes`; a size the system cannot give is answered by
// the largest power of two that it can. The same size asked again keeps the
// table and its contents, also when less was given.
void tt_resize(int megabytes);
// The table's size in megabytes, as given.
size_t tt_megabytes();
// Empties every slot; a large table with the help of all hardware threads.
void tt_clear();
void tt_free();
// Per mille of the table in use by the current search: the share of the first
// 1000 slots that hold an entry of this generation. A sample keeps it cheap.
int tt_hashfull();
// Scores are for the current node at ply Ply: mate scores are kept in the slot
// relative to the node and given back relative to the root.
bool tt_probe(TTHit& hit);
void tt_store(int score, int depth, Move move, int bound, int mateThreat);

// Stores a node's result just before it returns: a lower bound at a cut-off,
// exact when alpha rose, else an upper bound that keeps the slot's old move.
// Nothing is stored once the search is stopped: its scores are meaningless.
void tt_store_result(int best, int beta, int alpha, int alpha_at_entry, int depth, Move best_move,
                     int mateThreat);

// Narrows [alpha, beta] by the slot's bounds when its depth reaches min_depth;
// only a null-window node keeps the narrowed window. True when the window is
// closed: the node then records hit.move and returns alpha.
bool tt_window_closes(const TTHit& hit, int min_depth, int& alpha, int& beta);

}  // namespace vornaxel
