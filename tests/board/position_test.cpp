/*
 * Checks how FEN text becomes the global position and what is kept when the text is refused. The
 * fixture builds the tables and loads the start position, so each test begins from a known board;
 * tests then call set_fen again and read the globals, the root entry PlyStack[0] and the hash
 * keys. Accepted text is compared with expected fields and recomputed keys, and refused text with
 * a snapshot taken just before the call.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/position.h"
#include "board/tables.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

class Position : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        set_fen(START_FEN);
    }
    static std::string fen() {
        char out[128];
        position_to_fen(out, sizeof out, false);
        return out;
    }
    // set_fen with its printed output captured.
    static std::string set_fen_output(const char* text) {
        testing::internal::CaptureStdout();
        set_fen(text);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Position, StartPosition) {
    // CastleLost records rights that are gone, so 0 means all four are still held.
    EXPECT_EQ(CastleLost, 0);
    EXPECT_EQ(CastleKingFile, 4);
    EXPECT_EQ(KingRookFile, 7);
    EXPECT_EQ(QueenRookFile, 0);
    EXPECT_EQ(EpSquare, 0);
    EXPECT_EQ(Rule50, 0);
    EXPECT_EQ(GamePly, 0);
    EXPECT_EQ(Side, WHITE);
    EXPECT_EQ(XSide, BLACK);
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(pawn_count(c), 8);
        EXPECT_EQ(material_sum(c), 10504);
        // The root entry of the ply stack must carry the same totals as the board-wide functions,
        // since it is the starting point for later plies.
        EXPECT_EQ(PlyStack[0].material[c], 10504);
        EXPECT_EQ(PlyStack[0].psq[c], psq_sum(c));
    }
    EXPECT_EQ(PlyStack[0].balance, 0);
    EXPECT_EQ(PlyStack[0].checkers, 0);
    EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST_F(Position, ClassicalAndFileLettersGiveTheSameRights) {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const uint64_t key = HashKey;
    EXPECT_EQ(CastleLost, 0);
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 1");
    // File letters and KQkq must lead to one key, or the same position would hash differently
    // depending on how its FEN was written.
    EXPECT_EQ(HashKey, key);
    EXPECT_EQ(CastleLost, 0);
}

TEST_F(Position, Chess960CastlingFiles) {
    // Kings on b1/b8, rooks on the a and c files.
    set_fen("rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1");
    // Files count from 0, so the b-file king is 1, the c-file rook 2 and the a-file rook 0.
    EXPECT_EQ(CastleKingFile, 1);
    EXPECT_EQ(KingRookFile, 2);
    EXPECT_EQ(QueenRookFile, 0);
    EXPECT_EQ(CastleLost, 0);
}

TEST_F(Position, LaterFields) {
    struct Case {
        const char* fen;
        int castle_lost;
        int ep;
        int rule50;
    };
    // In CastleLost, K is 1, Q is 2, k is 4 and q is 8: "Kq" therefore leaves 2 | 4 lost, and "-"
    // gives 15. The e3 square is 2 * 16 + 4 = 0x24, while 0 stands for no en-passant square.
    // Unreadable or absent later fields fall back to defaults instead of rejecting the text.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 0x24, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq z9 0 1", 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 37 80", 15, 0, 37},
        {"4k3/8/8/8/8/8/8/4K3 w - - x 80", 15, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w", 15, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 2 | 4, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, 0, 0},
        // A right whose rook is gone cannot be played and is dropped.
        {"4k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 1 | 8, 0, 0},
        // An en-passant square with no pawn that could have made it is ignored.
        {"4k3/8/8/8/8/3P4/8/4K3 w - e4 0 1", 15, 0, 0},
    };
    for (const auto& c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(CastleLost, c.castle_lost) << c.fen;
        EXPECT_EQ(EpSquare, c.ep) << c.fen;
        EXPECT_EQ(Rule50, c.rule50) << c.fen;
        // Both keys must equal a full recomputation, also when a castling right or en-passant
        // square from the text was dropped.
        EXPECT_EQ(HashKey, compute_hash_key()) << c.fen;
        EXPECT_EQ(PawnKey, compute_pawn_key()) << c.fen;
    }
}

TEST_F(Position, MalformedTextIsRejectedAndThePositionKept) {
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",  // side
        "rnbqkbnr/pppppppp/8/8",                                      // ends in the placement
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",  // nine squares in a rank
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/63/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "8/8/8/8/8/8/8/8/8/8/8/8/K7 w - - 0 1",  // cursor leaves the board
        "8/8/8/8/8/8/8/4K3 w - - 0 1",           // no black king
        "4k3/8/8/8/8/8/8/2K1K3 w - - 0 1",       // two white kings
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",        // pawn on the last rank
        "4k3/8/8/8/8/8/8/R3K3 w - - 0 1 ",       // fine, as a control below
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",       // black in check with White to move
        "",
    };
    for (const char* text : bad) {
        // Black to move here, while the control entry has White to move, so a wrongly kept or
        // replaced position shows in both the FEN and the key.
        set_fen("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
        const uint64_t key = HashKey;
        const std::string before = fen();
        const std::string out = set_fen_output(text);
        // The control proves that the loop can tell acceptance from rejection: it is legal, has a
        // trailing space and must print nothing. The comparisons below do not apply to it, as the
        // position does change.
        if (std::string(text) == "4k3/8/8/8/8/8/8/R3K3 w - - 0 1 ") {
            EXPECT_EQ(out, "");
            continue;
        }
        EXPECT_EQ(out, "Error!\n") << text;
        EXPECT_EQ(fen(), before) << text;
        EXPECT_EQ(HashKey, key) << text;
        // The king square and the board array are separate state, so their agreement is checked as
        // well as the FEN.
        EXPECT_EQ(BoardSq[king_square(WHITE)], piece_code(WHITE, KING)) << text;
    }
}

TEST_F(Position, RootResetCountsGenerationsAndCheckers) {
    // The generation counter goes up by one per reset and wraps from 255 to 0.
    SearchGeneration = 255;
    reset_root_state();
    EXPECT_EQ(SearchGeneration, 0);
    // Double check: knight f6 and rook e1 against the king on e8.
    set_fen("4k3/8/5N2/8/8/8/8/K3R3 b - - 0 1");
    EXPECT_EQ(PlyStack[0].checkers, 2);
    // Both orders of the two checkers are accepted; 0x55 is f6 and 0x04 is e1.
    const int a = PlyStack[0].checkerSq[0], b = PlyStack[0].checkerSq[1];
    EXPECT_TRUE((a == 0x55 && b == 0x04) || (a == 0x04 && b == 0x55));
}

}  // namespace
