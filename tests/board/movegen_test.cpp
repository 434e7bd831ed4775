#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/tables.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

std::string square_text(int s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

std::string text(Move m) {
    std::string t = square_text(move_from(m)) + square_text(move_to(m));
    if (move_promo(m)) t += "  nbrq"[move_promo(m)];
    return t;
}

std::vector<Move> list_of(void (*generator)()) {
    generator();
    std::vector<Move> moves;
    for (MoveEntry* e = PlyStack[Ply].moves; e != PlyStack[Ply + 1].moves; e++) moves.push_back(e->move);
    return moves;
}

std::vector<std::string> texts(const std::vector<Move>& moves) {
    std::vector<std::string> out;
    for (Move m : moves) out.push_back(text(m));
    return out;
}

// The reference for legality: play the move and look at the mover's king.
std::vector<Move> legal_by_make() {
    std::vector<Move> legal;
    for (Move m : list_of(gen_moves))
        if (is_legal_by_make(m)) legal.push_back(m);
    std::sort(legal.begin(), legal.end());
    return legal;
}

std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

Move find_move(const char* t) {
    for (Move m : list_of(gen_moves))
        if (text(m) == t) return m;
    ADD_FAILURE() << "no generated move " << t;
    return 0;
}

void play(const char* t) {
    make_move(find_move(t));
    PlyStack[Ply].checkers = checks_after_move(PlyStack[Ply].checkerSq);
}

class MoveGen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

// ---------------------------------------------------------------------------
// Perft totals

struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts;  // depth 1, 2, ...
};

