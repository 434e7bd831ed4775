#include "platform/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace vornaxel {

namespace {

// The first number in a file, or SIZE_MAX when it has none ("max", or no such file).
size_t number_in_file(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return SIZE_MAX;
    unsigned long long value = 0;
    const bool read = std::fscanf(f, "%llu", &value) == 1;
    std::fclose(f);
    return read ? size_t(value) : SIZE_MAX;
}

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

// Room left under the memory limit of the process's control group (a
// container's), version 2 or 1.
size_t available_in_group() {
    const char* const limits[][2] = {{"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
                                     {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
                                      "/sys/fs/cgroup/memory/memory.usage_in_bytes"}};
    for (const auto& pair : limits) {
        const size_t limit = number_in_file(pair[0]), used = number_in_file(pair[1]);
        if (limit != SIZE_MAX && used != SIZE_MAX) return limit > used ? limit - used : 0;
    }
    return SIZE_MAX;
}

}  // namespace

size_t system_memory_available() {
    const size_t physical = available_physical(), group = available_in_group();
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
    std::memset(block, 0, rounded);
    return block;
}

void table_free(void* block) { std::free(block); }

}  // namespace vornaxel
