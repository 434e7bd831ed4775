#include "search/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/root.h"
#include "search/timecontrol.h"
#include "uci/commands.h"
#include "uci/main.h"
#include "uci/options.h"
#include "uci/output.h"

namespace vornaxel {
namespace {

// A game at 10 s + 0.1 s a side, seen from either side.
// Searches run without reading the test's standard input and without output.
class Levels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        register_all_options();
        set_option("OwnBook value false");
        InputPollOff = true;
        InfoOutputOff = true;
    }
    void TearDown() override {
        register_all_options();
        apply_settings();
        InputPollOff = false;
        InfoOutputOff = false;
        set_position("startpos\n");
    }
    static void play_level(int elo) {
        set_option("UCI_LimitStrength value true");
        set_option(("UCI_Elo value " + std::to_string(elo)).c_str());
    }
    // A game at 2 s + 20 ms a side, from either side.
    static void think_clock() { think(0, 2000, 2000, 20, 20, 0, 0, 0, 0, 0, NoMoves); }
    static void think_nodes(int nodes) { think(0, 0, 0, 0, 0, 0, 0, 0, nodes, 0, NoMoves); }
    static std::string text(Move m) {
        char buf[8];
        return move_to_text(m, buf);
    }
    static std::set<std::string> legal_root_moves() {
        std::set<std::string> moves;
        Ply = 0;
        PlyStack[0].moves = MoveStack;
        PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
        if (PlyStack[0].checkers) gen_evasions();
        else gen_moves();
        for (MoveEntry* e = PlyStack[0].moves; e < PlyStack[1].moves; e++)
            if (is_legal_by_make(e->move)) moves.insert(text(e->move));
        return moves;
    }
    static constexpr Move NoMoves[1] = {0};
};

TEST_F(Levels, OffUnlessAskedForAndTheTopIsTheFullEngine) {
    apply_settings();
    EXPECT_FALSE(level_active());
    EXPECT_EQ(level_root_lines(), 1);
    set_option("UCI_Elo value 800");  // a level chosen, but not switched on
    apply_settings();
    EXPECT_FALSE(level_active());
    play_level(1000);
    apply_settings();
    EXPECT_TRUE(level_active());
    EXPECT_GT(level_root_lines(), 1);
    play_level(LEVEL_ELO_MAX);
    apply_settings();
    EXPECT_FALSE(level_active());
}

TEST_F(Levels, AnEloWithoutTheLimitChangesNoSearch) {
    set_position("fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\n");
    // Both searches start from an empty table: the second would otherwise
    // reach further on what the first left there.
    set_option("Clear Hash");
    think_nodes(30000);
    const Move move = BestMove, reply = PonderMove;
    const uint64_t nodes = NodeCount;
    set_option("UCI_Elo value 800");
    set_option("Clear Hash");
    think_nodes(30000);
    EXPECT_EQ(BestMove, move);
    EXPECT_EQ(PonderMove, reply);
    EXPECT_EQ(NodeCount, nodes);
}

TEST_F(Levels, SettingsWeakenSteadilyDownToTheBottom) {
    LevelSettings above = level_settings(LEVEL_ELO_MAX - 1);
    EXPECT_GT(above.nodes, 0u);
    for (int elo = LEVEL_ELO_MAX - 1; elo >= LEVEL_ELO_MIN; elo -= 7) {
        const LevelSettings s = level_settings(elo);
        EXPECT_LE(s.nodes, above.nodes) << elo;
        EXPECT_GE(s.lines, above.lines) << elo;
        EXPECT_GE(s.temperature, above.temperature) << elo;
        EXPECT_GE(s.lines, 1) << elo;
        above = s;
    }
    const LevelSettings top = level_settings(LEVEL_ELO_MAX);
    EXPECT_EQ(top.nodes, 0u);
    EXPECT_EQ(top.temperature, 0);
    const LevelSettings bottom = level_settings(LEVEL_ELO_MIN);
    const LevelSettings below = level_settings(LEVEL_ELO_MIN - 300);
    EXPECT_EQ(below.nodes, bottom.nodes);
    EXPECT_EQ(below.temperature, bottom.temperature);
}

