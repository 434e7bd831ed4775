#include <gtest/gtest.h>

#include <initializer_list>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/pruning.h"
#include "search/qsearch.h"
#include "search/root.h"
#include "search/search.h"
#include "eval/eval.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/main.h"
#include "uci/output.h"

using namespace vornaxel;

namespace {

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        tt_clear();
        SearchStatus = Thinking;
        InfiniteSearch = 1;
        PollInterval = 1 << 30;
        PollCounter = 0;
        SelDepth = 0;
    }
    static void play(const char* moves) {
        char token[8];
        for (const char* p = moves; *p;) {
            int n = 0;
            while (*p && *p != ' ') token[n++] = *p++;
            token[n] = '\0';
            while (*p == ' ') p++;
            Move m = parse_move(token);
            ASSERT_NE(m, 0u) << token;
            make_move(m);
            Ply = 0;
            PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
        }
        reset_root_state();
    }
};

TEST_F(Search, DrawKinds) {
    struct Case {
        const char* fen;
        bool draw;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},       // bare kings
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},     // bishop alone
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false},   // two knights: 1664
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},    // a pawn
        {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", true},   // fifty moves, not in check
        {"4k3/8/8/8/8/8/8/R3K2r w - - 100 80", false}, // fifty moves but in check
        {"4k3/8/8/8/8/8/8/R3K3 w - - 101 80", true},
        {"4k3/8/8/8/8/8/8/4K2q w - - 0 1", false},     // White bare, Black has a queen
    };
    for (const auto& c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(node_is_draw(), c.draw) << c.fen;
    }
}

