// Data files the engine reads at start-up (kpk.bin, book.bin): a GUI may start
// the engine from anywhere, and the build and the install put them beside the binary.
#pragma once
#include <cstddef>

namespace vornaxel {

// The path of `name` in the directory of the running executable; false when
// that directory cannot be told or the path does not fit `size` bytes.
bool path_beside_executable(const char* name, char* out, size_t size);

}  // namespace vornaxel
