#include "search/tt.h"

#include <climits>
#include <cstdint>

#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/position.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class TransTable : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        // Resizing to the same bucket count keeps the contents, so the clear must follow.
        tt_resize(32);
        tt_clear();
        SearchGeneration = 7;
    }
    void TearDown() override {
        tt_resize(32);
        tt_clear();
        // Tests assign HashKey by hand; setting up the start position again leaves no invented key
        // behind for later tests.
        set_fen(START_FEN);
    }

    // Keys that share one bucket: equal low bits, different high bits.
    static uint64_t bucket_key(int n) { return 0x1234ull + (uint64_t(n + 1) << 40); }
    // The mask works as a modulo because the bucket count is a power of two. The keys above differ
    // from bit 40 up, beyond the mask of even the largest table here (24 bits), so they always
    // collide.
    static size_t bucket_of(uint64_t key) { return key & (TTBucketCount - 1); }

    static void put_slot(uint64_t key, int slot, int depth, int generation) {
        TransEntry& e = TTEntries[bucket_of(key) * 4 + slot];
        e.depth = int16_t(depth);
        e.score = 0;
        e.info = uint32_t(generation) << 22 | uint32_t(BOUND_EXACT) << 19;
        e.key = key ^ e.data;
    }
};

TEST_F(TransTable, SizingFollowsTheLargestPowerOfTwo) {
    struct Case {
        int megabytes;
        size_t buckets;
    };
    const Case cases[] = {
        {1, 16384},   {4, 65536},   {32, 524288},   {100, 1048576}, {127, 1048576}, {1024, 16777216},
        // Out of the option's range: clamped to its bounds.
        {0, 16384},   {-5, 16384},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tt_buckets_for(c.megabytes), c.buckets) << c.megabytes << " MB";
        tt_resize(c.megabytes);
        EXPECT_EQ(TTBucketCount, c.buckets) << c.megabytes << " MB";
        ASSERT_NE(TTEntries, nullptr) << c.megabytes << " MB";
        // The first and last slots are usable.
        TTEntries[0].key = 1;
        TTEntries[TTBucketCount * 4 - 1].key = 1;
    }
    // Sizes beyond what a test machine has, computed only: 64-bit arithmetic
    // up to the top of the range and no further.
    EXPECT_EQ(tt_buckets_for(65536), size_t(1) << 30);
    EXPECT_EQ(tt_buckets_for(TT_MAX_MEGABYTES), size_t(1) << 34);
    EXPECT_EQ(tt_buckets_for(INT_MAX), size_t(1) << 34);
}

TEST(TableMemory, LargeBlocksMustFitWhatTheSystemHas) {
    constexpr size_t MB = size_t(1) << 20;
    struct Case {
        size_t bytes, available;
        bool fits;
    };
    const Case cases[] = {
        {512 * 1024, 0, true},                 // small tables are never refused
        {64 * MB, 8192 * MB, true},
        {4096 * MB, 8192 * MB, true},          // half stays with the rest of the machine
        {4097 * MB, 8192 * MB, false},
        {16384 * MB, 19456 * MB, false},
        {65536 * MB, 24576 * MB, false},
        {2 * MB, 1 * MB, false},
        {size_t(1) << 40, SIZE_MAX, true},     // a system that does not say grants everything
    };
    for (const Case& c : cases)
        EXPECT_EQ(block_fits(c.bytes, c.available), c.fits) << c.bytes << " of " << c.available;
    EXPECT_GT(system_memory_available(), 64 * MB) << "the machine's free memory is read";
}

