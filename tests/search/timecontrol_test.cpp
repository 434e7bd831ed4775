#include "search/timecontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/position.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/main.h"
#include "uci/output.h"

namespace vornaxel {
namespace {

constexpr Move E2E4 = make_move_word(0x14, 0x34, PAWN);
constexpr Move E7E5 = make_move_word(0x64, 0x44, PAWN);
constexpr Move G1F3 = make_move_word(0x06, 0x25, KNIGHT);

// A search under way: the clock read elapsed_ms ago, the second iteration
// running, a root move scored.
class TimeRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        InputPollOff = true;
        InfoOutputOff = false;
        SearchStatus = Thinking;
        InfiniteSearch = 0;
        NodeLimit = 0;
        MoveTimeLimit = 0;
        DepthLimit = 0;
        TargetTime = 100000;
        MaxTime = 100000;
        IterationDepth = 2;
        CurrMoveNumber = 2;
        ResearchingRoot = 0;
        RootMoveCount = 20;
        MateIterations = 0;
        ScoreDropped = 0;
        EasyMove = 0;
        BestLine[0] = E2E4;
        BestLine[1] = 0;
        BestMove = E2E4;
        NodeCount = 0;
        RootMoves[0].totalNodes = 0;
        SelDepth = 0;
        started_ago(0);
    }
    void TearDown() override { InputPollOff = false; }
    static void started_ago(int ms) {
        SearchStartTime = int32_t(uint32_t(now_ms()) - uint32_t(ms));
        MoveTimeStart = SearchStartTime;
    }
};

