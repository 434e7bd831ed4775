/*
 * Finds files beside the binary, replaces a file in one step and makes processes take turns
 * through an advisory lock. write_file_atomically takes no lock itself, so callers that must not
 * overwrite each other's changes have to hold lock_file around it.
 */
#include "board/datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornaxel {

bool path_beside_executable(const char* name, char* out, size_t size) {
#if defined(__linux__)
    char path[4096 + 1];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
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

bool write_file_atomically(const char* path, const void* data, size_t size) {
    // The temporary file stays in the target's directory, since rename cannot cross file systems.
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; the result gets the usual permissions.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value is put back at once; a mask of 022
    // gives 0644.
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    ok = ok && (size == 0 || std::fwrite(data, 1, size, f) == size);
    // Syncing before the rename keeps a crash from leaving the final name on unwritten data.
    ok = std::fflush(f) == 0 && fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool lock_file(const char* path, FileLock& lock) {
    // The lock needs a file of its own: a rename puts a new file at path, and a lock on the old
    // one would guard nothing.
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
