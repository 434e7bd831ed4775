// Attacks, checks, legality and the static exchange evaluator.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

namespace vornaxel {

// True when the squares after `from` along `step` are empty up to `target`.
inline bool walk_reaches(int from, int step, int target) {
    int p = from + step;
    while (p != target && BoardSq[p] == EMPTY) p += step;
    return p == target;
}

// First occupied (or guard) square beyond `from`, walking with `step`.
inline int first_occupied(int from, int step) {
    int p = from + step;
    while (BoardSq[p] == EMPTY) p += step;
    return p;
}

// A slider of `colour` standing on g, lined up with `target` along a line it can use.
inline bool lined_slider(int g, int target, int colour) {
    int code = BoardSq[g];
    return colour_of(code) == colour && SliderKind[code] != 0 &&
           (DeltaTable[g - target].kinds & KindBit[code]) != 0;
}

// The step from the piece on s towards its king k when an enemy slider pins it
// there, else 0: its moves that stay on that line are the legal ones.
inline int pin_step(int s, int k) {
    const DeltaEntry e = DeltaTable[s - k];
    if (!(e.kinds & KIND_QUEEN) || !walk_reaches(s, e.step, k)) return 0;
    return lined_slider(first_occupied(s, -e.step), k, XSide) ? e.step : 0;
}

int is_attacked(int sq, int colour);
// Every square the pieces of `colour` attack with the given occupied squares
// (bit per square as in bitboard.h): the squares is_attacked answers true for,
// found for the whole board at once.
uint64_t attacked_squares(int colour, uint64_t occ);
int is_attacked_no_king(int sq, int colour);
int in_check(int colour);
int find_checkers(int* out);
int checks_after_move(int* out);
int is_legal(Move move);
int is_legal_by_make(Move move);
int see(int from, int to);
int has_winning_capture(int colour, int margin);

}  // namespace vornaxel
