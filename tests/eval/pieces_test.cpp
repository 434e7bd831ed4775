#include "eval/pieces.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/pawns.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

class PieceTerms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void TearDown() override {
        Chess960Mode = 0;
        set_fen(START_FEN);
    }
    // The accumulators after the three passes, as the evaluation fills them.
    static EvalTerms terms_of(const char* fen, int chess960 = 0) {
        Chess960Mode = chess960;
        set_fen(fen);
        EvalTerms t;
        reset_terms(t);
        eval_piece_terms(t, evaluate_pawns());
        return t;
    }
};

TEST_F(PieceTerms, KnightMobilityAndBadKnight) {
    struct Case {
        const char* fen;
        int mobility, badPieces;
    };
    const Case cases[] = {
        // a1: six targets off the board, b3 and c2 empty.
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", 2, 1},
        // Own pawns on both targets: the total of -2 counts as no mobility.
        {"4k3/8/8/8/8/1P6/2P5/N3K3 w - - 0 1", -10, 1},
        // Enemy pieces count like empty squares; a centre knight is no bad piece.
        {"4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EvalTerms t = terms_of(c.fen);
        EXPECT_EQ(t.MobMg[WHITE], c.mobility);
        EXPECT_EQ(t.MobEg[WHITE], c.mobility);
        EXPECT_EQ(t.BadPieces[WHITE], c.badPieces);
        EXPECT_EQ(t.KnightCount[WHITE], 1);
    }
    // The undeveloped knight on a1 costs two development points.
    EXPECT_EQ(terms_of("4k3/8/8/8/8/8/8/N3K3 w - - 0 1").Development[WHITE], -12);
}

TEST_F(PieceTerms, RookShutInByItsKing) {
    struct Case {
        const char* fen;
        int chess960;
        int posBoth, devPoints;
    };
    const Case cases[] = {
        // Mobility -1 counts as 0.
        {"4k3/8/8/8/8/8/7P/6KR w - - 0 1", 0, -180, 0},
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", 0, 30, 0},  // open file instead
        {"4k3/8/8/8/8/8/P7/RK6 w - - 0 1", 0, -180, 0},
        {"4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", 0, 0, 0},  // can still castle
        // Chess960: 180 - 16 * mobility, halved while a castling right remains.
        {"4k3/8/8/8/8/8/7P/6KR w - - 0 1", 1, -180, 1},
        {"4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1", 1, -164, 1},
        {"4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", 1, -82, 1},
        // A half-open file between king and rook frees it.
        {"4k3/8/8/8/8/8/5P1P/4K2R w - - 0 1", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " chess960 " << c.chess960);
        EvalTerms t = terms_of(c.fen, c.chess960);
        EXPECT_EQ(t.PosBoth[WHITE], c.posBoth);
        EXPECT_EQ(t.DevPoints[WHITE], c.devPoints);
    }
}

TEST_F(PieceTerms, BishopPair) {
    struct Case {
        const char* fen;
        int bonus;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 130},   // open centre, no enemy minor
        {"4k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", 100},  // an enemy knight
        {"4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1", 0},    // both on dark squares
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EvalTerms t = terms_of(c.fen);
        EXPECT_EQ(t.PosMg[WHITE], c.bonus);
        EXPECT_EQ(t.PosEg[WHITE], c.bonus);
    }
}

