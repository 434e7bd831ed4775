// Runs the real engine binary as a child process and talks to it over pipes.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// The line the engine prints once it has started, before it reads any input.
inline const std::string STARTUP_LINE = "Vornaxel 1.0.1 by the Vornaxel developers";

// The engine under test is the one this build made, unless the environment names
// another: VORNAXEL_TEST_ENGINE (its path), VORNAXEL_TEST_ENGINE_DIR (the folder
// the sessions run in, holding its book.bin) and VORNAXEL_TEST_LAUNCHER (a
// program it is started through, such as wine for a Windows build).
inline std::string test_setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}
inline std::string engine_binary() { return test_setting("VORNAXEL_TEST_ENGINE", VORNAXEL_BINARY); }
inline std::string engine_dir() { return test_setting("VORNAXEL_TEST_ENGINE_DIR", VORNAXEL_BUILD_DIR); }
inline std::string engine_launcher() { return test_setting("VORNAXEL_TEST_LAUNCHER", ""); }
// A Windows build ends its lines with CR LF.
inline bool engine_is_windows_build() {
    const std::string b = engine_binary();
    return b.size() > 4 && b.compare(b.size() - 4, 4, ".exe") == 0;
}

class EngineProcess {
public:
    // Starts the engine in the given working directory (by default the build tree,
    // where book.bin lies), with the given arguments.
    explicit EngineProcess(const std::string& workdir = engine_dir(), const std::string& binary = engine_binary(),
                           const std::vector<std::string>& args = {}) {
        signal(SIGPIPE, SIG_IGN);
        std::vector<std::string> command;
        if (!engine_launcher().empty()) command.push_back(engine_launcher());
        command.push_back(binary);
        command.insert(command.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        crlf_ = engine_is_windows_build();
        int in[2], out[2], err[2];
        if (pipe(in) || pipe(out) || pipe(err)) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(in[1]);
            close(out[0]);
            close(err[0]);
            if (chdir(workdir.c_str()) != 0) _exit(126);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        to_engine_ = in[1];
        from_engine_ = out[0];
        errors_ = err[0];
        // The start-up line is taken here, so that the tests read only the
        // answers to what they send; a start that failed prints none.
        if (next_line(startup_line_, 10000) && startup_line_ != STARTUP_LINE) {
            pending_ = startup_line_ + "\n" + pending_;
            startup_line_.clear();
        }
    }

    // The start-up line, or "" when the first line was another.
    const std::string& startup_line() const { return startup_line_; }

    ~EngineProcess() {
        close_input();
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (from_engine_ >= 0) close(from_engine_);
        if (errors_ >= 0) close(errors_);
    }

    void send(const std::string& text) {
        if (to_engine_ < 0) return;
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(to_engine_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    void send_line(const std::string& line) { send(line + "\n"); }

    void close_input() {
        if (to_engine_ >= 0) close(to_engine_);
        to_engine_ = -1;
    }

    // Reads lines until one equals `last` (included) or the engine goes silent
    // for `timeout_ms`; returns what arrived.
    std::vector<std::string> read_until(const std::string& last, int timeout_ms = 10000) {
        std::vector<std::string> lines;
        std::string line;
        while (next_line(line, timeout_ms)) {
            lines.push_back(line);
            if (line == last) break;
        }
        return lines;
    }

    // Everything the engine writes until it closes its output.
    std::string read_all(int timeout_ms = 10000) {
        std::string all = pending_;
        pending_.clear();
        char buf[4096];
        while (wait_readable(from_engine_, timeout_ms)) {
            ssize_t n = read(from_engine_, buf, sizeof buf);
            if (n <= 0) break;
            all.append(buf, size_t(n));
        }
        return text_lines(all);
    }

    bool next_line(std::string& line, int timeout_ms) {
        for (;;) {
            size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                line = pending_.substr(0, nl - (crlf_ && nl > 0 && pending_[nl - 1] == '\r'));
                pending_.erase(0, nl + 1);
                return true;
            }
            if (!wait_readable(from_engine_, timeout_ms)) return false;
            char buf[4096];
            ssize_t n = read(from_engine_, buf, sizeof buf);
            if (n <= 0) return false;
            pending_.append(buf, size_t(n));
        }
    }

    // Waits for the process to end; returns its exit status, or -1 on a signal or timeout.
    int wait_exit(int timeout_ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(2000);
        }
        return -1;
    }

    std::string stderr_text() {
        std::string all;
        char buf[4096];
        int flags = fcntl(errors_, F_GETFL);
        fcntl(errors_, F_SETFL, flags | O_NONBLOCK);
        for (ssize_t n; (n = read(errors_, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
        return text_lines(all);
    }

private:
    // The output with the line ends of a Windows build turned into plain newlines.
    std::string text_lines(std::string text) const {
        if (!crlf_) return text;
        std::string out;
        for (size_t i = 0; i < text.size(); i++)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
        return out;
    }

    static bool wait_readable(int fd, int timeout_ms) {
        pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, timeout_ms) > 0;
    }

    pid_t pid_ = -1;
    int to_engine_ = -1, from_engine_ = -1, errors_ = -1;
    bool exited_ = false;
    bool crlf_ = false;
    std::string pending_;
    std::string startup_line_;
};

// Sends the text pieces as they are, closes the input and returns all the output;
// the exit status goes to *status. Standard error must stay empty.
inline std::string run_session(const std::vector<std::string>& pieces, int* status, std::string* errors) {
    EngineProcess engine;
    for (const auto& p : pieces) engine.send(p);
    engine.close_input();
    std::string out = engine.read_all();
    int code = engine.wait_exit();
    if (status) *status = code;
    if (errors) *errors = engine.stderr_text();
    return out;
}

// An environment variable set to a value (or unset) for the scope, then as it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
