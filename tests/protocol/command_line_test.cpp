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

// As testers type it for other engines: bench HASH THREADS DEPTH, or a refusal
// that says why and searches nothing.
TEST(CommandLine, BenchTakesHashThreadsAndDepthOrRefusesThem) {
    {
        EngineProcess engine(engine_dir(), engine_binary(), {"bench", "16", "1", "3"});
        engine.close_input();
        const std::string out = engine.read_all(60000);
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_NE(out.find(", depth 3, hash 16 MB, threads 1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\nNodes searched: "), std::string::npos) << out;
    }
    {
        EngineProcess engine(engine_dir(), engine_binary(), {"bench", "16", "x"});
        engine.close_input();
        const std::string out = engine.read_all(60000);
        EXPECT_EQ(engine.wait_exit(), 1);
        EXPECT_EQ(out,
                  "info string bench [hash MB [threads [depth]]]: threads is a number from 1 to 1024, not \"x\"\n");
        EXPECT_EQ(engine.stderr_text(), "");
    }
}

}  // namespace
