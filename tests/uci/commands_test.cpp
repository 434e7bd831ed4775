#include "uci/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/node.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/main.h"
#include "uci/options.h"
#include "uci/output.h"

namespace vornaxel {
namespace {

const char* const Middlegame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// Searches run without reading the test's standard input and without output.
class GoDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        register_all_options();
        InputPollOff = true;
        InfoOutputOff = true;
        set_position("startpos\n");
    }
    void TearDown() override {
        InputPollOff = false;
        InfoOutputOff = false;
        set_position("startpos\n");
    }
    static void think_nodes(int nodes) { think(0, 0, 0, 0, 0, 0, 0, 0, nodes, 0, NoMoves); }
    static std::string text(Move m) {
        char buf[8];
        return move_to_text(m, buf);
    }
    static bool is_legal_root_move(Move m) {
        Ply = 0;
        PlyStack[0].moves = MoveStack;
        PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
        if (PlyStack[0].checkers) gen_evasions();
        else gen_moves();
        for (MoveEntry* e = PlyStack[0].moves; e < PlyStack[1].moves; e++)
            if (e->move == m) return is_legal(m) != 0;
        return false;
    }
    // The first legal move of the side to move, or 0.
    static Move first_legal_reply() {
        Ply = 0;
        PlyStack[0].moves = MoveStack;
        PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
        if (PlyStack[0].checkers) gen_evasions();
        else gen_moves();
        for (MoveEntry* e = PlyStack[0].moves; e < PlyStack[1].moves; e++)
            if (is_legal_by_make(e->move)) return e->move;
        return 0;
    }
    static constexpr Move NoMoves[1] = {0};
};

TEST_F(GoDriver, SearchmovesSkipsTokensThatAreNoMoveAndEndsAtAKeyword) {
    struct Case {
        const char* text;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"  e2e4\td2d4 wtime 1000\n", {"e2e4", "d2d4"}},  // the next keyword ends the list
        {"e2e5 e2e4", {"e2e4"}},                           // move text, but no move: skipped
        {"xyz g1f3 e9e4 depth 5", {"g1f3"}},
        {"e2e4 e2e4 d2d4", {"e2e4", "d2d4"}},              // a move given twice counts once
        {"g1f3xxxxxe2e4 b1c3", {"b1c3"}},                  // an overlong token is no move
        {"e2e4e5 g1f3x d2d4 e2e4q", {"d2d4"}},             // nor one with more after the move
        {"e2e", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Move list[MAX_SEARCH_MOVES + 1];
        parse_searchmoves(c.text, list);
        std::vector<std::string> got;
        for (const Move* m = list; *m; m++) got.push_back(text(*m));
        EXPECT_EQ(got, c.moves) << c.text;
    }
}

TEST_F(GoDriver, OverlongSearchmovesListStaysInItsBuffer) {
    std::string many;
    // 600 tokens but just two different moves: repeats are dropped, so the list should hold e2e4,
    // d2d4 and then the 0.
    for (int i = 0; i < 600; i++) many += i % 2 ? "d2d4 " : "e2e4 ";
    static Move list[MAX_SEARCH_MOVES + 8];
    // The marker value shows up stray writes: the last slot a full list may use is index
    // MAX_SEARCH_MOVES, for its 0, so the one after it must keep the marker.
    for (Move& m : list) m = 0xdeadbeef;
    parse_searchmoves(many.c_str(), list);
    EXPECT_EQ(text(list[0]), "e2e4");
    EXPECT_EQ(text(list[1]), "d2d4");
    EXPECT_EQ(list[2], 0u);
    EXPECT_EQ(list[MAX_SEARCH_MOVES + 1], 0xdeadbeefu);
}

TEST_F(GoDriver, NodeLimitIsMetExactly) {
    set_position(("fen " + std::string(Middlegame) + "\n").c_str());
    // Below, at and across the poll interval, and over many of them.
    for (const int nodes : {1, 2, 30, 999, 1000, 1001, 2500, 30001}) {
        think_nodes(nodes);
        EXPECT_EQ(NodeCount, uint64_t(nodes));
        EXPECT_EQ(InfiniteSearch, 1);  // no clock: only the limit applies
        EXPECT_TRUE(is_legal_root_move(BestMove)) << nodes << ": " << text(BestMove);
    }
}

