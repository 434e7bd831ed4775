// Piece terms of the evaluation: shelter, mobility, piece placement, king danger,
// storms, space, outposts and the dynamic passed-pawn score.
#pragma once
#include <cstdint>

#include "eval/pawns.h"

namespace vornaxel {

// Everything one evaluation gathers per colour. The driver owns one on its stack,
// resets it with reset_terms, runs the three passes in order and weights the sums.
struct EvalTerms {
    // Weighted and summed by the driver.
    int MobMg[2];
    int MobEg[2];
    int PosMg[2];
    int PosEg[2];
    int PosBoth[2];
    int Development[2];
    int Space[2];
    int Shelter[2];
    int ShelterShort[2];
    int ShelterLong[2];
    int Storm[2];
    int KingSafety[2];
    int KingProximity[2];
    int Passed[2];
    int PromoteDistance[2];
    int UnstoppableCount[2];
    // Bookkeeping of the piece loop, read by the later passes and the driver.
    int KnightCount[2];
    int BishopCount[2];
    int RookCount[2];
    int QueenCount[2];
    int BishopColours[2];  // bit 1: a bishop on a dark square, bit 2: on a light one
    int BadPieces[2];
    int DevPoints[2];
    int SeventhCount[2];
    uint64_t Occupied;  // the occupied squares as a bit set (see board/bitboard.h)
    // Attacks on the king of each colour, gathered by the piece loop when the
    // second pass needs its king danger (see king_danger for their meaning).
    int KingAttackCount[2];
    int KingAttackKinds[2];
    int KingAttackNear[2];
    int KingAttackLoose[2];
    // Inputs fixed by reset_terms: non-pawn material per colour and their sum.
    int npm[2];
    int phase;
};

// Clears every accumulator, sets PromoteDistance to 9 and reads npm and phase
// from PlyStack[Ply].
void reset_terms(EvalTerms& t);

// Pass 1: king shelter (at the king and on both castling squares) and king
// proximity to the pawns.
void eval_shelter(EvalTerms& t);

// Pass 2: the piece loop for White then Black: mobility, trapped and blocking
// pieces, development, rooks on files.
void eval_pieces(EvalTerms& t, const PawnEntry* pe);

// Pass 3 for White then Black: seventh rank, bad pieces, bishop pair, material
// adjustments, king danger, storms, space, outposts, passed pawns.
void eval_second_pass(EvalTerms& t, const PawnEntry* pe);

// The three passes in their fixed order.
inline void eval_piece_terms(EvalTerms& t, const PawnEntry* pe) {
    eval_shelter(t);
    eval_pieces(t, pe);
    eval_second_pass(t, pe);
}

// Danger to the king of colour c, zero or negative. shelter is that king's
// shelter value, foeHalfOpen the attacker's half-open files.
int king_danger(int c, int shelter, int foeHalfOpen);

}  // namespace vornaxel
