#include "board/attacks.h"

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/tables.h"

namespace vornaxel {

namespace {


inline int abs_int(int v) { return v < 0 ? -v : v; }

// The pieces of `colour` from list `first` on along its chain: the pieces are
// walked up to the pawns, which are looked for on the two squares they would
// take from.
inline int attacks_from_list(int first, int sq, int colour) {
    const int pawn = piece_code(colour, PAWN);
    const int behind = colour == WHITE ? -1 : 1;
    if (BoardSq[sq + 15 * behind] == pawn || BoardSq[sq + 17 * behind] == pawn) return 1;
    for (int a = first; a != list_head(pawn); a = Pieces[a].next) {
        if (a >= 120) continue;
        int code = BoardSq[a];
        DeltaEntry e = DeltaTable[a - sq];
        if (!(e.kinds & KindBit[code])) continue;
        if (SliderKind[code] == 0 || walk_reaches(a, e.step, sq)) return 1;
    }
    return 0;
}

}  // namespace

int is_attacked(int sq, int colour) {
    return attacks_from_list(Pieces[list_head(colour * 8 + KING)].next, sq, colour);
}

uint64_t attacked_squares(int colour, uint64_t occ) {
    auto first = [colour](int type) { return int(Pieces[list_head(piece_code(colour, type))].next); };
    uint64_t a = KingAttacks[square64(king_square(colour))];
    for (int s = first(QUEEN); s < 120; s = Pieces[s].next) a |= queen_attacks(s, occ);
    for (int s = first(ROOK); s < 120; s = Pieces[s].next) a |= rook_attacks(s, occ);
    for (int s = first(BISHOP); s < 120; s = Pieces[s].next) a |= bishop_attacks(s, occ);
    for (int s = first(KNIGHT); s < 120; s = Pieces[s].next) a |= KnightAttacks[square64(s)];
    uint64_t pawns = 0;
    for (int s = first(PAWN); s < 120; s = Pieces[s].next) pawns |= square_bit(s);
    return a | pawn_takes_west(colour, pawns) | pawn_takes_east(colour, pawns);
}

int is_attacked_no_king(int sq, int colour) {
    return attacks_from_list(list_head(colour * 8 + QUEEN), sq, colour);
}

int in_check(int colour) { return is_attacked(king_square(colour), colour ^ 1); }

int find_checkers(int* out) {
    out[0] = out[1] = 0;
    int k = king_square(Side);
    int n = 0;
    for (int a = Pieces[list_head(XSide * 8 + KING)].next; a != LIST_END; a = Pieces[a].next) {
        if (a >= 120) continue;
        int code = BoardSq[a];
        DeltaEntry e = DeltaTable[a - k];
        if (!(e.kinds & KindBit[code])) continue;
        if (SliderKind[code] == 0 || walk_reaches(a, e.step, k)) {
            out[n++] = a;
            if (n == 2) break;
        }
    }
    return n;
}

int checks_after_move(int* out) {
    Move m = PlyStack[Ply - 1].move;
    if (m == 0) return 0;
    if (m & (MOVE_EP | MOVE_CASTLE | MOVE_PROMO_MASK)) return find_checkers(out);

    out[0] = out[1] = 0;
    int n = 0;
    int k = king_square(Side);

    int t = move_to(m);
    int piece = BoardSq[t];
    DeltaEntry e = DeltaTable[t - k];
    if ((e.kinds & KindBit[piece]) && (SliderKind[piece] == 0 || walk_reaches(t, e.step, k))) {
        out[0] = t;
        n = 1;
    }

    // The piece may have stepped off a line between one of its own sliders and the king.
    int f = move_from(m);
    e = DeltaTable[f - k];
    if ((e.kinds & KIND_QUEEN) && walk_reaches(f, e.step, k)) {
        int g = first_occupied(f, -e.step);
        int code = BoardSq[g];
        if (colour_of(code) == XSide && (DeltaTable[g - k].kinds & KindBit[code])) out[n++] = g;
    }
    return n;
}

int is_legal(Move move) {
    // In check only legal evasions are generated.
    if (PlyStack[Ply].checkers) return 1;

    int to = move_to(move);
    // Not in check, so no slider looks through the king's own square.
    if (move_piece(move) == KING) return is_attacked(to, XSide) ? 0 : 1;

    int k = king_square(Side);
    int f = move_from(move);
    DeltaEntry e = DeltaTable[f - k];
    if (!(e.kinds & KIND_QUEEN)) return 1;
    if (e.step == DeltaTable[to - k].step) return 1;

    // Both pawns leave the rank at once: only playing it out tells.
    if ((move & MOVE_EP) && abs_int(e.step) == 1) return is_legal_by_make(move);

    if (!walk_reaches(f, e.step, k)) return 1;
    int g = first_occupied(f, -e.step);
    return lined_slider(g, k, XSide) ? 0 : 1;
}

int is_legal_by_make(Move move) {
    make_move(move);
    int attacked = in_check(XSide);
    unmake_move(move);
    return !attacked;
}

namespace {

struct AttackerList {
    // One colour has at most 16 pieces; the slack covers a square entered twice
    // when the mover itself stands behind a listed attacker.
    int sq[32];
    int count;
    void add(int s) {
        if (count < 32) sq[count++] = s;
    }
};

// The slider (if any) that stands behind `a` on the line through `to` joins the
// exchange: the first piece on the ray that leads on from `a` away from `to`.
inline void add_xray(AttackerList* lists, int a, int to, uint64_t occ) {
    const DeltaEntry e = DeltaTable[a - to];
    if (!(e.kinds & KIND_QUEEN)) return;
    const int dir = direction_of(-e.step);
    const uint64_t behind = Rays[square64(a)][dir].squares & occ;
    if (!behind) return;
    const int p = square88(ray_rises(dir) ? lowest_bit(behind) : highest_bit(behind));
    const int code = BoardSq[p];
    if (DeltaTable[p - to].kinds & KindBit[code]) lists[colour_of(code)].add(p);
}

// The sliders that attack `to` directly, of both colours: the first piece out
// from `to` in each direction, when it moves along that line and is not the
// capturer itself (what stands behind the capturer joins as an x-ray). Kept
// per piece code: how many, the square of one, and all their squares.
struct LinedSliders {
    uint8_t count[16];
    uint8_t square[16];
    uint64_t squares;
};

constexpr int SLIDER_KINDS = KIND_BISHOP | KIND_ROOK | KIND_QUEEN;

template <int Dir>
inline void add_lined(LinedSliders& lined, uint64_t occ, int from, int to) {
    // The stop square is the first occupied one, else the ray's last square or
    // `to` itself; neither of those holds a slider lined up with `to`.
    const int s = square88(ray_stop_bit<Dir>(Rays[square64(to)][Dir], occ));
    const int code = BoardSq[s];
    const bool attacks = s != from && (DeltaTable[s - to].kinds & KindBit[code] & SLIDER_KINDS) != 0;
    const int slot = code & 15;
    lined.count[slot] = uint8_t(lined.count[slot] + attacks);
    lined.square[slot] = uint8_t(attacks ? s : lined.square[slot]);
    lined.squares |= attacks ? square_bit(s) : 0;
}

inline LinedSliders lined_sliders(int from, int to, uint64_t occ) {
    LinedSliders lined{};
    add_lined<0>(lined, occ, from, to);
    add_lined<1>(lined, occ, from, to);
    add_lined<2>(lined, occ, from, to);
    add_lined<3>(lined, occ, from, to);
    add_lined<4>(lined, occ, from, to);
    add_lined<5>(lined, occ, from, to);
    add_lined<6>(lined, occ, from, to);
    add_lined<7>(lined, occ, from, to);
    return lined;
}

// Adds every piece of colour c that attacks `to` directly, the one on `from`
// aside, cheapest kind first: pawns, knights, bishops, rooks, queens, king;
// pieces of one kind in the order of their list.
void add_direct_attackers(AttackerList& list, int c, int from, int to, const LinedSliders& lined) {
    const int pawn = piece_code(c, PAWN);
    const int behind = c == WHITE ? -1 : 1;  // a pawn takes towards the enemy side
    if (to + 17 * behind != from && BoardSq[to + 17 * behind] == pawn) list.add(to + 17 * behind);
    if (to + 15 * behind != from && BoardSq[to + 15 * behind] == pawn) list.add(to + 15 * behind);

    for (int s = Pieces[list_head(piece_code(c, KNIGHT))].next; s < 120; s = Pieces[s].next)
        if (s != from && (DeltaTable[s - to].kinds & KIND_KNIGHT)) list.add(s);

    for (int type = BISHOP; type <= QUEEN; type++) {
        const int code = piece_code(c, type);
        const int found = lined.count[code];
        if (found == 1) {
            list.add(lined.square[code]);
        } else if (found > 1) {
            for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next)
                if (lined.squares & square_bit(s)) list.add(s);
        }
    }

