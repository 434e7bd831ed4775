#include "platform/datafile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace vornaxel {

// Windows has no share folder: the zip puts the book beside the executable.
std::vector<std::string> data_folders() {
    char path[4096 + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};  // none, or cut short
    const std::string exe(path, n);
    const size_t slash = exe.find_last_of("\\/");
    if (slash == std::string::npos) return {};
    return {exe.substr(0, slash + 1)};
}

std::string user_data_folder() {
    char path[4096 + 1];
    const DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};
    std::string folder(path, n);
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + "Vornaxel\\";
}

// The attributes and access functions do not see the folder's access list (a
// user cannot write to Program Files): a file is made there and deleted at once.
bool folder_writable(const std::string& folder) {
    char probe[4096 + 64];
    if (std::snprintf(probe, sizeof probe, "%s%s.vornaxel-%lu.tmp", folder.c_str(),
                      folder.empty() || folder.back() == '\\' || folder.back() == '/' ? "" : "\\",
                      static_cast<unsigned long>(GetCurrentProcessId())) >= int(sizeof probe))
        return false;
    HANDLE h = CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// The zip is unpacked anywhere; there is no installed folder of the engine's
// own that a package manager alone writes.
bool working_directory_is_installed() { return false; }

namespace {

// A file of our own beside `path`, named after this process and a counter.
HANDLE create_temporary(const char* path, char* temp, size_t size) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::snprintf(temp, size, "%s.%lu.%u.tmp", path, static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE h, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > (DWORD(1) << 30) ? DWORD(1) << 30 : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

// Windows refuses to replace a file that another process has open at that
// moment (an engine beside us reading the old one at its start-up): such a
// refusal is waited out for a while.
bool replace_file(const char* temp, const char* path) {
    for (int attempt = 0; attempt < 50; attempt++) {
        if (MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        Sleep(10);
    }
    return false;
}

}  // namespace

bool write_file_atomically(const char* path, const void* data, size_t size) {
    char temp[4096 + 64];
    if (std::strlen(path) + 40 > sizeof temp) return false;
    HANDLE h = create_temporary(path, temp, sizeof temp);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = write_all(h, data, size);
    ok = FlushFileBuffers(h) && ok;
    ok = CloseHandle(h) && ok;
    if (ok) ok = replace_file(temp, path);
    if (!ok) DeleteFileA(temp);
    return ok;
}

bool lock_file(const char* path, FileLock& lock) {
    char name[4096 + 8];
    if (std::snprintf(name, sizeof name, "%s.lock", path) >= int(sizeof name)) return false;
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits while another process holds it.
    OVERLAPPED whole = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(h);
        return false;
    }
    lock.handle = reinterpret_cast<intptr_t>(h);
    return true;
}

void unlock_file(FileLock& lock) {
    if (lock.handle == -1) return;
    // Closing the handle releases the lock.
    CloseHandle(reinterpret_cast<HANDLE>(lock.handle));
    lock.handle = -1;
}

}  // namespace vornaxel
