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

// Bytes the system can still give without taking them from elsewhere (the
// physical memory free or reclaimable, within the process's memory limit;
// SIZE_MAX when it does not say), and never more than MemoryCeiling.
size_t memory_available();
size_t system_memory_available();

// A ceiling below the machine's, for tests that ask for more than any machine
// has; SIZE_MAX (no ceiling of its own) in the engine.
extern size_t MemoryCeiling;

// True when a block of `bytes` may be asked for, out of `available` bytes: a
// system that overcommits grants far more than it has and ends the process
// when the table is cleared, so a large block must fit what is really there,
// with some of it left to the rest of the machine.
bool block_fits(size_t bytes, size_t available);

}  // namespace vornaxel
