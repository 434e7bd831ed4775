// What standard input and output need of the system; the line queue built on
// it, the same everywhere, is uci/console.h.
#pragma once
#include <cstddef>

namespace vornaxel {

// Standard output unbuffered where each printed piece is still written at once
// (Linux), else buffered and sent by console_flush (Windows, whose C runtime
// writes an unbuffered stream to a pipe a character at a time).
void console_platform_init();

// Blocks until standard input yields bytes; their number, 0 at the end of the
// input or on an error that ends it.
size_t console_read_input(char* buffer, size_t size);

}  // namespace vornaxel
