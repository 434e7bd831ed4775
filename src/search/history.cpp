/*
 * Rewards a quiet move that caused a cut-off, under the side to move and at the current ply.
 */
#include "search/history.h"

#include <cstdint>
#include <limits>

namespace vornaxel {

void record_quiet_cutoff(Move move, int depth) {
    int32_t& counter = History[Side][history_index(move)];
    // Depth 60 adds 1 and 120 adds 3; the 64-bit sum cannot wrap.
    const int64_t raised = int64_t(counter) + (depth >> 5);
    counter = raised > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                            : int32_t(raised);
    PlyRecord& r = PlyStack[Ply];
    r.killer2 = r.killer1;
    r.killer1 = move;
}

}  // namespace vornaxel
