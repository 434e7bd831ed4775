#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/qsearch.h"
#include "search/root.h"
#include "search/search.h"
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

}  // namespace
