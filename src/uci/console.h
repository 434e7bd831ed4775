// Standard input and output on Linux: our own line reader on file descriptor 0,
// so that the pending-input test sees everything that has not been read yet.
#pragma once
#include <string>

namespace vornaxel {

// Switches both standard streams to unbuffered mode.
void console_init();

// Reads one whole line of any length, its newline included when there is one.
// Lines put aside during a search come first. False at end of input (or on a
// read error) when nothing was read.
bool console_read_line(std::string& line);

// The same, from the input itself only: the search's poll, which must not see
// the lines it put aside.
bool console_read_input_line(std::string& line);

// Keeps a line that arrived during a search for the command loop, in order.
void console_defer_line(const std::string& line);

// True when a read of the input itself would not block: a whole line has
// arrived, or the input has ended. The beginning of a line whose newline is
// still to come does not count; it is kept for the read that completes it.
bool console_input_pending();

// Sleeps until console_input_pending() holds or timeout_ms have passed.
void console_wait_input(int timeout_ms);

}  // namespace vornaxel
