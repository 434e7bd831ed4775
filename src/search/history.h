// What the search learns from its cut-offs for the ordering of later lists:
// the history counters of quiet moves (the table History, one per thread,
// declared with the position in board/board.h), the killers of each ply and
// the mate killer. Move ordering (search/ordering.h) reads them.
#pragma once
#include "board/board.h"
#include "search/node.h"

namespace vornaxel {

// The counter of History[side] a quiet move adds to: by its from- and
// to-square alone.
constexpr int history_index(Move m) { return square64(move_from(m)) * 64 + square64(move_to(m)); }

// After a beta cut-off by a move that is neither a capture nor a promotion:
// history (saturating) and killer shift at the current ply.
void record_quiet_cutoff(Move move, int depth);

// After a beta cut-off at the current ply by a move that scored `score`: a
// quiet move is remembered by history and killers, and a move that mates at
// once becomes the ply's mate killer, tried right after the hash move.
inline void record_cutoff(Move move, int depth, int score) {
    if (!(move & (MOVE_CAPTURE_MASK | MOVE_PROMO_MASK))) record_quiet_cutoff(move, depth);
    if (score == SCORE_MATE - 1 - Ply) PlyStack[Ply].mateKiller = move;
}

}  // namespace vornaxel