TEST_F(Search, RepetitionNeedsTheFiftyMoveWindow) {
    // The position after the first move comes back four plies later.
    set_fen("4k3/8/8/8/8/8/4P3/R3K3 b - - 0 1");
    play("e8d8 a1a2 d8e8 a2a1 e8d8");
    EXPECT_TRUE(node_is_draw());
    // Here the earlier one is the position right after the pawn move (Rule50 4): not compared.
    set_fen("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    play("e2e3 e8d8 a1a2 d8e8 a2a1");
    EXPECT_EQ(Rule50, 4);
    EXPECT_FALSE(node_is_draw());
}

TEST_F(Search, MateAndStalemateScores) {
    set_fen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate
    Ply = 0;
    EXPECT_EQ(search(-SCORE_INFINITE, SCORE_INFINITE, 120, 0, 1), 0);
    set_fen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");  // mated
    EXPECT_EQ(search(-SCORE_INFINITE, SCORE_INFINITE, 120, 0, 1), -SCORE_MATE);
    EXPECT_EQ(qsearch(-SCORE_INFINITE, SCORE_INFINITE, 0, 0, 0), -SCORE_MATE);
}

TEST_F(Search, FindsMateInOneAtDepthTwo) {
    set_fen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const int score = search(-SCORE_INFINITE, SCORE_INFINITE, 120, 0, 1);
    EXPECT_EQ(score, SCORE_MATE - 1);
    char text[8];
    EXPECT_STREQ(move_to_text(PlyStack[0].pv[0], text), "a1a8");
}

TEST_F(Search, StoppedSearchReturnsZeroAndStoresNothing) {
    set_fen(START_FEN);
    SearchStatus = Stop;
    EXPECT_EQ(search(-SCORE_INFINITE, SCORE_INFINITE, 240, 0, 1), 0);
    TTHit hit;
    EXPECT_FALSE(tt_probe(hit));
}

// The selective search: extensions, the null move and its static form,
// internal iterative deepening, futility pruning, late-move reduction and the
// exits of a node reached through a reduced move.
class Selective : public Search {
protected:
    void SetUp() override {
        Search::SetUp();
        UseStaticNullPruning = 1;
        StaticPruningDepth = 2;
    }
    void TearDown() override {
        UseStaticNullPruning = 1;
        StaticPruningDepth = 2;
    }
    // Sets up the position and plays `move` from it; the node at ply 1 is
    // then the reduced search of that move, its exits switched off until a
    // test arms one.
    static void reach_by_reduced_move(const char* fen, const char* move) {
        fresh(fen);
        Move m = parse_move(move);
        ASSERT_NE(m, 0u) << move;
        PlyRecord& parent = PlyStack[0];
        node_setup();
        parent.staticEval = evaluate();
        parent.evalDone = 1;
        NodeCount = 0;
        make_move(m);
        parent.reduced = 1;
        parent.kingSafety[0] = parent.kingSafety[1] = -1000000;
        parent.passedPawns[0] = parent.passedPawns[1] = 1000000;
        parent.staticEval = 1000000;
    }
    // A new position with nothing left of the last search: table, killers and
    // the root's evaluation.
    static void fresh(const char* fen) {
        tt_clear();
        for (PlyRecord& r : PlyStack) r.killer1 = r.killer2 = r.mateKiller = 0;
        set_fen(fen);
        PlyStack[0].evalDone = 0;
    }
    // The static evaluation of the node, with the fields the search reads.
    static int node_eval() {
        PlyRecord& r = PlyStack[Ply];
        r.kingSafety[0] = r.kingSafety[1] = r.passedPawns[0] = r.passedPawns[1] = 0;
        return evaluate();
    }
    static bool table_has(int& depth) {
        TTHit hit;
        if (!tt_probe(hit)) return false;
        depth = hit.depth;
        return true;
    }
};

TEST_F(Selective, ExtensionsAddUpToOnePlyButPawnEndingsGoDeeper) {
    struct Case {
        const char* fen;
        const char* move;
        int mateThreat;
        int ksDelta;
        int ext;
        int flags;
    };
    const Case cases[] = {
        {"3k4/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", 0, 0, 60, EXT_CHECK},           // check + seventh: capped
        {"k7/8/3P4/8/8/8/8/4K3 w - - 0 1", "d6d7", 0, 0, 45, 0},                    // to the seventh
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", "d5d6", 0, 0, 30, 0},                   // to the sixth
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", "d4d5", 0, 0, 0, 0},
        {"8/7p/8/3k4/4q3/3P4/8/4K3 w - - 0 1", "d3e4", 0, 0, 150, EXT_CHECK},       // queen off, check
        {"4k3/7p/8/8/3r4/8/8/3RK3 w - - 0 1", "d1d4", 0, 0, 0, 0},                  // a rook stays on
        {"4k3/7p/8/8/3r4/4P3/8/4K3 w - - 0 1", "e3d4", 0, 0, 90, 0},                // rook off
        {"4k3/7p/8/8/3n4/4P3/8/4K3 w - - 0 1", "e3d4", 0, 0, 60, 0},                // knight off
        {"R6k/6p1/8/8/8/8/8/6K1 b - - 0 1", "h8h7", 0, 0, 45, EXT_SINGLE_REPLY},    // the only reply
        {"R6k/8/8/8/8/8/8/6K1 b - - 0 1", "h8h7", 0, 0, 20, 0},                     // one of two replies
        {"R6k/8/8/8/8/8/8/6K1 b - - 0 1", "h8g7", 0, 0, 20, 0},
        {"R6k/8/8/8/8/8/8/6K1 b - - 0 1", "h8g7", 1, 0, 60, EXT_MATE_THREAT},       // 20 + 45, capped
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 1, 0, 45, EXT_MATE_THREAT},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0, -257, 30, 0},                 // our king got weaker
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0, -256, 0, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 1, -300, 60, EXT_CHECK | EXT_MATE_THREAT},
    };
    for (const Case& c : cases) {
        fresh(c.fen);
        const Move m = parse_move(c.move);
        ASSERT_NE(m, 0u) << c.fen << " " << c.move;
        PlyRecord& node = PlyStack[0];
        node.goodRecapture = 0;
        if (node.checkers) gen_evasions();
        make_move(m);
        EXPECT_EQ(extension_for_move(m, c.mateThreat, c.ksDelta), c.ext) << c.fen << " " << c.move;
        EXPECT_EQ(node.extension, c.ext) << c.fen << " " << c.move;
        EXPECT_EQ(node.extensionFlags, c.flags) << c.fen << " " << c.move;
        unmake_move(m);
    }
}

