// Searches on several threads through the real binary: the protocol stays the
// one-thread protocol, whatever the helpers do meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

// The words of the bestmove line: the move, and the ponder move or "".
struct Answer {
    std::string best, ponder;
};

Answer answer_of(const std::vector<std::string>& lines) {
    Answer a;
    if (lines.empty() || !starts_with(lines.back(), "bestmove ")) return a;
    std::istringstream in(lines.back().substr(9));
    std::string word;
    in >> a.best >> word >> a.ponder;
    return a;
}

std::string with_move(const std::string& position, const std::string& move) {
    return position + (position.find(" moves ") == std::string::npos ? " moves " : " ") + move;
}

// The answer is legal, its ponder move too, and it is the only answer: the
// engine's next reply to isready comes without a second bestmove before it.
void expect_one_legal_answer(EngineProcess& engine, const std::vector<std::string>& lines,
                             const std::string& position, const std::string& what) {
    const Answer a = answer_of(lines);
    ASSERT_TRUE(legal_moves(position).count(a.best)) << what << ": " << (lines.empty() ? "" : lines.back());
    if (!a.ponder.empty()) {
        EXPECT_TRUE(legal_moves(with_move(position, a.best)).count(a.ponder)) << what << ": " << lines.back();
    }
    engine.send_line("isready");
    const std::vector<std::string> after = read_until_prefix(engine, "readyok", 20000);
    ASSERT_FALSE(after.empty()) << what;
    EXPECT_EQ(after.back(), "readyok") << what;
    for (const auto& l : after) EXPECT_FALSE(starts_with(l, "bestmove")) << what << ": a second " << l;
}

void expect_clean_exit(EngineProcess& engine) {
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(engine.stderr_text(), "");
}

TEST(Threads, SearchesKeepTheirLimitsAndAnswerOnce) {
    struct Case {
        int threads;
        std::string position, go;
        std::string ending;  // sent after 300 ms, or nothing
        int depth;           // the deepest iteration when it must be exactly this, else 0
        long long nodes;     // no pv line may count more than this (the limit and some slack)
        int within_ms;       // the answer comes within this after the go (or the ending)
    };
    const std::string middle_game = "position fen r1bq1rk1/pp2nppp/2p5/3n4/2BP4/1Q3N2/PP1N1PPP/R3R1K1 w - - 2 1";
    const std::string endgame = "position fen 8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 b - - 0 1";
    const std::string in_check = "position startpos moves e2e4 f7f6 d1h5";
    const std::vector<Case> cases = {
        {4, "position startpos moves e2e4 e7e5", "go depth 7", "", 7, 0, 60000},
        {3, endgame, "go depth 9", "", 9, 0, 60000},
        {4, middle_game, "go nodes 200000", "", 0, 200000 + 20000, 60000},
        {2, middle_game, "go movetime 300", "", 0, 0, 5000},
        {4, in_check, "go depth 5", "", 5, 0, 60000},
        {4, middle_game, "go infinite", "stop", 0, 0, 5000},
        {4, middle_game, "go ponder wtime 100000 btime 100000", "stop", 0, 0, 5000},
        // The time spent pondering is beyond the maximum: ponderhit ends the search.
        {4, middle_game, "go ponder wtime 1000 btime 100000", "ponderhit", 0, 0, 5000},
        {4, middle_game, "go ponder wtime 3000 btime 3000 winc 100 binc 100", "ponderhit", 0, 0, 5000},
        {4, middle_game, "go depth 4 searchmoves a2a3 h2h3", "", 4, 0, 60000},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.threads) + " threads, " + c.position + ", " + c.go;
        EngineProcess engine;
        engine.send_line("setoption name OwnBook value false");
        engine.send_line("setoption name Threads value " + std::to_string(c.threads));
        engine.send_line(c.position);
        engine.send_line(c.go);
        auto start = Clock::now();
        if (!c.ending.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            engine.send_line(c.ending);
            start = Clock::now();
        }
        const std::vector<std::string> lines = read_until_prefix(engine, "bestmove");
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(c.within_ms)) << what;
        int deepest = 0;
        for (const auto& l : lines) {
            if (starts_with(l, "info depth ")) deepest = std::stoi(l.substr(11));
            if (!starts_with(l, "info multipv ")) continue;
            if (c.nodes) {
                EXPECT_LE(field(l, "nodes"), c.nodes) << what << ": " << l;
            }
            if (c.depth) {
                EXPECT_LE(field(l, "depth"), c.depth) << what << ": " << l;
            }
        }
        if (c.depth) {
            EXPECT_EQ(deepest, c.depth) << what;
        }
        expect_one_legal_answer(engine, lines, c.position, what);
        if (c.go.find("searchmoves") != std::string::npos) {
            const std::string best = answer_of(lines).best;
            EXPECT_TRUE(best == "a2a3" || best == "h2h3") << what << ": " << best;
        }
        expect_clean_exit(engine);
    }
}