TEST_F(GoDriver, LimitOfZeroIsNoLimitANegativeOneIsSpent) {
    struct Case {
        const char* text;
        int depth, nodes, movetime;
    };
    const Case cases[] = {
        {"wtime 30000 btime 30000 depth 0 nodes 0 movetime 0", 0, 0, 0},  // as if absent
        {"depth -3 nodes -1 movetime -5", 1, 1, 1},                       // the smallest real limit
        {"depth 7 nodes 5000 movetime 250", 7, 5000, 250},
        {"depth nodes movetime", 0, 0, 0},                                // no number
    };
    for (const Case& c : cases) {
        static GoLimits g;
        parse_go(c.text, g);
        EXPECT_EQ(g.depth, c.depth) << c.text;
        EXPECT_EQ(g.nodes, c.nodes) << c.text;
        EXPECT_EQ(g.movetime, c.movetime) << c.text;
    }
}

// The root list's entry of a move, or nullptr.
const RootMove* root_entry(Move m) {
    for (int i = 0; i < RootMoveCount; i++)
        if (RootMoves[i].move == m) return &RootMoves[i];
    return nullptr;
}

// Stopped while the root list is scored, the answer is the move with the best
// quiet score known; a move whose quiescence search was cut has none.
void expect_best_scored_answer(const std::string& label) {
    const RootMove* best = root_entry(BestMove);
    ASSERT_NE(best, nullptr) << label;
    for (int i = 0; i < RootMoveCount; i++) {
        if (!quiet_score_known(RootMoves[i])) continue;
        EXPECT_TRUE(quiet_score_known(*best)) << label;
        EXPECT_GE(best->quietScore, RootMoves[i].quietScore) << label;
    }
}

