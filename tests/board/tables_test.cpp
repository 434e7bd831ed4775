/*
 * Checks the lookup tables and encodings that the board code relies on: random keys,
 * square-difference tables, guard cells, piece lists and move words. Squares are rank * 16 + file,
 * so differences between two squares identify their geometry. The random generator is shared
 * state, and tests that reseed it call init_zobrist afterwards.
 */
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/position.h"
#include "board/tables.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

class Tables : public ::testing::Test {
protected:
    void SetUp() override { init_tables(); }
};

TEST(Generator, FollowsTheReferenceStream) {
    mt_seed_by_array(ZOBRIST_SEED, 4);
    EXPECT_EQ(random32(), 1067595299u);
    EXPECT_EQ(random32(), 955945823u);
    init_zobrist();  // restores the stream the keys came from
}

TEST_F(Tables, KeysAreDrawnInTheirFixedOrder) {
    EXPECT_EQ(ZobristPsq[1][0], 0x3fa2362338fa935fULL);
    for (int s = 0; s < 128; s++) EXPECT_EQ(ZobristPsq[0][s], 0u);
    // Index 0 means no en-passant square, so its key must be 0 and change nothing when XORed in.
    // Full castling rights, by contrast, have a key of their own.
    EXPECT_EQ(ZobristEp[0], 0u);
    EXPECT_NE(ZobristCastle[0], 0u);
    EXPECT_NE(ZobristSide, 0u);
    // 1952 draws in all: the side key is the last of them.
    mt_seed_by_array(ZOBRIST_SEED, 4);
    // A 64-bit key takes two 32-bit draws, so skipping 1950 leaves exactly the last two of 1952.
    for (int i = 0; i < 1950; i++) random32();
    EXPECT_EQ(random64(), ZobristSide);
    init_zobrist();
}

TEST_F(Tables, DeltaTableGeometry) {
    struct Case {
        int d;
        int kinds;
        int step;
    };
    // Bit 4 is the knight jump, 8 the adjacent squares, 16 diagonals, 32 ranks and files, 64 both
    // kinds of line; 1 and 2 split the adjacent diagonals by direction. The step has the opposite
    // sign and leads the difference to zero: -119 + 7 * 17 = 0.
    const Case cases[] = {
        {-17, 1 | 8 | 16 | 64, 17}, {17, 2 | 8 | 16 | 64, -17}, {-33, 4, 33},
        {-119, 16 | 64, 17},        {8, 0, 0},                  {-8, 0, 0},
        {-16, 8 | 32 | 64, 16},     {-112, 32 | 64, 16},        {-7, 32 | 64, 1},
        {-1, 8 | 32 | 64, 1},       {-15, 1 | 8 | 16 | 64, 15}, {-34, 16 | 64, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeltaTable[c.d].kinds, c.kinds) << c.d;
        EXPECT_EQ(DeltaTable[c.d].step, c.step) << c.d;
    }
}

TEST_F(Tables, DistanceAndRelativeRank) {
    EXPECT_EQ(Distance[0 - 119], 7);
    EXPECT_EQ(Distance[119 - 0], 7);
    // The larger of the file and rank differences counts; here both are 2.
    EXPECT_EQ(Distance[0x52 - 0x34], 2);  // f6 - e4
    EXPECT_EQ(Distance[8], 0);            // no two squares differ by 8
    EXPECT_EQ(RelativeRank[BLACK][0x60], 1);  // a7
    EXPECT_EQ(RelativeRank[WHITE][0x60], 6);
}

TEST_F(Tables, BoardGuardsAndPieceListOrder) {
    clear_board();
    // Guard cells surround the board so that a step off it reads OUTSIDE, even a knight's jump
    // from a1 to -33.
    for (int s : {8, 120, -1, -33, 191, -64}) EXPECT_EQ(BoardSq[s], OUTSIDE) << s;
    for (int s : {0, 7, 112, 119}) EXPECT_EQ(BoardSq[s], EMPTY) << s;
    set_fen(START_FEN);
    const int expected[] = {0x04, 0x03, 0x07, 0x00, 0x05, 0x02, 0x06, 0x01,
                            0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x10};
    // One walk from the king's head runs on through the other white pieces. List heads have
    // indices of 120 and up, so the test below skips them.
    int i = 0, s = Pieces[list_head(piece_code(WHITE, KING))].next;
    for (; s != LIST_END; s = Pieces[s].next)
        if (s < 120) {
            EXPECT_EQ(s, expected[i++]);
        }
    EXPECT_EQ(i, 16);
}

TEST(MoveWord, FieldsSitWhereTheyBelong) {
    // e7xf8=Q, a pawn taking a rook.
    EXPECT_EQ(make_move_word(100, 117, PAWN, ROOK, QUEEN), 0x437275u);
    EXPECT_EQ(square64(0), 0);
    EXPECT_EQ(square64(7), 7);
    EXPECT_EQ(square64(16), 8);
    EXPECT_EQ(square64(119), 63);
}

TEST_F(Tables, StartKeyIsThePieceKeysAndFullCastling) {
    set_fen(START_FEN);
    // With White to move and no en-passant square, neither of those keys takes part.
    uint64_t key = ZobristCastle[0];
    for (int s = 0; s < 120; s++)
        if (on_board(s) && BoardSq[s] != EMPTY) key ^= ZobristPsq[BoardSq[s]][s];
    EXPECT_EQ(HashKey, key);
    EXPECT_EQ(compute_hash_key(), key);
}

}  // namespace