TEST_F(PieceTerms, TrappedBishop) {
    struct Case {
        const char* fen;
        int colour;
        int posBoth;
    };
    const Case cases[] = {
        {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", WHITE, -300},  // c7 pawn closes the cage
        {"8/B1k5/1p6/8/8/8/8/4K3 w - - 0 1", WHITE, -300},    // both ways out lose the bishop
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", WHITE, 0},       // b6 can simply be taken
        // Taking on b8 wins the exchange, whatever stands there.
        {"1r2k3/B2n4/1p6/8/8/8/8/4K3 w - - 0 1", WHITE, 0},
        {"4k3/8/8/8/8/6P1/5P1b/4K3 b - - 0 1", BLACK, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(terms_of(c.fen).PosBoth[c.colour], c.posBoth);
    }
}

TEST_F(PieceTerms, CornerBishopOnlyInChess960) {
    const char* fen = "4k3/8/8/8/8/1P6/1P6/B3K3 w - - 0 1";
    EXPECT_EQ(terms_of(fen, 0).PosBoth[WHITE], 0);
    EXPECT_EQ(terms_of(fen, 1).PosBoth[WHITE], -200);
    EXPECT_EQ(terms_of("4k3/8/8/8/8/2P5/1P6/B3K3 w - - 0 1", 1).PosBoth[WHITE], -100);
    EXPECT_EQ(terms_of("4k3/8/8/8/8/8/1P6/B3K3 w - - 0 1", 1).PosBoth[WHITE], -50);
}

TEST_F(PieceTerms, KingDanger) {
    // Queen h4 against the castled king: two near squares, both undefended.
    set_fen("6k1/8/8/8/7q/8/5PPP/6K1 w - - 0 1");
    EXPECT_EQ(king_danger(WHITE, 12, evaluate_pawns()->halfOpenFiles[BLACK]), -4);
    // Without a queen the attack counts for nothing.
    set_fen("6k1/8/8/8/4b2r/5n2/6r1/6K1 w - - 0 1");
    EXPECT_EQ(king_danger(WHITE, 0, 0xFF), 0);
    set_fen("q5k1/8/8/8/4b2r/5n2/6r1/6K1 w - - 0 1");
    EXPECT_LT(king_danger(WHITE, 0, 0xFF), 0);
}

TEST_F(PieceTerms, PhaseGatesKingSafetyStormAndSpace) {
    // Same attack, little material: phase 2544 switches the middle-game terms off.
    EvalTerms t = terms_of("6k1/8/8/8/7q/8/5PPP/6K1 w - - 0 1");
    EXPECT_EQ(t.KingSafety[WHITE], 0);
    // Kings on opposite wings with enough material: the storm values count.
    t = terms_of("2kr3r/pppq1ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPPBQPPP/R4RK1 w - - 0 10");
    const PawnEntry* pe = evaluate_pawns();
    EXPECT_EQ(t.Storm[WHITE], pe->queensideStorm[WHITE]);
    EXPECT_EQ(t.Storm[BLACK], pe->kingsideStorm[BLACK]);
}

TEST_F(PieceTerms, PassedPawnOnTheSeventh) {
    // e8 free and safe: the side to move gets the bigger bonus.
    EXPECT_EQ(terms_of("k7/4P3/8/8/8/8/8/4K3 w - - 0 1").Passed[WHITE], 256 + 200);
    EXPECT_EQ(terms_of("k7/4P3/8/8/8/8/8/4K3 b - - 0 1").Passed[WHITE], 256 + 100);
    // A blocked passer is worth half.
    EXPECT_EQ(terms_of("4k3/4P3/8/8/8/8/8/4K3 w - - 0 1").Passed[WHITE], 128 - 64);
}

TEST_F(PieceTerms, UnstoppablePawn) {
    EvalTerms t = terms_of("7k/8/8/P7/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(t.UnstoppableCount[WHITE], 1);
    EXPECT_EQ(t.PromoteDistance[WHITE], 3);
    struct Case {
        const char* fen;
        int unstoppable;
    };
    const Case cases[] = {
        {"4k3/8/8/P7/8/8/8/K7 w - - 0 1", 1},  // the king is one step too slow
        {"4k3/8/8/P7/8/8/8/K7 b - - 0 1", 0},  // ... unless it moves first
        {"4k3/N7/8/P7/8/8/8/K7 w - - 0 1", 0},  // a piece in the way costs a tempo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(terms_of(c.fen).UnstoppableCount[WHITE], c.unstoppable);
    }
}

}  // namespace
}  // namespace vornaxel
