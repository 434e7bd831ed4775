// Data files: those read at start-up (kpk.bin, book.bin) may lie in the
// engine's own folders, where the build and the install put them, since a GUI
// may start the engine anywhere; those written (learn.bin, books) are replaced
// whole. Every data file is opened in binary mode. The system's part lies in
// datafile_linux.cpp and datafile_windows.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornaxel {

// Where a data file read at start-up is looked for, first to last: `name` itself
// (the working directory, which a GUI sets), then `name` in each of
// data_folders(); no path comes twice.
std::vector<std::string> data_file_paths(const char* name);

// The engine's own folders, by the system: the executable's (a build tree, an
// unpacked zip), then those of an installation (Linux: the share folder).
// A folder that cannot be told is left out.
std::vector<std::string> data_folders();

// Writes the bytes to a temporary file in the directory of `path` and renames it
// over `path`, so that a reader sees the old file or the whole new one, never a
// torn one; the temporary file is removed on failure.
bool write_file_atomically(const char* path, const void* data, size_t size);

// An exclusive lock between processes for the read, merge and write of a file
// that several engines in one folder share. It is taken on a lock file beside
// it, `path` + ".lock" (created when missing and left in place), not on the
// file itself, which the write replaces. Waits while another process holds it;
// false when the lock file cannot be opened.
struct FileLock {
    intptr_t handle = -1;
};
bool lock_file(const char* path, FileLock& lock);
void unlock_file(FileLock& lock);

}  // namespace vornaxel