TEST_F(Levels, AWeakerLevelKnowsLessTheory) {
    apply_settings();
    EXPECT_EQ(level_book_plies(60), 60);
    int above = 60;
    for (int elo = LEVEL_ELO_MAX - 1; elo >= LEVEL_ELO_MIN - 100; elo -= 50) {
        play_level(elo);
        apply_settings();
        const int plies = level_book_plies(60);
        EXPECT_LE(plies, above) << elo;
        EXPECT_GE(plies, 4) << elo;  // a few moves even at the bottom
        EXPECT_EQ(level_book_plies(2), 2) << elo;
        above = plies;
    }
    EXPECT_LT(above, 10);
}

TEST_F(Levels, EveryLevelPlaysLegalMovesAndTakesAMateInOne) {
    struct Case {
        const char* fen;
        const char* mate;  // the mate in one, or nullptr
    };
    const Case cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
        {"r3k2r/8/8/8/3q4/8/8/R3K2R w KQkq - 0 1", nullptr},          // in check: evasions only
        {"rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq d6 0 3", nullptr},
        {"8/8/8/4k3/8/8/4P3/4K3 b - - 0 1", nullptr},
    };
    const int levels[] = {LEVEL_ELO_MIN, 800, 1000, 1400, 2000, LEVEL_ELO_MAX - 1};
    for (const Case& c : cases) {
        set_position((std::string("fen ") + c.fen + "\n").c_str());
        const std::set<std::string> legal = legal_root_moves();
        for (const int elo : levels) {
            play_level(elo);
            // A level without noise plays the same move every time.
            const uint64_t runs = level_settings(elo).temperature > 0 ? 12 : 2;
            for (uint64_t seed = 1; seed <= runs; seed++) {
                level_seed(seed);
                think_clock();
                EXPECT_TRUE(legal.count(text(BestMove))) << c.fen << " at " << elo << ": " << text(BestMove);
                if (c.mate && elo > LEVEL_ELO_MIN) {
                    EXPECT_EQ(text(BestMove), c.mate) << c.fen << " at " << elo;
                }
            }
        }
    }
}

TEST_F(Levels, BudgetHoldsInACrowdedPosition) {
    // Eight queens: the root list's scoring and the first iteration alone
    // would take millions of nodes, and the clock would allow seconds.
    set_position("fen r7/5K1b/rq3R1B/Rb1R1q2/1R2Q1n1/2n4q/1RP1p1p1/BQq4k b - - 1 11\n");
    const std::set<std::string> legal = legal_root_moves();
    for (const int elo : {LEVEL_ELO_MIN, 840, 1400, 2000}) {
        play_level(elo);
        level_seed(1);
        think(0, 60000, 60000, 10, 10, 0, 0, 0, 0, 0, NoMoves);
        EXPECT_TRUE(legal.count(text(BestMove))) << elo << ": " << text(BestMove);
        const uint64_t budget = std::max(level_settings(elo).nodes, FIRST_RESULT_NODES);
        EXPECT_LT(NodeCount, budget + POLL_INTERVAL) << elo;
    }
}

TEST_F(Levels, AWeakLevelVariesItsMovesQuicklyButKeepsItsQueen) {
    // The pawn on c5 attacks the queen, and c5, d6, g7, e5, b4, g4 and h4 are
    // guarded: a weak player saves her, by one of several moves, and does not
    // think for long about it.
    set_position("fen rnbqkbnr/pp3ppp/3p4/2p5/3Q4/8/PPP1PPPP/RNB1KBNR w KQkq - 0 1\n");
    const std::set<std::string> safe = {"d4d1", "d4d2", "d4d3", "d4e3", "d4c3",
                                        "d4c4", "d4a4", "d4d5", "d4e4", "d4f4"};
    play_level(800);
    std::set<std::string> chosen;
    for (uint64_t seed = 1; seed <= 40; seed++) {
        level_seed(seed);
        think(0, 60000, 60000, 0, 0, 0, 0, 0, 0, 0, NoMoves);
        chosen.insert(text(BestMove));
        EXPECT_TRUE(safe.count(text(BestMove))) << text(BestMove);
        EXPECT_LT(NodeCount, 20000u);  // the full engine searches millions on this clock
    }
    EXPECT_GT(chosen.size(), 2u);
}

}  // namespace
}  // namespace vornaxel
