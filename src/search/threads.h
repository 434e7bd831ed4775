// Several searches of one root at once ("Threads"): the main thread searches
// exactly as the engine does alone; helper threads run the same iterative
// deepening on the same root beside it and share with it only what they store
// in the transposition table (lazy SMP). The main thread alone decides the
// move and the time, reads the input, prints and stores what it learnt; its
// search starts the helpers and stops them when it ends.
//
// The engine is written over global state, so each thread's part of it is
// thread_local: the functions of the board, the evaluation and the search keep
// their signatures, and each thread reaches its own copy at the cost of a
// global (`grep thread_local src` finds every item). This is the whole split.
//
// Owned by each search thread (a helper copies the main thread's root into its
// own at the start of every search):
//   board/board.h         the position: BoardArea, BoardSq, Pieces, Side, XSide,
//                         EpSquare, CastleLost, Rule50, HashKey, PawnKey,
//                         KeyHistory, GamePly; the search stacks: Ply, PlyStack
//                         (lines, killers, evaluations), MoveStack (on the
//                         heap, allocated by its thread); History;
//                         NodeCount (read by the main thread through total_nodes)
//   eval/eval.h           ScaleFactor; the evaluation cache EvalCacheEntries,
//                         EvalCacheSize (on the heap, sized by the shared option)
//   eval/pawns.h          the pawn table PawnTable, PawnTableSize (on the heap,
//                         allocated and freed by its thread) and its scratch entry
//   search/ordering.h     PrefetchedKey
//   search/qsearch.h      QNodeCount, QSearchNodeCap
//   search/tablebase.h    TBHits (read by the main thread through total_tbhits)
//   search/root.h         the root list and the iteration state: RootMoves,
//                         RootMoveCount, IterationDepth, CurrMoveNumber,
//                         EasyMove, ScoreDropped, ResearchingRoot, MateIterations,
//                         BestLine, BestMove, PonderMove (the main thread's are
//                         the ones the time rules read and bestmove prints)
//   search/timecontrol.h  PollInterval, PollCounter
//   uci/output.h          SelDepth
//   here                  ThreadIndex
//
// Shared by all threads:
//   written by the main thread between searches only: the tablebases (loaded
//   by SyzygyPath; every thread's WDL probes read them, the library makes
//   those safe to run at once) and their settings (TBProbePieces, ...), the
//   transposition table
//   (TTEntries, TTBucketCount; its entries are written by every thread, see
//   search/tt.h), SearchGeneration, the option values and working settings
//   (weights, UseEvalCache, EvalCacheMB, QSearchCheckPlies, MultiPVLines,
//   UseStaticNullPruning and StaticPruningDepth of search/pruning.h, ...),
//   the limits and the clock's start (search/timecontrol.h), the castling files
//   and the constant tables;
//   written during a search: SearchStatus (a relaxed atomic, search/timecontrol.h)
//   and the transposition table's slots.
//
// The main thread's alone: the tablebases' root probe (the library's is not
// thread safe; the helpers get the moves it keeps as their root's list) and
// the root's score by them (search/root.cpp), the book, the learning table
// (probe and store), the input, all output, the time decisions and a playing
// level (search/level.h: a level searches without helpers).
//
// Per helper the engine spends its pawn table (4 MB), its evaluation cache
// ("Static evaluation cache size", 4 MB by default), its move stack (210 KB),
// some 220 KB of thread-local state and a thread stack; "Hash" stays the one table's size.
// Helpers and their tables are made when "Threads" (or the cache's size) is
// set, never on a move's clock.
//
// Thread-local state is as cheap as a global only where the compiler keeps it
// natively (ELF targets; clang on Windows). GCC on Windows emulates it with a
// call per access, which would cost the engine much of its speed there.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

// The option "Threads": the main thread and up to this many minus one helpers.
constexpr int MAX_SEARCH_THREADS = 1024;

// 0 for the main thread (and any thread that is no helper, such as a test's);
// 1, 2, ... for the helpers.
extern constinit thread_local int ThreadIndex;
inline bool is_main_thread() { return ThreadIndex == 0; }

// Between searches, when the option is set: starts or ends helpers until there
// are count - 1 of them (fewer if the system refuses threads). A new helper has
// its tables before this returns; an ended one has freed them.
void set_search_threads(int count);
int search_thread_count();

// The main thread's root search, once its root is set up: every helper copies
// that root and searches it with the same searchmoves (ended by 0, empty for
// all moves). Nothing when there are no helpers.
void start_helpers(const Move* searchMoves);
// The main thread's search has ended: stops the helpers and waits until every
// one of them has left its search.
void stop_helpers();

// Starts the helpers with the search that the main thread begins here and
// stops them when it goes out of scope.
class HelperSearch {
public:
    explicit HelperSearch(const Move* searchMoves) { start_helpers(searchMoves); }
    ~HelperSearch() { stop_helpers(); }
    HelperSearch(const HelperSearch&) = delete;
    HelperSearch& operator=(const HelperSearch&) = delete;
};

// The nodes of all threads in the current (or last) search.
uint64_t total_nodes();
// Their tablebase probes that found a result (the main thread asks).
uint64_t total_tbhits();

// Every PollInterval nodes of each thread: the main thread reads the input and
// the clock, a helper looks only at the node limit.
void search_poll();

// Between searches, after the evaluation cache's settings changed: every
// helper resizes its own cache, and this returns when all have.
void resize_helper_tables();

// At the start of every search: the totals count this search's nodes alone
// (a search without helpers counts only the main thread's).
void reset_node_totals();
// The threads whose nodes the totals count: 1 plus the helpers in this search.
int threads_in_search();

// The iteration a thread searches after `current` (1 before the first): the
// main thread's next, a helper's next or one beyond.
int next_iteration(int current);

}  // namespace vornaxel
