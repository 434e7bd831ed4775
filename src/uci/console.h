// Standard input and output. A reader thread takes standard input as it comes
// and hands it over in whole lines, so that the search's poll only looks at a
// queue: it never blocks, sees a line as soon as its newline has arrived, and
// never sees half of one. The same design serves every system; only the raw
// read and the set-up of the streams differ (platform/console.h).
#pragma once
#include <cstddef>
#include <string>

namespace vornaxel {

// Sets standard output up (below) and starts the reader.
void console_init();

// Sends what has been printed and not yet sent. Called at every poll of the
// search and whenever the engine waits for input, so that no line waits longer
// than a poll interval where standard output is buffered.
void console_flush();

// Waits for one whole line of any length, its newline included when there is
// one. Lines put aside during a search come first. False at end of input (or
// on a read error) when no line is left.
bool console_read_line(std::string& line);

// The same, from the input itself only: the search's poll, which must not see
// the lines it put aside.
bool console_read_input_line(std::string& line);

// Keeps a line that arrived during a search for the command loop, in order.
void console_defer_line(const std::string& line);

// True when a read of the input itself would not wait: a whole line has
// arrived, or the input has ended. Costs one atomic load.
bool console_input_pending();

// Sleeps until input is pending or timeout_ms have passed.
void console_wait_input(int timeout_ms);

// The main thread's look at the input during a search (no other thread reads
// it): "stop", "ponderhit" and "quit" act at once, "isready" is answered, and
// any other line waits for the command loop. Never blocks.
void poll_input();

}  // namespace vornaxel
