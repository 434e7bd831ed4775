#include "uci/main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book.h"
#include "book/learn.h"
#include "eval/evaltables.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "search/threads.h"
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
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool word_ends(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

bool command_word_is(const char* line, const char* word, const char** rest) {
    while (is_blank(*line)) line++;
    const int n = int(std::strlen(word));
    // A match covers all n characters of the word, so line[n] exists.
    if (prefix_match(line, word, n) != 0 || !word_ends(line[n])) return false;
    if (rest) *rest = line[n] ? line + n + 1 : line + n;
    return true;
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
    kpk_load();
    book_open();
    learn_load();
    LearningLoaded = true;
    set_fen(START_FEN);
    // Some GUIs wait for a first line before they talk to an engine; UCI GUIs
    // ignore it.
    std::printf("%s %s by %s\n", ENGINE_NAME, ENGINE_VERSION, ENGINE_AUTHOR);
}

void engine_quit(int status) {
    // Also from inside a search: the helpers leave theirs and end first.
    set_search_threads(1);
    tt_free();
    pawn_table_free();
    book_close();
    // A shutdown during start-up leaves learn.bin as it was.
    if (LearningLoaded) learn_save();
    std::exit(status);
}

namespace {

using Handler = void (*)(const char* text);

struct Command {
    const char* word;
    Handler handler;
};

void ignore(const char*) {}
void uci(const char*) { print_uci_header(); }
void isready(const char*) { std::printf("readyok\n"); }
void quit(const char*) { engine_quit(); }
// Any white space may part "setoption" from "name".
void setoption(const char* text) {
    const char* rest = nullptr;
    if (command_word_is(text, "name", &rest)) set_option(rest);
}

void display(const char*) { display_command(); }
void eval(const char*) { eval_command(); }
void bench(const char* text) { bench_command(text); }

// Whole command words: "gobble" is no go and "quitx" no quit. The tester
// commands (perft, d, eval, bench; GUIs never send them) come last.
constexpr Command Commands[] = {
    {"ucinewgame", ignore},
    {"uci", uci},
    {"isready", isready},
    {"position", set_position},
    {"quit", quit},
    {"go", go_command},
    {"setoption", setoption},
    {"perft", perft_command},
    {"d", display},
    {"eval", eval},
    {"bench", bench},
};

}  // namespace

void handle_command(const char* line) {
    for (const Command& c : Commands) {
        const char* rest = nullptr;
        if (command_word_is(line, c.word, &rest)) {
            c.handler(rest);
            return;
        }
    }
}

void command_loop() {
    static std::string line;
    for (;;) {
        if (!console_read_line(line)) line = "quit\n";
        handle_command(line.c_str());
    }
}

}  // namespace vornaxel
