#include <cstdio>
#include <cstring>
#include <string>

#include "uci/commands.h"
#include "uci/console.h"
#include "uci/main.h"
#include "uci/options.h"

namespace {

// The words a person types at a shell, answered before anything is set up
// (no start-up line, no tables): the engine's real interface is UCI.
bool answer_shell_word(const char* word) {
    if (std::strcmp(word, "--version") == 0) {
        std::printf("%s %s\n", vornaxel::ENGINE_NAME, vornaxel::ENGINE_VERSION);
        return true;
    }
    if (std::strcmp(word, "--help") == 0) {
        std::printf(
            "Usage: vornaxel [bench | --help | --version]\n"
            "A UCI chess engine: register it in a chess GUI, which starts it and talks to it\n"
            "over standard input and output. Started alone it reads UCI commands from the\n"
            "terminal (uci, position startpos, go movetime 1000, quit).\n"
            "  bench [HASH [THREADS [DEPTH]]]\n"
            "             search a fixed set of positions, print the node count, exit\n"
            "             with HASH MB of table, THREADS threads, to DEPTH (default 32 1 8)\n"
            "  --help     print this text and exit\n"
            "  --version  print the version and exit\n"
            "Options, files and commands: man vornaxel\n");
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && answer_shell_word(argv[1])) return 0;
    vornaxel::console_init();
    vornaxel::engine_init();
    // The one command the engine itself knows: run the benchmark and leave
    // (failing when it refused its arguments).
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        std::string arguments;
        for (int i = 2; i < argc; i++) arguments.append(argv[i]).append(" ");
        vornaxel::engine_quit(vornaxel::bench_command(arguments.c_str()) ? 0 : 1);
    }
    vornaxel::command_loop();
}
