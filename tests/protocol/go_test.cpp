// The go command through the real binary: limits, stops, pondering, the bestmove line.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_lines.h"

namespace {

// The first move of the pv of an info line.
std::string pv_move(const std::string& line) {
    // The blanks on both sides keep "multipv" from matching, so the search lands on the pv key
    // itself. In "info multipv 1 ... pv e2e4 e7e5" the text from four characters on is "e2e4
    // e7e5", and reading one word gives "e2e4". A line without a pv gives "".
    const size_t at = line.find(" pv ");
    if (at == std::string::npos) return "";
    std::istringstream in(line.substr(at + 4));
    std::string move;
    in >> move;
    return move;
}

// Keeps the order of arrival, so back() is the pv line printed last before the search ended. The
// "info depth" and "info nodes" lines drop out because the prefix must match from the first
// character.
std::vector<std::string> pv_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (starts_with(l, "info multipv ")) out.push_back(l);
    return out;
}

// One search from start to "bestmove"; the default book beside the engine would
// answer opening positions without a search.
std::vector<std::string> search(const std::string& position, const std::string& go) {
    // The constructor has already taken the start-up line, so what is read below is purely the
    // answer to these commands.
    EngineProcess engine;
    engine.send_line("setoption name OwnBook value false");
    engine.send_line(position);
    engine.send_line(go);
    // This also returns when the engine stays silent for a minute, so the result may be empty or
    // lack a bestmove. Callers notice through bestmove_of, which then gives "".
    std::vector<std::string> lines = read_until_prefix(engine, "bestmove");
    engine.send_line("quit");
    // The checks here are EXPECT because the ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(engine.wait_exit(), 0);
    // Read after the exit, when whatever the engine wrote to standard error is already in the
    // pipe; the read itself does not wait.
    EXPECT_EQ(engine.stderr_text(), "");
    return lines;
}

// Walks through the printed lines in order and remembers the newest "info depth" number, so that
// the last value is the deepest iteration announced. The legal moves come from a second engine
// process running perft 1.
TEST(Go, DepthSearchStartsAtTwoAndEndsWithALegalMove) {
    const std::vector<std::string> positions = {
        "position startpos",
        "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3",
        "position fen 8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 b - - 0 1",
    };
    for (const auto& position : positions) {
        const std::vector<std::string> lines = search(position, "go depth 4");
        // Stops the test here, because front() and back() below need at least one line.
        ASSERT_FALSE(lines.empty()) << position;
        // rfind with a start of 0 can match only at the beginning of the line, which makes it a
        // prefix test.
        EXPECT_EQ(lines.front().rfind("info depth 2 seldepth ", 0), 0u) << lines.front();
        int deepest = 0;
        for (const auto& l : lines) {
            // "info depth " is 11 characters long, and stoi stops at the first character that is
            // no digit: "info depth 4 seldepth 6" gives 4.
            if (starts_with(l, "info depth ")) deepest = std::stoi(l.substr(11));
            if (starts_with(l, "info multipv ")) {
                // field looks for the key with a blank on each side, so "seldepth" is not taken
                // for "depth".
                EXPECT_LE(field(l, "depth"), 4) << l;
            }
            if (starts_with(l, "info")) {
                EXPECT_EQ(l.find("  "), std::string::npos) << l;
            }
        }
        EXPECT_EQ(deepest, 4) << position;
        ASSERT_FALSE(pv_lines(lines).empty()) << position;
        // A missing bestmove gives "", which is not in the set, so this check fails on silence as
        // well as on an illegal move.
        EXPECT_TRUE(legal_moves(position).count(bestmove_of(lines))) << position << ": " << lines.back();
        EXPECT_EQ(lines.back().back(), ' ') << "every printed move is followed by a blank";
    }
}

TEST(Go, NodeLimitIsMetExactly) {
    for (const int nodes : {30, 2500, 30000}) {
        const std::vector<std::string> lines = search("position startpos", "go nodes " + std::to_string(nodes));
        // The size is unsigned: with fewer than two lines, size() - 2 below would wrap around to a
        // huge index.
        ASSERT_GE(lines.size(), 2u);
        ASSERT_FALSE(bestmove_of(lines).empty());
        // The totals line before bestmove.
        EXPECT_EQ(field(lines[lines.size() - 2], "nodes"), nodes) << lines[lines.size() - 2];
    }
}

