#include "platform/memory.h"

#include <cstdint>

namespace vornaxel {

size_t MemoryCeiling = SIZE_MAX;

namespace {
// Blocks below this are granted unweighed: the engine's small tables must not
// fail on a busy machine, and cannot harm it.
constexpr size_t WEIGHED_BYTES = size_t(1) << 20;
}  // namespace

size_t memory_available() {
    const size_t system = system_memory_available();
    return system < MemoryCeiling ? system : MemoryCeiling;
}

bool block_fits(size_t bytes, size_t available) {
    if (bytes < WEIGHED_BYTES) return true;
    // An eighth stays with the system and the other programs.
    return bytes <= available - available / 8;
}

}  // namespace vornaxel
