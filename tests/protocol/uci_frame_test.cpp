// The process frame as a GUI sees it: identification, dispatch, robustness, exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// One element a line, without the newline that joined adds. The match is byte for byte: the check,
// button and string lines end in a blank, the spin lines do not. The UCI_EngineAbout text is one
// element made of two adjacent literals, so no comma may come between them.
const std::vector<std::string> ExpectedUciReply = {
    "id name Vornaxel 1.0.1",
    "id author the Vornaxel developers",
    "option name Hash type spin default 32 min 1 max 1048576",
    "option name Threads type spin default 1 min 1 max 1024",
    "option name Aggressiveness type spin default 150 min 0 max 200",
    "option name Cowardice type spin default 100 min 0 max 200",
    "option name Passed pawns type spin default 140 min 0 max 200",
    "option name Pawn structure type spin default 150 min 0 max 200",
    "option name Mobility (middle game) type spin default 130 min 0 max 200",
    "option name Mobility (endgame) type spin default 110 min 0 max 200",
    "option name Space type spin default 100 min 0 max 200",
    "option name Development type spin default 130 min 0 max 200",
    "option name Static evaluation cache type check default true ",
    "option name Static evaluation cache size type spin default 4 min 1 max 64",
    "option name Static null move pruning type check default true ",
    "option name Static pruning depth type spin default 2 min 1 max 4",
    "option name Checks in quiescence search type spin default 3 min 0 max 11",
    "option name Position learning type check default false ",
    "option name Clear position learning type button ",
    "option name Clear Hash type button ",
    "option name Ponder type check default false ",
    "option name OwnBook type check default true ",
    "option name MultiPV type spin default 1 min 1 max 512",
    "option name UCI_Chess960 type check default false ",
    "option name UCI_ShowCurrLine type check default false ",
    "option name UCI_AnalyseMode type check default false ",
    "option name UCI_EngineAbout type string default Vornaxel 1.0.1 by the Vornaxel developers, "
    "https://vornaxel.example.org ",
    "option name UCI_LimitStrength type check default false ",
    "option name UCI_Elo type spin default 1500 min 500 max 2050",
    "option name Move Overhead type spin default 50 min 0 max 5000",
    "option name SyzygyPath type string default <empty> ",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true ",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
    "uciok",
};