TEST(Go, MoveTimeEnds) {
    // The clock starts before the engine process does, and the check at the end also counts the
    // second process that lists the legal moves. The bound of 20 seconds therefore shows that the
    // search ends, not how closely it keeps to 200 ms.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> lines = search("position startpos moves d2d4", "go movetime 200");
    EXPECT_TRUE(legal_moves("position startpos moves d2d4").count(bestmove_of(lines))) << lines.back();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// OwnBook keeps its default here, so the bestmove has to be held back until "stop" whether it
// comes from a search or from the book.
TEST(Go, InfiniteEndsOnlyOnStop) {
    EngineProcess engine;
    engine.send_line("position startpos moves e2e4");
    engine.send_line("go infinite");
    // lines_for uses up what it reads, so the read after "stop" sees only what comes later.
    EXPECT_FALSE(has_line_starting(lines_for(engine, 1500), "bestmove"));
    engine.send_line("stop");
    const std::vector<std::string> lines = read_until_prefix(engine, "bestmove", 10000);
    EXPECT_TRUE(legal_moves("position startpos moves e2e4").count(bestmove_of(lines)));
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, QuitOrEndOfInputDuringASearchExitsWithoutBestmove) {
    // The first round sends "quit" and then closes the input; the second only closes it, so that
    // the end of input alone has to end the engine.
    for (const bool close_instead : {false, true}) {
        EngineProcess engine;
        engine.send_line("position startpos");
        engine.send_line("go infinite");
        // Gives the search time to start, so that the end comes in the middle of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!close_instead) engine.send_line("quit");
        engine.close_input();
        // Reading to the end of the output comes before waiting for the exit: an engine blocked on
        // a full pipe could not finish. The text holds all output after the start-up line, so a
        // bestmove at any point would be found.
        const std::string out = engine.read_all(20000);
        EXPECT_EQ(out.find("bestmove"), std::string::npos);
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_EQ(engine.stderr_text(), "");
    }
}

TEST(Go, PonderGoesOnUntilPonderhitOrStopThenTheLimitsApply) {
    const std::string position = "position startpos moves e2e4 e7e5";
    // Fetched once for all cases, since each call starts an engine of its own.
    const std::set<std::string> legal = legal_moves(position);
    struct Case {
        // The go command as sent, and the word that ends the pondering: "ponderhit" or "stop".
        std::string go, ending;
    };
    // Each clock or limit would have ended a normal search long before: while
    // pondering none does. After "ponderhit" the pondering time of the first
    // is beyond its maximum; the others' limits end them soon.
    const std::vector<Case> cases = {
        {"go ponder wtime 1000 btime 100000", "ponderhit"},
        {"go ponder wtime 1000 btime 100000", "stop"},
        {"go movetime 300 ponder", "ponderhit"},
        {"go nodes 20000 ponder", "ponderhit"},
        {"go depth 3 ponder", "ponderhit"},
        {"go depth 3 ponder", "stop"},
        {"go ponder wtime 100000 btime 100000 movestogo 1 depth 2", "ponderhit"},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        engine.send_line("setoption name OwnBook value false");
        engine.send_line(position);
        engine.send_line(c.go);
        // White is to move after e2e4 e7e5, so wtime is the clock that counts: 1200 ms of silence
        // about a move is already more than the 1000 ms it holds.
        EXPECT_FALSE(has_line_starting(lines_for(engine, 1200), "bestmove")) << c.go;
        engine.send_line(c.ending);
        const std::vector<std::string> lines = read_until_prefix(engine, "bestmove", 30000);
        EXPECT_TRUE(legal.count(bestmove_of(lines))) << c.go << " / " << c.ending;
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

TEST(Go, IsreadyDuringASearchIsAnsweredAtOnce) {
    EngineProcess engine;
    engine.send_line("position startpos");
    engine.send_line("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    engine.send_line("isready");
    // Info lines of the running search may come before the answer, so only the last line is
    // compared with "readyok".
    const std::vector<std::string> before = read_until_prefix(engine, "readyok", 10000);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), "readyok");
    // Had the search ended in order to answer, its bestmove would stand among these lines.
    EXPECT_FALSE(has_line_starting(before, "bestmove"));
    engine.send_line("stop");
    EXPECT_FALSE(bestmove_of(read_until_prefix(engine, "bestmove", 10000)).empty());
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Sends commands cut in the middle, without their newline, and checks two things: an unfinished
// line does not hold up the search, and its start is kept until the rest arrives.
TEST(Go, ALineSentInPiecesDuringASearchCountsOnceWhole) {
    EngineProcess engine;
    engine.send_line("setoption name OwnBook value false");
    engine.send_line("position startpos");
    // The search never waits for the rest of a line: it ends on time.
    engine.send_line("go movetime 300");
    engine.send("isre");
    EXPECT_FALSE(bestmove_of(read_until_prefix(engine, "bestmove", 5000)).empty());
    engine.send("ady\n");
    // Comparing the whole list shows that nothing else was printed between the bestmove and this
    // answer.
    EXPECT_EQ(read_until_prefix(engine, "readyok", 5000), std::vector<std::string>{"readyok"});

    // No new position is sent: the one set before the first search still holds.
    engine.send_line("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Half a command is no command: the search goes on until the rest arrives.
    engine.send("isre");
    EXPECT_FALSE(has_line_starting(lines_for(engine, 300), "readyok"));
    // One write ends the first command and begins the next. The engine must answer the whole line
    // and keep "st" for later without acting on it.
    engine.send("ady\nst");
    const std::vector<std::string> ready = read_until_prefix(engine, "readyok", 10000);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "readyok");
    // "st" alone must not stop the search; the "op" and newline below complete the command.
    EXPECT_FALSE(has_line_starting(lines_for(engine, 300), "bestmove"));
    engine.send("op\n");
    EXPECT_FALSE(bestmove_of(read_until_prefix(engine, "bestmove", 10000)).empty());
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, SearchmovesLimitsTheRoot) {
    const std::vector<std::string> lines = search("position startpos", "go depth 4 searchmoves a2a3 h2h4");
    const std::set<std::string> allowed = {"a2a3", "h2h4"};
    EXPECT_TRUE(allowed.count(bestmove_of(lines))) << lines.back();
    // pv_move gives "" for a line without a pv, which is not an allowed move and would fail here
    // too.
    for (const auto& l : pv_lines(lines)) EXPECT_TRUE(allowed.count(pv_move(l))) << l;
}

TEST(Go, FinishedPositionReportsItsResultOnceThenWaitsQuietly) {
    struct Case {
        // The result is the exact line expected, seen from the side to move: "mate 0" when it is
        // already mated, "cp 0" when it has no move but is not in check.
        std::string position, result;
    };
    const std::vector<Case> cases = {
        {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},  // mated
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},    // stalemated
    };
    for (const Case& c : cases) {
        for (const std::string go : {"go depth 5", "go wtime 10000 btime 10000"}) {
            const std::vector<std::string> lines = search(c.position, go);
            // Exactly three lines: the result, the totals and the null bestmove. An extra result
            // line or an empty iteration would change the count.
            ASSERT_EQ(lines.size(), 3u) << c.position << " / " << go;
            EXPECT_EQ(lines[0], c.result);
            EXPECT_TRUE(starts_with(lines[1], "info nodes ")) << lines[1];
            EXPECT_EQ(lines[2], "bestmove 0000 ") << c.position << " / " << go;
        }
        // Analysis and pondering wait for the GUI's word without another line.
        for (const std::string go : {"go infinite", "go ponder wtime 10000 btime 10000"}) {
            // search() cannot serve here: it reads on until a bestmove, and none may come before
            // "stop".
            EngineProcess engine;
            engine.send_line(c.position);
            engine.send_line(go);
            // 2200 ms is longer than two of the one-second intervals at which a running search
            // prints its node line, so such a line would show up here.
            EXPECT_EQ(lines_for(engine, 2200), std::vector<std::string>{c.result}) << go;
            engine.send_line("stop");
            const std::vector<std::string> rest = read_until_prefix(engine, "bestmove", 10000);
            // The result line was read above, so only the totals and the bestmove are left; a
            // repeated result would make three.
            ASSERT_EQ(rest.size(), 2u) << go;
            EXPECT_TRUE(starts_with(rest[0], "info nodes ")) << rest[0];
            EXPECT_EQ(rest[1], "bestmove 0000 ");
            engine.send_line("quit");
            EXPECT_EQ(engine.wait_exit(), 0);
        }
    }
}

// The queen on e2 gives check, covers the king's other squares and is unprotected, so e1e2 is the
// only legal move. With ten minutes on the clock, time is no reason to stop at 5: the single reply
// is.
TEST(Go, SingleLegalMoveWithAClockStopsAfterIterationFive) {
    const std::vector<std::string> lines =
        search("position fen 4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "go wtime 600000 btime 600000");
    int deepest = 0;
    for (const auto& l : lines)
        if (starts_with(l, "info depth ")) deepest = std::stoi(l.substr(11));
    EXPECT_EQ(deepest, 5);
    EXPECT_EQ(bestmove_of(lines), "e1e2");
}

TEST(Go, FindsForcedMates) {
    struct Case {
        std::string fen;
        // The first moves that keep the shortest mate. The rook ending has two: Kb6 Kb8 Rh8 and
        // Kc7 Ka7 Ra1 both mate on the second move.
        std::set<std::string> first;
        // Counted in moves of the side to move, not in plies, and positive for Black as well: the
        // second case is the first with the colours exchanged. The longest, Qe8 Rxe8 Rxe8 Rxe8
        // Rxe8, is mate in 3 and takes five plies, within the depth of 7.
        int mate;
    };
    const std::vector<Case> cases = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {"a1a8"}, 1},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", {"a8a1"}, 1},
        {"3r2k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1", {"e2e8"}, 2},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", {"c6b6", "c6c7"}, 2},
        {"2rr2k1/5ppp/8/8/8/4Q3/4RPPP/4R1K1 w - - 0 1", {"e3e8"}, 3},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = search("position fen " + c.fen, "go depth 7");
        const std::vector<std::string> pvs = pv_lines(lines);
        ASSERT_FALSE(pvs.empty()) << c.fen;
        // The blank after the number matters: without it "mate 1" would also match "mate 10".
        EXPECT_NE(pvs.back().find(" score mate " + std::to_string(c.mate) + " "), std::string::npos) << pvs.back();
        EXPECT_TRUE(c.first.count(bestmove_of(lines))) << c.fen << ": " << lines.back();
    }
}

// The most moves a position is known to have: the lists of a deep line fill
// far more room than in any game, black's pawns promote deep in the tree, and
// nine queens count past every mate score. The search still ends on its limit,
// with the mate found and no mate claimed before it.
TEST(Go, NineQueensSearchEndsWithTheMate) {
    const std::string position = "position fen R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
    // One search ends on time, possibly in an early iteration, the other on depth; both must have
    // the mate by then.
    for (const std::string go : {"go movetime 50", "go depth 25"}) {
        EngineProcess engine;
        engine.send_line("setoption name OwnBook value false");
        engine.send_line(position);
        engine.send_line(go);
        const std::vector<std::string> lines = read_until_prefix(engine, "bestmove", 10000);
        const std::string best = bestmove_of(lines);
        ASSERT_FALSE(best.empty()) << go << ": no bestmove";
        const std::vector<std::string> pvs = pv_lines(lines);
        ASSERT_FALSE(pvs.empty()) << go;
        for (const auto& l : pvs) {
            const size_t mate = l.find(" score mate ");
            if (mate != std::string::npos) {
                // " score mate 1 " is 14 characters with its blanks, so a longer mate, a negative
                // one or a number such as 10 fails. Lines with a centipawn score are passed over.
                EXPECT_EQ(l.compare(mate, 14, " score mate 1 "), 0) << go << ": " << l;
            }
        }
        EXPECT_NE(pvs.back().find(" score mate 1 "), std::string::npos) << go << ": " << pvs.back();
        // The move played must be the one the last pv line gave its score to.
        EXPECT_EQ(pv_move(pvs.back()), best) << go;
        // After the best move Black must have no legal reply. An empty list alone would fit
        // stalemate too; the mate score checked above tells the two apart.
        EXPECT_TRUE(legal_moves(position + " moves " + best).empty()) << go << ": " << best << " does not mate";
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0) << go;
    }
}

