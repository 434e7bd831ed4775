#include "platform/syzygy_library.h"

namespace vornaxel {

// There is no Windows build of the probing library to open: the Windows
// engine plays every ending by search, and the rest is never reached.
bool syzygy_library_open() { return false; }

void* syzygy_library_symbol(const char*) { return nullptr; }

const char* syzygy_library_missing_reason() { return "the Windows build has no Syzygy tablebases"; }

const char* syzygy_library_file() { return ""; }

int syzygy_run_apart(bool (*prepare)(), int (*step)(int), int first, int count, int* answers, int) {
    const bool prepared = prepare();
    for (int i = first; i < count; i++) answers[i] = prepared ? step(i) : 0;
    return count;
}

void syzygy_step_alive() {}

// The Windows build loads no tables and so makes no folder to sweep.
int syzygy_process_id() { return 0; }
bool syzygy_process_alive(int) { return true; }

void syzygy_quiet(bool) {}

}  // namespace vornaxel
