#include <cstring>

#include "uci/commands.h"
#include "uci/console.h"
#include "uci/main.h"

int main(int argc, char** argv) {
    vornaxel::console_init();
    vornaxel::engine_init();
    // The one argument the program knows: run the benchmark and leave.
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        vornaxel::bench_command();
        vornaxel::engine_quit();
    }
    vornaxel::command_loop();
}