// A GUI or a tester may ask for far more than the machine has: the engine
// takes the largest table there is memory for, and asks only once.
TEST_F(TransTable, SizeBeyondTheMachineGivesTheLargestThatFits) {
    MemoryCeiling = size_t(80) << 20;
    tt_resize(TT_MAX_MEGABYTES);
    EXPECT_EQ(TTBucketCount, size_t(1) << 19) << "32 MB: 40 MB may be taken of 80";
    HashKey = 0x1234567887654321ull;
    tt_store(9, 60, 0, BOUND_EXACT, 0);
    TransEntry* const given = TTEntries;
    // The next go asks for the option's size again: the table stays, contents and all.
    tt_resize(TT_MAX_MEGABYTES);
    TTHit hit{};
    EXPECT_EQ(TTEntries, given);
    EXPECT_TRUE(tt_probe(hit));
    // A table that is already larger than the ceiling's share is given up for one that fits.
    MemoryCeiling = size_t(20) << 20;
    tt_resize(65536);
    EXPECT_EQ(TTBucketCount, size_t(1) << 17);
    MemoryCeiling = SIZE_MAX;
}

TEST_F(TransTable, ResizeKeepsContentsOnlyForTheSameBucketCount) {
    TTHit hit{};
    tt_resize(100);
    HashKey = 0xabcdef0123456789ull;
    tt_store(123, 180, 0x1234, BOUND_EXACT, 0);
    // 100 and 127 MB both give 1048576 buckets, so the entry survives; 32 MB further down gives
    // another count and loses it.
    tt_resize(127);
    EXPECT_TRUE(tt_probe(hit));
    tt_resize(100);
    EXPECT_TRUE(tt_probe(hit));
    EXPECT_EQ(hit.score, 123);

    tt_resize(32);
    EXPECT_FALSE(tt_probe(hit));

    tt_store(123, 180, 0x1234, BOUND_EXACT, 0);
    tt_clear();
    EXPECT_FALSE(tt_probe(hit));
}

TEST_F(TransTable, FreeTwiceThenResizeAgain) {
    tt_free();
    // The second call meets a null table and a zero count, and must leave both as they are.
    tt_free();
    EXPECT_EQ(TTEntries, nullptr);
    EXPECT_EQ(TTBucketCount, 0u);
    tt_resize(32);
    ASSERT_NE(TTEntries, nullptr);
    EXPECT_EQ(TTBucketCount, 524288u);
}

TEST_F(TransTable, StoredFieldsReadBack) {
    TTHit hit{};
    HashKey = 0x5555aaaa5555aaaaull;
    // Only the low 17 bits of a move are kept; mate scores survive the 16-bit field.
    Move full = make_move_word(0x14, 0x34, KNIGHT, ROOK);
    tt_store(-29996, 240, full, BOUND_LOWER, 1);
    ASSERT_TRUE(tt_probe(hit));
    EXPECT_EQ(hit.score, -29996);
    EXPECT_EQ(hit.depth, 240);
    EXPECT_EQ(hit.bound, BOUND_LOWER);
    EXPECT_EQ(hit.move, full & MOVE_IDENTITY_MASK);
    EXPECT_EQ(hit.mateThreat, 1);

    // An upper bound without a move keeps the move already stored for the position.
    tt_store(50, 180, 0, BOUND_UPPER, 0);
    ASSERT_TRUE(tt_probe(hit));
    EXPECT_EQ(hit.score, 50);
    EXPECT_EQ(hit.depth, 180);
    EXPECT_EQ(hit.bound, BOUND_UPPER);
    EXPECT_EQ(hit.move, full & MOVE_IDENTITY_MASK);
    EXPECT_EQ(hit.mateThreat, 0);

    // The same store for a new position leaves it without a move.
    HashKey ^= 0x10000000000ull;
    tt_store(50, 180, 0, BOUND_UPPER, 0);
    ASSERT_TRUE(tt_probe(hit));
    EXPECT_EQ(hit.move, 0u);
}

