// Attacks, checks, legality and the static exchange evaluator.
#pragma once
#include <cstdint>

#include "board/board.h"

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
