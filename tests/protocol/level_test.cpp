// Playing levels through the real binary: a level still waits for the GUI and
// answers it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_lines.h"

namespace {

TEST(Level, WaitsForTheGuiWhilePonderingOrInfiniteThenAnswersAtOnce) {
    const std::string position = "position startpos moves e2e4 e7e5";
    const std::set<std::string> legal = legal_moves(position);
    struct Case {
        std::string go, ending;
    };
    // A weak level has thought enough within milliseconds; it must not move
    // before the GUI asks, and must move as soon as it does.
    const std::vector<Case> cases = {
        {"go ponder wtime 10000 btime 10000 winc 100 binc 100", "ponderhit"},
        {"go ponder wtime 10000 btime 10000 winc 100 binc 100", "stop"},
        {"go infinite", "stop"},
        {"go wtime 10000 btime 10000 winc 100 binc 100", ""},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        engine.send_line("setoption name OwnBook value false");
        engine.send_line("setoption name UCI_LimitStrength value true");
        engine.send_line("setoption name UCI_Elo value 800");
        engine.send_line("setoption name Threads value 2");  // a level thinks alone
        engine.send_line(position);
        engine.send_line(c.go);
        if (!c.ending.empty()) {
            // Nor does it think on: a search still under way would report its
            // nodes once a second.
            const std::vector<std::string> waiting = lines_for(engine, 1500);
            EXPECT_FALSE(has_line_starting(waiting, "bestmove")) << c.go;
            EXPECT_FALSE(has_line_starting(waiting, "info nodes")) << c.go;
            engine.send_line(c.ending);
        }
        // Far below what any clock here would allow; only a level that went on
        // searching (or hung) takes longer.
        const std::vector<std::string> lines = read_until_prefix(engine, "bestmove", 3000);
        EXPECT_TRUE(legal.count(bestmove_of(lines))) << c.go << " / " << c.ending;
        // The totals line before bestmove counts the nodes of every thread.
        ASSERT_GE(lines.size(), 2u);
        const std::string& totals = lines[lines.size() - 2];
        ASSERT_TRUE(starts_with(totals, "info nodes ")) << totals;
        EXPECT_LT(std::stoll(totals.substr(11)), 20000) << c.go << ": " << totals;
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_EQ(engine.stderr_text(), "");
    }
}

TEST(Level, KeepsItsBudgetInACrowdedPosition) {
    // Eight queens: the root list's scoring and the first iteration alone
    // would take millions of nodes. The first clock would end that at its
    // maximum, the second only after seconds.
    const std::string position = "position fen r7/5K1b/rq3R1B/Rb1R1q2/1R2Q1n1/2n4q/1RP1p1p1/BQq4k b - - 1 11";
    const std::set<std::string> legal = legal_moves(position);
    for (const std::string go :
         {"go wtime 1500 btime 1500 winc 10 binc 10", "go wtime 60000 btime 60000 winc 10 binc 10"}) {
        EngineProcess engine;
        engine.send_line("setoption name UCI_LimitStrength value true");
        engine.send_line("setoption name UCI_Elo value 840");
        engine.send_line(position);
        const auto [lines, took] = timed_go(engine, go);
        EXPECT_TRUE(legal.count(bestmove_of(lines))) << go;
        EXPECT_LT(took, std::chrono::seconds(2)) << go;
        ASSERT_GE(lines.size(), 2u) << go;
        const std::string& totals = lines[lines.size() - 2];
        ASSERT_TRUE(starts_with(totals, "info nodes ")) << totals;
        // However small its budget, a level completes its first iteration;
        // here that is cut short at some 100000 nodes.
        EXPECT_LT(std::stoll(totals.substr(11)), 120000) << go << ": " << totals;
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_EQ(engine.stderr_text(), "");
    }
}

}  // namespace
