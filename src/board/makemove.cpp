/*
 * Plays a move by saving in the current ply record what cannot be recomputed, then updating board,
 * piece lists, keys and sums step by step, the sums going into the next record. Taking back
 * restores keys, rights and counters from the saved record and only reverses board and lists; the
 * parent's sums were never touched. Calls must therefore nest strictly, last made first unmade.
 */
#include "board/makemove.h"

#include "board/tables.h"
#include "eval/evaltables.h"

namespace vornaxel {

namespace {

// Castling right bits a move clears when it leaves or reaches a square.
int castle_bits_touched(int from, int to) {
    // A rook going from h1 to h8 in the usual setup meets from == kr and to == kr + 112, so it
    // clears 1 and 4: both sides lose the short right.
    int k = CastleKingFile, kr = KingRookFile, qr = QueenRookFile;
    int bits = 0;
    if (from == k || to == kr || from == kr) bits |= 1;
    if (from == k || from == qr || to == qr) bits |= 2;
    if (from == k + 112 || to == kr + 112 || from == kr + 112) bits |= 4;
    if (from == k + 112 || from == qr + 112 || to == qr + 112) bits |= 8;
    return bits;
}

// The child's sums start as the parent's; the move then adjusts them.
void start_child(const PlyRecord& r, PlyRecord& n) {
    n.psq[0] = r.psq[0];
    n.psq[1] = r.psq[1];
    n.material[0] = r.material[0];
    n.material[1] = r.material[1];
    n.pawnCount[0] = r.pawnCount[0];
    n.pawnCount[1] = r.pawnCount[1];
    // The record may still hold a sibling move's results, so both flags are reset.
    n.evalDone = 0;
    n.checkersFound = 0;
}

void set_balance(PlyRecord& n) {
    // Side must already be flipped here: the balance is seen from the player about to move.
    n.balance = n.material[Side] + n.psq[Side] - n.material[XSide] - n.psq[XSide];
}

}  // namespace

void make_move(Move move) {
    PlyRecord& r = PlyStack[Ply];
    // The child record is written, so Ply may be at most MAX_PLY - 2 on entry.
    PlyRecord& n = PlyStack[Ply + 1];
    const int f = move_from(move), t = move_to(move);
    const int p = BoardSq[f];
    const int promo = move_promo(move);
    const int a = promo ? piece_code(Side, promo) : p;
    const bool is_pawn = type_of(p) == PAWN;

    r.savedEp = EpSquare;
    r.move = move;
    r.savedCastle = CastleLost;
    r.savedRule50 = Rule50;
    KeyHistory[GamePly] = HashKey;
    r.savedKey = HashKey;
    r.savedPawnKey = PawnKey;

    start_child(r, n);

    Rule50 = (move & MOVE_CAPTURE_MASK) || is_pawn ? 0 : Rule50 + 1;
    n.material[Side] += PieceValue[a] - PieceValue[p];
    n.psq[Side] += Psq[a][t] - Psq[p][f];
    // The old en-passant key leaves here even for square 0, which is not keyed in again below, so
    // the key is consistent only if ZobristEp[0] is zero.
    HashKey ^= ZobristPsq[p][f] ^ ZobristPsq[a][t] ^ ZobristSide ^ ZobristEp[EpSquare];
    if (is_pawn) {
        PawnKey ^= ZobristPsq[p][f];
        if (!promo) PawnKey ^= ZobristPsq[p][t];
    }

    if (move & MOVE_CAPTURE_MASK) {
        const int c = (move & MOVE_EP) ? t - PawnPush[Side] : t;
        const int cc = piece_code(XSide, move_captured(move));
        // The victim must leave its list before the mover arrives, since list_move and list_insert
        // overwrite the links of t. En passant from e5 to d6 (83) removes the pawn on 83 - 16 =
        // 67, d5.
        list_remove(c);
        BoardSq[c] = EMPTY;
        HashKey ^= ZobristPsq[cc][c];
        if (type_of(cc) == PAWN) {
            PawnKey ^= ZobristPsq[cc][c];
            n.pawnCount[XSide] -= 1;
        }
        n.material[XSide] -= PieceValue[cc];
        n.psq[XSide] -= Psq[cc][c];
    }

    if (promo) {
        // A promotion changes the piece code, so the pawn leaves its list and the new piece enters
        // another; list_move would keep it among the pawns.
        list_remove(f);
        list_insert(t, a);
        n.pawnCount[Side] -= 1;
    } else {
        list_move(f, t);
    }
    BoardSq[t] = uint8_t(a);
    BoardSq[f] = EMPTY;

    const int enemy_pawn = piece_code(XSide, PAWN);
    // The square is set only when an enemy pawn stands beside the arrival square, so equal
    // positions do not get different keys for nothing. e2 to e4 gives (20 + 52) / 2 = 36, e3. On
    // the a- and h-files one neighbour is a guard square.
    if (is_pawn && t - f == 2 * PawnPush[Side] &&
        (BoardSq[t + 1] == enemy_pawn || BoardSq[t - 1] == enemy_pawn)) {
        EpSquare = (f + t) / 2;
        HashKey ^= ZobristEp[EpSquare];
    } else {
        EpSquare = 0;
    }

    if (move & MOVE_CASTLE) {
        // The generic steps moved the king; now the rook. Emptying the rook square
        // first, then placing rook and king, is right for every Chess960 overlap.
        const int base = 112 * Side;
        const int rk = piece_code(Side, ROOK), kc = piece_code(Side, KING);
        const bool short_side = (t & 0xf) == 6;
        const int rook_from = base + (short_side ? KingRookFile : QueenRookFile);
        const int rook_to = base + (short_side ? 5 : 3);
        BoardSq[rook_from] = EMPTY;
        BoardSq[rook_to] = uint8_t(rk);
        BoardSq[base + (short_side ? 6 : 2)] = uint8_t(kc);
        n.psq[Side] += Psq[rk][rook_to] - Psq[rk][rook_from];
        // With the king on f1 and the rook on g1, list_move has already overwritten the rook's
        // links, so the lists are rebuilt from the finished board.
        build_piece_lists();
        // Long castling keys the rook on the king's destination: the book and
        // learning files were written with keys made this way.
        const int keyed_square = base + (short_side ? 5 : 2);
        HashKey ^= ZobristPsq[rk][keyed_square] ^ ZobristPsq[rk][rook_from];
    }

    // Most of a game is played with every right already gone.
    if (CastleLost != 15) {
        const int old = CastleLost;
        CastleLost |= castle_bits_touched(f, t);
        // When no right was lost the two keys are equal and cancel out.
        HashKey ^= ZobristCastle[old] ^ ZobristCastle[CastleLost];
    }

    Side ^= 1;
    XSide ^= 1;
    Ply += 1;
    GamePly += 1;
    set_balance(n);
}

void unmake_move(Move move) {
    GamePly -= 1;
    Ply -= 1;
    const PlyRecord& r = PlyStack[Ply];
    EpSquare = r.savedEp;
    CastleLost = r.savedCastle;
    Rule50 = r.savedRule50;
    HashKey = r.savedKey;
    PawnKey = r.savedPawnKey;
    Side ^= 1;
    XSide ^= 1;

    const int f = move_from(move), t = move_to(move);
    // The move word still names a pawn after a promotion, while the board holds the promoted
    // piece.
    const int p = piece_code(Side, move_piece(move));
    if (move_promo(move)) {
        list_remove(t);
        list_insert(f, p);
    } else {
        list_move(t, f);
    }
    BoardSq[f] = uint8_t(p);
    BoardSq[t] = EMPTY;

    if (move & MOVE_CAPTURE_MASK) {
        const int c = (move & MOVE_EP) ? t - PawnPush[Side] : t;
        const int cc = piece_code(XSide, move_captured(move));
        // This follows the emptying of t and the mover's departure from its links, because an
        // ordinary victim returns to that same square. It re-enters at the front of its list, so
        // list order can differ from before the move.
        BoardSq[c] = uint8_t(cc);
        list_insert(c, cc);
    }

    if (move & MOVE_CASTLE) {
        const int base = 112 * Side;
        const bool short_side = (t & 0xf) == 6;
        // Both arrival squares are emptied before anything is put back, as either may also be a
        // starting square in Chess960.
        BoardSq[base + (short_side ? 6 : 2)] = EMPTY;
        BoardSq[base + (short_side ? 5 : 3)] = EMPTY;
        BoardSq[base + (short_side ? KingRookFile : QueenRookFile)] = uint8_t(piece_code(Side, ROOK));
        BoardSq[base + CastleKingFile] = uint8_t(piece_code(Side, KING));
        build_piece_lists();
    }
}

void make_null_move() {
    PlyRecord& r = PlyStack[Ply];
    PlyRecord& n = PlyStack[Ply + 1];
    r.savedEp = EpSquare;
    r.savedCastle = CastleLost;
    r.savedRule50 = Rule50;
    r.move = 0;
    KeyHistory[GamePly] = HashKey;
    // PawnKey needs no saving, since passing moves no pawn.
    r.savedKey = HashKey;
    Rule50 += 1;
    start_child(r, n);
    GamePly += 1;
    // After a real move the generator has already set the child's list start; here the child
    // shares the parent's, so its moves overwrite any the parent had listed.
    n.moves = r.moves;
    Ply += 1;
    HashKey ^= ZobristSide ^ ZobristEp[EpSquare];
    EpSquare = 0;
    Side ^= 1;
    XSide ^= 1;
    set_balance(n);
}

void unmake_null_move() {
    GamePly -= 1;
    Side ^= 1;
    XSide ^= 1;
    Ply -= 1;
    const PlyRecord& r = PlyStack[Ply];
    EpSquare = r.savedEp;
    CastleLost = r.savedCastle;
    Rule50 = r.savedRule50;
    HashKey = r.savedKey;
}

}  // namespace vornaxel
