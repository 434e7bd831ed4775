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

// Every search thread deepens on its own list; the main thread's is the one
// the time rules read and the one whose best move is played.
constexpr int MAX_ROOT_MOVES = 512;
extern constinit thread_local RootMove RootMoves[MAX_ROOT_MOVES];
extern constinit thread_local int RootMoveCount;

extern constinit thread_local int IterationDepth;
extern constinit thread_local int CurrMoveNumber;
extern constinit thread_local Move EasyMove;
extern constinit thread_local int ScoreDropped;
extern constinit thread_local int ResearchingRoot;
extern constinit thread_local int MateIterations;
extern constinit thread_local Move BestLine[64];
extern constinit thread_local Move BestMove;
extern constinit thread_local Move PonderMove;
extern int MultiPVLines;  // option "MultiPV"

// A thread's search state as a new search finds it: no iteration, no move, no
// line (its node count is the caller's, since other threads read it).
void reset_thread_search();

// The main thread, at a go before the book or the learning table is asked
// (the root's move list at free space, its checkers current): what the
// tablebases make of the root, for root_tables_keep and the search.
void probe_root_tables(const Move* searchMoves);
// Whether a move found without search (book, learning) may answer at this
// root: any move outside the tables, in them only a move they keep.
bool root_tables_keep(Move move);

// searchMoves: root moves to consider, ended by 0; empty means all legal moves.
// The main thread's search takes the root's tables from probe_root_tables.
void root_search(const Move* searchMoves);

}  // namespace vornaxel