TEST(TimeBudget, TableOfClocks) {
    struct Case {
        int T, I, movestogo, ponder;
        int target, max;
    };
    const Case cases[] = {
        {60000, 0, 0, 0, 1500, 7500},      // T / 40, T / 8
        {60000, 2000, 0, 0, 4000, 15000},  // T / 30 + I, max(T / 4, I - 100)
        {60000, 0, 1, 0, 30000, 30000},    // the last move before the control
        {60000, 0, 40, 0, 3000, 6000},     // T / min(M, 20), min(4T / M, T / 3)
        {60000, 0, 5, 0, 12000, 20000},    // T / 3 is the smaller maximum
        {60000, 0, 0, 1, 1875, 7500},      // "Ponder": a quarter more, up to the maximum
        // The increment comes after the move: no budget beyond the time left
        // less the GUI's lag and the engine's answer, and the target never
        // beyond the maximum.
        {1000, 2000, 0, 0, 940, 940},      // base below the increment
        {2000, 2000, 0, 0, 1900, 1900},    // equal to it
        {3000, 2000, 0, 0, 1900, 1900},    // above it: the target is held to the maximum
        {10000, 2000, 0, 0, 2333, 2500},   // well above it: the usual formulas
        {100, 1000, 0, 0, 40, 40},         // a tiny clock: all of it but the overhead and the reserve
        {800, 0, 1, 0, 300, 300},          // movestogo 1: T - 500 is below T / 2
        {300, 0, 1, 0, 0, 0},              // ... and below zero
        {800, 0, 1, 1, 300, 300},          // "Ponder" never beyond the maximum
        {0, 0, 0, 0, 0, 0},                // "go" alone
        {0, 1000, 0, 0, 0, 0},             // a flag fallen, increment or not
        {-500, 1000, 0, 0, 0, 0},          // a negative clock
        {-500, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        compute_time_budget(c.T, c.I, c.movestogo, c.ponder);
        EXPECT_EQ(TargetTime, c.target) << c.T << "/" << c.I << "/" << c.movestogo << "/" << c.ponder;
        EXPECT_EQ(MaxTime, c.max) << c.T << "/" << c.I << "/" << c.movestogo << "/" << c.ponder;
    }
}

TEST(TimeBudget, MoveOverheadIsKeptBackFromTheClock) {
    struct Case {
        int T, I, movestogo, overhead;
        int target, max;
    };
    const Case cases[] = {
        {60000, 0, 0, 1000, 1500, 7500},   // far from the clock: the formulas alone
        {60000, 2000, 0, 5000, 4000, 15000},
        {1000, 2000, 0, 0, 990, 990},      // no overhead: all but the engine's answer
        {200, 2000, 0, 0, 190, 190},
        {60, 2000, 0, 0, 50, 50},
        {10, 2000, 0, 0, 0, 0},            // not even that left: the shortest search
        {1000, 2000, 0, 300, 690, 690},    // the increment would invite more
        {5000, 5000, 0, 1000, 3990, 3990},
        {3000, 0, 1, 2800, 190, 190},      // the last move before the control
        {1040, 0, 1, 1000, 30, 30},        // ... where half the clock is far more than is left
        {1040, 0, 0, 1000, 26, 30},        // T / 8 above what is left
        {99, 0, 1, 50, 0, 0},              // movestogo 1 below 500 ms: nothing to spend
        {99, 1000, 0, 50, 39, 39},         // the default on a tiny clock
        {99, 1000, 0, 20, 69, 69},
        // An overhead that uses the clock up leaves nothing to plan: the move
        // gets the shortest search there is.
        {1000, 0, 1, 1000, 0, 0},
        {1000, 2000, 0, 5000, 0, 0},
        {60, 1000, 0, 5000, 0, 0},
        {40000, 0, 0, 5000, 1000, 5000},   // T / 8 is below T - 5000
        {0, 1000, 0, 0, 0, 0},             // a flag fallen
    };
    for (const Case& c : cases) {
        MoveOverhead = c.overhead;
        compute_time_budget(c.T, c.I, c.movestogo, 0);
        EXPECT_EQ(TargetTime, c.target) << c.T << "+" << c.I << "/" << c.movestogo << " overhead " << c.overhead;
        EXPECT_EQ(MaxTime, c.max) << c.T << "+" << c.I << "/" << c.movestogo << " overhead " << c.overhead;
    }
    // Whatever the clock, the increment, the moves to go and "Ponder": no
    // budget beyond the time left less the overhead and the answer's reserve.
    for (const int overhead : {0, 50, 1000, 5000})
        for (const int T : {-100, 0, 1, 40, 99, 500, 1040, 3000, 60000})
            for (const int I : {0, 10, 2000, 100000})
                for (const int movestogo : {0, 1, 2, 40})
                    for (const int ponder : {0, 1}) {
                        MoveOverhead = overhead;
                        compute_time_budget(T, I, movestogo, ponder);
                        const std::string label = std::to_string(T) + "+" + std::to_string(I) + "/" +
                                                  std::to_string(movestogo) + " overhead " +
                                                  std::to_string(overhead) + " ponder " + std::to_string(ponder);
                        EXPECT_GE(TargetTime, 0) << label;
                        EXPECT_LE(TargetTime, MaxTime) << label;
                        EXPECT_LE(MaxTime, std::max(T - overhead - ANSWER_RESERVE_MS, 0)) << label;
                    }
    MoveOverhead = MOVE_OVERHEAD_DEFAULT;
}

// Every helper is waited for before "bestmove": more threads, more reserve.
TEST(TimeBudget, ReserveForTheAnswerGrowsWithTheThreads) {
    EXPECT_EQ(answer_reserve_ms(1), ANSWER_RESERVE_MS);
    EXPECT_EQ(answer_reserve_ms(8), ANSWER_RESERVE_MS + 7 * ANSWER_RESERVE_PER_HELPER_MS);
    EXPECT_EQ(answer_reserve_ms(0), ANSWER_RESERVE_MS);
    MoveOverhead = 0;
    set_search_threads(4);
    compute_time_budget(1000, 2000, 0, 0);
    EXPECT_EQ(MaxTime, 1000 - answer_reserve_ms(4));
    set_search_threads(1);
    compute_time_budget(1000, 2000, 0, 0);
    EXPECT_EQ(MaxTime, 1000 - ANSWER_RESERVE_MS);
    MoveOverhead = MOVE_OVERHEAD_DEFAULT;
}

TEST(TimeBudget, AbsurdClocksDoNotWrapIntoThePast) {
    compute_time_budget(2000000000, 0, 2, 0);
    EXPECT_EQ(MaxTime, 666666666);
    EXPECT_EQ(TargetTime, MaxTime);
    compute_time_budget(-2147483647 - 1, 0, -1, 0);  // no trap on the division
    EXPECT_EQ(TargetTime, 0);
    compute_time_budget(2147483647, 2147483647, 0, 1);
    EXPECT_GT(TargetTime, 0);
    EXPECT_LE(TargetTime, MaxTime);
}

TEST_F(TimeRules, PeriodicCheckStopsByClockRules) {
    struct Case {
        int elapsed, target, max, currMove, researching;
        bool stops;
    };
    const Case cases[] = {
        {600, 10000, 500, 3, 1, true},    // beyond the maximum, whatever the move
        {300, 100, 5000, 1, 0, true},     // the first move may use only the target
        {300, 100, 5000, 2, 0, false},    // a later move up to six times the target
        {700, 100, 5000, 2, 0, true},
        {700, 100, 5000, 2, 1, false},    // a re-search up to the maximum
        {50, 100, 5000, 1, 0, false},
    };
    for (const Case& c : cases) {
        SearchStatus = Thinking;
        TargetTime = c.target;
        MaxTime = c.max;
        CurrMoveNumber = c.currMove;
        ResearchingRoot = c.researching;
        started_ago(c.elapsed);
        periodic_check();
        EXPECT_EQ(SearchStatus == Stop, c.stops) << c.elapsed << " ms, move " << c.currMove;
    }
}

TEST_F(TimeRules, NoClockRuleWhilePonderingOrInfinite) {
    TargetTime = 0;
    MaxTime = 0;
    started_ago(200);
    SearchStatus = Pondering;
    periodic_check();
    EXPECT_EQ(SearchStatus, Pondering);
    SearchStatus = Thinking;
    IterationDepth = 2;
    InfiniteSearch = 1;
    periodic_check();
    EXPECT_EQ(SearchStatus, Thinking);
}

TEST_F(TimeRules, ClockEndsASearchOnlyOnceARootMoveHasItsScore) {
    struct Case {
        const char* label;
        int iteration, currMove;
        Move best;
        uint64_t nodes;
        int target, max;
        bool stops;
    };
    constexpr uint64_t first = FIRST_RESULT_NODES;
    const Case cases[] = {
        // A budget of 0 (a clock the overhead used up) still gets a scored move.
        {"scoring the root list", 1, 0, 0, 3000, 0, 0, false},
        {"first move of the first iteration", 2, 1, 0, 3000, 0, 0, false},
        {"a later move of it", 2, 5, 0, 3000, 0, 0, false},
        {"one move scored", 2, 5, E2E4, 3000, 0, 0, true},
        {"scored, the first move of the next iteration", 3, 1, E2E4, 3000, 0, 0, true},
        // A crowded position may keep the search from a score for long.
        {"crowded, scoring", 1, 0, 0, first, 0, 0, true},
        {"crowded, first iteration", 2, 1, 0, first, 0, 0, true},
        {"unscored, but within the budget", 2, 1, 0, first, 1000, 1000, false},
        {"the target alone", 2, 1, 0, first, 100, 1000, true},
    };
    for (const Case& c : cases) {
        SearchStatus = Thinking;
        IterationDepth = c.iteration;
        CurrMoveNumber = c.currMove;
        BestMove = c.best;
        NodeCount = c.nodes;
        TargetTime = c.target;
        MaxTime = c.max;
        started_ago(200);
        periodic_check();
        EXPECT_EQ(SearchStatus == Stop, c.stops) << c.label;
    }
    // A ponderhit with no move scored yet leaves the stop to the poll after the score.
    SearchStatus = Pondering;
    BestMove = 0;
    NodeCount = 3000;
    TargetTime = MaxTime = 0;
    on_ponderhit();
    EXPECT_EQ(SearchStatus, PonderHit);
    BestMove = E2E4;
    periodic_check();
    EXPECT_EQ(SearchStatus, Stop);
}

TEST_F(TimeRules, NodeAndMoveTimeLimitsApplyAlsoToInfiniteSearches) {
    InfiniteSearch = 1;
    NodeLimit = 5000;
    NodeCount = 4999;
    periodic_check();
    EXPECT_EQ(SearchStatus, Thinking);
    NodeCount = 5000;
    periodic_check();
    EXPECT_EQ(SearchStatus, Stop);

    SearchStatus = Thinking;
    NodeLimit = 0;
    MoveTimeLimit = 200;
    started_ago(100);
    periodic_check();
    EXPECT_EQ(SearchStatus, Thinking);
    started_ago(250);
    periodic_check();
    EXPECT_EQ(SearchStatus, Stop);
}

TEST_F(TimeRules, PollsNeverStepOverTheNodeLimit) {
    struct Case {
        int32_t limit;
        uint64_t count;
        int32_t interval;
    };
    const Case cases[] = {
        {0, 0, POLL_INTERVAL},         // no limit
        {500, 0, 500},                 // a limit below one interval
        {100000, 0, POLL_INTERVAL},
        {2500, 2000, 500},             // the last interval ends on the limit
        {2500, 2499, 1},
        {2500, 2500, POLL_INTERVAL},   // reached: while pondering it does not apply
        {2500, 9000, POLL_INTERVAL},
    };
    for (const Case& c : cases) {
        NodeLimit = c.limit;
        NodeCount = c.count;
        EXPECT_EQ(next_poll_interval(), c.interval) << c.limit << " " << c.count;
    }
    // Every poll sets the next interval, also one at which no limit applies.
    SearchStatus = Pondering;
    NodeLimit = 2500;
    NodeCount = 2000;
    periodic_check();
    EXPECT_EQ(PollInterval, 500);
    EXPECT_EQ(SearchStatus, Pondering);
    PollInterval = POLL_INTERVAL;
}

TEST_F(TimeRules, CrowdedFirstIterationEndsOnlyASearchBoundedByItsDepthAlone) {
    struct Case {
        const char* label;
        int32_t infinite, depth, nodes, movetime, iteration;
        bool ends;
    };
    const Case cases[] = {
        {"go depth 5", 1, 5, 0, 0, 1, true},
        {"go depth 5 in its first iteration", 1, 5, 0, 0, 2, true},
        {"go depth 5 in its second iteration", 1, 5, 0, 0, 3, false},
        {"go infinite: the GUI's stop ends it", 1, 0, 0, 0, 1, false},
        {"a node limit bounds it", 1, 5, 50000000, 0, 1, false},
        {"a move time bounds it", 1, 5, 0, 100000, 1, false},
        {"the clock bounds it", 0, 5, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        InfiniteSearch = c.infinite;
        DepthLimit = c.depth;
        NodeLimit = c.nodes;
        MoveTimeLimit = c.movetime;
        IterationDepth = c.iteration;
        NodeCount = DEPTH_ONLY_FIRST_ITERATION_NODES;
        EXPECT_EQ(first_iteration_overrun(), c.ends) << c.label;
        NodeCount = DEPTH_ONLY_FIRST_ITERATION_NODES - 1;
        EXPECT_FALSE(first_iteration_overrun()) << c.label;
    }
    NodeCount = 0;
    IterationDepth = 1;
}

TEST_F(TimeRules, PonderhitDecidesBetweenGoingOnAndStopping) {
    SearchStatus = Pondering;
    TargetTime = 1000;
    MaxTime = 5000;
    started_ago(100);
    on_ponderhit();
    EXPECT_EQ(SearchStatus, PonderHit);  // ample time left

    SearchStatus = Pondering;
    started_ago(6000);
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Stop);  // pondered beyond the maximum

    SearchStatus = Pondering;
    started_ago(1500);
    CurrMoveNumber = 3;
    ScoreDropped = 1;
    on_ponderhit();
    EXPECT_EQ(SearchStatus, PonderHit);  // beyond the target, but the score has dropped
    SearchStatus = Pondering;
    ScoreDropped = 0;
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Stop);

    SearchStatus = Pondering;
    started_ago(100);
    RootMoveCount = 1;
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Stop);  // the only move
    RootMoveCount = 20;

    SearchStatus = Pondering;
    MateIterations = 2;
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Stop);
    MateIterations = 0;

    SearchStatus = Pondering;
    IterationDepth = 5;
    EasyMove = E2E4;
    NodeCount = 1000;
    RootMoves[0].totalNodes = 900;  // 90 %, and more than a sixteenth of the target gone
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Stop);

    SearchStatus = Pondering;
    InfiniteSearch = 1;
    started_ago(100000);
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Pondering);  // "go ponder infinite" ends only on stop
}

