#include "platform/syzygy_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// What the child writes between its answers while a step goes on.
constexpr char STEP_ALIVE = 127;
// The child's end of the report pipe; -1 in the engine itself.
int ReportPipe = -1;

// The child's side: its output goes nowhere (a failed assertion of the
// library would print on the GUI's channel), its reports into the pipe; it
// leaves by _exit, so that nothing of the engine's is flushed or cleaned up
// twice. It dies with the engine (one killed while the child spins in a
// damaged table would leave it spinning), and a table it dies on leaves no
// core file and no crash report behind: that death is the answer.
[[noreturn]] void run_steps(pid_t parent, int report, bool (*prepare)(), int (*step)(int), int first, int count) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int nowhere = open("/dev/null", O_RDWR);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
    }
    ReportPipe = report;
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

void syzygy_step_alive() {
    if (ReportPipe >= 0 && write(ReportPipe, &STEP_ALIVE, 1) != 1) _exit(1);
}

int syzygy_process_id() { return int(getpid()); }

bool syzygy_process_alive(int id) { return id > 0 && (kill(pid_t(id), 0) == 0 || errno != ESRCH); }

int syzygy_run_apart(bool (*prepare)(), int (*step)(int), int first, int count, int* answers, int stallMs) {
    if (first >= count) return count;
    int report[2];
    if (pipe(report) != 0) return SYZYGY_NOT_RUN;
    // What the engine has buffered is written once, here, not again by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return SYZYGY_NOT_RUN;
    }
    if (child == 0) {
        close(report[0]);
        run_steps(parent, report[1], prepare, step, first, count);
    }
    close(report[1]);
    int next = first;
    while (next < count) {
        pollfd ready = {report[0], POLLIN, 0};
        if (poll(&ready, 1, stallMs) <= 0) break;
        char answer = 0;
        if (read(report[0], &answer, 1) != 1) break;
        if (answer != STEP_ALIVE) answers[next++] = answer;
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
        // Without a copy of both the streams could not be given back: stay loud.
        if (SavedOutput < 0 || SavedError < 0) {
            if (SavedOutput >= 0) close(SavedOutput);
            if (SavedError >= 0) close(SavedError);
            SavedOutput = SavedError = -1;
            close(nowhere);
            return;
        }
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
