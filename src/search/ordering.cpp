#include "search/ordering.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/attacks.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/tt.h"

namespace vornaxel {

constinit thread_local uint64_t PrefetchedKey = 0;

namespace {

constexpr int32_t SCORE_HASH_MOVE = 100000000;
constexpr int32_t SCORE_MATE_KILLER = 99999999;
constexpr int32_t SCORE_WINNING_TACTIC = 10000000;  // queen promotions and recaptures
constexpr int32_t SCORE_CAPTURE = 9000000;
// Shares its value with SCORE_CAPTURE, so an even exchange ties with the first killer and the
// earlier list entry is picked, while an exchange of 100 scores 9000100 and goes ahead.
constexpr int32_t SCORE_KILLER1 = 9000000;
constexpr int32_t SCORE_KILLER2 = 8999999;
constexpr int32_t SCORE_GRANDPARENT_KILLER1 = 8999998;
constexpr int32_t SCORE_GRANDPARENT_KILLER2 = 8999997;

// Compares only the identity bits, so a hash move still matches when its other bits differ from
// the generated move.
constexpr bool same_identity(Move a, Move b) {
    return (a & MOVE_IDENTITY_MASK) == (b & MOVE_IDENTITY_MASK);
}

// The square the opponent's last move went to, or -1 at the root.
int previous_to_square() { return Ply > 0 ? move_to(PlyStack[Ply - 1].move) : -1; }

}  // namespace

// Must run before the move is made, since it reads the mover from BoardSq and takes Side as the
// side moving. XOR removes the mover from its old square and adds the arriving piece, which for a
// promotion is the new piece.
void prefetch_child(Move m, bool table) {
    const int from = move_from(m), to = move_to(m);
    const int mover = BoardSq[from];
    const int arriving = move_promo(m) ? piece_code(Side, move_promo(m)) : mover;
    uint64_t key = HashKey ^ ZobristSide ^ ZobristEp[EpSquare] ^ ZobristPsq[mover][from] ^ ZobristPsq[arriving][to];
    if (move_captured(m)) {
        // An en-passant victim stands one pawn step behind the target square, not on it.
        const int square = (m & MOVE_EP) ? to - PawnPush[Side] : to;
        key ^= ZobristPsq[piece_code(XSide, move_captured(m))][square];
    }
    PrefetchedKey = key;
    if (table) tt_prefetch(key);
    eval_cache_prefetch(key);
}

void prefetch_children() {
    const MoveEntry* const end = PlyStack[Ply + 1].moves;
    for (const MoveEntry* e = PlyStack[Ply].moves; e != end; e++) prefetch_child(e->move, true);
}

namespace {

// The hash move outscores every other, so the first pick would take it
// anyway; swapping it to the front now, as that pick would, spares the pick
// its scan of the whole list at the many nodes that need no second move.
// `hashEntry` is the first entry that matched: in Chess960 a castling and a
// king step can both carry the table move's squares, and the pick would take
// the earlier of the two.
void put_hash_move_first(MoveEntry* first, MoveEntry* hashEntry) {
    if (hashEntry != nullptr) std::swap(*first, *hashEntry);
}

}  // namespace

void score_moves(Move hashMove) {
    // Locals throughout: the score stores could otherwise alias Ply and the
    // list bounds, which would be read again for every move.
    const int ply = Ply;
    PlyRecord& r = PlyStack[ply];
    const int lastTo = previous_to_square();
    const Move mateKiller = r.mateKiller;
    const Move killer1 = r.killer1, killer2 = r.killer2;
    const bool grandparent = ply >= 2;
    const Move oldKiller1 = grandparent ? PlyStack[ply - 2].killer1 : 0;
    const Move oldKiller2 = grandparent ? PlyStack[ply - 2].killer2 : 0;
    const int32_t* history = History[Side];
    MoveEntry* const end = PlyStack[ply + 1].moves;

    r.pickIndex = 0;
    MoveEntry* hashEntry = nullptr;
    for (MoveEntry* e = r.moves; e != end; e++) {
        const Move m = e->move;
        const int from = move_from(m), to = move_to(m);
        if (hashMove != 0 && same_identity(m, hashMove)) {
            e->score = SCORE_HASH_MOVE;
            if (hashEntry == nullptr) hashEntry = e;
            if (to == lastTo && see(from, to) > 0) r.goodRecapture = 1;
            continue;
        }
        if (m == mateKiller) {
            e->score = SCORE_MATE_KILLER;
            continue;
        }
        const bool capture = move_captured(m) != 0;
        int exchange = 0;
        bool exchangeKnown = false;
        if (move_promo(m) == QUEEN) {
            exchange = see(from, to);
            exchangeKnown = true;
            if (exchange >= 0) {
                e->score = SCORE_WINNING_TACTIC + move_captured(m);
                continue;
            }
        }
        if (capture) {
            if (!exchangeKnown) exchange = see(from, to);
            if (ply > 0 && exchange > 0 && to == lastTo) {
                e->score = SCORE_WINNING_TACTIC + exchange;
                r.goodRecapture = 1;
            } else if (exchange >= 0) {
                e->score = SCORE_CAPTURE + exchange;
            } else {
                e->score = exchange;
            }
            continue;
        }
        if (m == killer1) {
            e->score = SCORE_KILLER1;
        } else if (m == killer2) {
            e->score = SCORE_KILLER2;
        } else if (grandparent && m == oldKiller1) {
            e->score = SCORE_GRANDPARENT_KILLER1;
        } else if (grandparent && m == oldKiller2) {
            e->score = SCORE_GRANDPARENT_KILLER2;
        } else {
            e->score = history[history_index(m)];
        }
    }
    put_hash_move_first(r.moves, hashEntry);
}

void score_captures(Move hashMove) {
    const PlyRecord& r = PlyStack[Ply];
    const int lastTo = previous_to_square();
    MoveEntry* const end = PlyStack[Ply + 1].moves;
    MoveEntry* hashEntry = nullptr;
    for (MoveEntry* e = r.moves; e != end; e++) {
        const Move m = e->move;
        if (hashMove != 0 && same_identity(m, hashMove)) {
            e->score = SCORE_HASH_MOVE;
            if (hashEntry == nullptr) hashEntry = e;
        } else if (move_promo(m) == QUEEN && see(move_from(m), move_to(m)) >= 0) {
            e->score = SCORE_WINNING_TACTIC + move_captured(m);
        } else if (move_captured(m) == 0) {
            e->score = 0;
        } else if (move_to(m) == lastTo) {
            e->score = SCORE_WINNING_TACTIC - move_piece(m);
        } else {
            // Most valuable victim first, then the least valuable attacker.
            e->score = SCORE_CAPTURE + PieceValue[move_captured(m)] - move_piece(m);
        }
    }
    put_hash_move_first(r.moves, hashEntry);
}

namespace {

#ifdef __SSE2__
// SSE2 has no signed 32-bit maximum, so a comparison mask selects the larger value in each lane.
inline __m128i max_of(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

// The highest score of the list, four entries at a time.
int32_t top_score(const MoveEntry* first, const MoveEntry* end) {
    const ptrdiff_t n = end - first;
    __m128i top = _mm_set1_epi32(PICK_FLOOR);
    ptrdiff_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 low = _mm_loadu_ps(reinterpret_cast<const float*>(first + k));
        const __m128 high = _mm_loadu_ps(reinterpret_cast<const float*>(first + k + 2));
        // Each load holds two move and score pairs; taking lanes 1 and 3 of both leaves four
        // scores. This depends on MoveEntry being exactly a 32-bit move followed by a 32-bit
        // score.
        top = max_of(top, _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    // Folds the four lanes into one: first the halves are compared, then the neighbours, after
    // which lane 0 holds the maximum.
    top = max_of(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
    top = max_of(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
    int32_t best = _mm_cvtsi128_si32(top);
    for (; k < n; k++) best = std::max(best, first[k].score);
    return best;
}

// The first entry with the highest score, or nullptr when nothing scored
// above the floor: such moves are not worth searching at all.
MoveEntry* first_best(MoveEntry* first, MoveEntry* end) {
    const int32_t best = top_score(first, end);
    if (best <= PICK_FLOOR) return nullptr;
    MoveEntry* e = first;
    while (e->score != best) e++;
    return e;
}
#else
MoveEntry* first_best(MoveEntry* first, MoveEntry* end) {
    MoveEntry* best = nullptr;
    int32_t bestScore = PICK_FLOOR;
    // Branch-free: which entry beats the best so far is unpredictable.
    for (MoveEntry* e = first; e != end; e++) {
        // The strict comparison keeps the earliest of equal scores, matching the SSE2 variant, so
        // both builds search in the same order.
        const bool better = e->score > bestScore;
        bestScore = better ? e->score : bestScore;
        best = better ? e : best;
    }
    return best;
}
#endif

}  // namespace

Move pick_next_move() {
    PlyRecord& r = PlyStack[Ply];
    MoveEntry* const end = PlyStack[Ply + 1].moves;
    const int i = r.pickIndex;
    MoveEntry* const next = r.moves + i;
    if (next >= end) return 0;
    // The first 16 picks each scan the remainder; later ones follow the list as the swaps left it.
    // A hash move already in front needs no scan.
    if (i < PICK_SORT_LIMIT && !(i == 0 && next->score == SCORE_HASH_MOVE)) {
        MoveEntry* const best = first_best(next, end);
        // pickIndex stays put, so another call also returns 0.
        if (best == nullptr) return 0;
        std::swap(*best, *next);
    }
    r.pickIndex = i + 1;
    return next->move;
}

}  // namespace vornaxel
