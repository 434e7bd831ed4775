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

// Zeroes the block; a large one is shared out among the machine's hardware
// threads, since a single thread takes seconds to fill (and fault in) some
// gigabytes, and a GUI waits for it with isready.
void clear_block(void* block, size_t bytes);

// Bytes the system can still give without taking them from elsewhere (the
// physical memory free or reclaimable, within the process's memory limit;
// SIZE_MAX when it does not say), and never more than MemoryCeiling.
size_t memory_available();
size_t system_memory_available();

// The room left under the memory limits of a Linux control group and of each
// group above it (the tightest counts), read from `proc_cgroup` (the text of
// /proc/self/cgroup: version 2's "0::/path", version 1's memory controller)
// under `mount` (/sys/fs/cgroup, where version 1 puts the controller's tree in
// memory/); SIZE_MAX when no group sets a limit. A limit that systemd puts on
// a service or a user's slice lies on the engine's own group or one of its
// parents, not on the root.
size_t memory_left_in_groups(const char* proc_cgroup, const char* mount);

// A ceiling below the machine's, for tests that ask for more than any machine
// has; SIZE_MAX (no ceiling of its own) in the engine.
extern size_t MemoryCeiling;

// True when a block of `bytes` may be asked for, out of `available` bytes: a
// system that overcommits grants far more than it has and ends the process
// when the table is cleared, so a large block must fit what is really there.
// It takes at most half of it: the rest of the machine grows too (a GUI, a
// second engine, the page cache), and with the engine the largest process the
// out-of-memory killer would end it first.
bool block_fits(size_t bytes, size_t available);

}  // namespace vornaxel