TEST_F(Selective, MarginsReductionsAndThresholds) {
    EXPECT_EQ(static_null_margin(60), 0);
    EXPECT_EQ(static_null_margin(120), 360);
    EXPECT_TRUE(static_null_depth_ok(120));
    EXPECT_FALSE(static_null_depth_ok(180));
    StaticPruningDepth = 3;
    EXPECT_TRUE(static_null_depth_ok(180));
    EXPECT_EQ(static_null_margin(180), 600);

    struct NullReduction {
        int material, depth, aboveBeta, reduction;
    };
    for (const NullReduction& c : std::initializer_list<NullReduction>{
             {5168, 60, 0, 180},    // little material, shallow, just at beta
             {5169, 60, 0, 240},    // much material
             {5168, 239, 255, 180}, // a step short of each
             {5168, 240, 0, 240},   // four plies deep: a ply more
             {5169, 600, 0, 360},   // ten plies deep: two more
             {5168, 60, 256, 240},  // a pawn above beta: a ply more
             {5168, 60, 5000, 360}, // far above: three at most
         })
        EXPECT_EQ(null_move_reduction(c.material, c.depth, c.aboveBeta), c.reduction)
            << c.material << " " << c.depth << " " << c.aboveBeta;
    EXPECT_TRUE(null_needs_verification(480, 3376));
    EXPECT_FALSE(null_needs_verification(480, 3377));
    EXPECT_FALSE(null_needs_verification(419, 1000));

    struct Futility {
        int depth, total, margin;
    };
    const Futility futility[] = {{90, 6753, 512}, {150, 6753, 1536}, {180, 6753, 0},
                                 {90, 6752, 1024}, {150, 6752, 3072}, {180, 6752, 0}};
    for (const Futility& f : futility)
        EXPECT_EQ(futility_margin_for(f.depth, f.total), f.margin) << f.depth << " " << f.total;
}

TEST_F(Selective, OnlyLateQuietMovesThatAreNoKillersAreReduced) {
    fresh(START_FEN);
    play("e2e4 e7e5");  // two plies, so that the killers two plies up count
    const Move quiet = parse_move("g1f3");
    const Move killer = parse_move("b1c3");
    const Move old_killer = parse_move("f1c4");
    PlyStack[2].killer1 = killer;
    PlyStack[0].killer2 = old_killer;
    Ply = 2;
    auto reduces = [](Move m, int ext, int moves_searched, int depth) {
        make_move(m);
        const bool r = late_move_reduces(m, ext, moves_searched, depth);
        unmake_move(m);
        return r;
    };
    EXPECT_FALSE(reduces(quiet, 0, 3, 600));  // the third move never
    EXPECT_TRUE(reduces(quiet, 0, 4, 120));   // the fourth from depth 120 on
    EXPECT_FALSE(reduces(quiet, 0, 4, 119));
    EXPECT_FALSE(reduces(quiet, 30, 8, 600));  // an extended move
    EXPECT_FALSE(reduces(killer, 0, 8, 600));
    EXPECT_FALSE(reduces(old_killer, 0, 8, 600));
}