    const int k = king_square(c);
    if (k != from && (DeltaTable[k - to].kinds & KIND_KING)) list.add(k);
}

}  // namespace

int see(int from, int to) {
    AttackerList lists[2];
    lists[0].count = lists[1].count = 0;
    const int mover = colour_of(BoardSq[from]);

    const uint64_t occ = occupancy();
    add_xray(lists, from, to, occ);

    // When nothing of the other side can answer, the capture simply wins its
    // target, and the mover's own supporters need not be looked for.
    const LinedSliders lined = lined_sliders(from, to, occ);
    add_direct_attackers(lists[mover ^ 1], mover ^ 1, from, to, lined);
    if (lists[mover ^ 1].count == 0) return PieceValue[BoardSq[to]];
    add_direct_attackers(lists[mover], mover, from, to, lined);

    int gain[80];
    gain[0] = PieceValue[BoardSq[to]];
    int v = PieceValue[BoardSq[from]];
    int c = mover ^ 1;
    int n = 1;

    while (lists[c].count > 0 && n < 79) {
        AttackerList& list = lists[c];
        int best = 0;
        int bestValue = PieceValue[BoardSq[list.sq[0]]];
        for (int i = 1; i < list.count; i++) {
            int value = PieceValue[BoardSq[list.sq[i]]];
            if (value < bestValue) {
                best = i;
                bestValue = value;
            }
        }
        int a = list.sq[best];
        list.sq[best] = list.sq[--list.count];

        add_xray(lists, a, to, occ);

        if (v == 4096) {  // the piece standing on `to` is a king: taking it ends everything
            gain[n++] = 4096;
            break;
        }
        gain[n] = v - gain[n - 1];
        n++;
        v = bestValue;
        c ^= 1;
    }

    for (int i = n - 1; i >= 1; i--)
        if (-gain[i] < gain[i - 1]) gain[i - 1] = -gain[i];
    return gain[0];
}

