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
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1"},
        {{"POSITION STARTPOS MOVES e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {{"position startpos moves e2e4", "position moves e7e5"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
        {{"position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 5 40 MoVeS e1g1"}, "4k3/8/8/8/8/8/8/R4RK1 b - - 6 1"},
        // Castling later in a list that starts with the side to move in check.
        {{"position fen 4k3/8/8/8/1b6/8/8/RN2K2R w KQ - 0 1 moves b1c3 b4a5 e1g1"},
         "4k3/8/8/b7/8/2N5/8/R4RK1 b - - 3 1"},
        // A rejected FEN leaves the previous position in place.
        {{"position startpos moves e2e4", "position fen 8/8/8/8/8/8/8/8 w - - 0 1"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(fen_after(c.commands), c.fen) << c.commands.back();
}

TEST(PositionCommand, ReportsEveryIllegalToken) {
    std::string long_token(40, 'q');
    int status = -1;
    std::string out = run({"position startpos moves e2e4 e2e4 e7e5 zz " + long_token + " g1f3", "d"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.substr(0, out.find(" +")),
              "Illegal move: e2e4\nIllegal move: zz\nIllegal move: " + long_token.substr(0, 23) + "\n");
    EXPECT_NE(out.find("Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1"), std::string::npos);
}

TEST(PositionCommand, MoveIntoCheckIsRefused) {
    std::string out = run({"position fen 4k3/4r3/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e1d1", "d"});
    EXPECT_EQ(out.substr(0, out.find(" +")), "Illegal move: e1e2\n");
    EXPECT_NE(out.find("Fen: 4k3/4r3/8/8/8/8/8/3K4 b - - 1 1"), std::string::npos);
}

TEST(PositionCommand, MalformedFenPrintsError) {
    std::string out = run({"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "isready"});
    EXPECT_EQ(out, "Error!\nreadyok\n");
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
    EXPECT_NE(out.find("Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 6000 1"), std::string::npos);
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
    EXPECT_NE(chess960.find("Fen: bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 1\n"),
              std::string::npos);
}

class StartupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vornaxel-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(StartupFiles, BitbaseIsFoundBesideTheExecutable) {
    EngineProcess engine(dir_.string());
    engine.send_line("isready");
    engine.close_input();
    EXPECT_EQ(engine.read_all(), "readyok\n");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST_F(StartupFiles, MissingOrWrongSizedBitbaseStopsTheEngine) {
    // A copy of the binary alone in a folder finds no kpk.bin anywhere.
    const auto binary = dir_ / "vornaxel";
    std::filesystem::copy_file(VORNAXEL_BINARY, binary);
    for (int size : {-1, 0, 100, 24575, 24577}) {
        std::filesystem::remove(dir_ / "kpk.bin");
        if (size >= 0) std::ofstream(dir_ / "kpk.bin", std::ios::binary) << std::string(size_t(size), '\xff');
        EngineProcess engine(dir_.string(), binary.string());
        engine.send_line("isready");
        EXPECT_EQ(engine.read_all(), "kpk.bin not found!\n") << size;
        EXPECT_EQ(engine.wait_exit(), 0) << size;
    }
}

}  // namespace
