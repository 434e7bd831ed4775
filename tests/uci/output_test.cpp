#include "uci/output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/timecontrol.h"
#include "uci/commands.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

class SearchOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        move_stack_alloc();
        SearchStatus = Thinking;
        InfoOutputOff = false;
    }
    void TearDown() override { set_position("startpos\n"); }

    // The move words of a line of moves in text, played from the current
    // position and taken back.
    static std::vector<Move> line_of(const std::string& text) {
        static PositionRecord start;
        save_position(start);
        std::vector<Move> line;
        std::istringstream in(text);
        for (std::string token; in >> token;) {
            const Move m = parse_move(token.c_str());
            EXPECT_NE(m, 0) << token;
            if (!m) break;
            make_move(m);
            Ply = 0;
            line.push_back(m);
        }
        restore_position(start);
        line.push_back(0);
        return line;
    }
    // The moves that print_pv_line shows of a line.
    static std::string printed_pv(const std::vector<Move>& line) {
        testing::internal::CaptureStdout();
        print_pv_line(line.data(), 5, 0, 1);
        const std::string out = testing::internal::GetCapturedStdout();
        const size_t pv = out.find(" pv ");
        return pv == std::string::npos ? out : out.substr(pv + 4);
    }
};

// The line shown ends with the move after which the game is drawn by rule:
// the fifty-move counter at 100 (also when that move gives check and the
// search looked at the reply), or a position standing for the third time,
// counted with the game's own moves. A second time, a capture or pawn move
// that starts the count again, or a line that stops short of the draw is
// shown whole; the position is left as it was.
TEST_F(SearchOutput, PrincipalVariationEndsWhereARuleDrawsTheGame) {
    struct Case {
        const char* position;
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"fen 4k3/8/8/8/8/8/8/R3K3 w - - 98 60", "a1a2 e8e7 a2a3 e7e6", "a1a2 e8e7 "},
        {"fen 4k3/8/8/8/8/8/8/R3K3 w - - 99 60", "a1a8 e8e7 a8a1", "a1a8 "},
        {"fen 4k3/8/8/8/8/8/8/R3K3 b - - 98 60", "e8f8 a1a8 f8g7 a8a1", "e8f8 a1a8 "},
        {"fen 4k3/8/8/8/8/8/r7/R3K3 w - - 98 60", "a1a2 e8e7 a2a3 e7e6", "a1a2 e8e7 a2a3 e7e6 "},
        {"fen 4k3/8/8/8/8/8/8/R3K3 w - - 97 60", "a1a2 e8e7", "a1a2 e8e7 "},
        {"startpos", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4 e7e5",
         "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 "},
        {"startpos", "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5", "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 "},
        {"startpos moves g1f3 g8f6 f3g1 f6g8", "g1f3 g8f6 f3g1 f6g8 e2e4", "g1f3 g8f6 f3g1 f6g8 "},
    };
    for (const Case& c : cases) {
        set_position((std::string(c.position) + "\n").c_str());
        const uint64_t key = HashKey;
        const int rule50 = Rule50, game_ply = GamePly;
        EXPECT_EQ(printed_pv(line_of(c.line)), std::string(c.shown) + "\n") << c.position << " / " << c.line;
        EXPECT_EQ(HashKey, key);
        EXPECT_EQ(Rule50, rule50);
        EXPECT_EQ(GamePly, game_ply);
        EXPECT_EQ(Ply, 0);
    }
}

// The current line stops before a null move: it is no move of the game, and
// "0000" would read as one.
TEST_F(SearchOutput, CurrentLineEndsBeforeTheFirstNullMove) {
    set_position("startpos\n");
    const std::vector<Move> line = line_of("e2e4 e7e5 g1f3");
    struct Case {
        std::vector<Move> moves;
        const char* shown;
    };
    const Case cases[] = {
        {{line[0], line[1], line[2]}, "e2e4 e7e5 g1f3 "},
        {{line[0], 0, line[1]}, "e2e4 "},
        {{0, line[0]}, ""},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.moves.size(); i++) PlyStack[i].move = c.moves[i];
        Ply = int(c.moves.size());
        testing::internal::CaptureStdout();
        print_current_line();
        const std::string out = testing::internal::GetCapturedStdout();
        Ply = 0;
        EXPECT_EQ(out, std::string("info currline ") + c.shown + "\n");
    }
}

}  // namespace
}  // namespace vornaxel
