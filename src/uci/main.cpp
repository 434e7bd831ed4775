#include "uci/main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book.h"
#include "book/learn.h"
#include "eval/evaltables.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/console.h"
#include "uci/options.h"

namespace vornaxel {

int prefix_match(const char* text, const char* word, int n) {
    for (int i = 0; i < n; i++) {
        int a = CaseFoldTable[static_cast<uint8_t>(text[i])];
        int b = CaseFoldTable[static_cast<uint8_t>(word[i])];
        if (a != b) return a - b;
        if (text[i] == '\0') return 0;
    }
    return 0;
}

namespace {
bool TablesBuilt = false;
bool LearningLoaded = false;
}  // namespace

void init_tables() {
    if (TablesBuilt) return;
    // The rank tables are compile-time constants.
    init_zobrist();
    clear_board();
    mirror_psq();
    init_delta_table();
    init_distance();
    tt_resize(32);
    pawn_table_alloc();
    init_eval_tables();
    register_all_options();
    TablesBuilt = true;
    set_fen(START_FEN);
}

void engine_init() {
    init_tables();
    if (!kpk_load()) {
        std::printf("kpk.bin not found!\n");
        engine_quit();
    }
    book_open();
    learn_load();
    LearningLoaded = true;
    set_fen(START_FEN);
}

void engine_quit() {
    tt_free();
    pawn_table_free();
    book_close();
    // A shutdown during start-up leaves learn.bin as it was.
    if (LearningLoaded) learn_save();
    std::exit(0);
}

namespace {

using Handler = void (*)(const char* text);

struct Command {
    const char* word;
    int compared;  // characters compared with prefix_match
    Handler handler;
};

void ignore(const char*) {}
void uci(const char*) { print_uci_header(); }
void isready(const char*) { std::printf("readyok\n"); }
void quit(const char*) { engine_quit(); }

// Order matters: prefixes decide, so "ucinewgame" is tested before "uci".
constexpr Command Commands[] = {
    {"ucinewgame", 10, ignore},
    {"uci", 3, uci},
    {"isready", 7, isready},
    {"position", 8, set_position},
    {"quit", 4, quit},
    {"go", 2, go_command},
    {"setoption name", 14, set_option},
};

// Commands for testers, which GUIs never send: matched as whole words, after the
// protocol's own commands so that none of those changes meaning.
void display(const char*) { display_command(); }
void eval(const char*) { eval_command(); }
void bench(const char*) { bench_command(); }
constexpr Command TesterCommands[] = {
    {"perft", 5, perft_command},
    {"d", 1, display},
    {"eval", 4, eval},
    {"bench", 5, bench},
};

bool word_ends(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* handler_text(const char* line, int word_length) {
    size_t offset = size_t(word_length) + 1;
    return std::strlen(line) < offset ? "" : line + offset;
}

}  // namespace

void handle_command(const char* line) {
    for (const Command& c : Commands) {
        if (prefix_match(line, c.word, c.compared) == 0) {
            c.handler(handler_text(line, c.compared));
            return;
        }
    }
    for (const Command& c : TesterCommands) {
        if (prefix_match(line, c.word, c.compared) == 0 && word_ends(line[c.compared])) {
            c.handler(handler_text(line, c.compared));
            return;
        }
    }
}

void command_loop() {
    static char line[4096];
    for (;;) {
        if (!console_read_line(line, sizeof line)) std::strcpy(line, "quit\n");
        handle_command(line);
    }
}

}  // namespace vornaxel
