#include "eval/eval.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

class Evaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    // Every test starts without a cache, so that no entry of an earlier test answers.
    void SetUp() override {
        eval_cache_free();
        UseEvalCache = true;
        EvalCacheMB = 4;
    }
    void TearDown() override {
        eval_cache_free();
        UseEvalCache = true;
        EvalCacheMB = 4;
        set_fen(START_FEN);
    }
    static int eval_of(const char* fen) {
        set_fen(fen);
        return evaluate();
    }
};

// The same position with the board turned round and the colours swapped.
std::string flipped(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep, rest;
    in >> placement >> side >> castling >> ep;
    std::getline(in, rest);

    std::string ranks[8];
    int r = 0;
    for (char ch : placement) {
        if (ch == '/') r++;
        else ranks[r] += std::isalpha(static_cast<unsigned char>(ch)) ? char(ch ^ 0x20) : ch;
    }
    std::string out;
    for (int i = 7; i >= 0; i--) out += ranks[i] + (i ? "/" : "");
    out += side == "w" ? " b " : " w ";
    if (castling == "-") {
        out += "-";
    } else {
        std::string upper, lower;
        for (char ch : castling) (std::isupper(static_cast<unsigned char>(ch)) ? lower : upper) += char(ch ^ 0x20);
        out += upper + lower;
    }
    out += " ";
    out += ep == "-" ? ep : std::string{ep[0], char('1' + '8' - ep[1])};
    return out + rest;
}

TEST_F(Evaluation, BlendByPhaseAndScale) {
    struct Case {
        int mg, eg, phase, scaleSide, scaleOther, expected;
    };
    const Case cases[] = {
        {1000, 2000, 11000, 128, 128, 1000},  // middle game alone
        {1000, 2000, 16912, 128, 128, 1000},
        {1000, 2000, 6832, 128, 128, 2000},   // endgame alone
        {1000, 2000, 0, 128, 128, 2000},
        {1000, 2000, 8916, 128, 128, 1500},   // half each
        {1000, 2000, 10000, 128, 128, 1236},  // 479 + 760, then the low bits
        {1000, 100, 6832, 64, 128, 48},       // the side ahead's factor: 50, bits cleared
        {1000, -100, 6832, 64, 128, -100},
        {1000, -100, 6832, 128, 32, -28},     // behind: the other side's factor, -25 rounded down
        {1000, 100, 6832, 0, 128, 0},
    };
    Side = WHITE;
    XSide = BLACK;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mg << " " << c.eg << " " << c.phase);
        ScaleFactor[WHITE] = c.scaleSide;
        ScaleFactor[BLACK] = c.scaleOther;
        EXPECT_EQ(blend_score(c.mg, c.eg, c.phase), c.expected);
    }
}

TEST_F(Evaluation, LowBitsClearedDownward) {
    ScaleFactor[WHITE] = ScaleFactor[BLACK] = 128;
    const int raw[] = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
    const int cleared[] = {-8, -4, -4, -4, -4, 0, 0, 0, 0, 4, 4};
    for (int i = 0; i < 11; i++) EXPECT_EQ(blend_score(raw[i], 0, 11000), cleared[i]) << raw[i];
}

TEST_F(Evaluation, StartPositionIsTempo) {
    EXPECT_EQ(eval_of(START_FEN), 40);
    EXPECT_EQ(eval_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 40);
}

