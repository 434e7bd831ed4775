#include "board/attacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

int sq(const char* name) { return parse_square(name); }

std::string square_text(int s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

Move find_move(const std::string& t) {
    gen_moves();
    for (MoveEntry* e = PlyStack[Ply].moves; e != PlyStack[Ply + 1].moves; e++) {
        Move m = e->move;
        std::string s = square_text(move_from(m)) + square_text(move_to(m));
        if (move_promo(m)) s += "  nbrq"[move_promo(m)];
        if (s == t) return m;
    }
    ADD_FAILURE() << "no generated move " << t;
    return 0;
}

class Attacks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

TEST_F(Attacks, SquareAttacks) {
    // The piece on a4 stops the rook, but a4 itself is attacked whether occupied or not.
    set_fen("4k3/8/8/8/p7/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(is_attacked(sq("a8"), WHITE), 0);
    EXPECT_EQ(is_attacked(sq("a4"), WHITE), 1);
    set_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(is_attacked(sq("a4"), WHITE), 1);
    EXPECT_EQ(is_attacked(sq("a8"), WHITE), 1);
    // f2 is reached by the white king only.
    EXPECT_EQ(is_attacked(sq("f2"), WHITE), 1);
    EXPECT_EQ(is_attacked_no_king(sq("f2"), WHITE), 0);
    EXPECT_EQ(is_attacked_no_king(sq("a4"), WHITE), 1);
    EXPECT_EQ(in_check(BLACK), 0);
    // Pawns take forwards only, and not across the board's edge.
    set_fen("4k3/8/8/8/8/8/P6p/4K3 w - - 0 1");
    EXPECT_EQ(is_attacked(sq("b3"), WHITE), 1);
    EXPECT_EQ(is_attacked(sq("h3"), WHITE), 0);
    EXPECT_EQ(is_attacked(sq("b1"), WHITE), 0);
    EXPECT_EQ(is_attacked(sq("g1"), BLACK), 1);
    EXPECT_EQ(is_attacked(sq("a1"), BLACK), 0);
    EXPECT_EQ(is_attacked_no_king(sq("g1"), BLACK), 1);
    set_fen("R3k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(in_check(BLACK), 1);
    EXPECT_EQ(in_check(WHITE), 0);
}

TEST_F(Attacks, FindCheckers) {
    struct Case {
        const char* fen;
        std::vector<std::string> checkers;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}},
        {"4r1k1/8/8/8/1b6/8/8/4K3 w - - 0 1", {"e8", "b4"}},  // piece-list order: rook before bishop
        {"4k3/8/8/8/8/5n2/3p4/4K3 w - - 0 1", {"f3", "d2"}},   // knight and pawn
        {"4k3/8/8/8/8/8/4P3/r3K3 w - - 0 1", {"a1"}},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        int out[2];
        int n = find_checkers(out);
        ASSERT_EQ(n, int(c.checkers.size())) << c.fen;
        for (int i = 0; i < n; i++) EXPECT_EQ(square_text(out[i]), c.checkers[i]) << c.fen;
    }
}

TEST_F(Attacks, ChecksAfterMove) {
    struct Case {
        const char* fen;
        const char* move;
        std::vector<std::string> checkers;  // in the order reported
    };
    const Case cases[] = {
        {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4f6", {"f6", "e1"}},  // double check, knight first
        {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4c5", {"e1"}},        // discovered only
        {"4k3/8/8/8/8/8/8/K6R w - - 0 1", "h1h8", {"h8"}},
        {"4k3/8/8/8/8/8/8/K6R w - - 0 1", "h1h7", {}},
        {"4k3/8/8/8/8/8/3P4/K7 w - - 0 1", "d2d4", {}},
        {"4k3/8/5P2/8/8/8/8/K7 w - - 0 1", "f6f7", {"f7"}},
        {"4k3/8/8/8/8/8/8/K2B4 w - - 0 1", "d1a4", {"a4"}},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", {"e8"}},           // promotion: full scan
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", {}},                 // castling: full scan
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", {"d1"}},
        {"8/8/8/1k1pP2R/8/8/8/7K w - d6 0 1", "e5d6", {"h5"}},          // en passant opens the rank
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        make_move(find_move(c.move));
        int out[2] = {-1, -1};
        int n = checks_after_move(out);
        ASSERT_EQ(n, int(c.checkers.size())) << c.fen << " " << c.move;
        for (int i = 0; i < n; i++) EXPECT_EQ(square_text(out[i]), c.checkers[i]) << c.fen << " " << c.move;
        int full[2];
        EXPECT_EQ(find_checkers(full), n) << c.fen << " " << c.move;
    }

    // A null move gives no check and leaves the output alone.
    set_fen("4k3/8/8/8/8/8/8/K6R w - - 0 1");
    make_null_move();
    int out[2] = {7, 9};
    EXPECT_EQ(checks_after_move(out), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 9);
    unmake_null_move();
}

TEST_F(Attacks, Legality) {
    struct Case {
        const char* fen;
        const char* move;
        int legal;
    };
    const Case cases[] = {
        // Bishop pinned on the diagonal b4-e1.
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2c3", 1},
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2b4", 1},
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2e3", 0},
        // A rook behind the bishop does not pin along a diagonal.
        {"4k3/8/8/8/1r6/8/3B4/4K3 w - - 0 1", "d2e3", 1},
        // Rook pinned on the file: along it fine, across it not.
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", 1},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", 0},
        // An own piece further along the line does not pin.
        {"4r1k1/8/8/8/4P3/8/4R3/4K3 w - - 0 1", "e2d2", 1},
        // King steps.
        {"4k3/8/8/8/8/4p3/3r4/4K3 w - - 0 1", "e1d2", 0},
        {"4k3/8/8/8/8/4p3/3r4/4K3 w - - 0 1", "e1f1", 1},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", 0},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1f1", 1},
        // En passant across the king's rank goes through make.
        {"4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1", "b5c6", 0},
        {"4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1", "b5b6", 1},
        {"4k3/8/7r/KPp5/8/8/8/8 w - c6 0 1", "b5c6", 1},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        Move m = find_move(c.move);
        EXPECT_EQ(is_legal(m), c.legal) << c.fen << " " << c.move;
        EXPECT_EQ(is_legal_by_make(m), c.legal) << c.fen << " " << c.move;
    }
}

TEST_F(Attacks, StaticExchange) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        int value;
    };
    const Case cases[] = {
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 832 - 256},    // pawn takes defended knight
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", 256 - 2544},    // queen takes defended pawn
        {"4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 1292},            // undefended rook
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1", "d5", 0},                 // empty square
        // The queen behind the rook recaptures on d7 through the x-ray.
        {"3r2k1/3p4/8/8/8/8/3R4/3Q2K1 w - - 0 1", "d2", "d7", 256},
        {"3r2k1/3p4/8/8/8/8/3R4/6K1 w - - 0 1", "d2", "d7", 256 - 1292},
        // Black's rook behind its queen answers the queen's x-ray as well.
        {"3r2k1/3q4/8/3p4/8/8/3R4/3Q2K1 w - - 0 1", "d2", "d5", 256 - 1292},
        // Lowest attacker first: the pawn recaptures, and the queen stays back.
        {"3qk3/8/2p5/3p4/8/4N3/8/3RK3 w - - 0 1", "e3", "d5", 256 - 832},
        // A king may not end up on a defended square.
        {"4k3/8/8/8/3p4/4p3/4K3/8 w - - 0 1", "e2", "e3", -4096},
        // Long diagonal from h8 to a1: the walk behind the mover leaves the board at once.
        {"7b/8/8/8/8/8/8/R3K1k1 b - - 0 1", "h8", "a1", 1292},
        {"7q/8/8/8/8/1N6/8/R3K1k1 b - - 0 1", "h8", "a1", 1292 - 2544},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(see(sq(c.from), sq(c.to)), c.value) << c.fen << " " << c.from << c.to;
    }
}

