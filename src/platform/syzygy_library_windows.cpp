#include "platform/syzygy_library.h"

namespace vornaxel {

// There is no Windows build of the probing library to open: the Windows
// engine plays every ending by search.
bool syzygy_library_open() { return false; }

void* syzygy_library_symbol(const char*) { return nullptr; }

const char* syzygy_library_missing_reason() { return "the Windows build has no Syzygy tablebases"; }

}  // namespace vornaxel
