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
