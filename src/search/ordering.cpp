#include "search/ordering.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "board/attacks.h"
#include "board/tables.h"

namespace vornaxel {

namespace {

constexpr int32_t SCORE_HASH_MOVE = 100000000;
constexpr int32_t SCORE_MATE_KILLER = 99999999;
constexpr int32_t SCORE_WINNING_TACTIC = 10000000;  // queen promotions and recaptures
constexpr int32_t SCORE_CAPTURE = 9000000;
constexpr int32_t SCORE_KILLER1 = 9000000;
constexpr int32_t SCORE_KILLER2 = 8999999;
constexpr int32_t SCORE_GRANDPARENT_KILLER1 = 8999998;
constexpr int32_t SCORE_GRANDPARENT_KILLER2 = 8999997;

constexpr bool same_identity(Move a, Move b) {
    return (a & MOVE_IDENTITY_MASK) == (b & MOVE_IDENTITY_MASK);
}

constexpr int history_index(Move m) { return square64(move_from(m)) * 64 + square64(move_to(m)); }

// The square the opponent's last move went to, or -1 at the root.
int previous_to_square() { return Ply > 0 ? move_to(PlyStack[Ply - 1].move) : -1; }

}  // namespace

void score_moves(Move hashMove) {
    PlyRecord& r = PlyStack[Ply];
    const int lastTo = previous_to_square();
    const Move mateKiller = r.mateKiller;
    const Move killer1 = r.killer1, killer2 = r.killer2;
    const Move oldKiller1 = Ply >= 2 ? PlyStack[Ply - 2].killer1 : 0;
    const Move oldKiller2 = Ply >= 2 ? PlyStack[Ply - 2].killer2 : 0;
    const int32_t* history = History[Side];

    r.pickIndex = 0;
    for (MoveEntry* e = r.moves; e != PlyStack[Ply + 1].moves; e++) {
        const Move m = e->move;
        const int from = move_from(m), to = move_to(m);
        if (hashMove != 0 && same_identity(m, hashMove)) {
            e->score = SCORE_HASH_MOVE;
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
            if (Ply > 0 && exchange > 0 && to == lastTo) {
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
        } else if (Ply >= 2 && m == oldKiller1) {
            e->score = SCORE_GRANDPARENT_KILLER1;
        } else if (Ply >= 2 && m == oldKiller2) {
            e->score = SCORE_GRANDPARENT_KILLER2;
        } else {
            e->score = history[history_index(m)];
        }
    }
}

void score_captures(Move hashMove) {
    const PlyRecord& r = PlyStack[Ply];
    const int lastTo = previous_to_square();
    for (MoveEntry* e = r.moves; e != PlyStack[Ply + 1].moves; e++) {
        const Move m = e->move;
        if (hashMove != 0 && same_identity(m, hashMove)) {
            e->score = SCORE_HASH_MOVE;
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
}

Move pick_next_move() {
    PlyRecord& r = PlyStack[Ply];
    MoveEntry* const end = PlyStack[Ply + 1].moves;
    const int i = r.pickIndex;
    MoveEntry* const next = r.moves + i;
    if (next >= end) return 0;
    if (i < PICK_SORT_LIMIT) {
        MoveEntry* best = nullptr;
        int32_t bestScore = PICK_FLOOR;
        for (MoveEntry* e = next; e != end; e++) {
            if (e->score > bestScore) {
                bestScore = e->score;
                best = e;
            }
        }
        // Whatever scored at or below the floor is not worth searching at all.
        if (best == nullptr) return 0;
        std::swap(*best, *next);
    }
    r.pickIndex = i + 1;
    return next->move;
}

void record_quiet_cutoff(Move move, int depth) {
    int32_t& counter = History[Side][history_index(move)];
    const int64_t raised = int64_t(counter) + (depth >> 5);
    counter = raised > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                            : int32_t(raised);
    PlyRecord& r = PlyStack[Ply];
    r.killer2 = r.killer1;
    r.killer1 = move;
}

}  // namespace vornaxel
