// The process: start-up, the command loop and shutdown.
#pragma once
#include <array>
#include <cstdint>

namespace vornaxel {

// Folds A-Z and the Latin-1 capitals (but for 0xC5 and 0xDB..0xDF) to lower case.
constexpr std::array<uint8_t, 256> CaseFoldTable = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        bool upper = (i >= 0x41 && i <= 0x5a) || (i >= 0xc1 && i <= 0xc4) || (i >= 0xc6 && i <= 0xda);
        t[i] = uint8_t(upper ? i + 0x20 : i);
    }
    return t;
}();

// Case-insensitive comparison of at most n characters; 0 when they match.
int prefix_match(const char* text, const char* word, int n);

// The command word of a line: leading blanks and tabs are skipped and the word
// must end there (blank, tab, CR, LF or the end); compared without regard to
// case. *rest gets the text after the word and one separator.
bool command_word_is(const char* line, const char* word, const char** rest = nullptr);

// The table-building steps of start-up (everything before kpk.bin is loaded);
// safe to call more than once, which the unit tests do.
void init_tables();

void engine_init();
[[noreturn]] void command_loop();
void handle_command(const char* line);
// Ends the process through the shutdown sequence; status 0 but for a start-up failure.
[[noreturn]] void engine_quit(int status = 0);

}  // namespace vornaxel