const std::vector<PerftCase> PerftCases = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189, 326672}},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", {21, 807, 18002, 667366}},
    {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", {20, 479, 10471, 273318}},
    {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", {22, 593, 13440, 382958}},
};

// The whole table, deepest trees included, takes a few seconds even under the sanitizers.
TEST_F(MoveGen, PerftTotals) {
    // Plain, then with the subtree table the perft command uses.
    for (int table : {0, 4}) {
        for (const PerftCase& c : PerftCases) {
            for (size_t d = 0; d < c.counts.size(); d++) {
                perft_table_resize(table);
                set_fen(c.fen);
                EXPECT_EQ(perft(int(d + 1)), c.counts[d]) << c.fen << " depth " << d + 1 << " table " << table;
                EXPECT_EQ(Ply, 0);
            }
        }
    }
    perft_table_resize(0);
}

// ---------------------------------------------------------------------------
// A checked walk over the same trees: every node is compared with values
// computed from scratch, and every make is undone exactly.

struct Snapshot {
    std::array<uint8_t, 256> board;
    std::vector<int> walk[2];
    uint64_t hashKey, pawnKey;
    int ep, castle, rule50, side, xside, ply, gamePly;

    static Snapshot take() {
        Snapshot s;
        std::memcpy(s.board.data(), BoardArea, 256);
        // Unmaking a capture puts the piece back at the front of its list, so
        // within one code only the set of squares is restored, not their order.
        for (int c = 0; c < 2; c++) {
            size_t run = 0;
            for (int p = Pieces[list_head(c * 8 + KING)].next;; p = Pieces[p].next) {
                if (p >= 120) {
                    std::sort(s.walk[c].begin() + run, s.walk[c].end());
                    run = s.walk[c].size() + 1;
                }
                s.walk[c].push_back(p);
                if (p == LIST_END || s.walk[c].size() > 64) break;
            }
        }
        s.hashKey = HashKey;
        s.pawnKey = PawnKey;
        s.ep = EpSquare;
        s.castle = CastleLost;
        s.rule50 = Rule50;
        s.side = Side;
        s.xside = XSide;
        s.ply = Ply;
        s.gamePly = GamePly;
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

class TreeWalk {
public:
    std::vector<std::string> path;

    std::string where() const {
        std::string s = "after";
        for (const auto& m : path) s += " " + m;
        return s;
    }

    void walk(int depth, uint64_t longCastleKeys) {
        if (::testing::Test::HasFailure()) return;
        PlyRecord& rec = PlyStack[Ply];
        EXPECT_EQ(PawnKey, compute_pawn_key()) << where();
        EXPECT_EQ(HashKey ^ compute_hash_key(), longCastleKeys) << where();
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(rec.psq[c], psq_sum(c)) << where();
            EXPECT_EQ(rec.material[c], material_sum(c)) << where();
            EXPECT_EQ(rec.pawnCount[c], pawn_count(c)) << where();
        }

        int full[2];
        int n = find_checkers(full);
        EXPECT_EQ(rec.checkers, n) << where();
        for (int i = 0; i < n; i++)
            EXPECT_TRUE(rec.checkerSq[0] == full[i] || rec.checkerSq[1] == full[i]) << where();

        std::vector<Move> legal = legal_by_make();
        // The leaf count of perft works from bit sets of its own; here it meets every kind of node.
        EXPECT_EQ(perft(1), legal.size()) << where() << " leaf count";
        if (n) {
            std::vector<Move> evasions = list_of(gen_evasions);
            EXPECT_EQ(rec.evasionCount, int(evasions.size())) << where();
            EXPECT_EQ(sorted(evasions), legal) << where();
        } else {
            std::vector<Move> pseudo = list_of(gen_moves), filtered, captures, checks;
            for (Move m : pseudo) {
                if (is_legal(m)) filtered.push_back(m);
                bool capture = (m & MOVE_CAPTURE_MASK) != 0;
                int promo = move_promo(m);
                if ((capture && (promo == 0 || promo == QUEEN)) || (!capture && promo == QUEEN))
                    captures.push_back(m);
                if (!capture && !promo && !(m & MOVE_CASTLE) && gives_check(m)) checks.push_back(m);
            }
            EXPECT_EQ(sorted(filtered), legal) << where();
            EXPECT_EQ(sorted(list_of(gen_captures)), sorted(captures)) << where();
            EXPECT_EQ(sorted(list_of(gen_checks)), sorted(checks)) << where();
        }
        if (depth == 0) return;

        for (Move m : legal) {
            Snapshot before = Snapshot::take();
            uint64_t keys = longCastleKeys;
            if ((m & MOVE_CASTLE) && (move_to(m) & 0xf) == 2) {
                int rook = piece_code(Side, ROOK), base = 112 * Side;
                keys ^= ZobristPsq[rook][base + 2] ^ ZobristPsq[rook][base + 3];
            }
            path.push_back(text(m));
            make_move(m);
            PlyStack[Ply].checkers = checks_after_move(PlyStack[Ply].checkerSq);
            walk(depth - 1, keys);
            unmake_move(m);
            path.pop_back();
            EXPECT_TRUE(Snapshot::take() == before) << where() << " unmaking " << text(m);
            if (::testing::Test::HasFailure()) return;
        }
    }

private:
    static bool gives_check(Move m) {
        make_move(m);
        int sq[2];
        bool check = find_checkers(sq) > 0;
        unmake_move(m);
        return check;
    }
};

TEST_F(MoveGen, EveryNodeOfTheTreesStaysConsistent) {
    // The walk makes every move of its last ply, so it touches about counts[depth] positions.
    constexpr uint64_t budget = 700000;
    for (const PerftCase& c : PerftCases) {
        int depth = 0;
        while (depth + 1 < int(c.counts.size()) && c.counts[depth + 1] <= budget) depth++;
        set_fen(c.fen);
        TreeWalk w;
        w.walk(depth, 0);
        ASSERT_FALSE(HasFailure()) << c.fen;
    }
}

// ---------------------------------------------------------------------------
// Order and edge cases

TEST_F(MoveGen, StartPositionOrder) {
    set_fen(START_FEN);
    std::vector<std::string> expected = {"g1h3", "g1f3", "b1c3", "b1a3", "h2h3", "h2h4", "g2g3",
                                         "g2g4", "f2f3", "f2f4", "e2e3", "e2e4", "d2d3", "d2d4",
                                         "c2c3", "c2c4", "b2b3", "b2b4", "a2a3", "a2a4"};
    EXPECT_EQ(texts(list_of(gen_moves)), expected);
}

TEST_F(MoveGen, PromotionsQueenRookBishopKnightPushFirst) {
    set_fen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    std::vector<std::string> pawn;
    for (Move m : list_of(gen_moves))
        if (move_piece(m) == PAWN) pawn.push_back(text(m));
    std::vector<std::string> expected = {"b7b8q", "b7b8r", "b7b8b", "b7b8n",
                                         "b7a8q", "b7a8r", "b7a8b", "b7a8n"};
    EXPECT_EQ(pawn, expected);
}

TEST_F(MoveGen, Castling) {
    struct Case {
        const char* fen;
        std::vector<std::string> castles;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}},
        {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", {}},          // in check
        {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", {}},         // f1 attacked
        {"4k3/8/8/8/8/8/8/4KB1R w K - 0 1", {}},          // own piece between
        {"4k3/8/8/8/8/8/8/4K1nR w K - 0 1", {}},          // enemy piece between
        {"4k3/8/8/8/8/8/1r6/R3K3 w Q - 0 1", {"e1c1"}},   // b1 attacked: only the king's path counts
        {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", {}},          // rook leaves b1 and bares the queen
        {"4k3/8/8/8/8/8/8/nR1K4 w B - 0 1", {"d1c1"}},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", {"b1c1"}},      // king moves towards the centre
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {"f1g1"}},     // king and rook swap squares
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {"g1g1"}},      // king stays where it is
        {"4k3/8/8/8/8/8/8/4r1KR w H - 0 1", {}},          // in check along the rank
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        std::vector<std::string> castles;
        for (Move m : list_of(gen_moves))
            if (m & MOVE_CASTLE) castles.push_back(text(m));
        EXPECT_EQ(castles, c.castles) << c.fen;
    }
}

TEST_F(MoveGen, Evasions) {
    struct Case {
        const char* fen;
        std::vector<std::string> present, absent;
        bool kingOnly;
    };
    const Case cases[] = {
        // Rook and bishop both give check: only the king can move.
        {"4r1k1/8/8/8/1b6/8/8/2N1K3 w - - 0 1", {"e1f2", "e1d1"}, {"c1e2", "c1d3"}, true},
        // The knight on e2 is pinned and may not block on c3.
        {"4r1k1/8/8/8/1b6/8/4N3/4K3 w - - 0 1", {"e1f2", "e1d1", "e1f1"}, {"e2c3"}, true},
        // The checking pawn can be taken en passant from c5, not by the pinned e5 pawn.
        {"4r1k1/8/8/2PpP3/4K3/8/8/8 w - d6 0 1", {"c5d6", "e4d5"}, {"e5d6"}, false},
        // Block, capture and promote out of a rook check.
        {"1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1", {"a7b8q", "a7b8n", "b1a2"}, {"a7a8q"}, false},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        ASSERT_GT(PlyStack[0].checkers, 0) << c.fen;
        std::vector<Move> evasions = list_of(gen_evasions);
        EXPECT_EQ(sorted(evasions), legal_by_make()) << c.fen;
        EXPECT_EQ(PlyStack[0].evasionCount, int(evasions.size())) << c.fen;
        std::vector<std::string> t = texts(evasions);
        for (const auto& m : c.present) EXPECT_NE(std::find(t.begin(), t.end(), m), t.end()) << c.fen << " " << m;
        for (const auto& m : c.absent) EXPECT_EQ(std::find(t.begin(), t.end(), m), t.end()) << c.fen << " " << m;
        if (c.kingOnly) {
            for (Move m : evasions) EXPECT_EQ(move_piece(m), KING) << c.fen << " " << text(m);
        }
    }
}

TEST_F(MoveGen, EvasionOrder) {
    // King steps first, then each piece in list order, its moves in the order
    // of its steps: knights block and capture from several directions at once.
    struct Case {
        const char* fen;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"4r2k/8/5N2/1B6/R7/Q1N5/8/4K3 w - - 0 1",
         {"e1f2", "e1d2", "e1f1", "e1d1", "a3e7", "a4e4", "b5e8", "b5e2", "f6e8", "f6e4", "c3e4", "c3e2"}},
        {"4k3/8/8/8/1N6/3n4/8/R3K3 w - - 0 1", {"e1e2", "e1d2", "e1f1", "e1d1", "b4d3"}},
        {"R3k3/8/1n2n3/8/8/8/8/4K3 b - - 0 1", {"e8f7", "e8e7", "e8d7", "e6d8", "b6a8", "b6c8"}},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        ASSERT_GT(PlyStack[0].checkers, 0) << c.fen;
        EXPECT_EQ(texts(list_of(gen_evasions)), c.order) << c.fen;
    }
}

