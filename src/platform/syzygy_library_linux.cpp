#include "platform/syzygy_library.h"

#include <dlfcn.h>

#include <initializer_list>

namespace vornaxel {

namespace {

void* Library = nullptr;

}  // namespace

bool syzygy_library_open() {
    if (Library) return true;
    // The versioned name is what the run-time package installs; the plain one
    // is a development machine's link to it.
    for (const char* name : {"libfathom.so.1", "libfathom.so"}) {
        Library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (Library) return true;
    }
    return false;
}

void* syzygy_library_symbol(const char* name) { return Library ? dlsym(Library, name) : nullptr; }

const char* syzygy_library_missing_reason() {
    return "the probing library libfathom.so.1 is not installed (Debian package libfathom1)";
}

}  // namespace vornaxel
