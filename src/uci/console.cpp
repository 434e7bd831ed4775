#include "uci/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vornaxel {

namespace {
char InputBuffer[65536];
int InputStart = 0;
int InputEnd = 0;
bool InputClosed = false;

// Fills the buffer once; false when no byte can come any more.
bool fill_input() {
    if (InputClosed) return false;
    if (InputStart == InputEnd) InputStart = InputEnd = 0;
    for (;;) {
        ssize_t n = read(0, InputBuffer + InputEnd, sizeof InputBuffer - size_t(InputEnd));
        if (n > 0) {
            InputEnd += int(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        InputClosed = true;
        return false;
    }
}
}  // namespace

void console_init() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

bool console_read_line(char* buffer, int size) {
    int n = 0;
    while (n < size - 1) {
        if (InputStart == InputEnd && !fill_input()) break;
        char c = InputBuffer[InputStart++];
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0;
}

bool console_input_pending() {
    if (InputStart < InputEnd || InputClosed) return true;
    pollfd fd = {0, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
}

}  // namespace vornaxel
