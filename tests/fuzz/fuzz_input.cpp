// Fuzz target: everything the engine parses from outside. A session of command
// lines (and with them FEN texts, move lists, option values and go parameters),
// or, after a first byte 1, one FEN text, or, after a first byte 2, the bytes
// of a kpk.bin. Built with libFuzzer by "make fuzz"; the corpus is replayed by
// a plain driver in the normal test suite.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/kpk.h"
#include "search/timecontrol.h"
#include "uci/commands.h"
#include "uci/main.h"
#include "uci/options.h"

namespace {

using namespace vornaxel;

void prepare_once() {
    static bool done = false;
    if (done) return;
    done = true;
    // The engine's answers are of no interest here, only what it does to itself.
    if (!std::getenv("VORNAXEL_FUZZ_OUTPUT") && !std::freopen("/dev/null", "w", stdout)) std::abort();
    init_tables();
    InputPollOff = true;  // the session is the input: nobody sends stop
}

// A search bounded in nodes and time whatever the line asks: nothing would end
// a ponder or infinite search here.
void bounded_go(const char* text) {
    static GoLimits limits;
    parse_go(text, limits);
    limits.ponder = 0;
    if (limits.nodes <= 0 || limits.nodes > 3000) limits.nodes = 3000;
    if (limits.movetime > 50) limits.movetime = 50;
    run_go(limits);
}

// Large tables only cost time: the sizing itself is tested elsewhere.
void keep_tables_small() {
    if (option_int("Hash") > 8) set_option("Hash value 8");
    if (option_int("Static evaluation cache size") > 2) set_option("Static evaluation cache size value 2");
}

void session_line(const char* line) {
    const char* rest = nullptr;
    if (command_word_is(line, "quit") || command_word_is(line, "bench")) return;  // the end, or only slow
    if (command_word_is(line, "go", &rest)) {
        bounded_go(rest);
    } else if (command_word_is(line, "perft", &rest)) {
        perft_command(std::atoi(rest) > 2 ? "2" : rest);
    } else {
        handle_command(line);
    }
    keep_tables_small();
}

void fuzz_session(const char* data, size_t size) {
    std::string line;
    for (size_t i = 0; i < size; i++) {
        line += data[i];
        if (data[i] == '\n' || i + 1 == size) {
            session_line(line.c_str());
            line.clear();
        }
    }
}

void fuzz_fen(const char* data, size_t size) {
    if (size == 0) return;
    const std::string text(data + 1, size - 1);
    if (!set_fen(text.c_str(), data[0] & 1)) return;
    char fen[128];
    position_to_fen(fen, sizeof fen, data[0] & 1);
    apply_settings();
    evaluate();
    perft_command("2");
    bounded_go("depth 3");
}

void fuzz_kpk(const char* data, size_t size) {
    static uint8_t kept[KPK_BITBASE_SIZE];
    std::memcpy(kept, KpkBitbase, sizeof kept);
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/vornaxel-fuzz-kpk-%d", int(getpid()));
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        if (kpk_load_file(path)) {
            set_fen("8/8/8/4k3/8/8/3P4/4K3 w - - 0 1");
            apply_settings();
            evaluate();
        }
        std::remove(path);
    }
    std::memcpy(KpkBitbase, kept, sizeof kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepare_once();
    // Every input starts from a fresh session.
    register_all_options();
    set_position("startpos");
    const char* data = reinterpret_cast<const char*>(bytes);
    if (size > 0 && data[0] == 1) fuzz_fen(data + 1, size - 1);
    else if (size > 0 && data[0] == 2) fuzz_kpk(data + 1, size - 1);
    else fuzz_session(data, size);
    return 0;
}
