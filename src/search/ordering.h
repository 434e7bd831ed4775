// Move ordering: scores for the current ply's list (the hash move, captures by
// their exchange, killers, then history: what search/history.h learnt), lazy
// best-first picking, and the prefetches of the children's table and cache
// entries that ride on the list.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"
#include "search/tt.h"

namespace vornaxel {

constexpr int PICK_SORT_LIMIT = 16;
constexpr int PICK_FLOOR = -10000000;

// Starts loading the table bucket and evaluation cache entry of the child of
// every move in the current ply's list. A node that searches several moves
// picks each one only after the search of the one before, and then its own
// loads would arrive too late; started when the list is made, they have the
// time of the ordering and of the earlier moves to come in. At a node that
// cuts off at once the extra keys cost little next to one miss. The search
// still asks again for each move as it picks it: a burst this long can outrun
// the processor's queue of pending loads, which then drops some, and asking
// again measured faster than trusting the burst.
void prefetch_children();
// Starts loading the evaluation cache entry of the position the move leads
// to, and its table bucket when `table` says the child will probe the table
// (quiescence nodes below the first do not), so that they are in the cache by
// the time the child asks: the move still has to pass the legality and
// pruning tests and be made first. The key is the one make_move will form,
// but for the rarer parts (castling rook, castling rights, a new en-passant
// square), whose absence only makes the hint miss.
void prefetch_child(Move m, bool table);
void score_moves(Move hashMove);     // also sets pickIndex to 0
void score_captures(Move hashMove);  // the caller sets pickIndex to 0
Move pick_next_move();               // 0 when the list is exhausted

// Starts loading the table bucket and evaluation cache entry of a position
// about to be searched.
inline void prefetch_key(uint64_t key) {
    tt_prefetch(key);
    eval_cache_prefetch(key);
}

// The key prefetch_child last predicted for a child, whose entries it started
// to load. The guess misses only when the move changed
// castling rights or set an en-passant square: the entries of the child as
// made are fetched then, after make_move. Fetching them again when the guess
// was right only holds up the load queue.
extern constinit thread_local uint64_t PrefetchedKey;
inline void child_prefetch_if_missed() {
    if (HashKey != PrefetchedKey) prefetch_key(HashKey);
}

}  // namespace vornaxel
