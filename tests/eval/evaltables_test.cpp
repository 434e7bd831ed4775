/*
 * Compares the evaluator's lookup tables with values worked out by hand and with rules that each
 * table must keep. The suite fills the tables once through the engine's own initialisers, and the
 * tests then only read them, so they do not depend on each other's order. Simple tables are
 * checked as lists of named entries, mostly at squares written in chess notation. The king-attack
 * tables are checked as a chain: the zone around a king, the masks of piece steps that can reach
 * it, and the records that walk through the steps of a mask.
 */
#include "eval/evaltables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/tables.h"

namespace vornaxel {
namespace {

// Turns a square name into the 0x88 index, sixteen per rank plus the file: "e4" gives 3 * 16 + 4 =
// 52. The text is not checked, so a name outside a1 to h8 would give a wrong index without notice.
constexpr int sq(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

constexpr int W_PAWN = piece_code(WHITE, PAWN), W_KNIGHT = piece_code(WHITE, KNIGHT);
constexpr int W_BISHOP = piece_code(WHITE, BISHOP), W_ROOK = piece_code(WHITE, ROOK);
constexpr int W_KING = piece_code(WHITE, KING);
constexpr int B_PAWN = piece_code(BLACK, PAWN), B_KNIGHT = piece_code(BLACK, KNIGHT);
constexpr int B_ROOK = piece_code(BLACK, ROOK), B_QUEEN = piece_code(BLACK, QUEEN);
constexpr int B_KING = piece_code(BLACK, KING);

class EvalTables : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. A test that changed a table would spoil it for
    // those after it, since nothing fills the tables again.
    static void SetUpTestSuite() {
        init_zobrist();
        clear_board();
        mirror_psq();
        init_delta_table();
        init_distance();
        init_eval_tables();
    }
};

// One table element with the text to print when it is wrong. The element is read when the list is
// built, so lists belong inside a test body, after the suite setup has run.
struct Entry {
    const char* what;
    int actual;
    int expected;
};

// Uses EXPECT, so one wrong entry does not hide the others. All failures point to the same source
// line, which is why the name is streamed out.
void expect_entries(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) EXPECT_EQ(e.actual, e.expected) << e.what;
}

TEST_F(EvalTables, BlackPsqIsWhitePsqMirroredByRank) {
    // Fixed values come first because the loop below only compares the two colours with each other
    // and would also pass if both were wrong in the same way.
    EXPECT_EQ(Psq[W_KNIGHT][sq("b1")], -22);
    EXPECT_EQ(Psq[B_KNIGHT][sq("b8")], -22);
    EXPECT_EQ(Psq[W_PAWN][sq("e4")], 29);
    EXPECT_EQ(Psq[B_PAWN][sq("e5")], 29);
    EXPECT_EQ(Psq[B_KING][sq("g8")], Psq[W_KING][sq("g1")]);

    for (int type = PAWN; type <= KING; type++)
        for (int s = 0; s < 128; s++)
            if (on_board(s)) {
                // XOR with 112 flips the three rank bits and keeps the file: b1 is 1 and becomes
                // 113, which is b8. White's piece codes equal the bare piece type, so type serves
                // directly as the index.
                ASSERT_EQ(Psq[piece_code(BLACK, type)][s ^ 112], Psq[type][s]) << type << " " << s;
            }
    // These codes stand for no piece. 7 and 8 lie in the gap between the white and the black
    // codes, so their rows must stay zero too.
    for (int code : {0, 7, 8, 15})
        for (int s = 0; s < 128; s++) ASSERT_EQ(Psq[code][s], 0) << code << " " << s;
}

// One or two squares per table, chosen where a flipped or transposed diagram would read
// differently.
TEST_F(EvalTables, DiagramsKeepTheirOrientation) {
    // Black's tables get entries of their own because they need not be mirror images:
    // KingSquareDanger is 0 for White on a8 but 15 for Black on a1. KbnCorner shows how a flip is
    // caught: a1 and h8 hold 200, a8 and h1 hold 130, so turning over either ranks or files would
    // swap the two values.
    expect_entries({
        {"Psq pawn d4", Psq[W_PAWN][sq("d4")], 29},
        {"Psq pawn d7", Psq[W_PAWN][sq("d7")], 14},
        {"Psq pawn b5", Psq[W_PAWN][sq("b5")], 9},
        {"Psq bishop b2", Psq[W_BISHOP][sq("b2")], 28},
        {"Psq bishop d1", Psq[W_BISHOP][sq("d1")], 8},
        {"Psq rook d8", Psq[W_ROOK][sq("d8")], 27},
        {"Psq king g1", Psq[W_KING][sq("g1")], 20},
        {"Psq king a5", Psq[W_KING][sq("a5")], -36},
        {"Psq black king a4", Psq[B_KING][sq("a4")], -36},
        {"KingEndgame h2", KingEndgame[sq("h2")], 1},
        {"KingEndgame h7", KingEndgame[sq("h7")], 4},
        {"KingEndgame a2", KingEndgame[sq("a2")], 4},
        {"KingEndgame d5", KingEndgame[sq("d5")], 56},
        {"KingSquareDanger white a5", KingSquareDanger[WHITE][sq("a5")], 15},
        {"KingSquareDanger white a8", KingSquareDanger[WHITE][sq("a8")], 0},
        {"KingSquareDanger white b1", KingSquareDanger[WHITE][sq("b1")], 0},
        {"KingSquareDanger white d1", KingSquareDanger[WHITE][sq("d1")], 5},
        {"KingSquareDanger white a3", KingSquareDanger[WHITE][sq("a3")], 7},
        {"KingSquareDanger black a5", KingSquareDanger[BLACK][sq("a5")], 11},
        {"KingSquareDanger black b5", KingSquareDanger[BLACK][sq("b5")], 13},
        {"KingSquareDanger black d5", KingSquareDanger[BLACK][sq("d5")], 15},
        {"KingSquareDanger black d8", KingSquareDanger[BLACK][sq("d8")], 5},
        {"KingSquareDanger black a1", KingSquareDanger[BLACK][sq("a1")], 15},
        {"EdgeBonus a1", EdgeBonus[sq("a1")], 100},
        {"EdgeBonus b7", EdgeBonus[sq("b7")], 70},
        {"EdgeBonus e5", EdgeBonus[sq("e5")], 20},
        {"KbnCorner a1", KbnCorner[sq("a1")], 200},
        {"KbnCorner h1", KbnCorner[sq("h1")], 130},
        {"KbnCorner a8", KbnCorner[sq("a8")], 130},
        {"KbnCorner h8", KbnCorner[sq("h8")], 200},
        {"KbnCorner c6", KbnCorner[sq("c6")], 125},
        {"KbnCorner e4", KbnCorner[sq("e4")], 110},
        {"OutpostBonus white d5", OutpostBonus[WHITE][sq("d5")], 20},
        {"OutpostBonus white c6", OutpostBonus[WHITE][sq("c6")], 5},
        {"OutpostBonus black d4", OutpostBonus[BLACK][sq("d4")], 20},
        {"OutpostBonus black d5", OutpostBonus[BLACK][sq("d5")], 15},
        {"OutpostBonus black c3", OutpostBonus[BLACK][sq("c3")], 5},
        {"KingsideStorm g7", KingsideStormTable[sq("g7")], 27},
        {"KingsideStorm h6", KingsideStormTable[sq("h6")], 24},
        {"KingsideStorm h2", KingsideStormTable[sq("h2")], -18},
        {"KingsideStorm d3", KingsideStormTable[sq("d3")], -3},
        {"QueensideStorm a2", QueensideStormTable[sq("a2")], -15},
        {"QueensideStorm e4", QueensideStormTable[sq("e4")], 6},
        {"QueensideStorm c4", QueensideStormTable[sq("c4")], 15},
        {"Space d5", SpaceTable[sq("d5")], 4},
        {"Space c3", SpaceTable[sq("c3")], 0},
        {"Space e3", SpaceTable[sq("e3")], 2},
        {"SquareColour a1", SquareColour[sq("a1")], 1},
        {"SquareColour b1", SquareColour[sq("b1")], 2},
        {"SquareColour h1", SquareColour[sq("h1")], 2},
        {"SquareColour h8", SquareColour[sq("h8")], 1},
    });
}

// Half of the 128 indices of a 0x88 board are not real squares. A lookup with such an index must
// add nothing to a score.
TEST_F(EvalTables, OffBoardSquaresHoldZero) {
    for (int s = 0; s < 128; s++) {
        if (on_board(s)) continue;
        for (int code = 0; code < 16; code++) ASSERT_EQ(Psq[code][s], 0) << code << " " << s;
        for (int c = 0; c < 2; c++) {
            ASSERT_EQ(OutpostBonus[c][s], 0) << s;
            ASSERT_EQ(KingSquareDanger[c][s], 0) << s;
        }
        ASSERT_EQ(KingEndgame[s], 0) << s;
        ASSERT_EQ(KingsideStormTable[s], 0) << s;
        ASSERT_EQ(QueensideStormTable[s], 0) << s;
        ASSERT_EQ(SpaceTable[s], 0) << s;
        ASSERT_EQ(EdgeBonus[s], 0) << s;
        ASSERT_EQ(KbnCorner[s], 0) << s;
        ASSERT_EQ(SquareColour[s], 0) << s;
    }
}

// The tables indexed by a signed difference or a shifted code.
TEST_F(EvalTables, OffsetIndexedTables) {
    // PawnProximity is indexed by 16 times the rank difference plus the file difference, so 32 - 3
    // means two ranks up and three files to the left. The sign matters: one rank up gives 40, one
    // rank down 25. The largest difference between two real squares is 7 * 16 + 7 = 119, hence the
    // two extremes. The first index of AttackerDanger is a sum of piece bits: adding the rook's 8
    // to the 22 of Q+B+N gives 30.
    expect_entries({
        {"RookPawnFile -7", RookPawnFile[-7], -168},
        {"RookPawnFile -2", RookPawnFile[-2], 0},
        {"RookPawnFile 0", RookPawnFile[0], 128},
        {"RookPawnFile 3", RookPawnFile[3], -17},
        {"PawnProximity same square", PawnProximity[0], 0},
        {"PawnProximity dr+1 df0", PawnProximity[16], 40},
        {"PawnProximity dr+2 df0", PawnProximity[32], 35},
        {"PawnProximity dr+2 df-3", PawnProximity[32 - 3], 10},
        {"PawnProximity dr+4 df-3", PawnProximity[64 - 3], 2},
        {"PawnProximity dr0 df-1", PawnProximity[-1], 30},
        {"PawnProximity dr-1 df0", PawnProximity[-16], 25},
        {"PawnProximity dr-1 df+3", PawnProximity[-16 + 3], 5},
        {"PawnProximity dr-3 df+1", PawnProximity[-48 + 1], 5},
        {"PawnProximity dr+5", PawnProximity[80], 0},
        {"PawnProximity dr-4", PawnProximity[-64], 0},
        {"PawnProximity df+4", PawnProximity[4], 0},
        {"PawnProximity extremes", PawnProximity[119] + PawnProximity[-119], 0},
        {"MobilityCount white empty", MobilityCount[WHITE][EMPTY], 1},
        {"MobilityCount white outside", MobilityCount[WHITE][OUTSIDE], 0},
        {"MobilityCount white own pawn", MobilityCount[WHITE][W_PAWN], -1},
        {"MobilityCount white own rook", MobilityCount[WHITE][W_ROOK], 0},
        {"MobilityCount white enemy king", MobilityCount[WHITE][B_KING], 1},
        {"MobilityCount black enemy pawn", MobilityCount[BLACK][W_PAWN], 1},
        {"MobilityCount black own pawn", MobilityCount[BLACK][B_PAWN], -1},
        {"shelter white pawn", shelter_weight(WHITE, W_PAWN), 4},
        {"shelter white knight", shelter_weight(WHITE, W_KNIGHT), 1},
        {"shelter white bishop", shelter_weight(WHITE, W_BISHOP), 2},
        {"shelter white enemy pawn", shelter_weight(WHITE, B_PAWN), 0},
        {"shelter black pawn", shelter_weight(BLACK, B_PAWN), 4},
        {"shelter empty", shelter_weight(BLACK, EMPTY), 0},
        {"shelter outside", shelter_weight(WHITE, OUTSIDE), 0},
        {"DangerScale 24", DangerScale[24], 90},
        {"DangerScale 25", DangerScale[25], 100},
        {"DangerScale 30", DangerScale[30], 150},
        {"DangerScale 80", DangerScale[80], 650},
        {"DangerScale 99", DangerScale[99], 650},
        {"SeventhRankBonus 4", SeventhRankBonus[4], 110},
        {"SeventhRankBonus 31", SeventhRankBonus[31], 150},
        {"QueenMobilityMg 31", QueenMobilityMg[31], 16},
        {"QueenMobilityEg 11", QueenMobilityEg[11], 29},
        {"QueenMobilityEg 12", QueenMobilityEg[12], 30},
        {"AttackerDanger none 7", AttackerDanger[0][7], 11},
        {"AttackerDanger R 2", AttackerDanger[8][2], 5},
        {"AttackerDanger Q+B+N 3", AttackerDanger[22][3], 8},
        {"AttackerDanger Q+R+B+N 5", AttackerDanger[30][5], 11},
        {"FileBit h", FileBit[7], 128},
    });
}

TEST_F(EvalTables, KingZoneLiesInFrontOfEachKing) {
    struct Case {
        int offset;
        int white;
        int black;
    };
    // An offset is the square minus the king's square, and adding 128 keeps the range -119 to 119
    // inside the 256 entries. White's zone reaches two ranks up (31 to 33), Black's two ranks
    // down, and the king's own square is not part of it.
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{-17, 1, 1}, Case{17, 1, 1}, Case{31, 1, 0},
                   Case{32, 1, 0}, Case{33, 1, 0}, Case{-31, 0, 1}, Case{-32, 0, 1}, Case{-33, 0, 1},
                   Case{2, 0, 0}, Case{48, 0, 0}, Case{-48, 0, 0}, Case{34, 0, 0}}) {
        EXPECT_EQ(KingZone[WHITE][128 + c.offset], c.white) << c.offset;
        EXPECT_EQ(KingZone[BLACK][128 + c.offset], c.black) << c.offset;
    }
    // The totals cover the offsets not listed above: eight neighbours and three squares two ranks
    // ahead make 11, so a stray entry would show here.
    int white_total = 0, black_total = 0;
    for (int i = 0; i < 256; i++) {
        white_total += KingZone[WHITE][i];
        black_total += KingZone[BLACK][i];
    }
    EXPECT_EQ(white_total, 11);
    EXPECT_EQ(black_total, 11);
}