TEST_F(GoDriver, SearchStoppedWhileTheRootListIsScoredAnswersWithTheBestMoveScored) {
    // White threatens Qxf7 mate; the moves that meet it are found by their
    // quiet scores, the first ones scored do not meet it.
    const std::string position = "startpos moves e2e4 e7e5 f1c4 b8c6 d1f3";
    int stopped_while_scoring = 0;
    for (const int nodes : {1, 2, 10, 30, 60, 100, 200}) {
        set_position((position + "\n").c_str());
        think_nodes(nodes);
        const std::string label = std::to_string(nodes) + " nodes: " + text(BestMove);
        ASSERT_TRUE(is_legal_root_move(BestMove)) << label;
        if (IterationDepth == 1) {
            stopped_while_scoring++;
            expect_best_scored_answer(label);
        }
        testing::internal::CaptureStdout();  // f3f7 is no move when the answer blocks the line
        set_position((position + " " + text(BestMove) + " f3f7\n").c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(PlyStack[0].checkers && first_legal_reply() == 0) << label << " allows mate in one";
    }
    EXPECT_GE(stopped_while_scoring, 4);
}

TEST_F(GoDriver, DepthLimitedSearchCapsTheFirstIterationOfACrowdedRoot) {
    // Nine queens a side: the first iteration alone would run for minutes.
    set_position("fen rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w KQkq - 0 1\n");
    think(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, NoMoves);
    EXPECT_LE(IterationDepth, 2);  // ended in its first iteration
    EXPECT_GE(NodeCount, DEPTH_ONLY_FIRST_ITERATION_NODES);
    EXPECT_LT(NodeCount, DEPTH_ONLY_FIRST_ITERATION_NODES + POLL_INTERVAL);
    ASSERT_TRUE(is_legal_root_move(BestMove)) << text(BestMove);
}

TEST_F(GoDriver, CrowdedRootListIsScoredInPartAndTheSearchGoesOn) {
    // Eight queens: scoring every root move would take millions of nodes, a
    // first iteration on a list ordered by guesses some hundred thousand.
    set_position("fen r7/5K1b/rq3R1B/Rb1R1q2/1R2Q1n1/2n4q/1RP1p1p1/BQq4k b - - 1 11\n");
    think_nodes(300000);
    EXPECT_GE(IterationDepth, 2);
    ASSERT_TRUE(is_legal_root_move(BestMove)) << text(BestMove);
    bool searched = false;
    int unscored = 0;
    for (int i = 0; i < RootMoveCount; i++) {
        const RootMove& e = RootMoves[i];
        if (e.move == BestMove) searched = e.depth >= 2 && e.rootBound == BOUND_EXACT;
        if (!quiet_score_known(e)) unscored++;
    }
    EXPECT_TRUE(searched) << text(BestMove) << " has no score of an iteration";
    EXPECT_GT(unscored, 0);
}

// A stop can come with several moves still made on the board. The test records the position, keys
// and game ply beforehand and expects them all back, along with the first key history entries, the
// board pointer and Ply 0.
TEST_F(GoDriver, SearchStoppedDeepInALineLeavesTheRootUntouched) {
    set_position("fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4 moves e1g1 f8c5\n");
    char before[128], after[128];
    position_to_fen(before, sizeof before, false);
    const uint64_t key = HashKey, pawnKey = PawnKey;
    const int gamePly = GamePly;
    uint64_t history[4];
    std::memcpy(history, KeyHistory, sizeof history);
    think_nodes(3001);
    position_to_fen(after, sizeof after, false);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(HashKey, key);
    EXPECT_EQ(PawnKey, pawnKey);
    EXPECT_EQ(GamePly, gamePly);
    EXPECT_EQ(std::memcmp(history, KeyHistory, sizeof history), 0);
    EXPECT_EQ(BoardSq, BoardArea + 64);
    EXPECT_EQ(Ply, 0);
}

TEST_F(GoDriver, BestMoveIsALegalRootMoveAlsoWhenStoppedAtOnce) {
    // One node per poll: the limit stops the search at the first node of the first iteration.
    set_position("fen 4k3/8/8/8/8/8/4q3/4K3 w - - 0 1\n");  // in check, one legal move
    // The queen on e2 is undefended and covers every other square the king could go to, so
    // capturing it is the sole answer. With the search cut this early, no ponder move is expected.
    think_nodes(1);
    EXPECT_EQ(text(BestMove), "e1e2");
    EXPECT_EQ(PonderMove, 0u);

    set_position(("fen " + std::string(Middlegame) + "\n").c_str());
    think_nodes(1);
    EXPECT_TRUE(is_legal_root_move(BestMove)) << text(BestMove);

    set_position("fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\n");  // mated: no move at all
    think(0, 0, 0, 0, 0, 0, 0, 4, 0, 0, NoMoves);
    EXPECT_EQ(BestMove, 0u);
}

TEST_F(GoDriver, MoveOverheadLeavesAMoveTimeAlone) {
    set_option("Move Overhead value 5000");
    think(0, 0, 0, 0, 0, 0, 0, 0, 0, 60, NoMoves);
    EXPECT_EQ(MoveTimeLimit, 60);
    EXPECT_TRUE(is_legal_root_move(BestMove)) << text(BestMove);
    think(0, 20000, 20000, 0, 0, 0, 0, 2, 0, 0, NoMoves);
    EXPECT_EQ(MaxTime, 2500);  // T / 8, below the clock less the overhead
    think(0, 4000, 4000, 0, 0, 1, 0, 2, 0, 0, NoMoves);
    EXPECT_EQ(MaxTime, 0);     // the overhead is beyond the clock: nothing to plan
    EXPECT_TRUE(is_legal_root_move(BestMove)) << text(BestMove);
}

TEST_F(GoDriver, EvalCommandPrintsTheStaticScoreAndKeepsThePosition) {
    set_position(("fen " + std::string(Middlegame) + "\n").c_str());
    const uint64_t key = HashKey;
    const int expected = evaluate();
    testing::internal::CaptureStdout();
    eval_command();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string static eval " + std::to_string(expected) + "\n");
    EXPECT_EQ(HashKey, key);
}

// The 1600 plies of knight moves come first; then e2e4 and e7e5 reset the fifty-move count, and
// four more knight moves bring Rule50 to 4.
TEST_F(GoDriver, RepetitionIsSeenAtTheEndOfAGameLongerThanTheKeyHistory) {
    std::string line = "startpos moves";
    for (int i = 0; i < 400; i++) line += " g1f3 g8f6 f3g1 f6g8";  // 1600 plies
    line += " e2e4 e7e5 g1f3 g8f6 f3g1 f6g8\n";
    set_position(line.c_str());
    EXPECT_EQ(Rule50, 4);
    EXPECT_FALSE(node_is_draw());
    // Both texts are parsed before either move is made, as parse_move reads them against the
    // current position, where White is to move.
    const Move again = parse_move("g1f3"), fresh = parse_move("b1c3");
    make_move(again);  // the position after e2e4 e7e5 g1f3 once more
    EXPECT_TRUE(node_is_draw());
    unmake_move(again);
    make_move(fresh);
    EXPECT_FALSE(node_is_draw());
    unmake_move(fresh);
}

// bench takes what testers type for other engines: hash MB, threads, depth.
TEST_F(GoDriver, BenchArgumentsAreHashThreadsAndDepthOrARefusal) {
    struct Case {
        const char* text;
        int hash, threads, depth;  // 0: refused
    };
    const Case cases[] = {
        {"", 32, 1, 8},  // the session's threads, the default table, the standard depth
        {"\n", 32, 1, 8},
        {"64 3\n", 64, 3, 8},
        {"16 1 13\n", 16, 1, 13},
        {" 1\t1024  60\r\n", 1, 1024, 60},
        {"1048576\n", 1048576, 1, 8},
        {"x\n", 0, 0, 0},
        {"0\n", 0, 0, 0},
        {"1048577\n", 0, 0, 0},
        {"99999999999\n", 0, 0, 0},
        {"-16\n", 0, 0, 0},
        {"16MB\n", 0, 0, 0},
        {"64 0\n", 0, 0, 0},
        {"64 1 0\n", 0, 0, 0},
        {"64 1 61\n", 0, 0, 0},
        {"16 1 13 default depth\n", 0, 0, 0},  // a file of positions, a kind of limit: not taken
    };
    for (const Case& c : cases) {
        BenchSettings settings{};
        testing::internal::CaptureStdout();
        const bool taken = parse_bench_args(c.text, settings);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(taken, c.hash != 0) << c.text;
        if (!taken) {
            EXPECT_EQ(out.rfind("info string bench [hash MB [threads [depth]]]: ", 0), 0u) << c.text << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
            continue;
        }
        EXPECT_EQ(out, "") << c.text;
        EXPECT_EQ(settings.hashMB, c.hash) << c.text;
        EXPECT_EQ(settings.threads, c.threads) << c.text;
        EXPECT_EQ(settings.depth, c.depth) << c.text;
    }
    // Threads left out are the session's.
    std::strcpy(find_option("Threads")->value, "3");
    BenchSettings settings{};
    EXPECT_TRUE(parse_bench_args("64\n", settings));
    EXPECT_EQ(settings.threads, 3);
}

TEST_F(GoDriver, BenchMeasuresWhatItIsGivenAndLeavesTheSessionAsItWas) {
    const size_t sessionBuckets = TTBucketCount;
    testing::internal::CaptureStdout();
    handle_command("bench 4 2 3\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Positions " + std::to_string(BenchPositionCount) + ", depth 3, hash 4 MB, threads 2\n", 0),
              0u)
        << out;
    // Bench's helper ended with it, and the totals count it no more.
    EXPECT_EQ(search_thread_count(), 1);
    EXPECT_EQ(threads_in_search(), 1);
    EXPECT_EQ(TTBucketCount, sessionBuckets);
    EXPECT_NE(out.find("\nNodes searched: "), std::string::npos) << out;
    // Refused: nothing is searched.
    testing::internal::CaptureStdout();
    handle_command("bench 4 2 3 4\n");
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "info string bench [hash MB [threads [depth]]]: nothing follows the depth, not \"4\"\n");
}