TEST_F(Attacks, WinningCaptures) {
    struct Case {
        const char* fen;
        int colour, margin, expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 1},               // no margin: always
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 1, 0},
        {"4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", WHITE, 500, 1},         // pawn takes rook
        {"4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", WHITE, 700, 0},
        {"4k3/8/2p5/3r4/4P3/8/8/4K3 w - - 0 1", WHITE, 500, 1},       // defended: 1036 remains
        {"4k3/8/2p5/3r4/8/8/8/3QK3 w - - 0 1", WHITE, 100, 0},        // queen takes defended rook
        {"4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1", WHITE, 600, 1},          // ... undefended
        {"k7/3P4/8/8/8/8/8/4K3 w - - 0 1", WHITE, 2000, 1},           // pawn about to promote
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", WHITE, 100, 1},           // king takes a loose pawn
        {"4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1", WHITE, 100, 0},         // ... but not a defended one
        {"4k3/8/8/1n6/8/8/8/4K3 b - - 0 1", BLACK, 1, 0},
        {"4k3/8/8/1n6/8/2R5/8/4K3 b - - 0 1", BLACK, 600, 1},         // knight takes a loose rook
        {"4k3/8/8/3p4/4R3/8/8/4K3 b - - 0 1", BLACK, 500, 1},         // black pawn takes rook
        {"4k3/8/8/8/8/1r6/P7/4K3 w - - 0 1", WHITE, 500, 1},          // from the a-file
        {"4k3/8/8/r7/8/7P/8/4K3 w - - 0 1", WHITE, 100, 0},           // h-pawn does not reach a5
        {"4k3/8/8/8/4r3/8/2B5/4K3 w - - 0 1", WHITE, 200, 1},         // bishop takes rook
        {"4k3/8/8/r7/8/p7/8/R3K3 w - - 0 1", WHITE, 100, 0},          // rook blocked by a defended pawn
        {"4k3/8/8/q7/8/8/8/R3K3 w - - 0 1", WHITE, 1000, 1},          // rook takes a loose queen
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(has_winning_capture(c.colour, c.margin), c.expected) << c.fen << " margin " << c.margin;
    }
}

}  // namespace

// Whole slider attack sets against a walk along each ray, for every square
// and many occupancies, sparse and dense, edges and corners included.
TEST(SliderSets, MatchRayWalks) {
    uint64_t seed = 0x9e3779b97f4a7c15ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    auto walk = [](int bit, uint64_t occ, const int* steps) {
        uint64_t set = 0;
        for (int i = 0; i < 4; i++)
            for (int y = square88(bit) + steps[i]; on_board(y); y += steps[i]) {
                set |= square_bit(y);
                if (occ & square_bit(y)) break;
            }
        return set;
    };
    constexpr int diagonal[4] = {17, 15, -15, -17};
    constexpr int straight[4] = {16, 1, -1, -16};
    for (int round = 0; round < 2000; round++) {
        uint64_t occ = next();
        if (round % 3 == 1) occ &= next() & next();  // sparse
        if (round % 3 == 2) occ |= next();           // dense
        if (round == 0) occ = 0;
        for (int bit = 0; bit < 64; bit++) {
            ASSERT_EQ(bishop_attacks_bit(bit, occ), walk(bit, occ, diagonal)) << bit << " " << occ;
            ASSERT_EQ(rook_attacks_bit(bit, occ), walk(bit, occ, straight)) << bit << " " << occ;
        }
    }
}
