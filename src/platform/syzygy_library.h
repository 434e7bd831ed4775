// The Syzygy probing library (Debian's libfathom), opened when the tables are
// first wanted rather than linked: the engine is one file that starts on any
// machine, and only a machine that has the library can use the tablebases.
#pragma once

namespace vornaxel {

// Opens the library once; later calls answer at once. False when the system
// has none.
bool syzygy_library_open();

// The address of the library's function or variable `name`, nullptr when the
// library is not open or lacks it.
void* syzygy_library_symbol(const char* name);

// Why there are no tablebases on this system, for an info string.
const char* syzygy_library_missing_reason();

}  // namespace vornaxel
