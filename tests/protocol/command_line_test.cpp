// The words the engine takes on its command line, as a person types them at a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

struct ShellCase {
    const char* word;
    const char* output_begins;  // and a short answer: a few lines at most
};

TEST(CommandLine, HelpAndVersionAnswerAndExitWithoutReadingInput) {
    for (const ShellCase c : {ShellCase{"--version", "Vornaxel 1.0.1\n"},
                              ShellCase{"--help", "Usage: vornaxel [bench | --help | --version]\n"}}) {
        SCOPED_TRACE(c.word);
        EngineProcess engine(engine_dir(), engine_binary(), {c.word});
        // The input stays open: an engine that waited for commands would not exit.
        const std::string out = engine.read_all(5000);
        EXPECT_EQ(engine.wait_exit(2000), 0);
        EXPECT_EQ(out.rfind(c.output_begins, 0), 0u) << out;
        EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 12) << out;
        EXPECT_EQ(out.find("uciok"), std::string::npos);
        EXPECT_EQ(engine.stderr_text(), "");
    }
}

TEST(CommandLine, AnyOtherWordStartsTheEngine) {
    for (const char* word : {"--helpme", "-v", "uci"}) {
        SCOPED_TRACE(word);
        EngineProcess engine(engine_dir(), engine_binary(), {word});
        EXPECT_EQ(engine.startup_line(), STARTUP_LINE);
        engine.send_line("isready");
        engine.close_input();
        EXPECT_EQ(engine.read_all(), "readyok\n");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

}  // namespace
