#include "search/search.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "book/learn.h"
#include "eval/eval.h"
#include "search/history.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/pruning.h"
#include "search/qsearch.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/output.h"

namespace vornaxel {

int UseLearning = 0;

namespace {

// What a block of the node answers when it does not decide the node.
constexpr int NO_SCORE = -SCORE_INFINITE - 1;

// The null move and its static form. Decides the node (its score), or goes on
// with NO_SCORE, having learnt the opponent's threat.
int null_move_block(int alpha, int beta, int depth, int ks_delta, int& mate_threat) {
    PlyRecord& r = PlyStack[Ply];
    if (static_null_prunes(beta, depth, ks_delta)) return beta;

    const int reduction = null_move_reduction(non_pawn_material(r), depth, r.staticEval - beta);
    r.extension = 0;
    r.extensionFlags = 0;
    // The reply to the pass is read from the child's record below. A child that
    // stands pat or is a draw makes no move and would leave there a move from
    // elsewhere in the tree.
    PlyStack[Ply + 1].move = 0;
    make_null_move();
    const int score = -search(-beta, 1 - beta, depth - reduction, 0, 0);
    unmake_null_move();
    if (SearchStatus == Stop) return 0;

    if (score >= beta) {
        if (!null_needs_verification(depth, r.material[Side])) return score;
        const int verified = search(alpha, beta, null_verification_depth(depth), 0, 0);
        if (SearchStatus == Stop) return 0;
        return verified >= beta ? score : NO_SCORE;
    }
    if (score <= Ply - (SCORE_MATE - 2)) mate_threat = 1;
    r.threatMove = PlyStack[Ply + 1].move;
    if (null_threat_from_reduced_move(r.threatMove)) return alpha - 1;
    return NO_SCORE;
}

// The tables' result as a bound: a win is worth at least its score (a mate
// may be nearer), a loss at most, a draw exactly. It settles the node when
// the bound lies outside the window, and on the principal variation, where
// the tables' verdict is the line's score (only a null window goes on to look
// for a mate beyond it). It is stored like any result, deeper than the node:
// no search will improve on it.
int tablebase_block(int alpha, int beta, int depth) {
    const int wdl = tb_probe_wdl_here();
    if (wdl == WDL_NONE) return NO_SCORE;
    const int score = tb_wdl_score(wdl, Ply);
    const int bound = score > 0 ? BOUND_LOWER : score < 0 ? BOUND_UPPER : BOUND_EXACT;
    const bool cuts = bound == BOUND_EXACT || (bound == BOUND_LOWER ? score >= beta : score <= alpha);
    if (!cuts && beta - alpha == 1) return NO_SCORE;
    tt_store(score, std::min(depth + 6 * ONE_PLY, MAX_SEARCH_PLY * ONE_PLY), 0, bound, 0);
    return std::max(score, alpha);
}

// A shallower search of the node finds it a first move; a mate or a reduced
// move's failure settles the node at once.
int internal_iterative_deepening(int alpha, int beta, int depth, Move& hash_move) {
    const int v = search(alpha, beta, iid_depth(depth), 0, 0);
    if (SearchStatus == Stop) return 0;
    if (v >= std::max(beta, SearchMargins::IID_MATE_BOUND)) return v;
    if (v < std::min(alpha, -SearchMargins::IID_MATE_BOUND)) return v;
    if (reached_by_reduced_move() && v < alpha) return v;
    hash_move = PlyStack[Ply].pv[Ply];
    return NO_SCORE;
}

}  // namespace

int extension_for_move(Move move, int mateThreat, int ksDelta) {
    PlyRecord& node = PlyStack[Ply - 1];
    find_ply_checkers();
    PlyStack[Ply].checkersFound = 1;
    int ext = 0;
    int flags = 0;
    if (PlyStack[Ply].checkers) {
        ext += 60;
        flags |= EXT_CHECK;
    }
    if (node.checkers) {
        if (node.evasionCount == 1) {
            ext += 45;
            flags |= EXT_SINGLE_REPLY;
        } else if (node.evasionCount == 2) {
            ext += 20;
        }
    }
    if (mateThreat) {
        ext += 45;
        flags |= EXT_MATE_THREAT;
    }
    if (ksDelta < -256 && !node.checkers && !node.goodRecapture) ext += 30;
    if (move_piece(move) == PAWN) {
        const int rank = RelativeRank[XSide][move_to(move)];  // the mover is XSide now
        if (rank == 6) ext += 45;
        else if (rank == 5) ext += 30;
    }

    // Trading into a pawn ending decides the game: look at it a good deal deeper.
    const int captured = move_captured(move);
    if (captured >= KNIGHT && captured <= QUEEN && both_pawn_only(PlyStack[Ply])) {
        ext = captured == QUEEN ? 150 : captured == ROOK ? 90 : 60;
    } else {
        ext = std::min(ext, ONE_PLY);
    }
    node.extension = ext;
    node.extensionFlags = flags;
    return ext;
}

int search(int alpha, int beta, int depth, int followPV, int nullAllowed) {
    PlyRecord& r = PlyStack[Ply];
    r.pv[Ply] = 0;
    if (SearchStatus == Stop) return 0;
    if (Ply > SelDepth) SelDepth = Ply;
    if (alpha > SCORE_MATE - 1 - Ply) return alpha;
    if (Ply >= MAX_SEARCH_PLY) return evaluate();
    if (depth < ONE_PLY) {
        QNodeCount = 0;
        return qsearch(alpha, beta, depth, followPV, Ply);
    }
    if (node_is_draw()) return 0;

    const int alpha_at_entry = alpha;
    int mate_threat = 0;
    Move table_move = 0;
    TTHit hit;
    if (tt_probe(hit)) {
        if ((hit.bound & BOUND_UPPER) && hit.score < beta) nullAllowed = 0;
        if (tt_window_closes(hit, depth, alpha, beta)) {
            r.move = hit.move;
            return alpha;
        }
        table_move = hit.move;
        mate_threat = hit.mateThreat;
    }
    Move hash_move = choose_hash_move(followPV, table_move);

    node_setup();
    if (tb_probe_wanted(depth)) {
        const int score = tablebase_block(alpha, beta, depth);
        if (score != NO_SCORE) return score;
    }
    node_static_eval();
    const int ks_delta = king_safety_delta();
    if (reached_by_reduced_move() && reduced_move_woke_up(ks_delta)) return alpha - 1;

    // The learning table is the main thread's: it stores there while it searches.
    if (UseLearning && is_main_thread()) {
        Move learned, reply;
        int learned_score;
        if (learn_probe_tree(HashKey, depth, learned, reply, learned_score)) {
            r.pv[Ply] = r.move = learned;
            r.pv[Ply + 1] = reply;
            r.pv[Ply + 2] = 0;
            return learned_score;
        }
    }

    if (nullAllowed && null_move_allowed(beta, mate_threat)) {
        const int score = null_move_block(alpha, beta, depth, ks_delta, mate_threat);
        if (score != NO_SCORE) return score;
    }
    if (hash_move == 0) {
        if (iir_wanted(alpha, beta, depth)) {
            depth -= ONE_PLY;
        } else if (iid_wanted(alpha, beta, depth)) {
            const int score = internal_iterative_deepening(alpha, beta, depth, hash_move);
            if (score != NO_SCORE) return score;
        }
    }

    const bool in_check = r.checkers != 0;
    if (in_check) {
        gen_evasions();
        if (r.evasionCount == 0) return Ply - SCORE_MATE;
    } else {
        gen_moves();
    }
    prefetch_children();
    score_moves(hash_move);
    if (reached_by_reduced_move() && reduced_move_hurt(alpha)) return alpha - 1;

    int best = -SCORE_INFINITE;
    int moves_searched = 0;
    for (Move m; (m = pick_next_move()) != 0;) {
        prefetch_child(m, true);
        if (!in_check && !is_legal(m)) continue;
        moves_searched++;
        if (!in_check && futility_prunes(m, alpha, depth, mate_threat)) continue;
        if (!in_check && moves_searched > 1 && see_prunes(m, depth)) continue;
        make_move(m);
        child_prefetch_if_missed();
        const int ext = extension_for_move(m, mate_threat, ks_delta);
        const int child_depth = depth - ONE_PLY + ext;
        int score;
        if (moves_searched == 1) {
            score = -search(-beta, -alpha, child_depth, followPV, 1);
        } else {
            if (late_move_reduces(m, ext, moves_searched, depth)) {
                r.reduced = 1;
                score = -search(-alpha - 1, -alpha, reduced_depth(depth, moves_searched, beta - alpha > 1), 0, 1);
                r.reduced = 0;
            } else {
                score = alpha + 1;
            }
            if (score > alpha) {
                score = -search(-alpha - 1, -alpha, child_depth, 0, 1);
                if (score > alpha && score < beta) score = -search(-beta, -alpha, child_depth, 0, 1);
            }
        }
        unmake_move(m);

        if (score <= best) continue;
        best = score;
        if (score <= alpha) continue;
        alpha = score;
        update_pv(m);
        if (score >= beta) {
            record_cutoff(m, depth, score);
            break;
        }
    }
    if (moves_searched == 0) return 0;

    tt_store_result(best, beta, alpha, alpha_at_entry, depth, r.pv[Ply], mate_threat);
    return alpha;
}

}  // namespace vornaxel
