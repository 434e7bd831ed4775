/*
 * Decides when the alpha-beta search may cut a node, drop a move or search it shallower, and how
 * deep a reduced move goes. The tests read PlyStack at the current Ply, some also its parent or
 * earlier plies, and change nothing there. The node's static score must therefore be set before
 * the tests that compare it.
 */
#include "search/pruning.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "board/attacks.h"
#include "board/tables.h"

namespace vornaxel {

int UseStaticNullPruning = 1;
int StaticPruningDepth = 2;

namespace {

using M = SearchMargins;

bool pawn_push_to_sixth_or_seventh(Move m, int colour) {
    if (move_piece(m) != PAWN) return false;
    const int rank = RelativeRank[colour][move_to(m)];
    return rank == 5 || rank == 6;
}

using ReductionTable = std::array<std::array<int8_t, M::LMR_TABLE_SIZE>, M::LMR_TABLE_SIZE>;

// Plies of reduction by the node's depth in plies and the move's number.
ReductionTable make_reduction_table() {
    // Row and column 0 stay zero, as the logarithm of 0 is not finite. The cast drops the
    // fraction: 8 plies and move 10 give 0.75 + 2.08 * 2.30 / 2.25 = 2.88, stored as 2.
    ReductionTable t{};
    for (int d = 1; d < M::LMR_TABLE_SIZE; d++)
        for (int m = 1; m < M::LMR_TABLE_SIZE; m++)
            t[d][m] = int8_t(M::LMR_BASE / 100.0 + std::log(d) * std::log(m) / (M::LMR_DIVISOR / 100.0));
    return t;
}

const ReductionTable Reductions = make_reduction_table();

}  // namespace

int reduced_depth(int depth, int moves_searched, bool pv_node) {
    const int plies = depth / ONE_PLY;
    constexpr int least = M::LMR_DEPTH_DROP / ONE_PLY - 1;
    const int table = Reductions[std::min(plies, M::LMR_TABLE_SIZE - 1)][std::min(moves_searched, M::LMR_TABLE_SIZE - 1)];
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    // Depth 480 at move 10 gives 480 - 60 - 120 = 300, or 360 on the principal variation.
    const int reduction = std::clamp(table - (pv_node ? 1 : 0), least, std::max(plies - 1, least));
    return depth - ONE_PLY - reduction * ONE_PLY;
}

bool static_null_prunes(int beta, int depth, int ks_delta) {
    const PlyRecord& r = PlyStack[Ply];
    if (!UseStaticNullPruning || !static_null_depth_ok(depth) || Ply < M::STATIC_NULL_MIN_PLY ||
        ks_delta <= M::STATIC_NULL_KING_SAFETY_DROP)
        return false;
    if (PlyStack[Ply - 1].extension != 0 || PlyStack[Ply - 2].extension != 0) return false;
    // At depth 120 the margin is 360, so a static score of 600 against a beta of 100 passes on a
    // surplus of 140.
    return !has_winning_capture(XSide, r.staticEval - static_null_margin(depth) - beta);
}

bool null_move_allowed(int beta, int mate_threat) {
    const PlyRecord& r = PlyStack[Ply];
    if (r.checkers || mate_threat || r.staticEval < beta) return false;
    if (r.material[WHITE] <= 0 || r.material[BLACK] <= 0 || both_pawn_only(r)) return false;
    return r.pawnCount[Side] > 0 || r.material[Side] > M::NULL_MOVE_MIN_MATERIAL;
}

bool null_threat_from_reduced_move(Move threat) {
    return reached_by_reduced_move() && threat != 0 && move_from(threat) == move_to(PlyStack[Ply - 1].move);
}

bool iid_wanted(int alpha, int beta, int depth) {
    if (beta - alpha > 1) return depth > M::IID_PV_MIN_DEPTH;
    return depth > M::IID_MIN_DEPTH && PlyStack[Ply].staticEval > alpha - M::IID_EVAL_MARGIN;
}

bool futility_prunes(Move m, int alpha, int depth, int mate_threat) {
    const PlyRecord& r = PlyStack[Ply];
    const PlyRecord& prev = previous_ply();
    const int margin = futility_margin_for(depth, r.material[WHITE] + r.material[BLACK]);
    if (margin == 0 || (m & MOVE_PROMO_MASK) || pawn_push_to_sixth_or_seventh(m, Side)) return false;
    if (r.staticEval <= M::FUTILITY_LOST_SCORE || (prev.move & MOVE_PROMO_MASK)) return false;
    if (mate_threat || (prev.extensionFlags & EXT_MATE_THREAT)) return false;
    // With alpha 100 and a margin of 512, an estimate of -412 keeps the move and -413 does not.
    // The check test comes last, so only moves about to be dropped need it.
    if (futility_estimate(m, r.staticEval) >= alpha - margin) return false;
    return !move_gives_check(m);
}

bool see_prunes(Move m, int depth) {
    const int plies = depth / ONE_PLY;
    if (plies > M::SEE_PLIES || (m & MOVE_PROMO_MASK)) return false;
    if (move_captured(m) && !exchange_may_lose(m)) return false;
    // At two plies a capture may lose up to 512 and stay, as the comparison is strict.
    const int threshold = move_captured(m) ? -M::SEE_CAPTURE_MARGIN * plies : 0;
    return see(move_from(m), move_to(m)) < threshold;
}

bool late_move_reduces(Move m, int ext, int moves_searched, int depth) {
    if (ext != 0 || !reduction_allowed(moves_searched, depth)) return false;
    if (m & (MOVE_CAPTURE_MASK | MOVE_PROMO_MASK)) return false;
    // make_move has already advanced Ply, so the node whose killers count is one ply up.
    const int node_ply = Ply - 1;
    const PlyRecord& node = PlyStack[node_ply];
    if (m == node.killer1 || m == node.killer2) return false;
    if (node_ply >= 2) {
        const PlyRecord& earlier = PlyStack[node_ply - 2];
        if (m == earlier.killer1 || m == earlier.killer2) return false;
    }
    return true;
}

bool reduced_move_woke_up(int ks_delta) {
    const int passed_gain = PlyStack[Ply].passedPawns[XSide] - previous_ply().passedPawns[XSide];
    return ks_delta < M::LMR_KING_SAFETY_DROP || passed_gain >= M::LMR_PASSED_PAWN_GAIN;
}

bool reduced_move_hurt(int alpha) {
    const PlyRecord& r = PlyStack[Ply];
    // Each static score is from its own side to move, hence the parent's sign change: 100 here
    // against -150 there compares 100 with 150, so the position got worse.
    return !r.goodRecapture && r.staticEval <= alpha + M::LMR_HURT_MARGIN && r.staticEval < -previous_ply().staticEval;
}

}  // namespace vornaxel
