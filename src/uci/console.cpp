#include "uci/console.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/console.h"
#include "search/timecontrol.h"
#include "uci/main.h"

namespace vornaxel {

namespace {

// What the reader has handed over and the main thread not yet taken.
struct InputQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> lines;
    bool ended = false;
};

// Never destroyed: the process may end while the reader still waits in a read,
// and the reader must find its queue there until the very end.
InputQueue& Input = *new InputQueue;

// Lines are queued or the input has ended; written under the lock, read
// without it by the search's poll.
std::atomic<bool> InputWaiting{false};

// Lines that arrived during a search, for the command loop; main thread only.
std::deque<std::string> DeferredLines;

void hand_over(std::string& line) {
    std::lock_guard<std::mutex> guard(Input.lock);
    Input.lines.push_back(std::move(line));
    line.clear();
    InputWaiting.store(true, std::memory_order_release);
    Input.changed.notify_one();
}

void end_input() {
    std::lock_guard<std::mutex> guard(Input.lock);
    Input.ended = true;
    InputWaiting.store(true, std::memory_order_release);
    Input.changed.notify_one();
}

// The reader thread: whole lines as they complete; at the end of the input a
// last line without its newline still counts.
void read_input() {
    std::string line;
    char chunk[16384];
    for (;;) {
        const size_t n = console_read_input(chunk, sizeof chunk);
        if (n == 0) break;
        size_t start = 0;
        for (size_t i = 0; i < n; i++) {
            if (chunk[i] != '\n') continue;
            line.append(chunk + start, i + 1 - start);
            start = i + 1;
            // A line that ends in CR LF (typed on a Windows console, or from
            // some GUIs) reaches the commands with its LF alone.
            if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
            hand_over(line);
        }
        line.append(chunk + start, n - start);
    }
    if (!line.empty()) hand_over(line);
    end_input();
}

void start_reader() {
    // A local static is started once, whichever thread comes first.
    static const bool started = (std::thread(read_input).detach(), true);
    (void)started;
}

bool line_or_end_waiting() { return !Input.lines.empty() || Input.ended; }

}  // namespace

void console_init() {
    console_platform_init();
    start_reader();
}

void console_flush() { std::fflush(stdout); }

bool console_read_input_line(std::string& line) {
    start_reader();
    console_flush();
    std::unique_lock<std::mutex> guard(Input.lock);
    Input.changed.wait(guard, line_or_end_waiting);
    if (Input.lines.empty()) {
        line.clear();
        return false;  // the end stays pending: every later read sees it too
    }
    line = std::move(Input.lines.front());
    Input.lines.pop_front();
    if (!line_or_end_waiting()) InputWaiting.store(false, std::memory_order_relaxed);
    return true;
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

bool console_input_pending() { return InputWaiting.load(std::memory_order_acquire); }

void poll_input() {
    if (InputPollOff || !console_input_pending()) return;
    static std::string line;
    if (!console_read_input_line(line)) line = "quit\n";
    if (command_word_is(line.c_str(), "quit")) {
        engine_quit();
    } else if (command_word_is(line.c_str(), "stop")) {
        SearchStatus = Stop;
    } else if (command_word_is(line.c_str(), "ponderhit")) {
        on_ponderhit();
    } else if (command_word_is(line.c_str(), "isready")) {
        // A GUI waits for this answer; the search goes on.
        std::printf("readyok\n");
    } else if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
        // Anything else (a new position, options, the next go) is the GUI's next
        // step: it runs, in order, once this search has given its bestmove.
        console_defer_line(line);
    }
}

void console_wait_input(int timeout_ms) {
    start_reader();
    console_flush();
    std::unique_lock<std::mutex> guard(Input.lock);
    Input.changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), line_or_end_waiting);
}

}  // namespace vornaxel
