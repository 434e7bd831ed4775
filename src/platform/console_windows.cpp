#include <windows.h>

#include <cstdio>

#include "platform/console.h"

namespace vornaxel {

// Buffered, since unbuffered output would cost a system call per character;
// console_flush sends it. Text mode stays: lines reach the GUI with CR LF, as
// Windows programs write them.
void console_platform_init() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }

// A GUI hands the engine a pipe, a person a console; ReadFile serves both (a
// console in its usual line mode gives a typed line once Enter is pressed).
// The end: a pipe whose writer has gone fails the read, and zero bytes (Ctrl+Z
// on a console, the end of a file or pipe) end the input as they do for the C
// runtime's own reads.
size_t console_read_input(char* buffer, size_t size) {
    static const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    if (!ReadFile(in, buffer, DWORD(size), &got, nullptr)) return 0;
    return got;
}

}  // namespace vornaxel
