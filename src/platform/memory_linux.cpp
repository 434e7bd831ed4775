#include "platform/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace vornaxel {

namespace {

// What the kernel estimates it can give without swapping.
size_t available_physical() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return SIZE_MAX;
    char line[256];
    size_t bytes = SIZE_MAX;
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            bytes = size_t(kb) * 1024;
            break;
        }
    std::fclose(f);
    return bytes;
}

}  // namespace

size_t system_memory_available() {
    const size_t physical = available_physical(), group = memory_left_in_groups("/proc/self/cgroup", "/sys/fs/cgroup");
    return physical < group ? physical : group;
}

void* table_alloc(size_t bytes) {
    if (!block_fits(bytes, memory_available())) return nullptr;
    const size_t align = bytes >= HUGE_PAGE_BYTES ? HUGE_PAGE_BYTES : 64;
    const size_t rounded = (bytes + align - 1) / align * align;  // aligned_alloc wants whole units
    void* block = std::aligned_alloc(align, rounded);
    if (block == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
    if (align == HUGE_PAGE_BYTES) madvise(block, rounded, MADV_HUGEPAGE);
#endif
    // Zeroed here, and so faulted in, not by the first search's probes.
    clear_block(block, rounded);
    return block;
}

void table_free(void* block) { std::free(block); }

}  // namespace vornaxel