TEST_F(TimeRules, PonderhitStartsTheMoveTimeAndAppliesTheLimits) {
    // "go movetime 200 ponder" pondered for five seconds: the move time starts now.
    InfiniteSearch = 1;  // no clock given
    MoveTimeLimit = 200;
    started_ago(5000);
    SearchStatus = Pondering;
    on_ponderhit();
    EXPECT_EQ(SearchStatus, PonderHit);
    periodic_check();
    EXPECT_EQ(SearchStatus, PonderHit);

    // A depth or node limit passed while pondering ends the search at the ponderhit.
    struct Case {
        int depthLimit, iteration, nodeLimit, nodes;
        bool stops;
    };
    const Case cases[] = {
        {3, 4, 0, 0, true},   // iterations 2 and 3 done, the fourth under way
        {3, 3, 0, 0, false},  // the third still under way
        {0, 5, 1000, 2000, true},
        {0, 5, 1000, 500, false},
    };
    for (const Case& c : cases) {
        MoveTimeLimit = 0;
        DepthLimit = c.depthLimit;
        IterationDepth = c.iteration;
        NodeLimit = c.nodeLimit;
        NodeCount = uint64_t(c.nodes);
        SearchStatus = Pondering;
        on_ponderhit();
        EXPECT_EQ(SearchStatus == Stop, c.stops) << c.depthLimit << "/" << c.iteration << "/" << c.nodeLimit;
    }

    // A ponderhit after the search stopped pondering (or that never pondered) changes nothing.
    SearchStatus = Thinking;
    started_ago(1000000);
    on_ponderhit();
    EXPECT_EQ(SearchStatus, Thinking);
}

