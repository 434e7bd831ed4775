/*
 * Does the work of a search node on the PlyStack record of the current Ply: entry bookkeeping,
 * checkers, draw test, cached evaluation and best line. node_setup comes first, since it fills the
 * checkers and also resets fields one and two plies deeper. The helpers that take a move read the
 * board as it stands before that move is made.
 */
#include "search/node.h"

#include "board/attacks.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/evaltables.h"
// The poll every PollInterval nodes is the search's only way to hear "stop"
// and to watch the clock; both live with the time rules and the threads.
#include "search/threads.h"
#include "search/timecontrol.h"

namespace vornaxel {

void node_setup() {
    NodeCount++;
    if (++PollCounter >= PollInterval) {
        search_poll();
        PollCounter = 0;
    }
    PlyRecord& r = PlyStack[Ply];
    r.goodRecapture = 0;
    r.pv[Ply] = 0;
    r.reduced = 0;
    if (!r.evalDone) {
        r.kingSafety[0] = r.kingSafety[1] = 0;
        r.passedPawns[0] = r.passedPawns[1] = 0;
    }
    // Ends the child's line at its first slot, so that update_pv copies nothing stale if the child
    // returns without a line.
    PlyStack[Ply + 1].pv[Ply + 1] = 0;
    PlyRecord& grandchild = PlyStack[Ply + 2];
    // Killers two plies down are shared among this node's grandchildren, but not with those of its
    // siblings.
    grandchild.killer1 = grandchild.killer2 = grandchild.mateKiller = 0;

    // The parent's extension has usually looked for the checks already, in
    // this very position: the move that led here cleared the mark.
    if (Ply > 0 && r.checkersFound) r.checkersFound = 0;
    else find_ply_checkers();
}

void find_ply_checkers() {
    PlyRecord& r = PlyStack[Ply];
    if (Ply == 0) {
        r.checkers = find_checkers(r.checkerSq);
        return;
    }
    const Move last = PlyStack[Ply - 1].move;
    // A zero move leaves no checkers. Moves that do more than carry one unchanged piece to its
    // square go to find_checkers.
    if (last == 0) r.checkers = 0;
    else if (last & (MOVE_EP | MOVE_CASTLE | MOVE_PROMO_MASK)) r.checkers = find_checkers(r.checkerSq);
    else r.checkers = checks_after_move(r.checkerSq);
}

namespace {

// A position seen before with the same side to move, inside the fifty-move window.
bool is_repetition() {
    const int limit = GamePly < Rule50 ? GamePly : Rule50;
    for (int i = 2; i < limit; i += 2)
        if (KeyHistory[GamePly - i] == HashKey) return true;
    return false;
}

}  // namespace

// Each kind settles what it can and hands the rest to a lower one. With White bare, Black at 1000
// and no pawns, kind 3 passes to 2, then to 1, where 1000 < 1292 makes a draw.
int is_draw(int kind) {
    const PlyRecord& r = PlyStack[Ply];
    const int w = r.material[WHITE], b = r.material[BLACK];
    const int pw = r.pawnCount[WHITE], pb = r.pawnCount[BLACK];
    switch (kind) {
        case 5:
            return 1;
        case 4:
            // A side in check may be mated, which outranks the fifty-move rule, so here just the
            // other grounds for a draw are tried.
            if (!in_check(Side)) return 1;
            if (w != 0 && pw != 0) return is_repetition();
            if (w != 0) return is_draw(2);
            return is_draw(3);
        case 3:
            if (b == 0) return 1;
            return is_draw(2);
        case 2:
            if (pb != 0) return is_repetition();
            return is_draw(1);
        default:
            if (w + b < 1292) return 1;
            return is_repetition();
    }
}

bool node_is_draw() {
    const PlyRecord& r = PlyStack[Ply];
    if (Rule50 > 100) return is_draw(5);
    if (Rule50 == 100) return is_draw(4);
    if (r.material[WHITE] == 0) return is_draw(3);
    if (r.pawnCount[WHITE] + r.pawnCount[BLACK] > 0) return is_repetition();
    return is_draw(1);
}

int node_static_eval() {
    PlyRecord& r = PlyStack[Ply];
    // node_setup leaves evalDone alone, so a score already stored for this ply survives it.
    if (!r.evalDone) {
        r.staticEval = evaluate();
        r.evalDone = 1;
    }
    return r.staticEval;
}

// Lines are indexed by absolute ply: at ply 3, a child line in slots 4 and 5 is copied, slot 6
// gets the closing zero and slot 3 the move.
void update_pv(Move move) {
    PlyRecord& r = PlyStack[Ply];
    const PlyRecord& child = PlyStack[Ply + 1];
    int i = Ply + 1;
    for (; i < MAX_PLY && child.pv[i]; i++) r.pv[i] = child.pv[i];
    if (i < MAX_PLY) r.pv[i] = 0;
    r.pv[Ply] = move;
}

bool move_gives_check(Move move) {
    const int from = move_from(move), to = move_to(move);
    const int king = king_square(XSide);
    const int code = BoardSq[from];
    const DeltaEntry direct = DeltaTable[to - king];
    if (direct.kinds & KindBit[code]) {
        if (!SliderKind[code]) return true;
        int p = to + direct.step;
        while (p != king && (BoardSq[p] == EMPTY || p == from)) p += direct.step;
        if (p == king) return true;
    }
    const DeltaEntry line = DeltaTable[from - king];
    if (!(line.kinds & KIND_QUEEN)) return false;
    if ((DeltaTable[to - king].kinds & KIND_QUEEN) && DeltaTable[to - king].step == line.step)
        return false;  // the piece stays on the line and keeps blocking it
    int p = from + line.step;
    while (BoardSq[p] == EMPTY) p += line.step;
    if (p != king) return false;
    // Walks away from the king to find the slider being uncovered. Only a non-EMPTY square stops
    // it, so squares beyond the edge must not read EMPTY.
    p = from - line.step;
    while (BoardSq[p] == EMPTY) p -= line.step;
    const int behind = BoardSq[p];
    return colour_of(behind) == Side && SliderKind[behind] && (DeltaTable[p - king].kinds & KindBit[behind]);
}

bool exchange_may_lose(Move m) {
    const int captured = move_captured(m);
    const int captured_value = captured ? PieceValue[piece_code(XSide, captured)] : 0;
    return PieceValue[BoardSq[move_from(m)]] > captured_value;
}

int futility_estimate(Move m, int static_eval) {
    const int from = move_from(m), to = move_to(m);
    const int mover = BoardSq[from];
    int est = static_eval;
    if (const int captured = move_captured(m)) {
        const int cc = piece_code(XSide, captured);
        est += PieceValue[cc] + Psq[cc][to];
    }
    int arriving = mover;
    if (const int promo = move_promo(m)) {
        arriving = piece_code(Side, promo);
        // The pawn's 256 goes as the new piece comes: a piece worth 2400 would add 2144.
        est += PieceValue[arriving] - 256;
    }
    return est - Psq[mover][from] + Psq[arriving][to];
}

}  // namespace vornaxel