TEST_F(Evaluation, MaterialGateAndScaleFactors) {
    struct Case {
        const char* fen;
        int white, black;
    };
    const Case cases[] = {
        // Total 4668: endgame rules run, a lone knight cannot win.
        {"4k1n1/8/8/8/8/8/8/RQ2K3 w - - 0 1", 128, 0},
        // One pawn more: no endgame rules, the pawnless side is simply damped.
        {"4k1n1/8/8/8/8/8/P7/RQ2K3 w - - 0 1", 128, 48},
        // Pawnless and at most a minor piece ahead.
        {"4k2r/pppppp2/8/8/8/8/8/R1B1K3 w - - 0 1", 48, 128},
        // Opposite bishops: 64 when they are the only pieces, 96 with more.
        {"4k3/2p2b2/8/8/8/8/2P2B2/4K3 w - - 0 1", 64, 64},
        {"r3k3/2p2b2/8/8/8/8/2P2B2/R3K3 w - - 0 1", 96, 96},
        {"4k3/2p5/8/2b5/8/8/2P2B2/4K3 w - - 0 1", 128, 128},  // same colour
        // An endgame rule already decided: the bishop rule leaves it alone.
        {"5b2/7p/2k5/8/2P5/8/8/4KB2 w - - 0 1", 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        eval_of(c.fen);
        EXPECT_EQ(ScaleFactor[WHITE], c.white);
        EXPECT_EQ(ScaleFactor[BLACK], c.black);
    }
}

TEST_F(Evaluation, EndgameResultsReturnedAsTheyAre) {
    // Total 4668 with a bare king: the evaluator's score, no tempo, no rounding.
    const int score = eval_of("4k3/8/8/8/8/8/8/RQ2K1N1 w - - 0 1");
    EXPECT_EQ(score, eval_kxk());
    // Both sides unable to win: exactly 0.
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/r7/R3K3 w - - 0 1"), 0);
    EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/4KN2 b - - 0 1"), 0);
}

TEST_F(Evaluation, RecordFieldsAndUnstoppablePassers) {
    struct Case {
        const char* fen;
        int passedWhite, passedBlack;
    };
    const Case cases[] = {
        {"7k/7p/8/P7/8/8/8/K7 w - - 0 1", 100 + 1292 - 64 * 3, 30},  // only White's runs
        {"7k/8/8/P7/7p/8/8/K7 w - - 0 1", 100, 100},                 // both run: no bonus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_fen(c.fen);
        PlyStack[Ply].kingSafety[WHITE] = PlyStack[Ply].kingSafety[BLACK] = 77;
        evaluate();
        EXPECT_EQ(PlyStack[Ply].passedPawns[WHITE], c.passedWhite);
        EXPECT_EQ(PlyStack[Ply].passedPawns[BLACK], c.passedBlack);
        EXPECT_EQ(PlyStack[Ply].kingSafety[WHITE], 0);
        EXPECT_EQ(PlyStack[Ply].kingSafety[BLACK], 0);
    }
}

TEST_F(Evaluation, CacheSizes) {
    struct Case {
        int mb;
        uint32_t entries;
    };
    const Case cases[] = {{1, 65536}, {2, 131072}, {3, 131072}, {4, 262144}, {64, 4194304}, {0, 65536}};
    for (const Case& c : cases) {
        EvalCacheMB = c.mb;
        eval_cache_resize();
        EXPECT_EQ(EvalCacheSize, c.entries) << c.mb;
        ASSERT_NE(EvalCacheEntries, nullptr);
    }

    // An unchanged size keeps the table and its contents.
    EvalCacheMB = 2;
    eval_cache_resize();
    EvalCacheEntries[5].packed = 12345;
    EvalCacheEntry* before = EvalCacheEntries;
    EvalCacheMB = 3;
    eval_cache_resize();
    EXPECT_EQ(EvalCacheEntries, before);
    EXPECT_EQ(EvalCacheEntries[5].packed, 12345u);

    // A new size starts empty.
    EvalCacheMB = 4;
    eval_cache_resize();
    EXPECT_EQ(EvalCacheEntries[5].packed, 0u);

    UseEvalCache = false;
    eval_cache_resize();
    EXPECT_EQ(EvalCacheSize, 0u);
    EXPECT_EQ(EvalCacheEntries, nullptr);

    // A size no memory can hold leaves the engine running without a cache.
    UseEvalCache = true;
    EvalCacheMB = 1 << 30;
    eval_cache_resize();
    EXPECT_EQ(EvalCacheSize, 0u);
    EXPECT_EQ(EvalCacheEntries, nullptr);
    set_fen(START_FEN);
    EXPECT_EQ(evaluate(), 40);
}

TEST_F(Evaluation, CacheHitRestoresTheRecord) {
    eval_cache_resize();
    set_fen("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    PlyRecord& rec = PlyStack[Ply];
    const int score = evaluate();
    const int kingSafety[2] = {rec.kingSafety[WHITE], rec.kingSafety[BLACK]};
    const int passed[2] = {rec.passedPawns[WHITE], rec.passedPawns[BLACK]};

    rec.kingSafety[WHITE] = rec.kingSafety[BLACK] = rec.passedPawns[WHITE] = rec.passedPawns[BLACK] = 999;
    EXPECT_EQ(evaluate(), score);
    EXPECT_EQ(rec.kingSafety[WHITE], kingSafety[WHITE]);
    EXPECT_EQ(rec.kingSafety[BLACK], kingSafety[BLACK]);
    EXPECT_EQ(rec.passedPawns[WHITE], passed[WHITE]);
    EXPECT_EQ(rec.passedPawns[BLACK], passed[BLACK]);

    // The answer really comes from the entry: score and fields sign-extended.
    EvalCacheEntry& e = EvalCacheEntries[uint32_t(HashKey) & (EvalCacheSize - 1)];
    e.packed = (e.packed & ((uint64_t(1) << 48) - 1)) | uint64_t(uint16_t(-20)) << 48;
    e.kingSafety[WHITE] = -7;
    e.kingSafety[BLACK] = -300;
    e.passedPawns[WHITE] = 5;
    e.passedPawns[BLACK] = -1;
    EXPECT_EQ(evaluate(), -20);
    EXPECT_EQ(rec.kingSafety[WHITE], -7);
    EXPECT_EQ(rec.kingSafety[BLACK], -300);
    EXPECT_EQ(rec.passedPawns[WHITE], 5);
    EXPECT_EQ(rec.passedPawns[BLACK], -1);
}

// Nine queens and their pieces count past every mate score and past the bound
// of the search windows, some past 16 bits: the score stops at the limit,
// also when the cache answers (which keeps only 16 bits).
TEST_F(Evaluation, HugeMaterialScoresTheLimitAlsoFromTheCache) {
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/QQQQQQQQ/Q7/RRBBNNK1 b - - 0 1", -EVAL_LIMIT},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", EVAL_LIMIT},
        {"R6R/3Q2Q1/1Q6/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 b - - 1 1", -EVAL_LIMIT},
    };
    eval_cache_resize();
    for (const Case& c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(evaluate(), c.score) << c.fen;
        EXPECT_EQ(evaluate(), c.score) << c.fen << " from the cache";
    }
}