TEST_F(TimeRules, IterationEndSingleMoveAndMateScores) {
    RootMoveCount = 1;
    IterationDepth = 4;
    EXPECT_FALSE(iteration_end_check(10));
    IterationDepth = 5;
    EXPECT_TRUE(iteration_end_check(10));
    EXPECT_EQ(SearchStatus, Stop);
    SearchStatus = Pondering;
    EXPECT_FALSE(iteration_end_check(10));  // never while pondering

    RootMoveCount = 20;
    SearchStatus = Thinking;
    IterationDepth = 2;
    MateIterations = 0;
    EXPECT_FALSE(iteration_end_check(29800));  // a mate found once
    EXPECT_EQ(MateIterations, 1);
    IterationDepth = 3;
    EXPECT_TRUE(iteration_end_check(-29800));  // and confirmed
    EXPECT_EQ(MateIterations, 2);

    SearchStatus = Thinking;
    MateIterations = 0;
    InfiniteSearch = 1;
    EXPECT_FALSE(iteration_end_check(29990));
    EXPECT_FALSE(iteration_end_check(29799));
    EXPECT_EQ(MateIterations, 1);
}

TEST_F(TimeRules, IterationEndEasyMoveAndFiveEighthsOfTheTarget) {
    TargetTime = 1600;
    started_ago(1100);  // beyond 1000 = five eighths
    EXPECT_TRUE(iteration_end_check(0));
    SearchStatus = Thinking;
    started_ago(500);
    EXPECT_FALSE(iteration_end_check(0));

    // The easy move is forgotten when the best line no longer starts with it.
    EasyMove = E7E5;
    IterationDepth = 5;
    NodeCount = 1000;
    RootMoves[0].totalNodes = 1000;
    EXPECT_FALSE(iteration_end_check(0));
    EXPECT_EQ(EasyMove, 0u);

    EasyMove = E2E4;
    started_ago(40);  // below a sixteenth (100) and a thirty-second (50) of the target
    EXPECT_FALSE(iteration_end_check(0));
    started_ago(150);
    RootMoves[0].totalNodes = 851;
    EXPECT_TRUE(iteration_end_check(0));
    SearchStatus = Thinking;
    RootMoves[0].totalNodes = 850;  // 85 % is not more than 85 %
    EXPECT_FALSE(iteration_end_check(0));
    EXPECT_EQ(EasyMove, E2E4);
}

