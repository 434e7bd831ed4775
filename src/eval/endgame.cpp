/*
 * Recognises positions with little material by comparing material totals, and scores the classic
 * endings among them. classify_endgame either picks an entry of the evaluator table, whose score
 * then replaces the general evaluation, or returns 0, having perhaps lowered the scale factors
 * that blend_score applies later. The evaluators take no arguments: they read the current ply's
 * material, the piece lists and the side to move, so they hold only for the position just
 * classified. Those defined here work out the stronger side again and score from its view before
 * turning the result to the side to move.
 */
#include "eval/endgame.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/board.h"
#include "board/tables.h"
#include "eval/evaltables.h"
#include "eval/kpk.h"

namespace vornaxel {

namespace {

// Squares are rank * 16 + file, so XOR 112 mirrors the ranks and XOR 7 the files: A8 ^ 112 = 0 =
// A1.
constexpr int A1 = 0, A2 = 16, A3 = 32, G7 = 102, H7 = 103, A7 = 96, A8 = 112, H8 = 119;

inline int mat(int c) { return PlyStack[Ply].material[c]; }
inline int pawns(int c) { return PlyStack[Ply].pawnCount[c]; }
// Reads the entry after the list head; an empty list gives 120 or more, which must not be used as
// a square.
inline int first_piece(int c, int type) { return Pieces[list_head(piece_code(c, type))].next; }
inline bool has_piece(int c, int type) { return first_piece(c, type) < 120; }
inline int dist(int a, int b) { return Distance[a - b]; }
inline int file(int s) { return s & 15; }
inline int rank(int s) { return s >> 4; }
inline int for_side(int strong, int v) { return Side == strong ? v : -v; }

}  // namespace

int classify_endgame(int* scale, const PawnEntry* pe) {
    const int mw0 = mat(WHITE), mb0 = mat(BLACK);
    if (mw0 + mb0 == 256) return 2;

    if (mw0 == 0) scale[WHITE] = 0;
    if (mb0 == 0) scale[BLACK] = 0;

    // S is the side with more material, White when level, so ms >= mw holds in all tests below.
    const int S = mw0 < mb0 ? BLACK : WHITE;
    const int W = S ^ 1;
    const int ms = mat(S), mw = mat(W);

    if (mw == 0 && ms >= 1292) {
        if (ms == 1664 && !has_piece(S, BISHOP)) {
            scale[S] = 0;  // two knights cannot force mate
            return 0;
        }
        // The test above has taken out the case without a bishop, so a knight here means bishop
        // and knight; two bishops go on to entry 1.
        if (ms == 1664 && has_piece(S, KNIGHT)) return 6;
        return 1;
    }

    for (int c = WHITE; c <= BLACK; c++)
        if (pawns(c) == 0 && mat(c) == 832) scale[c] = 0;

    if (ms == 2544 && mw == 1292) return 8;
    if (ms == 1292 && mw == 256) return 5;
    if (ms == 1548 && mw == 1292) return 7;
    if (ms == 1292 && mw == 832) return has_piece(W, KNIGHT) ? 4 : 3;

    // Either piece may be missing, so the tests below establish it by material total or a < 120
    // check before using it as a square.
    const int k = king_square(W);
    const int sBishop = first_piece(S, BISHOP);
    const int sPawn = first_piece(S, PAWN);

    // Bishop of the wrong colour with a rook's pawn: the defending king
    // reaching the corner holds the draw.
    if (ms == 1088 && sBishop < 120 && (pe->halfOpenFiles[S] == 0xFE || pe->halfOpenFiles[S] == 0x7F)) {
        // The one clear bit in halfOpenFiles puts S's pawn on file a or h. q is its promotion
        // corner; for Black, a8 becomes a1.
        const int q = (file(sPawn) == 0 ? A8 : H8) ^ (112 * S);
        if (SquareColour[q] != SquareColour[sBishop] &&
            ((RelativeRank[S][sPawn] < RelativeRank[S][k] && std::abs(file(k) - file(sPawn)) <= 1) ||
             dist(k, q) <= 1)) {
            scale[S] = 0;
            return 0;
        }
    }

    // Rook and two pawns against rook and pawn: without a passer the extra
    // pawn wins only when the pawns are far advanced.
    if (ms == 1804 && mw == 1548 && pe->passers[S][0] == 0) {
        // m is the relative rank of the most advanced pawn. With m = 3 the scale is 40, so an
        // endgame score of 256 for S becomes 256 * 40 / 128 = 80.
        int m = 0;
        for (int s = sPawn; s < 120; s = Pieces[s].next)
            if (RelativeRank[S][s] > m) m = RelativeRank[S][s];
        if (m == 1 || m == 2)
            scale[S] = 30;
        else if (m == 3)
            scale[S] = 40;
        else if (m == 4)
            scale[S] = 70;
        else if (m == 5)
            scale[S] = 128;
        return 0;
    }

    // Bishop and pawn with the defending king blocking the pawn's file.
    if (ms == 1088 && mw >= 832 && sBishop < 120 && file(k) == file(sPawn) &&
        RelativeRank[S][sPawn] < RelativeRank[S][k] &&
        (SquareColour[k] != SquareColour[sBishop] || RelativeRank[S][k] <= 5)) {
        // The bishop can never check a king on the other colour; on its own colour the draw is
        // claimed only up to relative rank 5.
        scale[S] = 0;
        return 0;
    }

    // Bishop and pawn against a bishop of the other colour: the defender
    // draws once it controls a square on the pawn's path.
    if (ms == 1088 && mw == 832 && sBishop < 120 && has_piece(W, BISHOP)) {
        const int wBishop = first_piece(W, BISHOP);
        if (SquareColour[sBishop] != SquareColour[wBishop]) {
            if (RelativeRank[S][sPawn] <= 4) {
                scale[S] = 0;
                return 0;
            }
            // A pawn beyond relative rank 4 needs a blocker: the king on any square ahead is
            // enough, while an attacked square counts only with wBishop at least 3 away from the
            // pawn.
            for (int x = sPawn + PawnPush[S]; BoardSq[x] != OUTSIDE; x += PawnPush[S])
                if (x == k || (is_attacked_no_king(x, W) && dist(wBishop, sPawn) >= 3)) {
                    scale[S] = 0;
                    return 0;
                }
        }
    }

    // A factor already at 0 must stay there; the assignments below could raise it again.
    if (pawns(S) != 0 || scale[S] <= 0 || ms - mw > 832) return 0;

    if (ms == mw) {
        scale[S] = 0;
    } else if (ms == 2124 && has_piece(W, ROOK)) {
        scale[S] = has_piece(S, BISHOP) ? 32 : 8;
        scale[W] = 0;
        return 0;
    } else {
        // Rook against minor piece and pawn lands here, 1292 - 1088 = 204 ahead, and keeps half
        // its endgame score.
        scale[S] = 64;
    }
    // When material is level and neither side has pawns, both factors are now 0 and evaluate
    // returns 0 without the piece terms.
    if (pawns(W) == 0) scale[W] = 0;
    return 0;
}

// Rewards a cornered defender and close kings. A lone rook, kings 2 apart and the defender on e8
// give 1292 + 70 + 100 + 5088 = 6550; two bishops (1664) go without the 5088.
int eval_kxk() {
    const int S = mat(WHITE) == 0 ? BLACK : WHITE;
    const int W = S ^ 1;
    const int ms = mat(S);
    const int K = king_square(S), k = king_square(W);
    int v = ms + EdgeBonus[k] + KingCloseness[dist(K, k)];
    if (has_piece(S, QUEEN) || has_piece(S, ROOK) || ms >= 2048) v += 5088;
    return for_side(S, v);
}

// 1252 is the queen's 2544 less the rook's 1292.
int eval_kqkr() {
    const int S = mat(WHITE) == 2544 ? WHITE : BLACK;
    const int K = king_square(S), k = king_square(S ^ 1);
    return for_side(S, 1252 + EdgeBonus[k] + KingCloseness[dist(K, k)]);
}

int eval_krkb() {
    const int S = mat(WHITE) == 1292 ? WHITE : BLACK;
    return for_side(S, EdgeBonus[king_square(S ^ 1)]);
}

// The score grows as the knight strays from its king: king on e8 and knight 4 away give 70 + 20 +
// 10 = 100.
int eval_krkn() {
    const int S = mat(WHITE) == 1292 ? WHITE : BLACK;
    const int W = S ^ 1;
    const int k = king_square(W);
    return for_side(S, EdgeBonus[k] + KnightDistance[dist(k, first_piece(W, KNIGHT))] + 10);
}

int eval_kbnk() {
    const int S = mat(WHITE) == 0 ? BLACK : WHITE;
    const int K = king_square(S), k = king_square(S ^ 1);
    const int b = first_piece(S, BISHOP);
    // The mate can only be forced in a corner of the bishop's colour; the
    // corner table favours the dark corners, so a light bishop mirrors it.
    const int corner = (file(b) + rank(b)) & 1 ? k ^ 7 : k;
    return for_side(S, 5088 + KingCloseness[dist(K, k)] + KbnCorner[corner]);
}

int eval_krkp() {
    const int S = pawns(WHITE) == 0 ? WHITE : BLACK;
    const int W = S ^ 1;
    // After the flip the pawn runs down towards rank 0, so its file number q is also its promotion
    // square.
    const int flip = S == BLACK ? 112 : 0;
    const int K = king_square(S) ^ flip, k = king_square(W) ^ flip;
    const int R = first_piece(S, ROOK) ^ flip, P = first_piece(W, PAWN) ^ flip;
    const int q = file(P);
    const int t = Side == S ? 1 : 0;

    // The first three cases are wins near a full rook: K in front of the pawn, k too far from q,
    // or k far from both pawn and rook. The fourth is nearly drawn, for example 8 * (10 - 5) = 40
    // with K 5 steps from the pawn. The rest compare how well each king stands to the pawn.
    int v;
    if (file(K) == file(P) && K < P)
        v = 1292 - dist(K, P);
    else if (dist(k, q) > dist(K, q) - t + 1)
        v = 1292 - dist(K, P);
    else if (dist(k, P) - (1 - t) >= 3 && dist(k, R) >= 3)
        v = 1292 - dist(K, P);
    else if (rank(P) <= 2 && dist(k, P) == 1 && rank(K) >= 3 && dist(K, P) - t > 2)
        v = 8 * (10 - dist(K, P));
    else
        v = PawnProximity[P - K] - PawnProximity[P - k] + 8 * dist(P, q) + 200;
    return for_side(S, v);
}

int eval_krpkr() {
    const int S = pawns(WHITE) != 0 ? WHITE : BLACK;
    const int W = S ^ 1;
    // Both flips together put the pawn on files a to d, moving up: a black pawn on g3 becomes one
    // on b6. This keeps f - file(k) within -7..3, the range of RookPawnFile.
    int flip = S == BLACK ? 112 : 0;
    if (file(first_piece(S, PAWN) ^ flip) > 3) flip ^= 7;
    const int K = king_square(S) ^ flip, P = first_piece(S, PAWN) ^ flip, R = first_piece(S, ROOK) ^ flip;
    const int k = king_square(W) ^ flip, r = first_piece(W, ROOK) ^ flip;
    const int f = file(P), y = rank(P), q = f + 112;
    const int t = Side == S ? 1 : 0;

    // Known draws: the defending king in front of the pawn with its rook
    // placed well, or the rook behind a rook's pawn on the seventh.
    if (y <= 4 && dist(k, q) <= 1 && rank(K) <= 4) {
        if (rank(r) == 5) return 0;
        if (y <= 2 && rank(R) != 5) return 0;
    }
    // With the pawn on the sixth, the defending rook draws from the first rank, or from the side
    // at 3 or more files' distance if it moves first.
    if (y == 5 && dist(k, q) <= 1 && rank(K) + t <= 5) {
        if (rank(r) == 0) return 0;
        if (t == 0 && std::abs(file(r) - f) >= 3) return 0;
    }
    if (y >= 5 && k == q && rank(r) == 0) {
        if (t == 0) return 0;
        if (dist(K, P) >= 2) return 0;
    }
    if (P == A7 && R == A8 && (k == G7 || k == H7)) {
        if (r == A1 || r == A2 || r == A3) return 0;
        if (file(r) == 0 && !(file(K) <= 2 && rank(K) >= 5)) return 0;
    }

    // Known wins: the attacking king reaches the promotion square first.
    if (y == 6 && f != 0 && file(R) == f && R != P + 16) {
        const int d = dist(K, q);
        if (d < dist(k, q) - 2 + t && d < dist(k, R) + t) return for_side(S, 1292 + t - d);
    }
    if (f != 0 && file(R) == f && R < P) {
        const int d = dist(K, q);
        const int e = dist(K, P + 16);
        if (d < dist(k, q) - 1 + t && e < dist(k, P + 16) - 1 + t) {
            // x is the time k needs to reach the rook; a rook soon under attack is accepted only
            // if K gets to both squares ahead of the pawn sooner.
            const int x = dist(k, R) + t;
            if (x > 2 || (d < x && e < x)) return for_side(S, 4 * (16 * (y + 4) - d));
        }
    }

    if (y <= 4 && k == P + 16 && dist(K, P) - t >= 2 && dist(K, r) - t >= 2) return 0;

    // No rule applied, so the score is an estimate: less for a rook's pawn, more for a defending
    // king behind the pawn or far to its side.
    int v = f == 0 ? 4 * y + 196 : 4 * y + 256;
    v -= 6 * std::abs(file(r) - f) + 4 * dist(P, r);
    if (rank(k) < y)
        v += 40 * (y - rank(k));
    else
        v -= RookPawnFile[f - file(k)];
    if (rank(K) < y) v += 16 * (rank(K) - y);
    if (file(r) == f && r < P) v -= 40;
    // Stretches clear advantages without a jump: 256 stays 256, while 300 becomes 476.
    if (v > 256) v = 5 * v - 1024;
    return for_side(S, v);
}

// The order must match the numbers classify_endgame returns.
int (*const EndgameEvaluators[9])() = {
    nullptr, eval_kxk, eval_kpk, eval_krkb, eval_krkn, eval_krkp, eval_kbnk, eval_krpkr, eval_kqkr,
};

}  // namespace vornaxel