// Also requires an empty error stream; EXPECT_EQ does not return early, so the output still
// reaches the caller's checks. Pieces carry their own newlines, so one line may span two pieces.
std::string session(const std::vector<std::string>& pieces, int* status = nullptr) {
    std::string errors;
    std::string out = run_session(pieces, status, &errors);
    EXPECT_EQ(errors, "");
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(UciFrame, StartupLineNamesTheEngineBeforeAnyInput) {
    EngineProcess engine;  // it waits for the first line
    EXPECT_EQ(engine.startup_line(), STARTUP_LINE);
    engine.send_line("isready");
    // Without more input the engine ends, which gives read_all an end to read to.
    engine.close_input();
    EXPECT_EQ(engine.read_all(), "readyok\n");  // once only
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Setting Hash to 64 must print nothing and leave the second listing at default 32. The status
// starts at -1, so a session that never stores one fails.
TEST(UciFrame, UciReplyIsExactAndSetoptionKeepsListedDefaults) {
    int status = -1;
    std::string out = session({"uci\n", "setoption name Hash value 64\n", "setoption name Ponder value true\n",
                               "uci\n", "quit\n"},
                              &status);
    EXPECT_EQ(out, joined(ExpectedUciReply) + joined(ExpectedUciReply));
    EXPECT_EQ(status, 0);
}

TEST(UciFrame, CommandWordsMatchAsWholeWordsInAnyCase) {
    struct Case {
        std::string input;
        std::string output;
    };
    // gobble and goat begin with go, isreadyx with isready: a match on the first letters alone
    // would take them for commands. Text after the word is ignored, and a carriage return is not
    // part of it. No case sends quit, so status 0 here comes from end of input.
    const std::vector<Case> cases = {
        {"IsReady\n", "readyok\n"},
        {"ISREADY now\n", "readyok\n"},
        {"ucinewgame\n", ""},
        {"UCINEWGAME\n", ""},
        {"ucinew\n", ""},
        {"UCI\n", joined(ExpectedUciReply)},
        {"uci\r\n", joined(ExpectedUciReply)},
        {"isreadyx\n", ""},
        {"gobble\n", ""},
        {"goat\n", ""},
        {"\n", ""},
        {"hello world\n", ""},
        {"stop\n", ""},
        {"ponderhit\n", ""},
        {" isready\n", "readyok\n"},  // leading blanks and tabs are skipped
        {"\t \tisready\n", "readyok\n"},
    };
    for (const auto& c : cases) {
        int status = -1;
        EXPECT_EQ(session({c.input}, &status), c.output) << c.input;
        EXPECT_EQ(status, 0) << c.input;
    }
}

TEST(UciFrame, QuitAndEndOfInputEndWithStatusZero) {
    for (const std::vector<std::string>& input :
         {std::vector<std::string>{"quit\n", "isready\n"}, {"quit now\n", "isready\n"}, {" quit\r\n", "isready\n"},
          {}, {"isready"}, {"quitx\n", "isready"}}) {
        int status = -1;
        std::string out = session(input, &status);
        EXPECT_EQ(status, 0);
        // An isready after quit must stay unanswered. It is answered after quitx, which is no
        // command, and also when end of input takes the place of its newline. The empty check
        // comes first because input[0] needs an element.
        const bool answers = !input.empty() && (input[0] == "isready" || input[0] == "quitx\n");
        EXPECT_EQ(out, answers ? "readyok\n" : "") << (input.empty() ? "" : input[0]);
    }
}

TEST(UciFrame, HostileInputNeverBreaksTheProcess) {
    std::string long_line(10000, 'x');
    // A reader that cut the line after the 4095 fillers would take the rest for a command and
    // print a second readyok.
    std::string long_isready = std::string(4095, 'y') + "isready\n";  // one line, no command
    std::string high_bytes;
    // The counter is an int, since an unsigned char could not pass 0xff and the loop would not
    // end.
    for (int b = 0x80; b <= 0xff; b++) high_bytes += char(b);
    std::string long_name(300, 'N');
    int status = -1;
    // The byte 0xc9 is the letter I (0x49) with its top bit set, so a reader that dropped that bit
    // would see ISREADY and answer.
    std::string out = session(
        {long_line + "\n", long_isready, high_bytes + "\n", "\xc9SREADY\n",
         "setoption name " + long_name + " value 1\n", "setoption name MultiPV value " + std::string(500, '9') + "\n",
         "setoption name Hash value -99999999999999999999\n", "setoption name Hash value abc\n",
         "setoption name UCI_EngineAbout value " + std::string(400, 'v') + "\n", "setoption name value\n",
         "setoption name \n", "setoption name", "\nisready\n"},
        &status);
    // Four names are unknown: the long one, echoed uncut, and three empty ones, the last of them
    // ended by the newline that opens the next piece. The bad numbers and the overlong text for
    // known options print nothing. The closing readyok shows that the process still reads
    // commands.
    EXPECT_EQ(out, "info string No such option: " + long_name +
                       "\ninfo string No such option: \ninfo string No such option: \n"
                       "info string No such option: \nreadyok\n");
    EXPECT_EQ(status, 0);
}

// The GUI, or a tester at the keyboard, learns of a name the engine lacks.
TEST(UciFrame, UnknownOptionNameIsAnsweredAndTheListingStaysAsItWas) {
    int status = -1;
    const std::string out = session({"setoption name Contempt value 20\n", "setoption name Hash value 16\n",
                                     "setoption name NoSuchButton\r\n", "uci\n", "quit\n"},
                                    &status);
    // The known Hash gets no answer, and the carriage return after NoSuchButton is not echoed with
    // the name.
    EXPECT_EQ(out, "info string No such option: Contempt\ninfo string No such option: NoSuchButton\n" +
                       joined(ExpectedUciReply));
    EXPECT_EQ(status, 0);
}

}  // namespace
