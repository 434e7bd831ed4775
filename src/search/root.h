// The root: iterative deepening over the list of legal root moves, MultiPV.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

struct RootMove {
    Move move;
    int32_t quietScore;
    int32_t score;
    int32_t rootBound;
    int32_t depth;
    Move rootPv[65];
    uint64_t iterNodes;
    uint64_t totalNodes;
};

// The quiet score of a root move whose quiescence search a stop cut short or
// never let begin is UNSCORED plus a static guess of a few thousand at most:
// below every real score (-SCORE_INFINITE and above), so the scored sort first.
constexpr int32_t UNSCORED = -2 * 30001;
inline bool quiet_score_known(const RootMove& e) { return e.quietScore >= -30001; }

constexpr int MAX_ROOT_MOVES = 512;
extern RootMove RootMoves[MAX_ROOT_MOVES];
extern int RootMoveCount;

extern int IterationDepth;
extern int CurrMoveNumber;
extern Move EasyMove;
extern int ScoreDropped;
extern int ResearchingRoot;
extern int MateIterations;
extern Move BestLine[64];
extern Move BestMove;
extern Move PonderMove;
extern int MultiPVLines;  // option "MultiPV"

// searchMoves: root moves to consider, ended by 0; empty means all legal moves.
void root_search(const Move* searchMoves);

}  // namespace vornaxel
