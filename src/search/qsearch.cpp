/*
 * Searches captures, or evasions when in check, until the position is quiet, then quiet checks at
 * nodes that still probe the table. Each node settles draws, table hits and the static score
 * before it generates moves, then calls itself with the window negated and swapped. It returns
 * alpha at the end, while best, which may lie lower, goes to the table.
 */
#include "search/qsearch.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/output.h"

namespace vornaxel {

constinit thread_local int QNodeCount;
constinit thread_local uint64_t QSearchNodeCap = NO_QSEARCH_CAP;
int QSearchCheckPlies = 3;

namespace {

// The margin is widest when material is low and one side has at most a pawn's worth: a total of
// 6000 with one side at 256 gives 2544, not 200.
int futility_margin() {
    const PlyRecord& r = PlyStack[Ply];
    const int total = r.material[WHITE] + r.material[BLACK];
    if (total > 6752) return 100;
    return (r.material[WHITE] <= 256 || r.material[BLACK] <= 256) ? 2544 : 200;
}

bool previous_move_promoted() { return Ply > 0 && (PlyStack[Ply - 1].move & MOVE_PROMO_MASK); }

}  // namespace

int qsearch(int alpha, int beta, int depth, int followPV, int ttPlyLimit) {
    PlyRecord& r = PlyStack[Ply];
    r.pv[Ply] = 0;
    if (SearchStatus == Stop || NodeCount >= QSearchNodeCap) return 0;
    if (Ply > SelDepth) SelDepth = Ply;
    // The best result here is mate by the next move: the child returns Ply + 1 - SCORE_MATE, which
    // negated is this bound.
    if (alpha > SCORE_MATE - 1 - Ply) return alpha;
    QNodeCount++;
    if (Ply >= MAX_SEARCH_PLY) return evaluate();
    if (node_is_draw()) return 0;

    const int alpha_at_entry = alpha;
    // This flag also gates the quiet checks and the store below. With QSearchCheckPlies at 3,
    // depths 0, -60 and -120 qualify and -180 does not.
    const bool probing =
        Ply <= ttPlyLimit && QNodeCount <= 399 && depth > -ONE_PLY * QSearchCheckPlies && alpha < 1664;
    Move table_move = 0;
    if (probing) {
        TTHit hit;
        if (tt_probe(hit)) {
            if (tt_window_closes(hit, 0, alpha, beta)) {
                r.move = hit.move;
                return alpha;
            }
            table_move = hit.move;
        }
    }
    const Move hash_move = choose_hash_move(followPV, table_move);

    node_setup();
    node_static_eval();

    const bool in_check = r.checkers != 0;
    int child_limit = ttPlyLimit;
    int best;
    if (!in_check) {
        if (r.staticEval >= beta) return r.staticEval;
        if (r.staticEval > alpha) alpha = r.staticEval;
        gen_captures();
        best = r.staticEval;
    } else {
        gen_evasions();
        if (r.evasionCount == 0) return Ply - SCORE_MATE;
        // A forced reply lets the line below it use the table two plies further.
        if (r.evasionCount == 1) child_limit = ttPlyLimit + 2;
        best = -SCORE_INFINITE;
    }
    r.pickIndex = 0;
    if (in_check) score_moves(hash_move);
    else score_captures(hash_move);

    // Searches one move below this node and takes its score into best, alpha and the line.
    auto search_child = [&](Move m, int follow) {
        make_move(m);
        child_prefetch_if_missed();
        const int score = -qsearch(-beta, -alpha, depth - ONE_PLY, follow, child_limit);
        unmake_move(m);
        if (score > best) {
            best = score;
            if (score > alpha) {
                alpha = score;
                update_pv(m);
            }
        }
        return score;
    };

    const int margin = futility_margin();
    int searched = 0;
    const bool child_probes = Ply + 1 <= child_limit;
    for (Move m; (m = pick_next_move()) != 0;) {
        prefetch_child(m, child_probes);
        const int est = futility_estimate(m, r.staticEval);
        if (est < alpha - margin && !(m & MOVE_PROMO_MASK) && !previous_move_promoted() &&
            r.material[Side] != 0 && r.staticEval > -5088 &&
            !(probing && alpha < 1664 && move_gives_check(m)))
            continue;
        // Evasions skip both tests: an empty evasion list counts as mate above, so gen_evasions
        // must list legal moves only, and a losing evasion may be the only defence.
        if (!in_check) {
            if (!is_legal(m)) continue;
            if (exchange_may_lose(m) && see(move_from(m), move_to(m)) < 0) continue;
        }
        // Counted after the tests, so that followPV goes to the first move really searched, not to
        // a skipped one.
        searched++;
        search_child(m, searched == 1 ? followPV : 0);
        if (alpha >= beta) break;
    }
    if (!probing) return alpha;

    if (alpha < beta && alpha < 1664 && !in_check) {
        gen_checks();
        // The capture loop has moved pickIndex on; score_moves sets it back to 0, which
        // score_captures would not do.
        score_moves(hash_move);
        searched = 0;
        for (Move m; (m = pick_next_move()) != 0;) {
            prefetch_child(m, child_probes);
            if (!is_legal(m) || see(move_from(m), move_to(m)) != 0) continue;
            searched++;
            if (search_child(m, searched == 1 ? followPV : 0) >= beta) break;
        }
    }

    // The static score may have raised alpha before any move was searched, so the store gets the
    // value from entry as well.
    tt_store_result(best, beta, alpha, alpha_at_entry, 0, r.pv[Ply], 0);
    return alpha;
}

}  // namespace vornaxel
