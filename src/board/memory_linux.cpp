/*
 * Allocates zeroed tables, asking for huge pages from 2 MiB up.
 */
#include "board/memory.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace vornaxel {

void* table_alloc(size_t bytes) {
    const size_t align = bytes >= HUGE_PAGE_BYTES ? HUGE_PAGE_BYTES : 64;
    const size_t rounded = (bytes + align - 1) / align * align;  // aligned_alloc wants whole units
    void* block = std::aligned_alloc(align, rounded);
    if (block == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
    // The advice comes before memset first touches the pages; a refusal is ignored, as the block
    // works on small pages too.
    if (align == HUGE_PAGE_BYTES) madvise(block, rounded, MADV_HUGEPAGE);
#endif
    std::memset(block, 0, rounded);
    return block;
}

void table_free(void* block) { std::free(block); }

}  // namespace vornaxel