// Positions whose kings avoid the squares where the tables are deliberately
// lopsided, and no equal-material ending that the endgame rules judge from
// White's side.
const char* const SymmetryPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 11",
    "2rr2k1/pp2qppp/2n1bn2/4p3/4P3/2N1BN2/PPQ2PPP/2RR2K1 b - - 0 15",
    "2kr3r/pppq1ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPPBQPPP/R4RK1 w - - 0 10",
    "r4rk1/B1p2ppp/1p6/8/3P4/2N5/1PP2PPP/3R2K1 b - - 0 1",
    "rnbqk2r/ppp2ppp/3b1n2/3pp3/8/3PPN2/PPP1BPPP/RNBQK2R w KQkq e6 0 5",
    "6k1/1R3ppp/8/8/3P4/8/5PPP/6K1 w - - 0 1",
    "3q2k1/pp3ppp/8/8/8/8/PP3PPP/3R2K1 w - - 0 1",
    "8/8/1k6/8/8/1K6/1PR5/5r2 w - - 0 1",
    "8/2k5/8/P7/8/8/5Kp1/8 b - - 0 1",
    "r3k3/2p2b2/8/8/8/8/2P2B2/R3K3 w - - 0 1",
    "2q3k1/1p3pp1/p1n4p/3Q4/8/P5P1/1P3P1P/3R2K1 w - - 0 25",
    "r1b2rk1/ppq1bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R b KQ - 3 9",
    "6k1/5p2/6p1/8/2n5/8/5PPP/3B2K1 w - - 0 40",
};

// The king-safety weights belong to the colours as a go command found them:
// Cowardice for the side to move, Aggressiveness for the other.
int eval_as_go_sets_it(const char* fen) {
    set_fen(fen);
    KingSafetyWeight[Side] = 128;
    KingSafetyWeight[XSide] = 192;
    return evaluate();
}

TEST_F(Evaluation, ColourSymmetryAndCacheAgreement) {
    for (const char* fen : SymmetryPositions) {
        const std::string mirror = flipped(fen);
        SCOPED_TRACE(testing::Message() << fen << " | " << mirror);
        UseEvalCache = false;
        const int score = eval_as_go_sets_it(fen);
        EXPECT_EQ(eval_as_go_sets_it(mirror.c_str()), score);

        UseEvalCache = true;
        eval_cache_resize();
        EXPECT_EQ(eval_as_go_sets_it(fen), score);  // stored
        EXPECT_EQ(eval_as_go_sets_it(fen), score);  // found
    }
    KingSafetyWeight[WHITE] = 128;
    KingSafetyWeight[BLACK] = 192;
}

}  // namespace
}  // namespace vornaxel
