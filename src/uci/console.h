// Standard input and output on Linux: our own line reader on file descriptor 0,
// so that the pending-input test sees everything that has not been read yet.
#pragma once

namespace vornaxel {

// Switches both standard streams to unbuffered mode.
void console_init();

// Reads one line like fgets: at most size - 1 characters, up to and including the
// newline, then a terminating zero. False at end of input (or on a read error)
// when nothing was read.
bool console_read_line(char* buffer, int size);

// True when a read would not block: buffered bytes, unread input, or end of input.
bool console_input_pending();

}  // namespace vornaxel
