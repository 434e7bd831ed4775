#include "search/search.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "book/learn.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/qsearch.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/output.h"

namespace vornaxel {

int UseStaticNullPruning = 1;
int StaticPruningDepth = 2;
int UseLearning = 0;

int extension_for_move(Move, int, int) {
    // Check, single-reply, mate-threat, king-danger, passed-pawn and pawn-ending
    // extensions act here; until they exist every move is searched one ply less.
    PlyRecord& from = PlyStack[Ply - 1];
    from.extension = 0;
    from.extensionFlags = 0;
    return 0;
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
    const Move hash_move = choose_hash_move(followPV, table_move);

    node_setup();
    node_static_eval();
    // The change of our king's safety since the previous ply feeds the reduced-move
    // exits, the null-move block and the extensions; learning, the null move and
    // internal iterative deepening act here in that order.
    if (UseLearning) {
        Move learned, reply;
        int learned_score;
        if (learn_probe_tree(HashKey, depth, learned, reply, learned_score)) {
            r.pv[Ply] = r.move = learned;
            r.pv[Ply + 1] = reply;
            r.pv[Ply + 2] = 0;
            return learned_score;
        }
    }
    (void)nullAllowed;

    const bool in_check = r.checkers != 0;
    if (in_check) {
        gen_evasions();
        if (r.evasionCount == 0) return Ply - SCORE_MATE;
    } else {
        gen_moves();
    }
    score_moves(hash_move);

    int best = -SCORE_INFINITE;
    int moves_searched = 0;
    for (Move m; (m = pick_next_move()) != 0;) {
        if (!in_check && !is_legal(m)) continue;
        moves_searched++;
        // Futility pruning may skip the move here.
        make_move(m);
        tt_prefetch();
        eval_cache_prefetch();
        const int ext = extension_for_move(m, mate_threat, 0);
        const int child_depth = depth - ONE_PLY + ext;
        int score;
        if (moves_searched == 1) {
            score = -search(-beta, -alpha, child_depth, followPV, 1);
        } else {
            // Late quiet moves get a reduced null-window search first, here.
            score = -search(-alpha - 1, -alpha, child_depth, 0, 1);
            if (score > alpha && score < beta) score = -search(-beta, -alpha, child_depth, 0, 1);
        }
        unmake_move(m);

        if (score <= best) continue;
        best = score;
        if (score <= alpha) continue;
        alpha = score;
        update_pv(m);
        if (score >= beta) {
            if (!(m & (MOVE_CAPTURE_MASK | MOVE_PROMO_MASK))) record_quiet_cutoff(m, depth);
            if (score == SCORE_MATE - 1 - Ply) r.mateKiller = m;
            break;
        }
    }
    if (moves_searched == 0) return 0;

    tt_store_result(best, beta, alpha, alpha_at_entry, depth, r.pv[Ply], mate_threat);
    return alpha;
}

}  // namespace vornaxel
