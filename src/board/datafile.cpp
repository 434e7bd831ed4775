/*
 * Builds the path of a file beside the running binary from the /proc/self/exe link on Linux, and
 * returns false on other systems.
 */
#include "board/datafile.h"

#include <cstring>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace vornaxel {

bool path_beside_executable(const char* name, char* out, size_t size) {
#if defined(__linux__)
    char path[4096 + 1];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink cuts a long path without an error, so a result that fills the buffer is refused.
    if (n <= 0 || n >= ssize_t(sizeof path - 1)) return false;
    path[n] = 0;
    const char* slash = std::strrchr(path, '/');
    if (!slash) return false;
    const size_t dir_length = size_t(slash - path) + 1;
    if (dir_length + std::strlen(name) + 1 > size) return false;
    std::memcpy(out, path, dir_length);
    std::strcpy(out + dir_length, name);
    return true;
#else
    (void)name;
    (void)out;
    (void)size;
    return false;
#endif
}

}  // namespace vornaxel