namespace {

// Whether taking the piece on `target` from `from` wins at least `t`; `shortcut`
// is the capturer's own value (0 for none), since losing it still keeps the gain.
inline bool capture_wins(int from, int target, int t, int shortcut) {
    const int x = BoardSq[target];
    if (shortcut && PieceValue[x] - shortcut >= t) return true;
    return see(from, target) >= t;
}

// Any capture from s of a square in `hits` (each an enemy piece worth t or more).
inline bool captures_win(int s, uint64_t hits, int t, int shortcut) {
    for (; hits; hits &= hits - 1)
        if (capture_wins(s, square88(lowest_bit(hits)), t, shortcut)) return true;
    return false;
}

// Any winning capture by a piece of `code` (a slider), each reaching the first
// occupied square of its lines as `reach` gives them.
template <typename Reach>
inline bool slider_captures_win(int code, uint64_t targets, uint64_t occ, int t, int shortcut, Reach reach) {
    for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next) {
        const uint64_t hits = reach(s, occ) & targets;
        if (hits && captures_win(s, hits, t, shortcut)) return true;
    }
    return false;
}

}  // namespace

// Only the answer counts, not which capture gives it, so the captures are
// looked at by target: enemy pieces worth less than the margin are never
// worth taking, and often none is worth enough.
int has_winning_capture(int colour, int margin) {
    if (margin < 1) return 1;
    const int t = 2 * margin;  // callers count in half exchange units
    const int enemy = colour ^ 1;

    const int pawn = piece_code(colour, PAWN);
    for (int s = Pieces[list_head(pawn)].next; s < 120; s = Pieces[s].next)
        if (RelativeRank[colour][s] == 6) return 1;

    uint64_t targets = 0;
    for (int type = PAWN; type <= KING; type++) {
        const int code = piece_code(enemy, type);
        if (PieceValue[code] < t) continue;
        for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next) targets |= square_bit(s);
    }
    if (targets == 0) return 0;

    for (int s = Pieces[list_head(pawn)].next; s < 120; s = Pieces[s].next) {
        const uint64_t here = square_bit(s);
        const uint64_t hits = (pawn_takes_west(colour, here) | pawn_takes_east(colour, here)) & targets;
        if (hits && captures_win(s, hits, t, PieceValue[PAWN])) return 1;
    }

    for (int s = Pieces[list_head(piece_code(colour, KNIGHT))].next; s < 120; s = Pieces[s].next) {
        const uint64_t hits = KnightAttacks[square64(s)] & targets;
        if (hits && captures_win(s, hits, t, PieceValue[KNIGHT])) return 1;
    }

    const uint64_t occ = occupancy();
    if (slider_captures_win(piece_code(colour, BISHOP), targets, occ, t, PieceValue[BISHOP], bishop_attacks))
        return 1;
    if (slider_captures_win(piece_code(colour, ROOK), targets, occ, t, PieceValue[ROOK], rook_attacks)) return 1;
    if (slider_captures_win(piece_code(colour, QUEEN), targets, occ, t, 0, queen_attacks)) return 1;

    const int k = king_square(colour);
    for (uint64_t hits = KingAttacks[square64(k)] & targets; hits; hits &= hits - 1) {
        const int x = square88(lowest_bit(hits));
        if (!is_attacked(x, enemy)) return 1;
    }
    return 0;
}

}  // namespace vornaxel
