// The large tables of the engine (the transposition table, the pawn table, the
// evaluation cache) and the memory they live in.
#pragma once
#include <cstddef>

namespace vornaxel {

// Probes land on random entries, so on 4 KiB pages nearly each one would also
// miss the address-translation cache: a block of this size or more is aligned
// to it and offered to the system for huge pages where it has them.
constexpr size_t HUGE_PAGE_BYTES = size_t(1) << 21;

// A zeroed block of `bytes`, aligned to at least a cache line; nullptr when
// the memory is not there. Released only by table_free.
void* table_alloc(size_t bytes);
void table_free(void* block);

}  // namespace vornaxel