// Gives the mask bit of a step, which is its position in the zero-terminated delta list of the
// piece. An unknown step fails the test by itself, since the returned 0 would otherwise look like
// a step correctly absent from the mask.
int step_bit(int code, int step) {
    for (int j = 0; PieceDeltas[code][j] != 0; j++)
        if (PieceDeltas[code][j] == step) return 1 << j;
    ADD_FAILURE() << "code " << code << " has no step " << step;
    return 0;
}

TEST_F(EvalTables, AttackStepMaskKeepsOnlyStepsThatReachTheZone) {
    struct Case {
        const char* what;
        int code;
        const char* attacker;
        const char* king;
        int step;
        bool present;
    };
    // The zone is that of the king opposing the attacker. A white queen on a1 moving by 17 passes
    // f6 (85), and 85 - 116 = -31 lies in the zone of a black king on e8. A black queen on the
    // same diagonal faces a white king, whose zone extends upwards instead, so the step is
    // dropped.
    const Case cases[] = {
        {"black rook g8 down the file to a king on g1", B_ROOK, "g8", "g1", -16, true},
        {"black rook g8 upwards leaves the board", B_ROOK, "g8", "g1", 16, false},
        {"black queen a1 along the long diagonal towards e8's front", B_QUEEN, "a1", "e8", 17, false},
        {"white queen a1 reaches f6 in front of a black king on e8", piece_code(WHITE, QUEEN), "a1", "e8", 17, true},
        {"white queen a1 up the a-file misses e8's zone", piece_code(WHITE, QUEEN), "a1", "e8", 16, false},
        {"white queen a1 along the first rank misses e8's zone", piece_code(WHITE, QUEEN), "a1", "e8", 1, false},
        {"white pawn three ranks below a black king captures into its zone", W_PAWN, "e2", "e5", 15, true},
        {"white pawn beside a black king captures behind it", W_PAWN, "d5", "e5", 17, true},
    };
    for (const Case& c : cases) {
        int diff = sq(c.attacker) - sq(c.king);
        bool present = (AttackStepMask[c.code][diff + 128] & step_bit(c.code, c.step)) != 0;
        EXPECT_EQ(present, c.present) << c.what;
    }

    // Differences where no step of the piece can ever touch the zone.
    EXPECT_EQ(AttackStepMask[B_KNIGHT][sq("g8") - sq("g1") + 128], 0);
    // The pawn stands at +16 and its captures land at +31 and +33, which lie in front of a white
    // king but not of a black one.
    EXPECT_EQ(AttackStepMask[W_PAWN][sq("e6") - sq("e5") + 128], 0);  // pawn above a black king
    // Compares the whole mask, so none of the queen's other steps may be set. 5 is the white
    // queen's code.
    EXPECT_EQ(AttackStepMask[piece_code(WHITE, QUEEN)][sq("a1") - sq("e8") + 128], step_bit(5, 17));
    // Includes the kings, 6 and 14, which have no attack steps here.
    for (int code : {0, 6, 7, 8, 14})
        for (int i = 0; i < 256; i++) ASSERT_EQ(AttackStepMask[code][i], 0) << code;
}

