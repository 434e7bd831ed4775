#include "book/learn.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/node.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

namespace fs = std::filesystem;

class Learning : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vornaxel_learn_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "learn.bin").string();
        learn_reset();
        KingSafetyWeight[WHITE] = KingSafetyWeight[BLACK] = 128;
        root(START_FEN);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        learn_reset();
        set_fen(START_FEN);
    }

    // Loads a position and makes it ply 0, with an empty move list start and its checkers found
    // anew.
    static void root(const char* fen) {
        set_fen(fen);
        Ply = 0;
        PlyStack[0].moves = MoveStack;
        PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
    }

    static std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The generated move between the squares, with or without the castling flag.
    static Move generated(int from, int to, bool castle) {
        gen_moves();
        for (const MoveEntry* e = PlyStack[Ply].moves; e != PlyStack[Ply + 1].moves; e++)
            if (move_from(e->move) == from && move_to(e->move) == to && ((e->move & MOVE_CASTLE) != 0) == castle)
                return e->move;
        return 0;
    }

    static std::string text(Move m) {
        char t[8];
        return move_to_text(m, t);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(Learning, SavedFileIsTheTableLittleEndianAndLoadsBack) {
    const Move e4 = parse_move("e2e4");
    // The ponder move is an arbitrary number chosen for its byte pattern; storing does not check
    // legality, which is left to the probe.
    learn_store(HashKey, e4, 0x12345, 5000, 9, -300);
    ASSERT_TRUE(learn_save_file(path_.c_str()));
    const std::string bytes = bytes_of(path_);
    ASSERT_EQ(bytes.size(), 524288u);
    // The low 14 bits of the key select one of 16384 slots of 32 bytes, which makes the 524288
    // bytes of the file.
    const size_t at = size_t(HashKey & 0x3fff) * 32;
    uint64_t key = 0;
    // Reading from byte 7 down to byte 0 rebuilds the key from little-endian order whatever the
    // host's own order is.
    for (int i = 7; i >= 0; i--) key = key << 8 | uint8_t(bytes[at + size_t(i)]);
    EXPECT_EQ(key, HashKey);
    EXPECT_EQ(uint8_t(bytes[at + 12]), 0x45);  // ponder move, low byte first
    EXPECT_EQ(uint8_t(bytes[at + 20]), 5000 & 0xff);
    EXPECT_EQ(uint8_t(bytes[at + 24]), 9);
    // The score is a signed 16-bit value: -300 is 0xfed4, stored as 0xd4 and then 0xfe.
    EXPECT_EQ(uint8_t(bytes[at + 26]), uint8_t(-300 & 0xff));
    EXPECT_EQ(uint8_t(bytes[at + 27]), uint8_t((-300 >> 8) & 0xff));
    int nonzero = 0;
    for (char c : bytes) nonzero += c != 0;
    // A single entry fills at most one slot, so the rest of the file must be zero.
    EXPECT_LE(nonzero, 32);

    // Without this clear, the checks below would pass on the entry still in memory.
    learn_clear();
    ASSERT_TRUE(learn_load_file(path_.c_str()));
    const LearnEntry& e = LearnTable[HashKey & 0x3fff];
    EXPECT_EQ(e.key, HashKey);
    EXPECT_EQ(e.bestMove, e4);
    EXPECT_EQ(e.searchTime, 5000);
    EXPECT_EQ(e.iteration, 9);
    EXPECT_EQ(e.score, -300);
}

TEST_F(Learning, AFileOfAnotherSizeIsIgnored) {
    learn_store(HashKey, parse_move("e2e4"), 0, 5000, 9, 10);
    ASSERT_TRUE(learn_save_file(path_.c_str()));
    const std::string good = bytes_of(path_);
    // An empty file, a single record, and one byte too few or too many: the size must match
    // exactly. Shorter sizes cut the good file and the longer one pads it.
    for (const size_t size : {size_t(0), size_t(32), good.size() - 1, good.size() + 1}) {
        std::string bytes = good;
        bytes.resize(size, '\x07');
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
        LearnTable[5].key = 99;  // stale content must not survive a load
        EXPECT_FALSE(learn_load_file(path_.c_str())) << size;
        for (const LearnEntry& e : LearnTable) ASSERT_EQ(e.key, 0u) << size;
    }
}

TEST_F(Learning, SaveIsAtomicAndOnlyAfterAChange) {
    std::ofstream(path_, std::ios::binary) << "not ours";
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    learn_load();  // a wrong size: empty table, nothing changed
    learn_save();
    EXPECT_EQ(bytes_of(path_), "not ours") << "an unchanged table is not written";

    learn_store(HashKey, parse_move("d2d4"), 0, 100, 3, 0);
    learn_save();
    EXPECT_EQ(bytes_of(path_).size(), 524288u);
    EXPECT_FALSE(learn_changed());
    fs::current_path(cwd);
    int files = 0;
    for (const auto& f : fs::directory_iterator(dir_))
        files += f.path().filename() != "learn.bin" && f.path().filename() != "learn.bin.lock";
    EXPECT_EQ(files, 0) << "no temporary file is left";

    // A save that cannot be made leaves the old file whole.
    const std::string before = bytes_of(path_);
    EXPECT_FALSE(learn_save_file((dir_ / "missing" / "learn.bin").c_str()));
    EXPECT_EQ(bytes_of(path_), before);

    learn_clear();
    EXPECT_TRUE(learn_changed()) << "a cleared table is saved as cleared";
}

// Another engine in the folder saved after this one started: its slots stay,
// this run's changed slots replace theirs, and a cleared table replaces all.
TEST_F(Learning, SaveMergesTheChangedSlotsIntoTheFileAsItIsNow) {
    constexpr uint64_t ours = 0xa0001, theirs = 0xb0002, shared = 0xc0003, stale = 0xd0004;
    learn_store(theirs, 0x111, 0, 100, 4, 1);
    learn_store(shared, 0x222, 0, 100, 4, 2);
    ASSERT_TRUE(learn_save_file(path_.c_str()));

    learn_reset();
    LearnTable[stale & 0x3fff].key = stale;  // read at start-up, since replaced on disk
    learn_store(ours, 0x333, 0, 100, 4, 3);
    learn_store(shared, 0x444, 0, 100, 4, 4);
    ASSERT_TRUE(learn_save_file(path_.c_str()));
    ASSERT_TRUE(learn_load_file(path_.c_str()));
    auto slot = [](uint64_t key) { return LearnTable[key & 0x3fff]; };
    EXPECT_EQ(slot(ours).bestMove, 0x333u);
    EXPECT_EQ(slot(theirs).bestMove, 0x111u);
    EXPECT_EQ(slot(shared).bestMove, 0x444u);
    EXPECT_EQ(slot(stale).key, 0u);

    learn_clear();
    learn_store(stale, 0x555, 0, 100, 4, 5);
    ASSERT_TRUE(learn_save_file(path_.c_str()));
    ASSERT_TRUE(learn_load_file(path_.c_str()));
    int used = 0;
    for (const LearnEntry& e : LearnTable) used += e.key != 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(slot(stale).bestMove, 0x555u);
}

TEST_F(Learning, RootProbeNeedsTheKeyAndAtLeastTheBudget) {
    const Move e4 = parse_move("e2e4");
    // The reply can be parsed only with Black to move, so 1.e4 is played, e7e5 is read and the
    // move is taken back.
    make_move(e4);
    const Move e5 = parse_move("e7e5");
    unmake_move(e4);
    root(START_FEN);
    learn_store(HashKey, e4, e5, 5000, 12, 20);
    Move best = 0, ponder = 0;
    // The stored search time must be at least the budget: 5000 satisfies 5000 and 1, but not 5001.
    EXPECT_TRUE(learn_probe_root(HashKey, 5000, best, ponder));
    EXPECT_EQ(text(best) + " " + text(ponder), "e2e4 e7e5");
    EXPECT_TRUE(learn_probe_root(HashKey, 1, best, ponder));
    EXPECT_FALSE(learn_probe_root(HashKey, 5001, best, ponder));
    // Bit 16 lies above the 14 slot bits, so the probe reaches the same slot and must reject it by
    // comparing the full key.
    EXPECT_FALSE(learn_probe_root(HashKey ^ 0x10000, 1, best, ponder)) << "same slot, other key";
}

TEST_F(Learning, StoredMovesThatAreNotLegalHereAreRefused) {
    const Move e4 = parse_move("e2e4");
    struct Case {
        Move best, ponder;
        bool hit;
        std::string expected;
    };
    // An unusable best move rejects the whole entry, while an unusable reply is only replaced by
    // 0.
    const std::vector<Case> cases = {
        {make_move_word(0x14, 0x44, PAWN), 0, false, ""},         // e2e5
        {make_move_word(0x00, 0x10, ROOK), 0, false, ""},         // a1a2 onto its own pawn
        {e4, make_move_word(0x64, 0x24, PAWN), true, "e2e4 0000"}, // the reply e7e3 is dropped
        {0, 0, false, ""},
    };
    for (const auto& c : cases) {
        // The key is the same each time, so every case overwrites the entry of the one before.
        learn_store(HashKey, c.best, c.ponder, 9999, 12, 0);
        Move best = 0, ponder = 0;
        ASSERT_EQ(learn_probe_root(HashKey, 1, best, ponder), c.hit);
        if (c.hit) {
            EXPECT_EQ(text(best) + " " + text(ponder), c.expected);
        }
    }
}

TEST_F(Learning, TreeProbeNeedsDepthAndAtOddPliesEqualKingWeights) {
    // The position after 1.e4 stands at ply 1 of a search from the start.
    const Move e4 = parse_move("e2e4");
    make_move(e4);
    // The checkers of the new ply are filled in by hand; 1.e4 gives no check.
    PlyStack[Ply].checkers = 0;
    const uint64_t key = HashKey;
    const Move c5 = parse_move("c7c5");
    learn_store(key, c5, 0, 100, 5, -42);  // searched 4 full plies
    Move best = 0, ponder = 0;
    int score = 0;
    struct Case {
        int own, opponent, depth;
        bool hit;
    };
    // Iteration 5 counts as four full plies, so a depth just one unit above 4 * ONE_PLY misses.
    // The third case is shallow enough but fails on unequal weights, and the fourth shows that
    // equality matters, not the value 128.
    const std::vector<Case> cases = {
        {128, 128, 4 * ONE_PLY, true},
        {128, 128, 4 * ONE_PLY + 1, false},
        {128, 192, 2 * ONE_PLY, false},
        {192, 192, 2 * ONE_PLY, true},
    };
    for (const auto& c : cases) {
        KingSafetyWeight[WHITE] = c.own;
        KingSafetyWeight[BLACK] = c.opponent;
        EXPECT_EQ(learn_probe_tree(key, c.depth, best, ponder, score), c.hit) << c.own << " " << c.opponent;
        if (c.hit) {
            EXPECT_EQ(score, -42);
        }
    }
    unmake_move(e4);
    // At an even ply the weights do not matter.
    root(START_FEN);
    // The same kind of entry at ply 0 is accepted with weights 64 and 256.
    learn_store(HashKey, e4, 0, 100, 5, 17);
    KingSafetyWeight[WHITE] = 64;
    KingSafetyWeight[BLACK] = 256;
    EXPECT_TRUE(learn_probe_tree(HashKey, ONE_PLY, best, ponder, score));
    EXPECT_EQ(score, 17);
}

// A learned score is the root score of its search: a mate in it counts from
// the stored position, so deeper in the tree it lies that many plies further.
TEST_F(Learning, TreeProbeCountsMatesFromTheRunningRoot) {
    struct Case {
        int stored;
        bool hit;
        int atPly2, atPly3;
    };
    const std::vector<Case> cases = {
        {29999, true, 29997, 29996},   {-29998, true, -29996, -29995}, {29800, true, 29798, 29797},
        {-420, true, -420, -420},      {29435, true, 29435, 29435},    {30000, false, 0, 0},
        // A tablebase win counts its plies like a mate (TB_SCORE_BOUND 29436 and up).
        {29499, true, 29497, 29496},   {-29436, true, -29434, -29433},
        {-30000, false, 0, 0},         {-30001, false, 0, 0},          {32767, false, 0, 0},
    };
    const std::vector<std::vector<std::string>> lines = {{"e2e4", "e7e5", "g1f3"}, {"e2e4", "e7e5", "g1f3", "b8c6"}};
    for (const auto& line : lines) {
        root(START_FEN);
        for (size_t i = 0; i + 1 < line.size(); i++) {
            make_move(parse_move(line[i].c_str()));
            PlyStack[Ply].checkers = 0;
        }
        const Move reply = parse_move(line.back().c_str());
        for (const Case& c : cases) {
            learn_store(HashKey, reply, 0, 100, 9, c.stored);
            Move best = 0, ponder = 0;
            int score = 0;
            ASSERT_EQ(learn_probe_tree(HashKey, ONE_PLY, best, ponder, score), c.hit) << c.stored << " " << Ply;
            if (c.hit) {
                EXPECT_EQ(score, Ply == 2 ? c.atPly2 : c.atPly3) << c.stored;
            }
        }
    }
}

// King f1, rook h1 (and the same for Black): castling short and the king step
// both go from f1 to g1; a learned move and its reply keep which one it was.
TEST_F(Learning, ALearnedChess960CastlingIsNotTheKingStep) {
    root("5k1r/5p2/8/8/8/8/5P2/5K1R w Hh - 0 1");
    const Move ours[2] = {generated(0x05, 0x06, true), generated(0x05, 0x06, false)};
    Move replies[2][2];
    for (int w = 0; w < 2; w++) {
        make_move(ours[w]);
        PlyStack[Ply].checkers = find_checkers(PlyStack[Ply].checkerSq);
        replies[w][0] = generated(0x75, 0x76, true);
        replies[w][1] = generated(0x75, 0x76, false);
        unmake_move(ours[w]);
    }
    for (int w = 0; w < 2; w++) {
        for (int b = 0; b < 2; b++) {
            ASSERT_TRUE(ours[w] && replies[w][b]) << w << b;
            learn_store(HashKey, ours[w], replies[w][b], 9999, 12, 0);
            Move best = 0, ponder = 0;
            int score = 0;
            ASSERT_TRUE(learn_probe_root(HashKey, 1, best, ponder));
            EXPECT_EQ(best, ours[w]) << w << b;
            EXPECT_EQ(ponder, replies[w][b]) << w << b;
            ASSERT_TRUE(learn_probe_tree(HashKey, ONE_PLY, best, ponder, score));
            EXPECT_EQ(best, ours[w]) << w << b;
            EXPECT_EQ(ponder, replies[w][b]) << w << b;
        }
    }
}

}  // namespace
}  // namespace vornaxel
