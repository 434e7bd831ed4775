#include "eval/endgame.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/position.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

class Endgame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_tables();
        if (PawnTable == nullptr) pawn_table_alloc();
    }
    // Sets up the position and classifies it with both scales starting at 128.
    static int classify(const char* fen, int* scale) {
        set_fen(fen);
        scale[WHITE] = scale[BLACK] = 128;
        return classify_endgame(scale, evaluate_pawns());
    }
};

struct ClassifyCase {
    const char* fen;
    int index;
    int scaleWhite, scaleBlack;
};

TEST_F(Endgame, Classification) {
    const ClassifyCase cases[] = {
        // Bare kings and lone minors: no side can win.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", 0, 0, 0},   // KNK
        {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", 0, 0, 0},  // KNNK
        // Mating material against a bare king.
        {"k7/8/8/8/8/8/8/2B1KB2 w - - 0 1", 1, 128, 0},  // two bishops
        {"7k/8/8/8/8/8/8/K1B1N3 w - - 0 1", 6, 128, 0},  // bishop and knight
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1, 128, 0},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", 1, 0, 128},
        // One pawn only.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 2, 128, 128},
        // Material signatures.
        {"r3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 8, 128, 128},       // KQKR
        {"8/8/8/8/3q4/2k5/7R/K7 b - - 0 1", 8, 128, 128},       // KRKQ
        {"R7/8/7k/4p3/8/8/4K3/8 w - - 0 1", 5, 128, 128},       // KRKP
        {"R7/P5k1/8/8/8/4K3/r7/8 w - - 0 1", 7, 128, 128},      // KRPKR
        {"k7/8/8/8/8/8/8/4K1Rn w - - 0 1", 4, 128, 0},          // KRKN
        {"4k3/8/8/8/8/8/8/b3K2R w - - 0 1", 3, 128, 0},         // KRKB
        // Pawnless endings close in material.
        {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, 0},           // KRKR
        {"4k2r/8/8/8/8/8/8/R1B1K3 w - - 0 1", 0, 32, 0},        // KRBKR
        {"4k2r/8/8/8/8/8/8/RN2K3 w - - 0 1", 0, 8, 0},          // KRNKR
        {"r1b1k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, 0, 32},        // KRKRB
        {"rb2k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0, 64, 0},         // KQKRB
        {"4kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 64, 0},        // KBBKB
        {"1b2k3/pp6/8/8/8/8/8/R1B1K3 w - - 0 1", 0, 64, 128},   // KRBKBPP
        // Bishop and rook's pawn: wrong corner held by the king.
        {"k7/8/8/P7/3B4/8/8/K7 w - - 0 1", 0, 0, 0},
        {"8/8/1k6/8/P7/8/3B4/K7 w - - 0 1", 0, 0, 0},           // king beside the path
        {"k7/8/8/4n3/7p/8/6K1/8 w - - 0 1", 0, 0, 128},         // a knight: rule is silent
        {"k7/8/8/4b3/7p/8/6K1/8 w - - 0 1", 0, 0, 0},           // Black, corner h1
        {"k7/8/8/P7/8/8/4B3/K7 w - - 0 1", 0, 128, 0},          // right-coloured bishop
        // Rook and two pawns against rook and pawn, no passer: scaled by the front pawn.
        {"4k2r/8/8/8/8/6p1/5PP1/R3K3 w - - 0 1", 0, 30, 128},
        {"4k2r/8/6p1/8/5PP1/8/8/R3K3 w - - 0 1", 0, 40, 128},
        {"4k2r/8/6p1/5PP1/8/8/8/R3K3 w - - 0 1", 0, 70, 128},
        {"4k2r/8/6p1/8/P5P1/8/8/R3K3 w - - 0 1", 0, 128, 128},  // a4 is passed
        // Bishop and pawn, the defending king on the pawn's file in front of it.
        {"n7/8/4k3/8/4P3/8/3B4/4K3 w - - 0 1", 0, 0, 0},
        {"4k3/8/8/2bp4/8/3K4/8/N7 w - - 0 1", 0, 0, 0},         // d3: fifth rank seen from Black
        {"4k3/8/8/2bp4/8/8/3K4/N7 w - - 0 1", 0, 0, 128},       // d2: too far, bishop's colour
        // Bishop and pawn against the other-coloured bishop.
        {"k7/8/8/8/4P3/8/3B4/4K2b w - - 0 1", 0, 0, 0},         // pawn not past its fourth rank
        {"k7/8/4P3/7b/8/8/3B4/4K3 w - - 0 1", 0, 0, 0},         // e8 watched from afar
        {"k7/5b2/4P3/8/8/8/3B4/4K3 w - - 0 1", 0, 128, 0},      // watched, but from next door
        {"k7/8/4P1b1/8/8/8/3B4/4K3 w - - 0 1", 0, 128, 0},      // watched from two squares
        {"8/4k3/4P3/8/8/8/3B4/4K2b w - - 0 1", 0, 0, 0},        // king on the pawn's path
        // The pawn race is left to the full evaluation.
        {"7k/7p/8/P7/8/8/8/K7 w - - 0 1", 0, 128, 128},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.fen);
        int scale[2];
        EXPECT_EQ(classify(c.fen, scale), c.index);
        EXPECT_EQ(scale[WHITE], c.scaleWhite);
        EXPECT_EQ(scale[BLACK], c.scaleBlack);
    }
}

TEST_F(Endgame, PawnRaceKeepsItsPasser) {
    int scale[2];
    classify("7k/7p/8/P7/8/8/8/K7 w - - 0 1", scale);
    const PawnEntry* pe = evaluate_pawns();
    EXPECT_EQ(pe->passers[WHITE][0], 0x40);  // a5
    EXPECT_EQ(pe->passers[WHITE][1], 0);
}

TEST_F(Endgame, EvaluatorTable) {
    EXPECT_EQ(EndgameEvaluators[0], nullptr);
    EXPECT_EQ(EndgameEvaluators[2], &eval_kpk);
}

struct EvaluatorCase {
    const char* fen;
    int index;
    int score;  // for the side to move
};

TEST_F(Endgame, EvaluatorScores) {
    const EvaluatorCase cases[] = {
        // KQKR: 1252 + EdgeBonus[a1] 100 + KingCloseness[2] 100, for the queen's side.
        {"8/8/8/8/3q4/2k5/7R/K7 b - - 0 1", 8, 1452},
        {"8/8/8/8/3q4/2k5/7R/K7 w - - 0 1", 8, -1452},
        // Queen: material 2544 + edge 100 + closeness(7) 10 + 5088.
        {"k7/8/8/8/8/8/7Q/4K3 w - - 0 1", 1, 7742},
        {"k7/8/8/8/8/8/7Q/4K3 b - - 0 1", 1, -7742},
        // Two bishops get no mating bonus.
        {"k7/8/8/8/8/8/8/2B1KB2 w - - 0 1", 1, 1774},
        // KRKB: EdgeBonus[e8].
        {"4k3/8/8/8/8/8/8/b3K2R w - - 0 1", 3, 70},
        // KRKN: edge 100 + KnightDistance[7] 70 + 10.
        {"k7/8/8/8/8/8/8/4K1Rn w - - 0 1", 4, 180},
        {"k7/8/8/8/8/8/8/4K1Rn b - - 0 1", 4, -180},
        // KBNK: a dark bishop drives to h8 (200), a light one reads the table mirrored (a8 130).
        {"7k/8/8/8/8/8/8/K1B1N3 w - - 0 1", 6, 5298},
        {"7k/8/8/8/8/8/8/K3NB2 w - - 0 1", 6, 5228},
        {"7k/8/8/8/8/8/8/K1B1N3 b - - 0 1", 6, -5298},
        // KRKP: king in front of the pawn 1292 - 3; the same mirrored for Black.
        {"R7/8/7k/4p3/8/8/4K3/8 w - - 0 1", 5, 1289},
        {"8/4k3/8/8/4P3/7K/8/r7 b - - 0 1", 5, 1289},
        // KRKP: pawn on its third rank escorted by its king, 8 * (10 - 4).
        {"8/K7/8/8/8/4p3/3k4/7R b - - 0 1", 5, -48},
        // KRKP general: proximity 0 - 40 + 8 * 3 + 200.
        {"8/K7/8/8/4p3/3k4/8/7R b - - 0 1", 5, -184},
        {"8/K7/8/8/4p3/3k4/8/7R w - - 0 1", 5, 184},
        // KRPKR: rook behind the a7 pawn, the defender's rook on a2 and king on g7: draw.
        {"R7/P5k1/8/8/8/4K3/r7/8 w - - 0 1", 7, 0},
        {"R7/P5k1/8/8/8/4K3/r7/8 b - - 0 1", 7, 0},
        {"R7/P5k1/8/r7/8/4K3/8/8 w - - 0 1", 7, 0},
        // With the king on b6 the a-file rook no longer holds: general formula, 220 - 8 + 144
        // - 16 - 40 = 300, stretched to 5 * 300 - 1024.
        {"R7/P5k1/1K6/r7/8/8/8/8 w - - 0 1", 7, 476},
        {"R7/P5k1/1K6/r7/8/8/8/8 b - - 0 1", 7, -476},
        // The king reaches b8 first: 1292 + t - 2, in all four orientations.
        {"7k/1P6/2K5/8/8/8/8/1R5r w - - 0 1", 7, 1291},
        {"7k/1P6/2K5/8/8/8/8/1R5r b - - 0 1", 7, -1290},
        {"k7/6P1/5K2/8/8/8/8/r5R1 w - - 0 1", 7, 1291},
        {"1r5R/8/8/8/8/2k5/1p6/7K b - - 0 1", 7, 1291},
    };
    for (const EvaluatorCase& c : cases) {
        SCOPED_TRACE(c.fen);
        int scale[2];
        const int index = classify(c.fen, scale);
        ASSERT_EQ(index, c.index);
        EXPECT_EQ(EndgameEvaluators[index](), c.score);
    }
}

}  // namespace
}  // namespace vornaxel
