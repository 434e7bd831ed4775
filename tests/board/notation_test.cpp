/*
 * Checks the conversion between move words and coordinate text in both directions. The board and
 * Chess960Mode are globals, so the fixture builds the tables before each test and puts the mode
 * back to 0 on both sides of it. Tests set a position first, because parse_move answers for the
 * side to move on the current board and returns 0 when nothing matches.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/notation.h"
#include "board/position.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

class Notation : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        Chess960Mode = 0;
    }
    void TearDown() override { Chess960Mode = 0; }
    static std::string text(Move m) {
        // The longest text, such as "e7e8q", takes five characters and a terminator.
        char buf[8];
        return move_to_text(m, buf);
    }
};

TEST_F(Notation, MoveText) {
    EXPECT_EQ(text(0), "0000");
    EXPECT_EQ(text(make_move_word(0x64, 0x74, PAWN, 0, QUEEN)), "e7e8q");
    EXPECT_EQ(text(make_move_word(0x64, 0x75, PAWN, ROOK, KNIGHT)), "e7f8n");
    EXPECT_EQ(text(make_move_word(0x14, 0x34, PAWN)), "e2e4");
}

TEST_F(Notation, CastlingInBothForms) {
    set_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Move short_castle = parse_move("e1g1");
    ASSERT_TRUE(short_castle & MOVE_CASTLE);
    EXPECT_EQ(parse_move("e1h1"), short_castle);
    EXPECT_EQ(text(short_castle), "e1g1");
    // The move word stays the same; the mode alone decides whether the text names the king's
    // destination (g1) or the rook's square (h1).
    Chess960Mode = 1;
    EXPECT_EQ(text(short_castle), "e1h1");
    Chess960Mode = 0;
    set_fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    const Move long_castle = parse_move("e8a8");
    ASSERT_TRUE(long_castle & MOVE_CASTLE);
    EXPECT_EQ(parse_move("e8c8"), long_castle);
    EXPECT_EQ(text(long_castle), "e8c8");
    Chess960Mode = 1;
    EXPECT_EQ(text(long_castle), "e8a8");
}

TEST_F(Notation, Chess960KingOntoRookAlwaysCastles) {
    // King f1, rook g1: g1 is also the castling destination; f1g1 as a king step is
    // impossible (own rook), so both texts castle. With the king on e1 and the
    // rook on g1 the king-to-destination text castles too.
    set_fen("4k3/8/8/8/8/8/8/4K1R1 w G - 0 1");
    const Move m = parse_move("e1g1");
    EXPECT_TRUE(m & MOVE_CASTLE);
    // Square letters must be lower case, although the promotion letter is accepted in either case.
    EXPECT_EQ(parse_move("E1G1"), 0u);
}

TEST_F(Notation, ParseMove) {
    // With e8 empty the pawn can advance, so "e7e8" fails only for want of a promotion letter.
    set_fen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    struct Case {
        const char* text;
        int promo;  // -1: no move
    };
    const Case cases[] = {{"e7e8", -1}, {"e7e8q", QUEEN}, {"e7e8Q", QUEEN}, {"e7e8n", KNIGHT},
                          {"e7e8R", ROOK}, {"e7e8x", -1}, {"e7e", -1}, {"i2i4", -1}, {"", -1}};
    for (const auto& c : cases) {
        const Move m = parse_move(c.text);
        if (c.promo < 0) EXPECT_EQ(m, 0u) << c.text;
        else EXPECT_EQ(move_promo(m), c.promo) << c.text;
    }
    set_fen(START_FEN);
    EXPECT_EQ(parse_move("e2e5"), 0u);
    EXPECT_NE(parse_move("e2e4"), 0u);
    EXPECT_EQ(parse_move("e7e5"), 0u);  // the wrong side
}

}  // namespace
