// Endgame tablebases (Syzygy), read through Debian's library for them
// (libfathom): whether a position of few men is won, drawn or lost, and at the
// root which moves keep that result. The tables are loaded between searches,
// when the option SyzygyPath is set, and every table is set up then; every
// search thread probes their WDL part in its tree without a lock, and the
// root probe (the library's is not thread safe) is the main thread's alone,
// before the helpers start.
#pragma once
#include <cstdint>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/relaxed.h"
#include "search/node.h"

namespace vornaxel {

// What the tables say of a position for the side to move, in the library's
// order; a cursed win is a win that the fifty-move rule turns into a draw, a
// blessed loss the loss it saves.
constexpr int WDL_LOSS = 0, WDL_BLESSED_LOSS = 1, WDL_DRAW = 2, WDL_CURSED_WIN = 3, WDL_WIN = 4;
constexpr int WDL_NONE = -1;  // not in the tables, or the probe failed

// The working settings, set by tb_apply_settings at every go.
extern int TBProbeDepth;   // option "SyzygyProbeDepth", in depth units
extern int TBRule50;       // option "Syzygy50MoveRule"
// Men on the board at most for a probe: the option "SyzygyProbeLimit", no more
// than the largest table loaded; 0 when no table is used (none loaded, or a
// playing level, whose strength is its search's).
extern int TBProbePieces;

// Each search thread's own probes that found a result (summed by total_tbhits).
extern constinit thread_local Relaxed<uint64_t> TBHits;

// The option SyzygyPath, at once when set: loads the tables of the folders in
// path (separated by ':', on Windows by ';'), or unloads them for "<empty>" or
// an empty text, and says in an info string what it found. Damaged tables
// are named and left out; the same tables set again stay loaded. A path
// without tables the library can use, or a system without the library,
// leaves the tables as they were and answers false.
bool tb_set_path(const char* path);
// The most men of a table loaded, 0 when none is.
int tb_largest();

void tb_apply_settings(int probeDepthPlies, bool rule50, int probeLimit, bool allowed);

// The score of a tables' result for the side to move at the given ply: a win
// is TB_WIN_SCORE less the ply (a nearer one is better), a draw 0. With the
// fifty-move rule, cursed wins and blessed losses are draws.
int tb_wdl_score(int wdl, int ply);

// A node of the tree worth a WDL probe: few enough men, no castling right,
// and the move that led here a capture or a pawn move (the tables know
// nothing of the fifty-move counter, so only a zeroed one is exact). The
// first test fails at once while no table is in use.
inline bool tb_probe_wanted(int depth) {
    return TBProbePieces != 0 && Rule50 == 0 && depth >= TBProbeDepth && CastleLost == 15 &&
           __builtin_popcountll(occupancy()) <= TBProbePieces;
}
// The WDL of the current position, WDL_NONE when the probe fails; a result
// counts a hit.
int tb_probe_wdl_here();

// What the tables make of a root (tb_root_moves): not in them; in them, the
// moves kept by the WDL tables alone (no DTZ table for it) in the list's
// order; or kept and ranked by the DTZ tables, the fastest to a capture or
// pawn move first.
constexpr int TB_ROOT_OUTSIDE = 0, TB_ROOT_KEPT = 1, TB_ROOT_RANKED = 2;

// The main thread, before the root search: when the root is in the tables,
// writes into kept the moves that keep its result (of searchMoves, ended by
// 0, or of all moves when it is empty), ended by 0, and sets score to the
// result's score. TB_ROOT_OUTSIDE leaves kept untouched.
int tb_root_moves(const Move* searchMoves, Move* kept, int& score);

}  // namespace vornaxel