TEST_F(Selective, ReducedMoveExitsSendTheMoveBack) {
    // A quiet position: Black's reply to a knight move.
    const char* fen = "4k3/pp6/8/8/8/8/PP6/4KN2 w - - 0 1";
    const int alpha = -2000;

    // Exit 1: our king's safety fell by more than 128 since the reduced move.
    reach_by_reduced_move(fen, "f1e3");
    node_eval();
    const int passed = PlyStack[1].passedPawns[XSide];
    PlyStack[0].kingSafety[Side] = PlyStack[1].kingSafety[Side] + 128;
    EXPECT_NE(search(alpha, alpha + 1, 120, 0, 0), alpha - 1);
    reach_by_reduced_move(fen, "f1e3");
    node_eval();
    PlyStack[0].kingSafety[Side] = PlyStack[1].kingSafety[Side] + 129;
    EXPECT_EQ(search(alpha, alpha + 1, 120, 0, 0), alpha - 1);

    // ... or the opponent's passed pawns gained 64.
    reach_by_reduced_move(fen, "f1e3");
    PlyStack[0].passedPawns[XSide] = passed - 64;
    EXPECT_EQ(search(alpha, alpha + 1, 120, 0, 0), alpha - 1);

    // Exit 3: no good recapture, the score near alpha and below the parent's.
    reach_by_reduced_move(fen, "f1e3");
    const int eval = node_eval();
    PlyStack[0].staticEval = -eval - 1;
    EXPECT_EQ(search(eval - 256, eval - 255, 120, 0, 0), eval - 257);
    reach_by_reduced_move(fen, "f1e3");
    PlyStack[0].staticEval = -eval - 1;
    EXPECT_NE(search(eval - 257, eval - 256, 120, 0, 0), eval - 258);
    reach_by_reduced_move(fen, "f1e3");
    PlyStack[0].staticEval = -eval;
    EXPECT_NE(search(eval - 256, eval - 255, 120, 0, 0), eval - 257);

    // Exit 2: the pass loses the rook to the knight that has just moved.
    const char* threat = "k7/p7/8/3r4/8/8/8/4KN2 w - - 0 1";
    reach_by_reduced_move(threat, "f1e3");
    const int black = node_eval();
    EXPECT_EQ(search(black - 301, black - 300, 180, 0, 1), black - 302);
    EXPECT_EQ(move_from(PlyStack[1].threatMove), 0x24);  // Ne3xd5
    reach_by_reduced_move(threat, "f1e3");
    PlyStack[0].reduced = 0;
    EXPECT_NE(search(black - 301, black - 300, 180, 0, 1), black - 302);

    // A pass answered by a draw (the fiftieth move) threatens nothing, whatever
    // move from elsewhere in the tree the child's record held.
    reach_by_reduced_move("qk6/p7/8/8/8/8/8/4KN2 w - - 98 60", "f1e3");
    PlyStack[2].move = make_move_word(0x24, 0x32, KNIGHT);  // Ne3-c4
    EXPECT_GE(search(0, 1, 180, 0, 1), 1);
    EXPECT_EQ(PlyStack[1].threatMove, 0u);
}

TEST_F(Selective, NullMoveCutsWithoutStoringAndIsVerifiedWhenShortOfMaterial) {
    // White is a queen and more ahead; the pass still wins.
    fresh("4k3/7p/8/8/8/8/3QNPPP/4K3 w - - 0 1");  // Q + N + 3 P: 4144
    EXPECT_GE(search(-1, 0, 420, 0, 1), 0);
    int depth = 0;
    EXPECT_TRUE(!table_has(depth) || depth < 360);  // the null move decided the node
    fresh("4k3/7p/8/8/8/8/3QNPPP/4K3 w - - 0 1");
    EXPECT_GE(search(-1, 0, 420, 0, 0), 0);
    ASSERT_TRUE(table_has(depth));
    EXPECT_EQ(depth, 360);  // searched itself, a ply shallower for want of a first move

    // With 3376 of material the fail-high is verified 360 units shallower.
    fresh("4k3/7p/8/8/8/8/3QN3/4K3 w - - 0 1");  // Q + N: 3376
    EXPECT_GE(search(-1, 0, 420, 0, 1), 0);
    ASSERT_TRUE(table_has(depth));
    EXPECT_EQ(depth, 60);
}

TEST_F(Selective, NoNullMoveInPawnEndingsOrAgainstABareKing) {
    // The null move changes the tree only where it is allowed.
    auto nodes = [](const char* fen, int null_allowed) {
        fresh(fen);
        search(-1, 0, 480, 0, null_allowed);
        return NodeCount;
    };
    const char* pawn_ending = "8/8/1p1k4/1P6/1K6/8/5P2/8 w - - 0 1";
    const char* bare_king = "4k3/8/8/8/8/8/PPP5/R3K3 w - - 0 1";
    const char* with_pieces = "4k3/7p/8/8/8/8/PPP5/R3K3 w - - 0 1";
    EXPECT_EQ(nodes(pawn_ending, 1), nodes(pawn_ending, 0));
    EXPECT_EQ(nodes(bare_king, 1), nodes(bare_king, 0));
    EXPECT_NE(nodes(with_pieces, 1), nodes(with_pieces, 0));
}