TEST_F(TransTable, MateScoresFollowTheRootDistanceOfATransposition) {
    // One position reached at different plies: a mate found three plies below
    // it is three plies below it at every root distance.
    struct Case {
        int storePly, stored, probePly, read;
    };
    // Traced for the first case: 29995 at ply 2 is a mate 3 plies below the node, as 30000 - 5 + 2
    // = 29997. Read at ply 4 it becomes 29997 - 4 = 29993. Negative mate scores shift the other
    // way.
    const Case cases[] = {
        {2, 30000 - 5, 4, 30000 - 7},    // we mate: reached later, the mate is later
        {6, 30000 - 9, 1, 30000 - 4},    // reached sooner, sooner
        {3, -(30000 - 4), 7, -(30000 - 8)},  // we are mated
        {60, 30000 - 62, 0, 30000 - 2},
        {2, 29000, 9, 29000},            // no mate score: unchanged
        {2, -1500, 9, -1500},
    };
    for (const Case& c : cases) {
        // A key of its own for each case, so that a probe cannot be answered by an entry from an
        // earlier one.
        HashKey = 0x123456789abcdefull + uint64_t(c.stored);
        Ply = c.storePly;
        tt_store(c.stored, 120, 0, BOUND_EXACT, 0);
        Ply = c.probePly;
        TTHit hit{};
        ASSERT_TRUE(tt_probe(hit));
        EXPECT_EQ(hit.score, c.read) << c.stored << " stored at ply " << c.storePly;
    }
    Ply = 0;
}

TEST_F(TransTable, ReplacementChoosesTheSlot) {
    constexpr int cur = 7, old = 6;
    struct Slot {
        int depth;
        int generation;
    };
    struct Case {
        const char* name;
        Slot slots[4];
        int replaced;
    };
    const Case cases[] = {
        {"all current: first shallowest", {{180, cur}, {60, cur}, {60, cur}, {240, cur}}, 1},
        {"one older slot, however deep", {{60, cur}, {60, cur}, {900, old}, {0, cur}}, 2},
        {"older ones: shallowest, first of equals", {{240, old}, {60, cur}, {120, old}, {120, old}}, 2},
        {"older slot first, current ones shallower", {{180, old}, {0, cur}, {60, cur}, {0, cur}}, 0},
        {"generation compared as a whole field", {{60, cur}, {600, cur + 128}, {60, cur}, {60, cur}}, 1},
    };
    for (const Case& c : cases) {
        tt_clear();
        SearchGeneration = cur;
        for (int i = 0; i < 4; i++) put_slot(bucket_key(i), i, c.slots[i].depth, c.slots[i].generation);
        HashKey = bucket_key(9);
        tt_store(77, 60, 0, BOUND_LOWER, 0);
        TTHit hit{};
        ASSERT_TRUE(tt_probe(hit)) << c.name;
        EXPECT_EQ(slot_key(TTEntries[bucket_of(HashKey) * 4 + c.replaced]), HashKey) << c.name;
        for (int i = 0; i < 4; i++) {
            HashKey = bucket_key(i);
            EXPECT_EQ(tt_probe(hit), i != c.replaced) << c.name << ", slot " << i;
        }
    }
}

// Search threads share the table without locks. Here several store, all at
// once, results of their own for positions that share one bucket (so they
// fight over its four slots, and over one slot for one key) and probe them
// meanwhile: a probe must give back one writer's whole result, or nothing.
TEST_F(TransTable, ThreadsWritingOneBucketNeverMixTheirSlots) {
    constexpr int WRITERS = 4, KEYS = 6, ROUNDS = 100000;
    // What writer w stores for key k: each field tells both apart.
    struct Result {
        int score, depth, bound, mateThreat;
        Move move;
    };
    auto result = [](int k, int w) { return Result{1000 * k + w, 60 * (w + 1), 1 + (w & 1), w & 1, Move(k * 16 + w + 1)}; };
    std::atomic<int> hits{0}, mixed{0};
    auto writer = [&](int w) {
        for (int r = 0; r < ROUNDS; r++) {
            const int k = (r + w) % KEYS;
            const Result mine = result(k, w);
            HashKey = bucket_key(k);
            tt_store(mine.score, mine.depth, mine.move, mine.bound, mine.mateThreat);
            const int probed = (r * 5 + w * 3) % KEYS;
            HashKey = bucket_key(probed);
            TTHit hit{};
            if (!tt_probe(hit)) continue;
            hits++;
            const int u = hit.score - 1000 * probed;
            const Result theirs = result(probed, u);
            if (u < 0 || u >= WRITERS || hit.depth != theirs.depth || hit.bound != theirs.bound ||
                hit.mateThreat != theirs.mateThreat || hit.move != theirs.move)
                mixed++;
        }
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; w++) writers.emplace_back(writer, w);
    for (auto& t : writers) t.join();
    EXPECT_GT(hits.load(), ROUNDS / 10);
    EXPECT_EQ(mixed.load(), 0);
}

