// The position command and the tester commands, through the real binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// One command a line.
std::string run(const std::vector<std::string>& lines, int* status = nullptr) {
    std::vector<std::string> pieces;
    for (const auto& l : lines) pieces.push_back(l + "\n");
    std::string errors;
    std::string out = run_session(pieces, status, &errors);
    EXPECT_EQ(errors, "");
    return out;
}

// The "Fen:" line of the d command after the given commands.
std::string fen_after(const std::vector<std::string>& lines) {
    std::vector<std::string> all = lines;
    all.push_back("d");
    std::string out = run(all);
    size_t at = out.find("Fen: ");
    if (at == std::string::npos) return "(no fen) " + out;
    return out.substr(at + 5, out.find('\n', at) - at - 5);
}

TEST(PositionCommand, SetsUpAndPlaysMoves) {
    struct Case {
        std::vector<std::string> commands;
        std::string fen;
    };
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::vector<Case> cases = {
        {{"position startpos"}, start},
        {{"position"}, start},
        {{"position startpos moves e2e4 e7e5 g1f3"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {{"POSITION STARTPOS MOVES e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {{"position startpos moves e2e4", "position moves e7e5"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {{"position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 5 40 MoVeS e1g1"}, "4k3/8/8/8/8/8/8/R4RK1 b - - 6 40"},
        // Castling later in a list that starts with the side to move in check.
        {{"position fen 4k3/8/8/8/1b6/8/8/RN2K2R w KQ - 0 1 moves b1c3 b4a5 e1g1"},
         "4k3/8/8/b7/8/2N5/8/R4RK1 b - - 3 2"},
        // Any white space between the fields; the full-move number is kept.
        {{"position fen 8/8/8/8/8/8/8/k6K  w \t -  -  2   9"}, "8/8/8/8/8/8/8/k6K w - - 2 9"},
        // An en-passant square whose double step could not have been made is dropped.
        {{"position fen rn1qkbnr/pppbpppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
         "rn1qkbnr/pppbpppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"},
        {{"position fen rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
         "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        // A rejected FEN leaves the previous position in place.
        {{"position startpos moves e2e4", "position fen 8/8/8/8/8/8/8/8 w - - 0 1"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(fen_after(c.commands), c.fen) << c.commands.back();
}

TEST(PositionCommand, XFenCastlingLettersInChess960) {
    struct Case {
        bool chess960;
        std::string fen, shown;
        int moves;  // perft 1
    };
    const std::vector<Case> cases = {
        // K and Q name the outermost rook on that side of the king.
        {true, "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w KQkq - 0 1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1", 24},
        {true, "1r2k1rr/pppppppp/8/8/8/8/PPPPPPPP/1R2K1RR w KQkq - 0 1",
         "1r2k1rr/pppppppp/8/8/8/8/PPPPPPPP/1R2K1RR w HBhb - 0 1", 23},  // the h-rook is blocked
        {true, "4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", 15},  // no rook: no right
        {true, "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1", 24},
        // In standard chess the letters keep their standard squares.
        {false, "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w KQkq - 0 1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w - - 0 1", 22},
    };
    for (const Case& c : cases) {
        std::string out = run({std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false"),
                               "position fen " + c.fen, "perft 1", "d"});
        EXPECT_NE(out.find("Fen: " + c.shown + "\n"), std::string::npos) << c.fen << "\n" << out;
        EXPECT_NE(out.find("\nNodes searched: " + std::to_string(c.moves) + "\n"), std::string::npos) << c.fen;
    }
}

TEST(PositionCommand, ReportsEveryIllegalToken) {
    std::string long_token(40, 'q');
    int status = -1;
    std::string out = run({"position startpos moves e2e4 e2e4 e7e5 zz " + long_token + " g1f3", "d"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.substr(0, out.find(" +")),
              "Illegal move: e2e4\nIllegal move: zz\nIllegal move: " + long_token.substr(0, 23) + "\n");
    EXPECT_NE(out.find("Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"), std::string::npos);
}

TEST(PositionCommand, TokenWithCharactersAfterTheMoveIsIllegal) {
    struct Case {
        std::string command, illegal, fen;
    };
    const std::vector<Case> cases = {
        {"position startpos moves e2e4e5 e2e4 g8f6x g8f6", "Illegal move: e2e4e5\nIllegal move: g8f6x\n",
         "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2"},
        // Five characters only with the promotion piece last.
        {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8k e7e8qq e7e8Q e7e8n", "Illegal move: e7e8k\n"
         "Illegal move: e7e8qq\nIllegal move: e7e8Q\n", "k3N3/8/8/8/8/8/8/4K3 b - - 0 1"},
    };
    for (const Case& c : cases) {
        const std::string out = run({c.command, "d"});
        EXPECT_EQ(out.substr(0, out.find(" +")), c.illegal) << c.command;
        EXPECT_NE(out.find("Fen: " + c.fen + "\n"), std::string::npos) << c.command << "\n" << out;
    }
}

TEST(PositionCommand, MoveIntoCheckIsRefused) {
    std::string out = run({"position fen 4k3/4r3/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e1d1", "d"});
    EXPECT_EQ(out.substr(0, out.find(" +")), "Illegal move: e1e2\n");
    EXPECT_NE(out.find("Fen: 4k3/4r3/8/8/8/8/8/3K4 b - - 1 1"), std::string::npos);
}

TEST(PositionCommand, RefusedFenPrintsErrorAndItsReason) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "the FEN has no side to move"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "a rank of the FEN has more than eight squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - - 0 1", "the FEN placement holds a character that is no piece"},
        {"4k3/8/PPPPPPPP/P7/8/8/8/4K3 w - - 0 1", "a side has more than eight pawns"},
        {"4k3/8/8/8/QQQQQQQQ/QQQQQQQQ/8/4K3 w - - 0 1", "a side has more than sixteen men"},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", "a pawn stands on the first or last rank"},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "each side needs exactly one king"},
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "each side needs exactly one king"},
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},
    };
    for (const Case& c : cases) {
        // The moves of the refused command are not played, and go plays no move of
        // another position until a valid one arrives.
        std::string out = run({"position startpos moves e2e4", std::string("position fen ") + c.fen + " moves e1d1",
                               "go depth 1", "position moves e7e5", "go depth 1", "isready"});
        EXPECT_EQ(out, std::string("Error!\ninfo string ") + c.reason + "\nbestmove 0000 \nbestmove 0000 \nreadyok\n")
            << c.fen;
    }
    std::string out = run({"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN", "isready"});
    EXPECT_EQ(out, "Error!\ninfo string the FEN has no side to move\nreadyok\n");
    out = run({"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "position startpos", "go depth 1"});
    EXPECT_NE(out.find("bestmove "), std::string::npos);
    EXPECT_EQ(out.find("bestmove 0000"), std::string::npos);
}

TEST(PositionCommand, CommandOfAnyLengthEndsInTheRightPosition) {
    // 1500 plies in one line (far beyond 4096 bytes): knights out and back, then
    // two pawn moves, so that the end of the line shows in the FEN.
    std::string line = "position startpos moves";
    for (int i = 0; i < 374; i++) line += " g1f3 g8f6 f3g1 f6g8";
    line += " e2e4 e7e5 g1f3 g8f6";
    const std::string fen = fen_after({line});
    EXPECT_EQ(fen, "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 751");
}

TEST(PositionCommand, GameLongerThanTheKeyHistory) {
    // Moves added to the current position accumulate in the key history; thousands
    // of plies must neither overflow it nor lose the recent keys.
    std::vector<std::string> commands = {"position startpos"};
    for (int i = 0; i < 1500; i++) commands.push_back("position moves g1f3 g8f6 f3g1 f6g8");
    commands.push_back("perft 2");
    commands.push_back("d");
    int status = -1;
    std::string out = run(commands, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Nodes searched: 400"), std::string::npos);
    EXPECT_NE(out.find("Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 6000 3001"), std::string::npos);
}

TEST(TesterCommands, PerftDividesByRootMove) {
    std::string out = run({"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "perft 1"});
    EXPECT_EQ(out,
              "e1f2: 1\ne1e2: 1\ne1d2: 1\ne1f1: 1\ne1d1: 1\nh1h2: 1\nh1h3: 1\nh1h4: 1\nh1h5: 1\n"
              "h1h6: 1\nh1h7: 1\nh1h8: 1\nh1g1: 1\nh1f1: 1\ne1g1: 1\n\nNodes searched: 15\n");
    std::string start = run({"perft 3", "d"});
    EXPECT_NE(start.find("\nNodes searched: 8902\n"), std::string::npos);
    // perft leaves the position as it was.
    EXPECT_NE(start.find("Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), std::string::npos);
}

TEST(TesterCommands, DisplayShowsBoardFenAndKey) {
    std::string out = run({"d"});
    EXPECT_EQ(out.substr(0, 35), " +---+---+---+---+---+---+---+---+\n");
    EXPECT_NE(out.find(" | r | n | b | q | k | b | n | r | 8\n"), std::string::npos);
    EXPECT_NE(out.find("Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"), std::string::npos);
    EXPECT_NE(out.find("Key: "), std::string::npos);
    std::string chess960 = run({"position fen "
                                "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "d"});
    EXPECT_NE(chess960.find("Fen: bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9\n"),
              std::string::npos);
}

class StartupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vornaxel-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "elsewhere");
        // A copy of the binary alone in a folder.
        binary_ = dir_ / std::filesystem::path(engine_binary()).filename();
        std::filesystem::copy_file(engine_binary(), binary_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The static score of a won king-and-pawn ending: 5350 by the real bitbase,
    // 0 by a table of zeros.
    std::string kpk_eval(const std::filesystem::path& workdir) {
        EngineProcess engine(workdir.string(), binary_.string());
        engine.send_line("position fen 8/3P4/8/8/8/k7/8/K7 w - - 0 1");
        engine.send_line("eval");
        engine.close_input();
        const std::string out = engine.read_all();
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_EQ(engine.stderr_text(), "");
        return out;
    }

    static void put_kpk(const std::filesystem::path& folder, int size) {
        std::filesystem::remove(folder / "kpk.bin");
        if (size >= 0) std::ofstream(folder / "kpk.bin", std::ios::binary) << std::string(size_t(size), '\0');
    }

    std::filesystem::path dir_;
    std::filesystem::path binary_;
};

TEST_F(StartupFiles, TheBinaryCarriesItsBitbaseAndAKpkFileIsReadWhenItIsWhole) {
    const std::string real = "info string static eval 5350\n";
    const std::string zeros = "info string static eval 0\n";
    // Missing, or of the wrong size: passed over for the built-in table.
    for (int size : {-1, 0, 100, 24575, 24577}) {
        put_kpk(dir_, size);
        EXPECT_EQ(kpk_eval(dir_), real) << size;
        EXPECT_EQ(kpk_eval(dir_ / "elsewhere"), real) << size;
    }
    // A whole file is read: beside the executable, and in the working directory first.
    put_kpk(dir_, 24576);
    EXPECT_EQ(kpk_eval(dir_ / "elsewhere"), zeros);
    put_kpk(dir_, -1);
    put_kpk(dir_ / "elsewhere", 24576);
    EXPECT_EQ(kpk_eval(dir_ / "elsewhere"), zeros);
}

TEST_F(StartupFiles, BenchRunsAloneAndEndsWithItsTotalsOnOneLine) {
    EngineProcess engine(dir_.string(), binary_.string(), {"bench"});
    engine.close_input();
    const std::string out = engine.read_all(60000);
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(engine.stderr_text(), "");
    // The number that follows `label` on its line.
    auto value_after = [&](const std::string& label) {
        const size_t at = out.find(label);
        if (at == std::string::npos) return std::string();
        const size_t from = at + label.size();
        return out.substr(from, out.find('\n', from) - from);
    };
    const std::string nodes = value_after("\nNodes searched: ");
    const std::string nps = value_after("\nNodes/second: ");
    ASSERT_FALSE(nodes.empty() || nps.empty()) << out;
    const std::string last_line = "\n" + nodes + " nodes " + nps + " nps\n";
    ASSERT_GE(out.size(), last_line.size());
    EXPECT_EQ(out.substr(out.size() - last_line.size()), last_line) << out;
}

}  // namespace
