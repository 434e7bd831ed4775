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

// The folder, with its separator at the end, for the files the engine writes
// for its user when the working directory will not do: Linux's
// $XDG_DATA_HOME/vornaxel/, else ~/.local/share/vornaxel/; Windows's
// %LOCALAPPDATA%\Vornaxel\. Empty when the system names none. It may not
// exist yet.
std::string user_data_folder();

// True when this process may create files in `folder` ("" for the working
// directory); false for a folder that is not there.
bool folder_writable(const std::string& folder);

// True when the working directory is the folder of an installed engine (Linux:
// the executable's own folder beside a share folder, as PREFIX/games is):
// GUIs start a registered engine there, and only the package manager writes
// there, also when root runs the engine.
bool working_directory_is_installed();

// Where a data file that the engine writes (learn.bin) is kept: `name` in the
// working directory when the file is there, or when that folder may be
// written and is no installed engine's; else `name` in user_data_folder();
// empty when the system names no such folder either.
std::string written_file_path(const char* name);

// Creates the folder of `path` and its parents when they are missing; true
// when the folder is there.
bool make_folder_of(const std::string& path);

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