using Output = TimeRules;

TEST_F(Output, PvLineScoresAndMateDistances) {
    struct Case {
        int score;
        const char* text;
    };
    const Case cases[] = {
        {512, "score cp 200 "}, {-100, "score cp -39 "}, {29699, "score cp 11601 "},
        {29700, "score mate 150 "}, {29999, "score mate 1 "}, {29997, "score mate 2 "},
        {-29998, "score mate -1 "}, {-29700, "score mate -150 "},
    };
    const Move pv[] = {E2E4, E7E5, 0};
    for (const Case& c : cases) {
        std::string out;
        // Retried until the clock did not tick during the print, so that the time is 0.
        for (;;) {
            started_ago(0);
            const int32_t before = SearchStartTime;
            NodeCount = 1234;
            SelDepth = 7;
            testing::internal::CaptureStdout();
            print_pv_line(pv, 5, c.score, 2);
            out = testing::internal::GetCapturedStdout();
            if (now_ms() == before) break;
        }
        EXPECT_EQ(out, std::string("info multipv 2 depth 5 seldepth 7 ") + c.text +
                           "time 0 nodes 1234 pv e2e4 e7e5 \n");
        EXPECT_EQ(LastPrintedScore, c.score);
    }
}

TEST_F(Output, PvLineWithTimeHasNpsAndDepthAboveSixtyIsSilent) {
    const Move pv[] = {G1F3, 0};
    started_ago(2000);
    NodeCount = 3000000;
    SelDepth = 3;
    testing::internal::CaptureStdout();
    print_pv_line(pv, 9, 0, 1);
    std::string out = testing::internal::GetCapturedStdout();
    int elapsed = 0;
    unsigned long long nps = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "info multipv 1 depth 9 seldepth 9 score cp 0 time %d nodes 3000000 nps %llu ",
                          &elapsed, &nps),
              2)
        << out;
    EXPECT_EQ(nps, 3000000ULL * 1000 / unsigned(elapsed));
    EXPECT_NE(out.find(" pv g1f3 \n"), std::string::npos) << out;

    LastPrintedScore = 77;
    testing::internal::CaptureStdout();
    print_pv_line(pv, 61, 500, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LastPrintedScore, 77);
}