TEST_F(Selective, StaticNullMoveReturnsBetaDeepInTheTree) {
    // Black, a queen and a rook ahead, has nothing to fear five plies down.
    auto nodes_at_ply_five = [](int depth, int& result) {
        fresh("q3rk2/7p/8/8/8/8/P7/K7 w - - 0 1");
        for (const char* text : {"a1b1", "f8g8", "b1c1", "g8h8", "c1d1"}) {
            const Move m = parse_move(text);
            make_move(m);
            PlyStack[Ply - 1].extension = 0;
            PlyStack[Ply - 1].reduced = 0;
        }
        PlyStack[Ply - 1].kingSafety[Side] = -1000000;
        const int beta = node_eval() - 1000;
        const uint64_t before = NodeCount;
        result = search(beta - 1, beta, depth, 0, 1) - beta;
        return NodeCount - before;
    };
    int result;
    EXPECT_EQ(nodes_at_ply_five(120, result), 1u);  // margin 360: the node alone
    EXPECT_EQ(result, 0);
    EXPECT_EQ(nodes_at_ply_five(60, result), 1u);
    EXPECT_GT(nodes_at_ply_five(180, result), 1u);  // too deep: the null move is searched
    UseStaticNullPruning = 0;
    EXPECT_GT(nodes_at_ply_five(120, result), 1u);
}

TEST_F(Selective, FutilityDropsQuietMovesFarBelowAlphaNearTheHorizon) {
    // Two knights, no check to give: every move's estimate is the static score.
    auto nodes = [](int depth, int above) {
        fresh("7k/8/8/8/8/8/8/1NN1K3 w - - 0 1");
        const int alpha = node_eval() + above;
        EXPECT_EQ(search(alpha, alpha + 1, depth, 0, 1), alpha);
        return NodeCount;
    };
    EXPECT_EQ(nodes(90, 1024 + 40), 1u);  // margin 1024 with little material
    EXPECT_GT(nodes(90, 1024 - 40), 1u);
    EXPECT_GT(nodes(150, 1024 + 40), 1u);  // margin 3072
    EXPECT_EQ(nodes(150, 3072 + 40), 1u);
    EXPECT_GT(nodes(180, 20000), 1u);  // never at 180
}

TEST_F(Selective, InternalDeepeningReturnsAMateAndOtherwiseSuppliesAMove) {
    int depth;
    fresh("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(search(29000, 29990, 240, 0, 0), SCORE_MATE - 1);
    ASSERT_TRUE(table_has(depth));
    EXPECT_EQ(depth, 120);  // the shallower search's result: the node stored nothing
    fresh(START_FEN);
    search(-SCORE_INFINITE, SCORE_INFINITE, 240, 0, 0);
    ASSERT_TRUE(table_has(depth));
    EXPECT_EQ(depth, 240);
}

TEST_F(Selective, MateThreatGoesIntoTheTableAndComesBack) {
    // White is far ahead, but Black threatens Ra1 mate.
    const char* fen = "r5k1/5ppp/8/2NNN3/8/8/5PPP/6K1 w - - 0 1";
    fresh(fen);
    // Beta a little below the static score: the pass is searched no
    // shallower than near beta, where the quiescence search still tries the
    // checks (far above beta it would skip more plies and see no threat).
    const int eval = node_eval();
    fresh(fen);
    search(eval - 101, eval - 100, 240, 0, 1);
    TTHit hit;
    ASSERT_TRUE(tt_probe(hit));
    EXPECT_EQ(hit.mateThreat, 1);

    // A later visit without the null move still knows the threat and extends.
    set_fen(fen);
    search(-SCORE_INFINITE, SCORE_INFINITE, 120, 0, 0);
    EXPECT_TRUE(PlyStack[0].extensionFlags & EXT_MATE_THREAT);
    fresh(fen);
    search(-SCORE_INFINITE, SCORE_INFINITE, 120, 0, 0);
    EXPECT_FALSE(PlyStack[0].extensionFlags & EXT_MATE_THREAT);
}

}  // namespace
