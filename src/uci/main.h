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

// The table-building steps of start-up (everything before kpk.bin is loaded);
// safe to call more than once, which the unit tests do.
void init_tables();

void engine_init();
[[noreturn]] void command_loop();
void handle_command(const char* line);
[[noreturn]] void engine_quit();

}  // namespace vornaxel
