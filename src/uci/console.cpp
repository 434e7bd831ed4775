#include "uci/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>

namespace vornaxel {

namespace {
char InputBuffer[65536];
int InputStart = 0;
int InputEnd = 0;
bool InputClosed = false;
std::deque<std::string> DeferredLines;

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

bool console_read_input_line(std::string& line) {
    line.clear();
    for (;;) {
        if (InputStart == InputEnd && !fill_input()) break;
        // Take everything up to the newline at once: long lines are common
        // (a position with the moves of a whole game).
        const char* begin = InputBuffer + InputStart;
        const char* end = InputBuffer + InputEnd;
        const char* p = begin;
        while (p < end && *p != '\n') p++;
        const bool complete = p < end;
        if (complete) p++;
        line.append(begin, size_t(p - begin));
        InputStart += int(p - begin);
        if (complete) break;
    }
    return !line.empty();
}

bool console_read_line(std::string& line) {
    if (!DeferredLines.empty()) {
        line = std::move(DeferredLines.front());
        DeferredLines.pop_front();
        return true;
    }
    return console_read_input_line(line);
}

void console_defer_line(const std::string& line) { DeferredLines.push_back(line); }

namespace {

// Bytes already read but not yet taken, or the end of input, count as input.
bool input_held() { return InputStart < InputEnd || InputClosed; }

bool descriptor_readable(int timeout_ms) {
    pollfd fd = {0, POLLIN, 0};
    return poll(&fd, 1, timeout_ms) > 0;
}

}  // namespace

bool console_input_pending() { return input_held() || descriptor_readable(0); }

void console_wait_input(int timeout_ms) {
    if (!input_held()) descriptor_readable(timeout_ms);
}

}  // namespace vornaxel
