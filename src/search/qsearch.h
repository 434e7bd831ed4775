// The quiescence search: below the horizon it searches captures (and, near
// it, quiet checks) until the position is quiet, so that the alpha-beta search
// scores no position in the middle of an exchange. Its node bookkeeping and
// draw test are the ones every search shares (search/node.h).
#pragma once
#include <cstdint>

#include "board/board.h"
#include "search/node.h"

namespace vornaxel {

extern constinit thread_local int QNodeCount;
// qsearch returns at once, with 0, once NodeCount has reached this: the root
// list's scoring sets it, so that a quiescence search that would run for too
// long ends (and its score is dropped). At any other time it lies out of reach.
constexpr uint64_t NO_QSEARCH_CAP = UINT64_MAX;
extern constinit thread_local uint64_t QSearchNodeCap;
extern int QSearchCheckPlies;  // option "Checks in quiescence search"

int qsearch(int alpha, int beta, int depth, int followPV, int ttPlyLimit);

}  // namespace vornaxel