TEST_F(MoveGen, EnPassantPinnedAlongTheRank) {
    // Both pawns leave the fifth rank and open it for the rook.
    set_fen("4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1");
    Move ep = find_move("b5c6");
    EXPECT_TRUE(ep & MOVE_EP);
    EXPECT_EQ(is_legal(ep), 0);
    set_fen("4k3/8/7r/KPp5/8/8/8/8 w - c6 0 1");
    EXPECT_EQ(is_legal(find_move("b5c6")), 1);
}

TEST_F(MoveGen, CapturesAndChecks) {
    set_fen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(texts(list_of(gen_captures)), std::vector<std::string>{"e7e8q"});

    set_fen("4k3/8/8/8/4N3/8/8/K7 w - - 0 1");
    EXPECT_EQ(texts(list_of(gen_checks)), (std::vector<std::string>{"e4f6", "e4d6"}));

    // Every bishop move uncovers the rook; no rook or king move checks.
    set_fen("4k3/8/8/8/8/8/4B3/K3R3 w - - 0 1");
    EXPECT_EQ(texts(list_of(gen_checks)),
              (std::vector<std::string>{"e2f3", "e2g4", "e2h5", "e2d3", "e2c4", "e2b5", "e2a6", "e2f1", "e2d1"}));
}

// Counts with nothing but pseudo-legal generation and make/unmake.
uint64_t slow_perft(int depth) {
    if (depth == 0) return 1;
    uint64_t n = 0;
    for (Move m : list_of(gen_moves)) {
        if (!is_legal_by_make(m)) continue;
        make_move(m);
        PlyStack[Ply].checkers = find_checkers(PlyStack[Ply].checkerSq);
        n += slow_perft(depth - 1);
        unmake_move(m);
    }
    return n;
}

