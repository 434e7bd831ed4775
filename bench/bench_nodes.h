// The nodes one ply below a position, for the benchmarks that time some work
// at each of them.
#pragma once
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

namespace vornaxel {

// Sets up `fen` and calls `visit` with each legal move made in turn.
template <typename Visit>
void for_each_child(const char* fen, Visit visit) {
    set_fen(fen);
    reset_root_state();
    gen_moves();
    const MoveEntry* const end = PlyStack[1].moves;
    for (const MoveEntry* e = PlyStack[0].moves; e != end; e++) {
        if (!is_legal_by_make(e->move)) continue;
        make_move(e->move);
        visit();
        unmake_move(e->move);
    }
}

}  // namespace vornaxel