// This test stands outside the fixture, so it builds the tables itself and restores the start
// position at its end.
TEST(BenchPositions, AreLegalAndVaried) {
    init_tables();
    ASSERT_GE(BenchPositionCount, 30);
    ASSERT_LE(BenchPositionCount, 50);
    int blackToMove = 0, endgames = 0;
    for (int i = 0; i < BenchPositionCount; i++) {
        // Output from set_fen counts as a complaint about the FEN, so the test expects none.
        testing::internal::CaptureStdout();
        set_fen(BenchPositions[i]);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << BenchPositions[i];
        int kings[2] = {0, 0}, pieces = 0;
        // Some of the 120 indices lie off the board, so on_board is asked before the square is
        // read.
        for (int s = 0; s < 120; s++) {
            if (!on_board(s) || BoardSq[s] == EMPTY) continue;
            pieces++;
            if (type_of(BoardSq[s]) == KING) kings[colour_of(BoardSq[s])]++;
            if (type_of(BoardSq[s]) == PAWN) {
                EXPECT_TRUE(rank_of(s) != 0 && rank_of(s) != 7) << BenchPositions[i];
            }
        }
        EXPECT_EQ(kings[WHITE], 1) << BenchPositions[i];
        EXPECT_EQ(kings[BLACK], 1) << BenchPositions[i];
        // The side that is not to move may not be in check, or its king could be captured at once.
        EXPECT_FALSE(in_check(XSide)) << BenchPositions[i];
        blackToMove += Side == BLACK;
        // The count includes kings and pawns, so an endgame here has at most ten men in all.
        endgames += pieces <= 10;
    }
    EXPECT_GT(blackToMove, 0);
    EXPECT_GE(endgames, 10);
    set_fen(START_FEN);
}

}  // namespace
}  // namespace vornaxel