// The leaf count gives a pinned piece only the squares of its pin's line; a
// pawn pinned on a diagonal may still take its pinner, promoting.
TEST_F(MoveGen, LeafCountKeepsPinnedPiecesOnTheirLines) {
    const char* fens[] = {
        "k3r3/8/8/q7/8/8/3BP3/4K3 w - - 0 1",   // bishop and pawn pinned, both still move
        "k3r3/8/8/8/8/8/4Q3/4K3 w - - 0 1",     // queen pinned on its file
        "7b/6P1/8/4K3/8/8/8/k7 w - - 0 1",      // g7xh8 promotes along the pin
        "4k3/3r4/4n3/1B6/8/8/8/4R1K1 b - - 0 1",  // rook pinned on a diagonal, knight on a file
        "K7/8/8/8/4k3/8/6p1/7B b - - 0 1",      // g2xh1 promotes along the pin
    };
    for (const char* fen : fens) {
        set_fen(fen);
        EXPECT_EQ(perft(1), legal_by_make().size()) << fen;
        EXPECT_EQ(perft(2), slow_perft(2)) << fen;
    }
}

// With nine queens a side every list holds some ninety moves, so the lists of
// one deep line fill the move stack. A line as deep as the records go, the
// knights going to and fro, must fit it: what lies beyond belongs to others
// (the piece lists among them).
TEST_F(MoveGen, ListsOfTheDeepestLineFitTheMoveStack) {
    // The most legal moves a position is known to have, 218, in one list.
    set_fen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    const size_t most = list_of(gen_moves).size();
    EXPECT_GE(most, 218u);
    EXPECT_LE(most, size_t(MAX_MOVES));

    set_fen("rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1");
    const Snapshot start = Snapshot::take();
    const char* shuffle[] = {"b1a3", "b8a6", "a3b1", "a6b8"};
    std::vector<Move> line;
    for (int ply = 0; ply + 1 < MAX_PLY; ply++) {
        const Snapshot before = Snapshot::take();
        gen_moves();
        const MoveEntry* end = PlyStack[Ply + 1].moves;
        ASSERT_LE(end, MoveStack + MOVE_STACK_SIZE) << "ply " << ply;
        ASSERT_TRUE(Snapshot::take() == before) << "ply " << ply;
        line.push_back(find_move(shuffle[ply % 4]));
        ASSERT_NE(line.back(), 0u);
        make_move(line.back());
    }
    EXPECT_GT(PlyStack[Ply].moves - MoveStack, 80 * (MAX_PLY - 1));
    while (!line.empty()) {
        unmake_move(line.back());
        line.pop_back();
    }
    EXPECT_TRUE(Snapshot::take() == start);
}

TEST_F(MoveGen, PerftBelowTheRootLeavesThePositionAsItWas) {
    set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    play("e1c1");
    Snapshot before = Snapshot::take();
    EXPECT_EQ(perft(3), slow_perft(3));
    EXPECT_TRUE(Snapshot::take() == before);
}

}  // namespace