TEST_F(TransTable, HashfullCountsTheFirstSlotsOfThisSearch) {
    EXPECT_EQ(tt_hashfull(), 0);
    // One new position in each of the first 250 buckets: a quarter of the first 1000 slots.
    for (uint64_t b = 0; b < 250; b++) {
        HashKey = b | uint64_t(1) << 50;
        tt_store(5, 60, 0, BOUND_EXACT, 0);
    }
    EXPECT_EQ(tt_hashfull(), 250);
    SearchGeneration++;  // the next search counts none of them
    EXPECT_EQ(tt_hashfull(), 0);
}

TEST_F(TransTable, WindowNarrowing) {
    struct Case {
        const char* name;
        int bound, score, depth, minDepth, alpha, beta;
        bool closes;
        int alphaOut, betaOut;
    };
    // In a null window a lower bound can raise alpha and an upper bound can lower beta; the window
    // closes once alpha reaches beta. A score of 500 as lower bound turns 300/301 into 500/301.
    // Wider windows stay untouched, even with an exact score inside them.
    const Case cases[] = {
        {"lower bound decides a null window", BOUND_LOWER, 500, 120, 120, 300, 301, true, 500, 301},
        {"too shallow", BOUND_LOWER, 500, 120, 180, 300, 301, false, 300, 301},
        {"upper bound at or below alpha", BOUND_UPPER, 300, 120, 120, 300, 301, true, 300, 300},
        {"lower bound below alpha", BOUND_LOWER, 250, 120, 120, 300, 301, false, 300, 301},
        {"upper bound above beta", BOUND_UPPER, 400, 120, 120, 300, 301, false, 300, 301},
        {"exact score in a quiescence node", BOUND_EXACT, -40, 0, 0, -41, -40, true, -40, -40},
        {"wide window, lower bound", BOUND_LOWER, 500, 240, 120, 300, 400, false, 300, 400},
        {"wide window, upper bound", BOUND_UPPER, 100, 240, 120, 300, 400, false, 300, 400},
        {"wide window, exact", BOUND_EXACT, 350, 240, 120, 300, 400, false, 300, 400},
    };
    for (const Case& c : cases) {
        // The hit is built by hand, so this test depends on no table contents.
        TTHit hit{c.score, c.depth, c.bound, 0, 0};
        int alpha = c.alpha, beta = c.beta;
        EXPECT_EQ(tt_window_closes(hit, c.minDepth, alpha, beta), c.closes) << c.name;
        EXPECT_EQ(alpha, c.alphaOut) << c.name;
        EXPECT_EQ(beta, c.betaOut) << c.name;
    }
}

// The address-space limit below cannot be combined with the sanitizers' shadow memory.
TEST_F(TransTable, RefusedMemoryNeverLeavesTheEngineWithoutATable) {
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    auto limited = [] {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        if (pages == 0) std::exit(2);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        if (setrlimit(RLIMIT_AS, &lim) != 0) std::exit(2);

        // A larger table refused while one is in service: the largest that can
        // be had with the old one's memory given back.
        tt_resize(32);
        HashKey = 42;
        tt_resize(1024);
        TTHit hit{};
        if (TTEntries == nullptr || TTBucketCount < 524288 || TTBucketCount >= 16777216) std::exit(3);

        // Without a table to keep, the largest block that can be had is taken.
        tt_free();
        tt_resize(1024);
        if (TTEntries == nullptr || TTBucketCount == 0 || TTBucketCount >= 16777216) std::exit(4);
        if ((TTBucketCount & (TTBucketCount - 1)) != 0) std::exit(5);
        tt_store(9, 60, 0, BOUND_EXACT, 0);
        if (!tt_probe(hit)) std::exit(6);
        std::exit(0);
    };
    EXPECT_EXIT(limited(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
