#include "platform/datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The share folder of the prefix the engine is built for (CMakeLists.txt sets
// it from the install prefix); /usr/local, the default prefix, for a build
// that names none (make EXE=NAME).
#ifndef VORNAXEL_DATA_DIR
#define VORNAXEL_DATA_DIR "/usr/local/share/games/vornaxel"
#endif

namespace vornaxel {

namespace {

// The folder of the running executable, symbolic links resolved (so a link on
// the PATH leads to the installed tree); empty when it cannot be told.
std::string executable_folder() {
    char path[4096 + 1];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || n >= ssize_t(sizeof path - 1)) return {};
    const std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}  // namespace

// Installed, the engine lies in PREFIX/games and its data in
// PREFIX/share/games/vornaxel (the layout of Debian's games). The share folder
// is looked for relative to the executable first, so that an installation
// works wherever it was put (a staged DESTDIR, a moved tree), then at the
// prefix the engine was built for, which also serves a copy of the executable
// taken elsewhere.
std::vector<std::string> data_folders() {
    std::vector<std::string> folders;
    const std::string exe = executable_folder();
    if (!exe.empty()) {
        folders.push_back(exe);
        folders.push_back(std::filesystem::path(exe + "../share/games/vornaxel/").lexically_normal().string());
    }
    folders.push_back(std::string(VORNAXEL_DATA_DIR) + "/");
    return folders;
}

namespace {

// An environment variable's value when it is set and not empty, else "".
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string home_folder() {
    const std::string home = environment("HOME");
    if (!home.empty()) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

}  // namespace

// The XDG base directories take only an absolute path; a relative one is
// passed over as unset.
std::string user_data_folder() {
    std::string base = environment("XDG_DATA_HOME");
    if (base.empty() || base[0] != '/') {
        const std::string home = home_folder();
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    if (base.back() != '/') base += '/';
    return base + "vornaxel/";
}

bool folder_writable(const std::string& folder) {
    return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

bool working_directory_is_installed() {
    const std::string exe = executable_folder();
    if (exe.empty()) return false;
    std::error_code error;
    const bool installed = std::filesystem::is_directory(exe + "../share/games/vornaxel", error);
    return installed && std::filesystem::equivalent(".", exe, error);
}

bool write_file_atomically(const char* path, const void* data, size_t size) {
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; the result gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    ok = ok && (size == 0 || std::fwrite(data, 1, size, f) == size);
    ok = std::fflush(f) == 0 && fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool lock_file(const char* path, FileLock& lock) {
    const std::string name = std::string(path) + ".lock";
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    int held;
    do held = flock(fd, LOCK_EX);
    while (held != 0 && errno == EINTR);
    if (held != 0) {
        close(fd);
        return false;
    }
    lock.handle = fd;
    return true;
}

void unlock_file(FileLock& lock) {
    if (lock.handle < 0) return;
    // Closing the descriptor releases the lock.
    close(int(lock.handle));
    lock.handle = -1;
}

}  // namespace vornaxel