TEST(Go, ZugzwangIsNotHiddenByTheNullMove) {
    // After Rf1 Black, with rook and pawns, is in zugzwang: a pass would refute
    // the move, which a search trusting the null move everywhere misses.
    const std::vector<std::string> lines =
        search("position fen 8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1", "go depth 14");
    // Only the move is checked, not its score. The limit is a depth and not a time, so that the
    // speed of the machine does not decide how far the search gets.
    EXPECT_EQ(bestmove_of(lines), "e1f1");
}

}  // namespace

namespace {

// The node count of the last pv line before each bestmove of a session.
std::vector<long long> final_node_counts(const std::vector<std::string>& commands, int searches) {
    // Sends all commands at once and reads afterwards, relying on the engine to keep what arrives
    // during a search and run it in order. The number of searches must match the bestmove lines
    // the commands produce: one too many waits for a minute of silence and then yields -1.
    EngineProcess engine;
    engine.send_line("setoption name OwnBook value false");
    for (const auto& c : commands) engine.send_line(c);
    std::vector<long long> counts;
    for (int i = 0; i < searches; i++) {
        const std::vector<std::string> pvs = pv_lines(read_until_prefix(engine, "bestmove"));
        // The count comes from the last pv line, not from the totals line; -1 marks a search that
        // printed no pv.
        counts.push_back(pvs.empty() ? -1 : field(pvs.back(), "nodes"));
    }
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    return counts;
}

TEST(Go, InputDuringASearchRunsInOrderAfterItsBestmove) {
    EngineProcess engine;
    engine.send_line("position startpos");
    engine.send_line("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The GUI's next steps arrive while the search runs; a stop with a leading blank still stops it.
    engine.send_line("position startpos moves e2e4");
    // This must wait for its turn, while the " stop" sent after it has to reach the running search
    // at once. Were the stop kept in line as well, the infinite search would never end.
    engine.send_line("go depth 1");
    engine.send_line(" stop");
    const std::vector<std::string> first = read_until_prefix(engine, "bestmove", 10000);
    // The first answer has to be a move for White, the second one for Black. The two sets have
    // nothing in common, so swapped answers, or a new position applied too early, would fail.
    EXPECT_TRUE(legal_moves("position startpos").count(bestmove_of(first)));
    const std::vector<std::string> second = read_until_prefix(engine, "bestmove", 10000);
    EXPECT_TRUE(legal_moves("position startpos moves e2e4").count(bestmove_of(second))) << second.back();
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, NegativeLimitOrNoClockAnswersAtOnce) {
    const std::set<std::string> legal = legal_moves("position startpos");
    // A limit of 0 is absent, and a go without clock or limit has no time at all.
    for (const std::string go : {"go nodes -1", "go depth -1", "go movetime -5", "go infinite nodes -1",
                                 "go infinite depth -2", "go nodes 0", "go depth 0", "go movetime 0"}) {
        // search() sends no "stop", so even "go infinite nodes -1" has to end by itself: a
        // negative limit outweighs "infinite".
        const std::vector<std::string> lines = search("position startpos", go);
        EXPECT_TRUE(legal.count(bestmove_of(lines))) << go;
    }
}

// The overhead of 1000 ms takes nearly all of the first clock (1040 - 1000 leaves 40 ms before the
// reserve) and more than the whole of the second (900 ms). Both must still give a legal move that
// comes with a pv line.
TEST(Go, MoveOverheadThatUsesUpTheClockStillGivesAScoredMove) {
    const std::string position = "position startpos moves e2e4 e7e5";
    const std::set<std::string> legal = legal_moves(position);
    // 30 ms left once the overhead and the answer's reserve are kept back, then nothing at all.
    for (const std::string go : {"go wtime 1040 btime 1040 movestogo 1", "go wtime 900 btime 900 winc 100 binc 100"}) {
        EngineProcess engine;
        engine.send_line("setoption name OwnBook value false");
        engine.send_line("setoption name Move Overhead value 1000");
        engine.send_line(position);
        // timed_go waits for "readyok" before it starts its clock, so the start of the process and
        // the options are not counted in the time taken.
        const auto [lines, took] = timed_go(engine, go, 10000);
        EXPECT_TRUE(legal.count(bestmove_of(lines))) << go;
        EXPECT_FALSE(pv_lines(lines).empty()) << go << ": a move played without a score";
        EXPECT_LT(took, std::chrono::seconds(1)) << go;
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

TEST(Go, LimitOfZeroLeavesTheSearchToTheClock) {
    // Without a clock, "go depth 0" has to answer at once; here the clock of 30 seconds decides,
    // and the zero must be ignored.
    const std::vector<std::string> lines = search("position startpos moves e2e4", "go wtime 30000 btime 30000 depth 0");
    int deepest = 0;
    for (const auto& l : lines)
        if (starts_with(l, "info depth ")) deepest = std::stoi(l.substr(11));
    // Going past depth 3 shows that the zero was not taken as a limit that ends the search almost
    // at once.
    EXPECT_GT(deepest, 3);
    EXPECT_TRUE(legal_moves("position startpos moves e2e4").count(bestmove_of(lines))) << lines.back();

    EngineProcess engine;
    engine.send_line("position startpos");
    engine.send_line("go infinite nodes 0");
    // With "infinite" a limit of 0 changes nothing: unlike -1 it must not end the search, which
    // waits for "stop".
    EXPECT_FALSE(has_line_starting(lines_for(engine, 1000), "bestmove"));
    engine.send_line("stop");
    EXPECT_TRUE(legal_moves("position startpos").count(bestmove_of(read_until_prefix(engine, "bestmove", 10000))));
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, SearchmovesSkipsATokenThatIsNoMove) {
    // "e2e5" has the form of a move but is not legal at the start, and "zz" is no move at all.
    // They stand before and between the good ones, and neither may make the engine drop the
    // restriction and search other moves.
    const std::vector<std::string> lines = search("position startpos", "go depth 4 searchmoves e2e5 a2a3 zz h2h4");
    const std::set<std::string> allowed = {"a2a3", "h2h4"};
    EXPECT_TRUE(allowed.count(bestmove_of(lines))) << lines.back();
    for (const auto& l : pv_lines(lines)) EXPECT_TRUE(allowed.count(pv_move(l))) << l;
}

TEST(Go, MultiPVPrintsOnlyMovesScoredInTheIteration) {
    EngineProcess engine;
    engine.send_line("setoption name ownbook value false");  // names in any case
    // Option names are matched in any case here as well, and 3 asks for three lines in an
    // iteration.
    engine.send_line("setoption name multipv value 3");
    engine.send_line("position startpos");
    engine.send_line("go depth 5");
    const std::vector<std::string> lines = read_until_prefix(engine, "bestmove");
    int iteration = 0, widest = 0;
    for (const auto& l : lines) {
        // The "info depth" line opens an iteration. The pv lines after it must carry the same
        // depth, so a line left over from the iteration before would fail.
        if (starts_with(l, "info depth ")) iteration = std::stoi(l.substr(11));
        if (!starts_with(l, "info multipv ")) continue;
        EXPECT_EQ(field(l, "depth"), iteration) << l;
        // No sensible line from the start position ends in mate within five plies, so a mate score
        // would not belong to a move really scored.
        EXPECT_EQ(l.find("score mate"), std::string::npos) << l;
        // field returns a long long, and std::max needs both arguments of one type, hence the
        // conversion.
        widest = std::max(widest, int(field(l, "multipv")));
    }
    // Reaching 3 shows that all the lines asked for were printed at least once, so the checks
    // above did not pass for want of lines.
    EXPECT_EQ(widest, 3);
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, InfiniteSearchOfATrivialPositionGoesQuietAtTheDeepestIteration) {
    EngineProcess engine;
    engine.send_line("position fen 8/8/8/8/8/8/8/k6K w - - 0 1");
    engine.send_line("go infinite");
    // With two bare kings the tree stays small enough to reach depth 60 in seconds. The read also
    // ends after ten silent seconds, so the last line is checked below to tell the two apart.
    const std::vector<std::string> lines = read_until_prefix(engine, "info multipv 1 depth 60 ", 10000);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "info multipv 1 depth 60 ")) << lines.back();
    EXPECT_FALSE(has_line_starting(lines, "bestmove"));
    // Deeper iterations can find nothing: no line at all until the GUI's word.
    EXPECT_EQ(lines_for(engine, 2200), std::vector<std::string>{});
    engine.send_line("stop");
    // Any king move from h1 will do, as all are equal. A missing bestmove gives "", whose substr
    // is "" again and fails the comparison.
    EXPECT_EQ(bestmove_of(read_until_prefix(engine, "bestmove", 10000)).substr(0, 2), "h1");
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// "info nodes N nps M time T hashfull H", nps optional, and nothing else.
bool is_totals_line(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // Reading word by word swallows repeated and trailing blanks, so they are looked for in the
    // line itself.
    if (line.empty() || line.back() == ' ' || line.find("  ") != std::string::npos) return false;
    std::vector<std::string> keys = {"nodes", "time", "hashfull"};
    // "info" and four pairs make 9 words, with nps in second place; without nps it is three pairs
    // and 7 words. Any other length fails the next check, which also keeps the indexes in the loop
    // within range.
    if (words.size() == 9) keys.insert(keys.begin() + 1, "nps");
    if (words.size() != 1 + 2 * keys.size() || words[0] != "info") return false;
    for (size_t i = 0; i < keys.size(); i++) {
        const std::string& number = words[2 + 2 * i];
        // Key i stands at 1 + 2i and its number right after it: with nps, i = 1 compares word 3
        // with "nps" and tests word 4. Only digits pass, so a negative number fails.
        if (words[1 + 2 * i] != keys[i] || number.find_first_not_of("0123456789") != std::string::npos) return false;
    }
    return true;
}

TEST(Go, EverySearchEndsWithItsTotalsBeforeBestmove) {
    struct Case {
        std::string go;
        bool stop;
        // A lower bound on the total node count; 0 where the limit promises none.
        long long minNodes;
        bool tableUsed;  // a search long enough to fill some of a 4 MB table
    };
    const std::vector<Case> cases = {
        {"go depth 3", false, 0, false},
        {"go nodes 1500", false, 1500, false},
        {"go movetime 300", false, 0, true},
        {"go wtime 4000 btime 4000", false, 0, false},
        {"go infinite", true, 0, true},
        {"go ponder wtime 60000 btime 60000", true, 0, true},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        engine.send_line("setoption name OwnBook value false");
        // A small table, so that even a short search fills a measurable share of it.
        engine.send_line("setoption name Hash value 4");
        engine.send_line("position startpos moves e2e4");
        engine.send_line(c.go);
        if (c.stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            engine.send_line("stop");
        }
        const std::vector<std::string> lines = read_until_prefix(engine, "bestmove");
        ASSERT_GE(lines.size(), 2u) << c.go;
        ASSERT_FALSE(bestmove_of(lines).empty()) << c.go;
        const std::string& totals = lines[lines.size() - 2];
        ASSERT_TRUE(is_totals_line(totals)) << c.go << ": " << totals;
        const long long nodes = field(totals, "nodes"), time = field(totals, "time");
        // Leaves out the last two lines, the totals and the bestmove. Writing i + 2 on the left
        // avoids subtracting from an unsigned size.
        for (size_t i = 0; i + 2 < lines.size(); i++) {
            // field gives -1 for a line without the key, and such a line is skipped. The others
            // may not exceed the totals, which must be the final count and not an older one.
            if (field(lines[i], "nodes") >= 0) {
                EXPECT_LE(field(lines[i], "nodes"), nodes) << lines[i];
            }
            if (field(lines[i], "time") >= 0) {
                EXPECT_LE(field(lines[i], "time"), time) << lines[i];
            }
        }
        EXPECT_GE(nodes, c.minNodes) << totals;
        const long long hashfull = field(totals, "hashfull");
        // hashfull is in thousandths of the table, so 1000 means full.
        EXPECT_LE(hashfull, 1000) << totals;
        if (c.tableUsed) {
            EXPECT_GT(hashfull, 0) << c.go << ": " << totals;
        }
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

TEST(Go, NodeLineOnceASecondShowsTheTableInUse) {
    EngineProcess engine;
    engine.send_line("setoption name Hash value 4");
    engine.send_line("position startpos moves d2d4");
    engine.send_line("go infinite");
    std::vector<std::string> nodeLines;
    // Other lines of the search are ignored. In 2500 ms, at one a second, two node lines are due;
    // the bounds below allow from one to three.
    for (const auto& l : lines_for(engine, 2500))
        if (starts_with(l, "info nodes ")) nodeLines.push_back(l);
    ASSERT_FALSE(nodeLines.empty());
    EXPECT_LE(nodeLines.size(), 3u);
    for (const auto& l : nodeLines) EXPECT_TRUE(is_totals_line(l)) << l;
    // The last line is the one to look at, as the table has had the longest time to fill by then.
    EXPECT_GT(field(nodeLines.back(), "hashfull"), 0) << nodeLines.back();
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, LineWhoseEndIsStillToComeLeavesTheSearchRunning) {
    EngineProcess engine;
    engine.send_line("setoption name OwnBook value false");
    engine.send_line("position startpos");
    // A move time ends the search although the line after it has not ended.
    engine.send_line("go movetime 300");
    engine.send("isre");
    const std::vector<std::string> first = read_until_prefix(engine, "bestmove", 20000);
    EXPECT_FALSE(bestmove_of(first).empty());
    engine.send("ady\n");
    EXPECT_EQ(read_until_prefix(engine, "readyok", 10000), std::vector<std::string>{"readyok"});

    // The search goes on (its node line comes) while "stop" is only half there.
    engine.send_line("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.send("st");
    // Longer than two seconds, so a search that is still running must print a node line in this
    // time. That is the proof that it goes on, where the missing bestmove alone could also mean a
    // hang.
    const std::vector<std::string> meanwhile = lines_for(engine, 2200);
    EXPECT_TRUE(has_line_starting(meanwhile, "info nodes ")) << meanwhile.size();
    EXPECT_FALSE(has_line_starting(meanwhile, "bestmove"));
    engine.send("op\n");
    EXPECT_FALSE(bestmove_of(read_until_prefix(engine, "bestmove", 10000)).empty());
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Go, TesterCommandsLeaveTheSessionAsTheyFoundIt) {
    const std::string position = "position startpos moves e2e4 c7c5 g1f3";
    // bench between two searches: the second finds the table the first left.
    const std::vector<long long> plain = final_node_counts({position, "go depth 6", "go depth 6"}, 2);
    // The position is sent again so that the second search starts from it whatever bench leaves
    // set up. Two bestmove lines are expected, so bench must print none of its own.
    const std::vector<long long> with_bench =
        final_node_counts({position, "go depth 6", "bench", position, "go depth 6"}, 2);
    // Node counts are compared exactly, which works because both sessions search to a fixed depth
    // from the same state. A table changed by bench would show in the second count.
    EXPECT_EQ(with_bench, plain);
    // eval between the button and the next go changes nothing.
    const std::vector<long long> cleared =
        final_node_counts({position, "go depth 6", "setoption name Clear Hash", "go depth 6"}, 2);
    const std::vector<long long> with_eval =
        final_node_counts({position, "go depth 6", "setoption name Clear Hash", "eval", "go depth 6"}, 2);
    EXPECT_EQ(with_eval, cleared);
    // Shows that the comparisons can tell a difference: the second search visits another number of
    // nodes when the table of the first has been cleared.
    EXPECT_NE(cleared[1], plain[1]);
}

TEST(Go, OutOfRangeOptionValueActsAsItsBound) {
    const std::string position = "position fen r3k3/pp6/8/3P4/8/8/PP6/R3K3 w - - 0 1";
    // Runs a fresh session for each value, so no setting carries over. White's pawn on d5 is
    // passed, with no black pawn on the c, d or e file, so the option has something to act on.
    auto eval_with = [&](const std::string& value) {
        std::string out = run_session({"setoption name Passed pawns value " + value + "\n", position + "\n", "eval\n"},
                                      nullptr, nullptr);
        return out;
    };
    // The bounds are 0 and 200: a value beyond one of them must give the same eval text as the
    // bound itself.
    EXPECT_EQ(eval_with("1000000"), eval_with("200"));
    EXPECT_EQ(eval_with("-7"), eval_with("0"));
    // Without this the two checks above would also pass if the option had no effect at all.
    EXPECT_NE(eval_with("200"), eval_with("0"));
}

}  // namespace
