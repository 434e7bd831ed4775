#include "platform/memory.h"

#include <cstdint>

#include <windows.h>

namespace vornaxel {

size_t system_memory_available() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return SIZE_MAX;
    return status.ullAvailPhys < SIZE_MAX ? size_t(status.ullAvailPhys) : SIZE_MAX;
}

// Fresh pages come zeroed and aligned to 64 KiB. Large pages would need a
// privilege that ordinary accounts do not hold, so none are asked for.
void* table_alloc(size_t bytes) {
    if (!block_fits(bytes, memory_available())) return nullptr;
    return VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void table_free(void* block) {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace vornaxel
