/*
 * Reads descriptor 0 directly, bypassing stdin's buffer, and leaves stdout unbuffered.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"

namespace vornaxel {

void console_platform_init() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

size_t console_read_input(char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(0, buffer, size);
        if (n > 0) return size_t(n);
        // A signal interrupting the wait must not pass for the end of input.
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

}  // namespace vornaxel
