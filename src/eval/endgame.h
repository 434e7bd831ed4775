// Endgame recognition for small material and the evaluators of the classic endings.
#pragma once
#include "eval/pawns.h"

namespace vornaxel {

// Called when the total material is small. Returns 1..8, the index of the
// evaluator whose score replaces the whole evaluation, or 0 to evaluate
// normally; may lower scale[WHITE] and scale[BLACK] (both 128 on entry, out of
// 128; 0 means that colour cannot win).
int classify_endgame(int* scale, const PawnEntry* pe);

// Each returns the score for the side to move.
int eval_kxk();    // bare king against mating material
int eval_krkb();   // rook against bishop
int eval_krkn();   // rook against knight
int eval_krkp();   // rook against pawn
int eval_kbnk();   // bishop and knight against king
int eval_krpkr();  // rook and pawn against rook
int eval_kqkr();   // queen against rook

// Indexed by classify_endgame's result; entry 0 is null (no evaluator),
// entry 2 is eval_kpk.
extern int (*const EndgameEvaluators[9])();

}  // namespace vornaxel