TEST(Threads, StopAtAnyMomentGivesOneBestmove) {
    EngineProcess engine;
    engine.send_line("setoption name OwnBook value false");
    engine.send_line("setoption name Threads value 6");
    const std::vector<std::string> positions = {"position startpos",
                                                "position startpos moves d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",
                                                "position fen 8/8/1p1k4/1P6/1K6/8/5P2/8 w - - 0 1"};
    std::mt19937 random(12345);
    for (int i = 0; i < 18; i++) {
        const std::string& position = positions[size_t(i) % positions.size()];
        engine.send_line(position);
        engine.send_line(i % 2 ? "go infinite" : "go wtime 60000 btime 60000");
        // From before the helpers have started to well into the search.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 80000));
        engine.send_line("stop");
        expect_one_legal_answer(engine, read_until_prefix(engine, "bestmove", 20000), position,
                                "stop number " + std::to_string(i));
    }
    expect_clean_exit(engine);
}

TEST(Threads, CountAndTablesChangeBetweenSearches) {
    // Up and down, with the table resized and cleared between the searches:
    // every search answers, and (under the address sanitizer) every table the
    // ended helpers held is freed.
    EngineProcess engine;
    engine.send_line("setoption name OwnBook value false");
    const std::string position = "position startpos moves e2e4 c7c5 g1f3 d7d6";
    const std::vector<std::vector<std::string>> steps = {
        {"setoption name Threads value 4"},
        {"setoption name Threads value 1"},
        {"setoption name Threads value 8", "setoption name Hash value 8"},
        {"setoption name Threads value 2", "ucinewgame"},
        {"setoption name Clear Hash", "setoption name Static evaluation cache size value 2"},
        {"setoption name Threads value 5", "setoption name Static evaluation cache value false"},
        {"setoption name Threads value 3", "setoption name Hash value 64", "setoption name Static evaluation cache value true"},
    };
    for (size_t i = 0; i < steps.size(); i++) {
        for (const auto& command : steps[i]) engine.send_line(command);
        engine.send_line(position);
        engine.send_line("go depth 6");
        expect_one_legal_answer(engine, read_until_prefix(engine, "bestmove"), position, "step " + std::to_string(i));
    }
    expect_clean_exit(engine);
}

// A GUI that ponders on a move that mates the engine (or analyses into a
// stalemate) meets a root without moves: the helpers have nothing to do, the
// main thread alone reports the result, once, and answers the GUI's next words
// at once, however many threads there are.
TEST(Threads, FinishedPositionAnswersOnceAndEndsOnTheGuisWord) {
    const std::string mated = "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
    const std::string stalemated = "position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1";
    enum class Ending { Stop, Quit, InputEnds, PonderhitThenStop };
    struct Case {
        int threads;
        std::string position, go;
        Ending ending;
    };
    const std::vector<Case> cases = {
        {4, mated, "go infinite", Ending::Quit},
        {4, mated, "go infinite", Ending::InputEnds},
        {8, stalemated, "go infinite", Ending::Quit},
        {8, stalemated, "go infinite", Ending::Stop},
        {4, mated, "go ponder wtime 5000 btime 5000", Ending::Stop},
        {3, stalemated, "go ponder wtime 5000 btime 5000", Ending::PonderhitThenStop},
        {16, mated, "go infinite", Ending::Stop},
        {1, stalemated, "go infinite", Ending::InputEnds},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.threads) + " threads, " + c.position + ", " + c.go;
        EngineProcess engine;
        engine.send_line("setoption name Threads value " + std::to_string(c.threads));
        engine.send_line(c.position);
        engine.send_line(c.go);
        engine.send_line("isready");
        std::vector<std::string> lines = read_until_prefix(engine, "readyok", 20000);
        ASSERT_FALSE(lines.empty()) << what;
        EXPECT_EQ(lines.back(), "readyok") << what;
        // Nothing more comes while the engine waits for the GUI.
        for (const auto& l : lines_for(engine, 300)) lines.push_back(l);
        const auto start = Clock::now();
        switch (c.ending) {
            case Ending::Quit: engine.send_line("quit"); break;
            case Ending::InputEnds: engine.close_input(); break;
            case Ending::PonderhitThenStop: engine.send_line("ponderhit"); [[fallthrough]];
            case Ending::Stop: engine.send_line("stop"); break;
        }
        const bool answers = c.ending == Ending::Stop || c.ending == Ending::PonderhitThenStop;
        if (answers) {
            for (const auto& l : read_until_prefix(engine, "bestmove", 5000)) lines.push_back(l);
            EXPECT_EQ(bestmove_of(lines), "0000") << what;
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << what << ": stop answered late";
            engine.send_line("quit");
        }
        EXPECT_EQ(engine.wait_exit(), 0) << what;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << what;
        EXPECT_EQ(engine.stderr_text(), "") << what;
        int results = 0, answers_seen = 0;
        for (const auto& l : lines) {
            if (starts_with(l, "info depth 0 score")) results++;
            if (starts_with(l, "bestmove")) answers_seen++;
        }
        EXPECT_EQ(results, 1) << what;
        EXPECT_EQ(answers_seen, answers ? 1 : 0) << what;
    }
}

TEST(Threads, QuitDuringASearchEndsAtOnce) {
    for (const bool close_instead : {false, true}) {
        EngineProcess engine;
        engine.send_line("setoption name Threads value 8");
        engine.send_line("position startpos moves e2e4");
        engine.send_line("go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto start = Clock::now();
        if (!close_instead) engine.send_line("quit");
        engine.close_input();
        const std::string out = engine.read_all(20000);
        EXPECT_EQ(out.find("bestmove"), std::string::npos);
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(engine.stderr_text(), "");
    }
}

}  // namespace