TEST_F(Output, StoppedSearchRepeatsTheLastPrintedScore) {
    const Move pv[] = {E2E4, 0};
    testing::internal::CaptureStdout();
    print_pv_line(pv, 4, 512, 1);
    SearchStatus = Stop;
    print_pv_line(pv, 4, -100, 1);
    std::string out = testing::internal::GetCapturedStdout();
    const size_t second = out.find('\n') + 1;
    EXPECT_NE(out.find("score cp 200 "), std::string::npos);
    EXPECT_NE(out.find("score cp 200 ", second), std::string::npos) << out;
    EXPECT_EQ(out.find("cp -39"), std::string::npos) << out;
    EXPECT_EQ(LastPrintedScore, 512);
}

TEST_F(Output, NodeLineAtMostOnceASecondWithTheCurrentLine) {
    tt_clear();
    NodeCount = 500000;
    LastInfoTime = 4000;
    testing::internal::CaptureStdout();
    print_node_info(800);  // the first second of a search: nothing, and the mark is reset
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_EQ(LastInfoTime, 0);

    ShowCurrLine = 1;
    Ply = 2;
    PlyStack[0].move = E2E4;
    PlyStack[1].move = E7E5;
    testing::internal::CaptureStdout();
    print_node_info(1000);
    print_node_info(1999);
    print_node_info(2000);
    out = testing::internal::GetCapturedStdout();
    ShowCurrLine = 0;
    Ply = 0;
    EXPECT_EQ(out,
              "info nodes 500000 nps 500000 time 1000 hashfull 0\n"
              "info currline e2e4 e7e5 \n"
              "info nodes 500000 nps 250000 time 2000 hashfull 0\n"
              "info currline e2e4 e7e5 \n");
    EXPECT_EQ(LastInfoTime, 2000);
}

TEST_F(Output, IterationAndCurrentMoveLines) {
    SelDepth = 9;
    testing::internal::CaptureStdout();
    print_iteration_line(5);
    print_iteration_line(12);
    print_iteration_line(61);
    print_current_move(G1F3, 3);
    print_move(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info depth 5 seldepth 9\n"
              "info depth 12 seldepth 12\n"
              "info currmove g1f3 currmovenumber 3\n"
              "0000 ");
}

}  // namespace
}  // namespace vornaxel
