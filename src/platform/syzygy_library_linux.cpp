#include "platform/syzygy_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace vornaxel {

namespace {

void* Library = nullptr;

// The descriptors of the standard output and error while they are silenced.
int SavedOutput = -1, SavedError = -1;

void kill_and_reap(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// The child's side: its output goes nowhere (a failed assertion of the
// library would print on the GUI's channel), its reports into the pipe; it
// leaves by _exit, so that nothing of the engine's is flushed or cleaned up
// twice.
[[noreturn]] void run_steps(int report, bool (*prepare)(), int (*step)(int), int first, int count) {
    const int nowhere = open("/dev/null", O_RDWR);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
    }
    const bool prepared = prepare();
    for (int i = first; i < count; i++) {
        const char answer = prepared ? char(step(i)) : 0;
        if (write(report, &answer, 1) != 1) _exit(1);
    }
    _exit(0);
}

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
    return "the probing library libfathom.so.1 is not installed (Debian package "
           "libfathom1)";
}

const char* syzygy_library_file() {
    link_map* map = nullptr;
    if (!Library || dlinfo(Library, RTLD_DI_LINKMAP, &map) != 0 || !map) return "";
    return map->l_name;
}

int syzygy_run_apart(bool (*prepare)(), int (*step)(int), int first, int count, int* answers, int stallMs) {
    if (first >= count) return count;
    int report[2];
    if (pipe(report) != 0) return first;
    // What the engine has buffered is written once, here, not again by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return first;
    }
    if (child == 0) {
        close(report[0]);
        run_steps(report[1], prepare, step, first, count);
    }
    close(report[1]);
    int next = first;
    while (next < count) {
        pollfd ready = {report[0], POLLIN, 0};
        if (poll(&ready, 1, stallMs) <= 0) break;
        char answer = 0;
        if (read(report[0], &answer, 1) != 1) break;
        answers[next++] = answer;
    }
    close(report[0]);
    kill_and_reap(child);
    return next;
}

void syzygy_quiet(bool on) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (on && SavedOutput < 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere < 0) return;
        SavedOutput = dup(STDOUT_FILENO);
        SavedError = dup(STDERR_FILENO);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    } else if (!on && SavedOutput >= 0) {
        dup2(SavedOutput, STDOUT_FILENO);
        dup2(SavedError, STDERR_FILENO);
        close(SavedOutput);
        close(SavedError);
        SavedOutput = SavedError = -1;
    }
}

}  // namespace vornaxel
