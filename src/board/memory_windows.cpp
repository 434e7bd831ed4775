#include "board/memory.h"

#include <windows.h>

namespace vornaxel {

// Fresh pages come zeroed and aligned to 64 KiB. Large pages would need a
// privilege that ordinary accounts do not hold, so none are asked for.
void* table_alloc(size_t bytes) {
    return VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void table_free(void* block) {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace vornaxel
