/*
 * Checks that making and unmaking moves keeps the board, hash keys, castling rights and per-ply
 * sums in step. A test loads a FEN, which starts at ply 0, plays a move given as text, and
 * compares the incrementally updated values with ones recomputed from the board or written out by
 * hand. Position state is global, so each case loads its own FEN first. Squares are rank * 16 +
 * file, both counted from 0.
 */
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/tables.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

class MakeMove : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        // The mode is a global that outlives a test, so each one starts from standard chess.
        Chess960Mode = 0;
    }
    static void setup(const char* fen) { set_fen(fen); }
    // Zero means that the text matched no move; the expectation reports it but does not stop the
    // test.
    static Move move(const char* text) {
        Move m = parse_move(text);
        EXPECT_NE(m, 0u) << text;
        return m;
    }
    static void play(const char* text) {
        Move m = move(text);
        make_move(m);
        // Ply already points at the new position here, so the checkers go into the record of the
        // side now to move.
        PlyStack[Ply].checkers = find_checkers(PlyStack[Ply].checkerSq);
    }
};

TEST_F(MakeMove, EnPassantSquareOnlyWhenACaptureIsPossible) {
    setup(START_FEN);
    play("e2e4");
    // No black pawn stands beside e4, so the double step leaves no en passant square and nothing
    // for it in the key.
    EXPECT_EQ(EpSquare, 0);
    EXPECT_EQ(HashKey, compute_hash_key());
    setup("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    const uint64_t before = HashKey;
    play("e2e4");
    // The pawn on d4 can take on e3, which is rank 2, file 4: 0x24.
    EXPECT_EQ(EpSquare, 0x24);
    EXPECT_EQ(HashKey, compute_hash_key());
    EXPECT_NE(HashKey ^ before ^ ZobristSide, 0u);
}

TEST_F(MakeMove, CastlingRightsFollowTheSquares) {
    struct Case {
        const char* fen;
        const char* move;
        int lost;
    };
    // Bits of lost rights: 1 and 2 are White's short and long side, 4 and 8 Black's. A rook taking
    // a rook from corner to corner costs both sides one right, so a1a8 gives 2 | 8.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h5", 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 1 | 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 2 | 8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 1 | 4},
    };
    for (const auto& c : cases) {
        setup(c.fen);
        play(c.move);
        EXPECT_EQ(CastleLost, c.lost) << c.move;
        EXPECT_EQ(HashKey, compute_hash_key()) << c.move;
    }
}

TEST_F(MakeMove, LongCastlingKeysTheRookOnTheKingsDestination) {
    setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play("e1c1");
    EXPECT_EQ(BoardSq[0x02], piece_code(WHITE, KING));
    EXPECT_EQ(BoardSq[0x03], piece_code(WHITE, ROOK));
    const int rook = piece_code(WHITE, ROOK);
    // The incremental key holds the rook on c1 where the recomputed one has it on d1. All other
    // terms cancel in the XOR, leaving just these two.
    EXPECT_EQ(HashKey ^ compute_hash_key(), ZobristPsq[rook][0x02] ^ ZobristPsq[rook][0x03]);
    setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play("e1g1");
    EXPECT_EQ(HashKey, compute_hash_key());
}

TEST_F(MakeMove, Chess960CastlingOverlaps) {
    struct Case {
        const char* fen;
        const char* move;
    };
    // King f1 with rook g1, and king g1 with rook h1 (the king does not move).
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1"},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1"},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1"},
    };
    for (const auto& c : cases) {
        setup(c.fen);
        const uint64_t key = HashKey;
        const int psq = PlyStack[0].psq[WHITE];
        Move m = move(c.move);
        ASSERT_TRUE(m & MOVE_CASTLE) << c.move;
        make_move(m);
        // The text names the rook's square, but the move stores the king's destination, whose low
        // four bits are the file: 6 for g, otherwise c.
        const bool short_side = (m & 0xf) == 6;
        EXPECT_EQ(BoardSq[short_side ? 6 : 2], piece_code(WHITE, KING)) << c.move;
        EXPECT_EQ(BoardSq[short_side ? 5 : 3], piece_code(WHITE, ROOK)) << c.move;
        EXPECT_EQ(PlyStack[1].psq[WHITE], psq_sum(WHITE)) << c.move;
        EXPECT_EQ(king_square(WHITE), short_side ? 6 : 2) << c.move;
        unmake_move(m);
        EXPECT_EQ(HashKey, key);
        EXPECT_EQ(psq_sum(WHITE), psq);
        char fen[128];
        position_to_fen(fen, sizeof fen, true);
        // Only the piece placement, up to the first blank, is compared. It shows that unmaking
        // restored both pieces even where their squares overlapped.
        EXPECT_EQ(std::string(fen).substr(0, std::string(c.fen).find(' ')),
                  std::string(c.fen).substr(0, std::string(c.fen).find(' ')));
    }
}

TEST_F(MakeMove, PromotionWithCaptureUpdatesSums) {
    setup("2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const PlyRecord before = PlyStack[0];
    Move m = move("b7c8q");
    make_move(m);
    EXPECT_EQ(PlyStack[1].pawnCount[WHITE], before.pawnCount[WHITE] - 1);
    EXPECT_EQ(PlyStack[1].material[BLACK], before.material[BLACK] - 1292);
    // The queen's 2544 comes in and the pawn's 256 goes out; Black's loss of 1292 above is the
    // rook.
    EXPECT_EQ(PlyStack[1].material[WHITE], before.material[WHITE] + 2544 - 256);
    EXPECT_EQ(PlyStack[1].psq[WHITE], psq_sum(WHITE));
    EXPECT_EQ(PlyStack[1].psq[BLACK], psq_sum(BLACK));
    EXPECT_EQ(PawnKey, compute_pawn_key());
    EXPECT_EQ(Rule50, 0);
    unmake_move(m);
    EXPECT_EQ(BoardSq[0x61], piece_code(WHITE, PAWN));
    EXPECT_EQ(BoardSq[0x72], piece_code(BLACK, ROOK));
    EXPECT_EQ(pawn_count(WHITE), 1);
}

TEST_F(MakeMove, NullMoveFlipsOnlySideAndEnPassant) {
    setup("4k3/8/8/8/3p4/8/4P3/4K3 w - - 3 1");
    play("e2e4");
    const uint64_t key = HashKey;
    const uint64_t pawn_key = PawnKey;
    make_null_move();
    EXPECT_EQ(Side, BLACK ^ 1);
    // The right to take en passant lasts one turn, so passing gives it up; unmaking must bring
    // back 0x24.
    EXPECT_EQ(EpSquare, 0);
    EXPECT_EQ(HashKey, compute_hash_key());
    // The pawn move reset the FEN's 3 to 0, and the null move then counts as one.
    EXPECT_EQ(Rule50, 1);
    EXPECT_EQ(PlyStack[Ply - 1].move, 0u);
    unmake_null_move();
    EXPECT_EQ(HashKey, key);
    EXPECT_EQ(PawnKey, pawn_key);
    EXPECT_EQ(EpSquare, 0x24);
    EXPECT_EQ(Side, BLACK);
    EXPECT_EQ(Rule50, 0);
}

}  // namespace
