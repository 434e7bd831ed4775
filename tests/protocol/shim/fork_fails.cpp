// Preloaded into an engine under test: no process can be started, as when the
// user's processes are at their limit or a sandbox forbids it.
#include <sys/types.h>

#include <cerrno>

extern "C" pid_t fork() {
    errno = EAGAIN;
    return -1;
}