TEST_F(EvalTables, StepRecordsEnumerateExactlyTheStepsOfAMask) {
    for (int code = 1; code <= 13; code++) {
        if (code == 6 || code == 7 || code == 8) continue;
        int steps = 0;
        while (PieceDeltas[code][steps] != 0) steps++;
        // Tries every non-empty mask, up to 255 for a piece with eight steps.
        for (int mask = 1; mask < (1 << steps); mask++) {
            // Multisets ignore the order in which steps are visited but still notice one that is
            // visited twice.
            std::multiset<int> expected, seen;
            for (int j = 0; j < steps; j++)
                if (mask & (1 << j)) expected.insert(PieceDeltas[code][j]);
            // A mask has at most eight steps, so a chain that never reaches 0 is cut off after
            // nine and then fails the comparison instead of hanging.
            int guard = 0;
            for (int m = mask; m != 0 && guard < 9; m = StepRecords[code][m].next, guard++)
                seen.insert(StepRecords[code][m].step);
            ASSERT_EQ(seen, expected) << "code " << code << " mask " << mask;
        }
    }
    expect_entries({{"LowestBit 1", LowestBit[1], 0},
                    {"LowestBit 12", LowestBit[12], 2},
                    {"LowestBit 128", LowestBit[128], 7},
                    {"LowestBit 255", LowestBit[255], 0}});
}

}  // namespace
}  // namespace vornaxel
