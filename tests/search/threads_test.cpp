// Helper threads inside one process, as the main thread sees them.
#include "search/threads.h"

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/position.h"
#include "search/root.h"
#include "search/timecontrol.h"
#include "uci/commands.h"
#include "uci/main.h"
#include "uci/options.h"
#include "uci/output.h"

using namespace vornaxel;

namespace {

class SearchThreads : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        // The searches here must not read the test's standard input.
        InputPollOff = true;
        InfoOutputOff = true;
        set_option("OwnBook value false");
    }
    void TearDown() override {
        set_option("Threads value 1");
        set_option("OwnBook value true");
        set_search_threads(1);
        InputPollOff = false;
        InfoOutputOff = false;
        set_fen(START_FEN);
    }
    static void think_with(int threads, int depth, int nodes) {
        set_option(("Threads value " + std::to_string(threads)).c_str());
        static const Move none[1] = {0};
        think(1, 0, 0, 0, 0, 0, 0, depth, nodes, 0, none);
    }
};

const char* const MIDDLE_GAME = "r1bq1rk1/pp2nppp/2p5/3n4/2BP4/1Q3N2/PP1N1PPP/R3R1K1 w - - 2 1";

// Fewer threads after a search (as bench leaves the session's own count
// behind): the totals read before the next search must not reach for the
// helpers that are gone.
TEST_F(SearchThreads, TotalsAfterTheHelpersAreEndedCountTheMainThreadAlone) {
    set_fen(MIDDLE_GAME);
    think_with(4, 5, 0);
    EXPECT_GT(total_nodes(), uint64_t(NodeCount));
    set_search_threads(1);
    EXPECT_EQ(total_nodes(), uint64_t(NodeCount));
    EXPECT_EQ(threads_in_search(), 1);
}

TEST_F(SearchThreads, HelpersSearchTheSameRootAndCountTheirNodes) {
    for (const int threads : {4, 2, 7, 1, 3}) {
        set_fen(MIDDLE_GAME);
        const uint64_t key = HashKey;
        think_with(threads, 7, 0);
        EXPECT_EQ(search_thread_count(), threads);
        EXPECT_TRUE(BestMove != 0 && is_legal_by_make(BestMove)) << threads;
        EXPECT_EQ(HashKey, key) << "the root is given back";
        if (threads > 1) {
            EXPECT_GT(total_nodes(), uint64_t(NodeCount)) << threads;
        } else {
            EXPECT_EQ(total_nodes(), uint64_t(NodeCount));
        }
    }
}

// A node limit is the whole search's, at any thread count: exact at one
// thread, passed by a few nodes a thread at more.
TEST_F(SearchThreads, NodeLimitHoldsForAllThreadsTogether) {
    for (const int threads : {1, 2, 4, 6, 16})
        for (const int limit : {1000, 5000, 30000}) {
            set_fen(MIDDLE_GAME);
            think_with(threads, 0, limit);
            EXPECT_GE(total_nodes(), uint64_t(limit)) << threads << " threads, " << limit;
            EXPECT_LE(total_nodes(), uint64_t(limit) + (threads == 1 ? 0 : 300)) << threads << " threads, " << limit;
        }
}

TEST_F(SearchThreads, HelpersAreMadeWhenTheOptionIsSet) {
    set_option("Threads value 5");
    EXPECT_EQ(search_thread_count(), 5) << "before any search";
    set_option("Threads value 2");
    EXPECT_EQ(search_thread_count(), 2);
}

// The totals are this search's: a search without helpers (a playing level)
// after one with them counts its own nodes alone.
TEST_F(SearchThreads, TotalsCountOnlyThisSearchsThreads) {
    set_fen(MIDDLE_GAME);
    think_with(4, 7, 0);
    ASSERT_GT(total_nodes(), uint64_t(NodeCount));
    set_option("UCI_LimitStrength value true");
    set_option("UCI_Elo value 2040");
    static const Move none[1] = {0};
    think(1, 0, 0, 0, 0, 0, 0, 0, 5000, 0, none);
    EXPECT_EQ(total_nodes(), uint64_t(NodeCount));
    EXPECT_EQ(total_nodes(), 5000u);
    set_option("UCI_LimitStrength value false");
}

}  // namespace
