#include "uci/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>

namespace vornaxel {

namespace {

// Bytes read from the input and not yet taken as lines. A writer may pause in
// the middle of a line (an adapter, a network bridge): its beginning waits
// here until the newline comes, so that the search's poll never has to block
// for it.
std::string Held;
size_t HeldStart = 0;    // the first byte not yet taken
size_t NewlineScan = 0;  // no newline lies in [HeldStart, NewlineScan)
bool InputClosed = false;
std::deque<std::string> DeferredLines;

// One read of whatever the input offers, waiting for it when nothing does;
// false at end of input (or on a read error).
bool read_more() {
    if (InputClosed) return false;
    // Drop what was taken once it outweighs what is left, so that a long
    // session does not grow the buffer.
    if (HeldStart > 4096 && 2 * HeldStart > Held.size()) {
        Held.erase(0, HeldStart);
        NewlineScan -= HeldStart;
        HeldStart = 0;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(0, chunk, sizeof chunk);
        if (n > 0) {
            Held.append(chunk, size_t(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        InputClosed = true;
        return false;
    }
}

// The end of the first whole line held (one past its newline), or 0.
size_t held_line_end() {
    const size_t nl = Held.find('\n', NewlineScan);
    NewlineScan = nl == std::string::npos ? Held.size() : nl;
    return nl == std::string::npos ? 0 : nl + 1;
}

void take_held(std::string& line, size_t end) {
    line.assign(Held, HeldStart, end - HeldStart);
    HeldStart = NewlineScan = end;
}

bool descriptor_readable(int timeout_ms) {
    pollfd fd = {0, POLLIN, 0};
    return poll(&fd, 1, timeout_ms) > 0;
}

}  // namespace

void console_init() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

bool console_read_input_line(std::string& line) {
    for (;;) {
        if (const size_t end = held_line_end()) {
            take_held(line, end);
            return true;
        }
        if (!read_more()) {
            // The input has ended: a last line without its newline still counts.
            take_held(line, Held.size());
            return !line.empty();
        }
    }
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

bool console_input_pending() {
    if (InputClosed || held_line_end()) return true;
    // Readable means a read returns at once, with bytes or with the end. One
    // read a call: whatever is left over comes at the next.
    if (!descriptor_readable(0)) return false;
    read_more();
    return InputClosed || held_line_end();
}

void console_wait_input(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!console_input_pending()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        descriptor_readable(int(left));
    }
}

}  // namespace vornaxel
