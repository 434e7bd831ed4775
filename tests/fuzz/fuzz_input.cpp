// Fuzz target: everything the engine parses from outside. A session of command
// lines (and with them FEN texts, move lists, option values and go parameters),
// or, after a first byte 1, one FEN text, or, after a first byte 2, 3 or 4,
// the bytes of a kpk.bin, a book.bin or a learn.bin. Built with libFuzzer by "make fuzz"; the corpus is replayed by
// a plain driver in the normal test suite.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/position.h"
#include "book/book.h"
#include "book/learn.h"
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

// Large tables only cost time: the sizing itself is tested elsewhere. A table
// is allocated as soon as its option is set, so the bounds its values are
// clamped to are lowered.
void keep_tables_small() {
    find_option("Hash")->max = 8;
    find_option("Static evaluation cache size")->max = 2;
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

// A file the engine reads, written from the fuzzer's bytes; empty when it cannot be written.
std::string write_scratch_file(const char* what, const void* data, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/vornaxel-fuzz-%s-%d", what, int(getpid()));
    FILE* f = std::fopen(path, "wb");
    if (!f) return "";
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

void fuzz_kpk(const char* data, size_t size) {
    static uint8_t kept[KPK_BITBASE_SIZE];
    std::memcpy(kept, KpkBitbase, sizeof kept);
    const std::string path = write_scratch_file("kpk", data, size);
    if (!path.empty() && kpk_load_file(path.c_str())) {
        set_fen("8/8/8/4k3/8/8/3P4/4K3 w - - 0 1");
        apply_settings();
        evaluate();
    }
    if (!path.empty()) std::remove(path.c_str());
    std::memcpy(KpkBitbase, kept, sizeof kept);
}

// The first byte's low bit gives every record the start position's key, so that
// the moves and weights, not only the key search, meet the engine.
void fuzz_book(const char* data, size_t size) {
    if (size == 0) return;
    std::string records(data + 1, size - 1);
    if (data[0] & 1) {
        BookEntry e;
        book_encode(HashKey, 0, 0, 0, e);
        for (size_t i = 0; i + sizeof e.key <= records.size(); i += BOOK_RECORD_SIZE)
            std::memcpy(&records[i], e.key, sizeof e.key);
    }
    const std::string path = write_scratch_file("book", records.data(), records.size());
    if (path.empty()) return;
    if (book_open_file(path.c_str(), 0)) {
        handle_command("setoption name OwnBook value true");
        bounded_go("wtime 100 btime 100");
    }
    book_close();
    std::remove(path.c_str());
}

// The bytes fill the table from its start; the first byte's low bit puts the
// first record into the start position's slot under its key, and its second
// bit keeps the file at the fuzzer's length (a size the engine must refuse).
void fuzz_learn(const char* data, size_t size) {
    if (size == 0) return;
    static uint8_t table[LEARN_FILE_SIZE];
    std::memset(table, 0, sizeof table);
    const size_t n = std::min(size - 1, sizeof table);
    std::memcpy(table, data + 1, n);
    if ((data[0] & 1) && n >= sizeof(LearnEntry)) {
        uint8_t* slot = table + (HashKey & (LEARN_SLOTS - 1)) * sizeof(LearnEntry);
        std::memmove(slot, table, sizeof(LearnEntry));
        for (int i = 0; i < 8; i++) slot[i] = uint8_t(HashKey >> (8 * i));
    }
    const std::string path = write_scratch_file("learn", table, (data[0] & 2) ? n : sizeof table);
    if (path.empty()) return;
    if (learn_load_file(path.c_str())) {
        handle_command("setoption name Position learning value true");
        handle_command("setoption name OwnBook value false");
        bounded_go("wtime 100000 btime 100000");
        set_position("startpos moves e2e4");
        bounded_go("wtime 100000 btime 100000");
    }
    learn_reset();
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepare_once();
    // Every input starts from a fresh session.
    register_all_options();
    keep_tables_small();
    set_position("startpos");
    const char* data = reinterpret_cast<const char*>(bytes);
    if (size > 0 && data[0] == 1) fuzz_fen(data + 1, size - 1);
    else if (size > 0 && data[0] == 2) fuzz_kpk(data + 1, size - 1);
    else if (size > 0 && data[0] == 3) fuzz_book(data + 1, size - 1);
    else if (size > 0 && data[0] == 4) fuzz_learn(data + 1, size - 1);
    else fuzz_session(data, size);
    return 0;
}
