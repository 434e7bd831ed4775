#include "board/movegen.h"

#include <cstdlib>

#include <utility>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"

namespace vornaxel {

namespace {

inline int abs_int(int v) { return v < 0 ? -v : v; }


inline void add(MoveEntry*& mp, Move m) { (mp++)->move = m; }

inline void add_promotions(MoveEntry*& mp, int from, int to, int captured) {
    add(mp, make_move_word(from, to, PAWN, captured, QUEEN));
    add(mp, make_move_word(from, to, PAWN, captured, ROOK));
    add(mp, make_move_word(from, to, PAWN, captured, BISHOP));
    add(mp, make_move_word(from, to, PAWN, captured, KNIGHT));
}

// Captures to the en-passant square, looked up from the square backwards along
// the enemy pawn's capture steps.
inline void add_en_passant(MoveEntry*& mp) {
    if (!EpSquare) return;
    int own = piece_code(Side, PAWN);
    for (const int8_t* d = PieceDeltas[XSide * 8 + PAWN]; *d; d++) {
        int s = EpSquare + *d;
        if (BoardSq[s] == own) add(mp, make_move_word(s, EpSquare, PAWN, PAWN) | MOVE_EP);
    }
}

// King from k to kd, rook from r to rd: both paths clear (apart from the two
// castling pieces) and no square the king crosses attacked. attacked(s) tells
// whether the opponent attacks s; the king's own square is not asked, as
// castling is only generated out of check.
template <typename Attacked>
bool castling_clear(int k, int kd, int r, int rd, Attacked attacked) {
    int lo = k < kd ? k : kd, hi = k < kd ? kd : k;
    for (int s = lo; s <= hi; s++)
        if (BoardSq[s] != EMPTY && s != k && s != r) return false;
    int rlo = r < rd ? r : rd, rhi = r < rd ? rd : r;
    for (int s = rlo; s <= rhi; s++)
        if (s != k && s != r && BoardSq[s] != EMPTY) return false;
    for (int s = lo; s <= hi; s++)
        if (s != k && attacked(s)) return false;
    return true;
}

// The castling moves of a side not in check; they are legal as listed.
template <typename Attacked>
void add_castling(MoveEntry*& mp, Attacked attacked) {
    int base = 112 * Side;
    int k = CastleKingFile + base;
    if (!(CastleLost & (1 << (2 * Side))) && castling_clear(k, base + 6, KingRookFile + base, base + 5, attacked))
        add(mp, make_move_word(k, base + 6, KING) | MOVE_CASTLE);
    if (!(CastleLost & (2 << (2 * Side)))) {
        // With the rook on b1 an enemy rook or queen on a1 is masked only by that rook.
        int corner = BoardSq[base];
        if (QueenRookFile == 1 &&
            (corner == piece_code(XSide, ROOK) || corner == piece_code(XSide, QUEEN)))
            return;
        if (castling_clear(k, base + 2, QueenRookFile + base, base + 3, attacked))
            add(mp, make_move_word(k, base + 2, KING) | MOVE_CASTLE);
    }
}

constexpr int step_count(int code) {
    int n = 0;
    while (n < 16 && PieceDeltas[code][n]) n++;
    return n;
}

template <int code>
inline void add_slider_moves(MoveEntry*& mp, int s) {
    constexpr int xside = (code >> 3) ^ 1;
    for (int i = 0; i < step_count(code); i++) {
        const int d = PieceDeltas[code][i];
        int t = s + d;
        for (; BoardSq[t] == EMPTY; t += d) add(mp, make_move_word(s, t, code & 7));
        if (colour_of(BoardSq[t]) == xside) add(mp, make_move_word(s, t, code & 7, BoardSq[t] & 7));
    }
}

template <int code>
inline void add_step_moves(MoveEntry*& mp, int s) {
    constexpr int xside = (code >> 3) ^ 1;
    for (int i = 0; i < step_count(code); i++) {
        int t = s + PieceDeltas[code][i];
        int x = BoardSq[t];
        if (x == EMPTY || colour_of(x) == xside) add(mp, make_move_word(s, t, code & 7, x & 7));
    }
}

// One body per colour so that the step lists are constants the compiler can unroll.
template <int side>
MoveEntry* gen_moves_for(MoveEntry* mp) {
    constexpr int xside = side ^ 1;
    constexpr int c8 = side * 8;
    constexpr int push = PawnPush[side];
    constexpr int pawn = c8 + PAWN;

    for (int s = Pieces[list_head(c8 + KING)].next; s < 120; s = Pieces[s].next)
        add_step_moves<c8 + KING>(mp, s);
    for (int s = Pieces[list_head(c8 + QUEEN)].next; s < 120; s = Pieces[s].next)
        add_slider_moves<c8 + QUEEN>(mp, s);
    for (int s = Pieces[list_head(c8 + ROOK)].next; s < 120; s = Pieces[s].next)
        add_slider_moves<c8 + ROOK>(mp, s);
    for (int s = Pieces[list_head(c8 + BISHOP)].next; s < 120; s = Pieces[s].next)
        add_slider_moves<c8 + BISHOP>(mp, s);
    for (int s = Pieces[list_head(c8 + KNIGHT)].next; s < 120; s = Pieces[s].next)
        add_step_moves<c8 + KNIGHT>(mp, s);

    for (int s = Pieces[list_head(pawn)].next; s < 120; s = Pieces[s].next) {
        int r = RelativeRank[side][s];
        if (r >= 6) {
            if (BoardSq[s + push] == EMPTY) add_promotions(mp, s, s + push, 0);
            for (int i = 0; i < 2; i++) {
                int t = s + PieceDeltas[pawn][i];
                int x = BoardSq[t];
                if (colour_of(x) != xside) continue;
                if (RelativeRank[side][t] == 7)
                    add_promotions(mp, s, t, x & 7);
                else
                    add(mp, make_move_word(s, t, PAWN, x & 7));
            }
        } else {
            if (BoardSq[s + push] == EMPTY) {
                add(mp, make_move_word(s, s + push, PAWN));
                if (r == 1 && BoardSq[s + 2 * push] == EMPTY) add(mp, make_move_word(s, s + 2 * push, PAWN));
            }
            for (int i = 0; i < 2; i++) {
                int t = s + PieceDeltas[pawn][i];
                int x = BoardSq[t];
                if (colour_of(x) == xside) add(mp, make_move_word(s, t, PAWN, x & 7));
            }
        }
    }
    return mp;
}

}  // namespace

void gen_moves() {
    MoveEntry* mp = PlyStack[Ply].moves;
    mp = Side == WHITE ? gen_moves_for<WHITE>(mp) : gen_moves_for<BLACK>(mp);
    add_en_passant(mp);
    if (PlyStack[Ply].checkers == 0) add_castling(mp, [](int s) { return is_attacked(s, XSide) != 0; });
    PlyStack[Ply + 1].moves = mp;
}

// White's knight steps fall and black's rise, so the squares a knight reaches
// come in the order of the bits, from the top for white, from the bottom for black.
constexpr bool knight_steps_run(int code, int sign) {
    for (int i = 1; i < step_count(code); i++)
        if ((PieceDeltas[code][i] - PieceDeltas[code][i - 1]) * sign <= 0) return false;
    return true;
}
constexpr bool KnightStepsFall =
    knight_steps_run(piece_code(WHITE, KNIGHT), -1) && knight_steps_run(piece_code(BLACK, KNIGHT), 1);
static_assert(KnightStepsFall);

void gen_evasions() {
    PlyRecord& rec = PlyStack[Ply];
    MoveEntry* mp = rec.moves;
    int side = Side, xside = XSide;
    int k = king_square(side);

    // Without the king on the board, so that the checking slider's line runs on through its square.
    const uint64_t occ = occupancy() & ~square_bit(k);
    const uint64_t danger = attacked_squares(xside, occ);
    for (const int8_t* d = PieceDeltas[KING]; *d; d++) {
        int t = k + *d;
        int x = BoardSq[t];
        if ((x == EMPTY || colour_of(x) == xside) && !(danger & square_bit(t)))
            add(mp, make_move_word(k, t, KING, x & 7));
    }

    if (rec.checkers < 2) {
        int x = rec.checkerSq[0];
        int checkerCode = BoardSq[x];
        int checkerType = BoardSq[x] & 7;
        bool sliderCheck = SliderKind[checkerCode] != 0;
        int push = PawnPush[side];
        int pawn = side * 8 + PAWN;

        // The capture square itself, or a square strictly between checker and
        // king: the squares out from the king towards the checker, up to it.
        uint64_t answers = square_bit(x);
        if (sliderCheck) {
            const int toChecker = direction_of(-DeltaTable[x - k].step);
            answers = Rays[square64(k)][toChecker].squares & ~Rays[square64(x)][toChecker].squares;
        }
        auto resolves = [&](int t) { return (answers & square_bit(t)) != 0; };

        const uint64_t shields = queen_attacks(k, occ);
        for (int s = Pieces[k].next; s != LIST_END; s = Pieces[s].next) {
            if (s >= 120) continue;
            int code = BoardSq[s];
            int type = code & 7;

            // A piece pinned to the king may only move along the pin; only the
            // first piece on a line out from the king can be.
            const int pin = (shields & square_bit(s)) ? abs_int(pin_step(s, k)) : 0;
            auto allowed = [&](int step) { return pin == 0 || abs_int(step) == pin; };

            if (type == PAWN) {
                if (sliderCheck && allowed(push)) {
                    int t = s + push;
                    if (BoardSq[t] == EMPTY) {
                        if (resolves(t)) {
                            if (RelativeRank[side][s] >= 6)
                                add_promotions(mp, s, t, 0);
                            else
                                add(mp, make_move_word(s, t, PAWN));
                        }
                        if (RelativeRank[side][s] == 1 && BoardSq[t + push] == EMPTY && resolves(t + push))
                            add(mp, make_move_word(s, t + push, PAWN));
                    }
                }
                for (const int8_t* d = PieceDeltas[pawn]; *d; d++) {
                    if (s + *d != x || !allowed(*d)) continue;
                    if (RelativeRank[side][x] == 7)
                        add_promotions(mp, s, x, checkerType);
                    else
                        add(mp, make_move_word(s, x, PAWN, checkerType));
                }
            } else if (sliderCheck) {
                if (SliderKind[code]) {
                    // A ray crosses the line of the check at most once, so it
                    // holds one answer at most, and most rays hold none.
                    for (const int8_t* d = PieceDeltas[code]; *d; d++) {
                        if (!allowed(*d) || !(Rays[square64(s)][direction_of(*d)].squares & answers))
                            continue;
                        int t = s + *d;
                        while (BoardSq[t] == EMPTY && !resolves(t)) t += *d;
                        if (BoardSq[t] == EMPTY)
                            add(mp, make_move_word(s, t, type));
                        else if (t == x)
                            add(mp, make_move_word(s, t, type, checkerType));
                    }
                } else if (pin == 0) {
                    // A knight's answers in the order of its steps (see KnightStepsFall).
                    for (uint64_t hits = KnightAttacks[square64(s)] & answers; hits;) {
                        const int bit = side == WHITE ? highest_bit(hits) : lowest_bit(hits);
                        hits ^= uint64_t(1) << bit;
                        const int t = square88(bit);
                        add(mp, make_move_word(s, t, KNIGHT, t == x ? checkerType : 0));
                    }
                }
            } else {
                // A pawn or knight gives check: only taking it helps, and at most
                // one step of each piece leads there.
                DeltaEntry c = DeltaTable[s - x];
                if (!(c.kinds & KindBit[code]) || !allowed(c.step)) continue;
                if (SliderKind[code] == 0 || walk_reaches(s, c.step, x))
                    add(mp, make_move_word(s, x, type, checkerType));
            }
        }

        if (EpSquare) {
            int own = piece_code(side, PAWN);
            for (const int8_t* d = PieceDeltas[xside * 8 + PAWN]; *d; d++) {
                int s = EpSquare + *d;
                if (BoardSq[s] != own) continue;
                Move m = make_move_word(s, EpSquare, PAWN, PAWN) | MOVE_EP;
                if (is_legal_by_make(m)) add(mp, m);
            }
        }
    }

    rec.evasionCount = int(mp - rec.moves);
    PlyStack[Ply + 1].moves = mp;
}

namespace {

// A slider's capture along its i-th step: the ray's first occupied square, if
// an enemy stands there. Where the ray is empty the stop square is its last
// square or the slider's own, neither of them enemy.
template <int code, int i>
inline void add_ray_capture(MoveEntry*& mp, int s, const BoardMasks& board) {
    constexpr int dir = direction_of(PieceDeltas[code][i]);
    constexpr int xside = (code >> 3) ^ 1;
    const int stop = ray_stop_bit<dir>(Rays[square64(s)][dir], board.occupied);
    if ((board.colour[xside] >> stop) & 1) {
        const int t = square88(stop);
        add(mp, make_move_word(s, t, code & 7, BoardSq[t] & 7));
    }
}

template <int code, int... i>
inline void add_slider_captures(MoveEntry*& mp, const BoardMasks& board, std::integer_sequence<int, i...>) {
    for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next)
        (add_ray_capture<code, i>(mp, s, board), ...);
}

// Captures by the pieces of one code, which fixes its steps and colour. A
// knight or king with no enemy on the squares it reaches is passed over.
template <int code>
inline void add_piece_captures(MoveEntry*& mp, const BoardMasks& board) {
    constexpr int xside = (code >> 3) ^ 1;
    if constexpr (SliderKind[code] != 0) {
        add_slider_captures<code>(mp, board, std::make_integer_sequence<int, step_count(code)>{});
    } else {
        constexpr const auto& reach = (code & 7) == KNIGHT ? KnightAttacks : KingAttacks;
        for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next) {
            if (!(reach[square64(s)] & board.colour[xside])) continue;
            for (int i = 0; i < step_count(code); i++) {
                const int t = s + PieceDeltas[code][i];
                const int x = BoardSq[t];
                if (colour_of(x) == xside) add(mp, make_move_word(s, t, code & 7, x & 7));
            }
        }
    }
}

template <int side>
MoveEntry* gen_captures_for(MoveEntry* mp) {
    constexpr int xside = side ^ 1;
    constexpr int c8 = side * 8;
    constexpr int push = PawnPush[side];
    constexpr int pawn = c8 + PAWN;

    const BoardMasks board = board_masks();
    add_piece_captures<c8 + KING>(mp, board);
    add_piece_captures<c8 + QUEEN>(mp, board);
    add_piece_captures<c8 + ROOK>(mp, board);
    add_piece_captures<c8 + BISHOP>(mp, board);
    add_piece_captures<c8 + KNIGHT>(mp, board);

    // Most of the time no pawn can take anything or promote.
    constexpr uint64_t seventh = side == WHITE ? uint64_t(0xff) << 48 : uint64_t(0xff) << 8;
    const uint64_t pawns = board.pawns[side];
    const uint64_t takes = (pawn_takes_west(side, pawns) | pawn_takes_east(side, pawns)) & board.colour[xside];
    if (!takes && !(pawns & seventh)) return mp;

    for (int s = Pieces[list_head(pawn)].next; s < 120; s = Pieces[s].next) {
        const bool seventhRank = RelativeRank[side][s] >= 6;
        if (seventhRank && BoardSq[s + push] == EMPTY) add(mp, make_move_word(s, s + push, PAWN, 0, QUEEN));
        for (int i = 0; i < 2; i++) {
            const int t = s + PieceDeltas[pawn][i];
            const int x = BoardSq[t];
            if (colour_of(x) != xside) continue;
            add(mp, make_move_word(s, t, PAWN, x & 7, RelativeRank[side][t] == 7 ? QUEEN : 0));
        }
    }
    return mp;
}

}  // namespace

void gen_captures() {
    MoveEntry* mp = PlyStack[Ply].moves;
    mp = Side == WHITE ? gen_captures_for<WHITE>(mp) : gen_captures_for<BLACK>(mp);
    add_en_passant(mp);
    PlyStack[Ply + 1].moves = mp;
}

namespace {

// The step size of the line along which the piece on s shields the enemy king
// ek from an own slider behind it, or 0: leaving that line gives check.
template <int side>
inline int discovery_line(int s, int ek) {
    const DeltaEntry e = DeltaTable[s - ek];
    if (!(e.kinds & KIND_QUEEN) || !walk_reaches(s, e.step, ek)) return 0;
    const int pc = BoardSq[first_occupied(s, -e.step)];
    if (colour_of(pc) != side) return 0;
    const int pt = pc & 7;
    const bool straight = abs_int(e.step) == 1 || abs_int(e.step) == 16;
    return pt == QUEEN || (straight && pt == ROOK) || (!straight && pt == BISHOP) ? abs_int(e.step) : 0;
}

inline bool uncovers(int line, int step) { return line != 0 && abs_int(step) != line; }

// Quiet checks of a slider along its i-th step, in the order of the walk out
// from s. Every empty square of the ray checks when the move uncovers a line,
// else those in `checking`: the squares from which a piece of its kind sees
// the king past empty squares.
template <int code, int i>
inline void add_slider_checks(MoveEntry*& mp, int s, int line, uint64_t occ, uint64_t checking) {
    constexpr int d = PieceDeltas[code][i];
    constexpr int dir = direction_of(d);
    if (uncovers(line, d)) {
        for (int t = s + d; BoardSq[t] == EMPTY; t += d) add(mp, make_move_word(s, t, code & 7));
        return;
    }
    const RayMask& ray = Rays[square64(s)][dir];
    const uint64_t reached = ray_until<dir>(ray, ray_stop_bit<dir>(ray, occ)) & ~occ;
    for (uint64_t hits = reached & checking; hits;) {
        const int bit = ray_rises(dir) ? lowest_bit(hits) : highest_bit(hits);
        hits ^= uint64_t(1) << bit;
        add(mp, make_move_word(s, square88(bit), code & 7));
    }
}

template <int code, int... i>
inline void add_slider_checks(MoveEntry*& mp, int ek, uint64_t occ, uint64_t checking,
                              std::integer_sequence<int, i...>) {
    constexpr int side = code >> 3;
    for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next) {
        const int line = discovery_line<side>(s, ek);
        (add_slider_checks<code, i>(mp, s, line, occ, checking), ...);
    }
}

// Knight and king steps: to an empty square that attacks the king, or off a line.
template <int code>
inline void add_step_checks(MoveEntry*& mp, int ek) {
    constexpr int side = code >> 3;
    for (int s = Pieces[list_head(code)].next; s < 120; s = Pieces[s].next) {
        const int line = discovery_line<side>(s, ek);
        for (int i = 0; i < step_count(code); i++) {
            const int d = PieceDeltas[code][i];
            const int t = s + d;
            if (BoardSq[t] != EMPTY) continue;
            if ((DeltaTable[t - ek].kinds & KindBit[code]) || uncovers(line, d)) add(mp, make_move_word(s, t, code & 7));
        }
    }
}

// The pieces in their list order: king, queens, rooks, bishops, knights, pawns.
template <int side>
MoveEntry* gen_checks_for(MoveEntry* mp) {
    constexpr int c8 = side * 8;
    constexpr int pawn = c8 + PAWN;
    constexpr int push = PawnPush[side];
    const int ek = king_square(side ^ 1);
    const uint64_t occ = occupancy();
    const uint64_t diagonal = slider_attacks<0, 2, 5, 7>(ek, occ);
    const uint64_t straight = slider_attacks<1, 3, 4, 6>(ek, occ);

    add_step_checks<c8 + KING>(mp, ek);
    add_slider_checks<c8 + QUEEN>(mp, ek, occ, diagonal | straight, std::make_integer_sequence<int, 8>{});
    add_slider_checks<c8 + ROOK>(mp, ek, occ, straight, std::make_integer_sequence<int, 4>{});
    add_slider_checks<c8 + BISHOP>(mp, ek, occ, diagonal, std::make_integer_sequence<int, 4>{});
    add_step_checks<c8 + KNIGHT>(mp, ek);

    for (int s = Pieces[list_head(pawn)].next; s < 120; s = Pieces[s].next) {
        const int r = RelativeRank[side][s];
        if (r >= 6) continue;
        int t = s + push;
        if (BoardSq[t] != EMPTY) continue;
        const int line = discovery_line<side>(s, ek);
        if ((DeltaTable[t - ek].kinds & KindBit[pawn]) || uncovers(line, push)) add(mp, make_move_word(s, t, PAWN));
        t += push;
        if (r == 1 && BoardSq[t] == EMPTY && ((DeltaTable[t - ek].kinds & KindBit[pawn]) || uncovers(line, push)))
            add(mp, make_move_word(s, t, PAWN));
    }
    return mp;
}

}  // namespace

void gen_checks() {
    MoveEntry* mp = PlyStack[Ply].moves;
    mp = Side == WHITE ? gen_checks_for<WHITE>(mp) : gen_checks_for<BLACK>(mp);
    PlyStack[Ply + 1].moves = mp;
}

namespace {

// Leaf counts of subtrees already counted, by key and depth. Positions that
// share a key share their move tree: the key holds side, castling rights and
// an en-passant square only where a capture is possible.
struct PerftEntry {
    uint64_t key;
    uint64_t count;
};
static_assert(sizeof(PerftEntry) == 16);
PerftEntry* PerftTable = nullptr;
size_t PerftMask = 0;

// The files from a to b, either way round, as bits of the first rank.
constexpr uint64_t file_span(int a, int b) {
    return a < b ? (uint64_t(2) << b) - (uint64_t(1) << a) : (uint64_t(2) << a) - (uint64_t(1) << b);
}

// Whether the files the king and one rook cross on the back rank (`rank`, as
// bits of the first rank), their ends included, hold nothing but `movers`.
inline bool wing_clear(uint64_t rank, uint64_t movers, int rookFile, int kingTo, int rookTo) {
    return !(rank & ~movers & (file_span(CastleKingFile, kingTo) | file_span(rookFile, rookTo)));
}

// Whether some castling right of `side` has the paths of its king and rook
// clear of other pieces, leaving the king's own rooks aside.
template <int side>
inline bool castling_path_open(uint64_t occ) {
    const int lost = (CastleLost >> (2 * side)) & 3;
    if (lost == 3) return false;
    const uint64_t rank = side == WHITE ? occ & 0xff : occ >> 56;
    const uint64_t movers = (uint64_t(1) << CastleKingFile) | (uint64_t(1) << KingRookFile) |
                            (uint64_t(1) << QueenRookFile);
    return (!(lost & 1) && wing_clear(rank, movers, KingRookFile, 6, 5)) ||
           (!(lost & 2) && wing_clear(rank, movers, QueenRookFile, 2, 3));
}

// The board as bit sets, read for one leaf count.
template <int side>
struct LeafBoard {
    static constexpr int xside = side ^ 1;
    PieceMasks pieces;
    uint64_t occ, own, enemy;

    LeafBoard() : pieces(piece_masks()) {
        occ = pieces.occupied;
        own = pieces.colour[side];
        enemy = pieces.colour[xside];
    }

    // The squares the opponent's pawns, knights and king attack: most squares
    // a king could step to are settled by these without looking along lines.
    uint64_t near_attacks() const {
        const uint64_t pawns = pieces.pawns & enemy;
        uint64_t a = pawn_takes_west(xside, pawns) | pawn_takes_east(xside, pawns);
        a |= KingAttacks[square64(king_square(xside))];
        for (uint64_t n = pieces.knights & enemy; n; n &= n - 1) a |= KnightAttacks[lowest_bit(n)];
        return a;
    }
};

// Whether an enemy slider attacks square bit t, given the occupied squares
// and where the enemy's diagonal and straight sliders stand.
inline bool attacked_along_lines(int t, uint64_t occ, uint64_t diagonal, uint64_t straight) {
    const LineMasks& lines = Lines[t];
    const uint64_t rank = uint64_t(0xff) << (t & 56);
    // Most squares share no line with any enemy slider at all.
    if (((lines.diagonal | lines.antidiagonal) & diagonal) && (bishop_attacks_bit(t, occ) & diagonal)) return true;
    return ((lines.file | rank) & straight) && (rook_attacks_bit(t, occ) & straight);
}

// The castling moves add_castling would list, counted from the bit sets:
// `near` holds the squares enemy pawns, knights and king attack.
template <int side>
[[gnu::noinline]] uint64_t castling_moves(uint64_t occ, uint64_t diagonal, uint64_t straight, uint64_t near) {
    const int lost = (CastleLost >> (2 * side)) & 3;
    const int base = side == WHITE ? 0 : 56;
    const uint64_t rank = (occ >> base) & 0xff;
    const int k = CastleKingFile;
    auto wing = [&](int rookFile, int kingTo, int rookTo) -> uint64_t {
        if (!wing_clear(rank, (uint64_t(1) << k) | (uint64_t(1) << rookFile), rookFile, kingTo, rookTo)) return 0;
        for (uint64_t path = (file_span(k, kingTo) & ~(uint64_t(1) << k)) << base; path; path &= path - 1) {
            const int t = lowest_bit(path);
            if (((near >> t) & 1) || attacked_along_lines(t, occ, diagonal, straight)) return 0;
        }
        return 1;
    };
    uint64_t n = lost & 1 ? 0 : wing(KingRookFile, 6, 5);
    if (!(lost & 2)) {
        // With the rook on b1 an enemy rook or queen on a1 is masked only by that rook.
        const int corner = BoardSq[112 * side];
        if (QueenRookFile == 1 && (corner == piece_code(side ^ 1, ROOK) || corner == piece_code(side ^ 1, QUEEN)))
            return n;
        n += wing(QueenRookFile, 2, 3);
    }
    return n;
}

// The legal moves of a pawn of `side` on square bit b whose moves must land
// in `allowed`, a promotion counting once per piece.
template <int side>
inline uint64_t pawn_moves_within(int b, uint64_t allowed, uint64_t occ, uint64_t enemy) {
    constexpr int push = side == WHITE ? 8 : -8;
    const uint64_t from = uint64_t(1) << b;
    const int r = RelativeRank[side][square88(b)];
    const int single = b + push;
    uint64_t targets = (pawn_takes_west(side, from) | pawn_takes_east(side, from)) & enemy;
    if (!(occ & (uint64_t(1) << single))) {
        targets |= uint64_t(1) << single;
        if (r == 1 && !(occ & (uint64_t(1) << (single + push)))) targets |= uint64_t(1) << (single + push);
    }
    return uint64_t(bit_count(targets & allowed)) * (r >= 6 ? 4 : 1);
}

// The moves of the pieces of `side` pinned to king square bit kb by sliders of
// one kind (diagonal or straight, as `attacks_from` finds them), which leave
// those pieces only the line of the pin; the pinned pieces are added to `pinned`.
// `lines` holds the king's lines of that kind, out to the edges of the board.
template <int side, typename AttacksFrom>
inline uint64_t pinned_moves(const LeafBoard<side>& board, int kb, uint64_t lines, uint64_t sliders, int ownKind,
                             AttacksFrom attacks_from, uint64_t& pinned) {
    if (!(lines & sliders & board.enemy)) return 0;
    const uint64_t shields = attacks_from(kb, board.occ) & board.own;
    if (!shields) return 0;
    const uint64_t open = board.occ ^ shields;
    const uint64_t fromKing = attacks_from(kb, open);
    uint64_t n = 0;
    // Not in check: an enemy slider the king sees once its shields are gone has one of them in between.
    for (uint64_t pinners = fromKing & sliders & board.enemy; pinners; pinners &= pinners - 1) {
        const int p = lowest_bit(pinners);
        const uint64_t line = (fromKing & attacks_from(p, open)) | (pinners & -pinners);
        const uint64_t shield = line & board.own;
        pinned |= shield;
        const int code = BoardSq[square88(lowest_bit(shield))];
        if (type_of(code) == PAWN)
            n += pawn_moves_within<side>(lowest_bit(shield), line, board.occ, board.enemy);
        else if (KindBit[code] & ownKind)
            n += uint64_t(bit_count(line)) - 1;  // every square of the line but its own
    }
    return n;
}

// The number of legal moves when the side to move is not in check: what
// gen_moves would list and is_legal would pass, counted without listing.
// Pinned pieces count the squares of their pin's line; en passant is
// listed and goes through is_legal.
template <int side>
[[gnu::always_inline]] inline uint64_t count_legal_moves_body() {
    const LeafBoard<side> board;
    const int k = king_square(side), kb = square64(k);
    const uint64_t occ = board.occ, open = ~board.own;

    uint64_t pinned = 0;
    const uint64_t diagonals = Lines[kb].diagonal | Lines[kb].antidiagonal;
    const uint64_t straights = Lines[kb].file | uint64_t(0xff) << (kb & 56);
    uint64_t n = pinned_moves(board, kb, diagonals, board.pieces.diagonal, KIND_BISHOP | KIND_QUEEN,
                              bishop_attacks_bit, pinned);
    n += pinned_moves(board, kb, straights, board.pieces.straight, KIND_ROOK | KIND_QUEEN, rook_attacks_bit, pinned);
    const uint64_t free = board.own & ~pinned;

    for (uint64_t b = board.pieces.knights & free; b; b &= b - 1)
        n += uint64_t(bit_count(KnightAttacks[lowest_bit(b)] & open));
    // A queen counts its diagonal and its straight squares, sets that never overlap.
    for (uint64_t b = board.pieces.diagonal & free; b; b &= b - 1)
        n += uint64_t(bit_count(bishop_attacks_bit(lowest_bit(b), occ) & open));
    for (uint64_t b = board.pieces.straight & free; b; b &= b - 1)
        n += uint64_t(bit_count(rook_attacks_bit(lowest_bit(b), occ) & open));

    constexpr uint64_t RANK_1 = 0xff;
    constexpr uint64_t promotion = side == WHITE ? RANK_1 << 56 : RANK_1;
    constexpr uint64_t doubleStep = side == WHITE ? RANK_1 << 16 : RANK_1 << 40;  // where a first single step lands
    const uint64_t pawns = board.pieces.pawns & free, vacant = ~occ;
    const uint64_t single = (side == WHITE ? pawns << 8 : pawns >> 8) & vacant;
    const uint64_t twice = (side == WHITE ? (single & doubleStep) << 8 : (single & doubleStep) >> 8) & vacant;
    const uint64_t west = pawn_takes_west(side, pawns) & board.enemy;
    const uint64_t east = pawn_takes_east(side, pawns) & board.enemy;
    // A promotion counts once per piece: three more for each.
    n += uint64_t(bit_count(single) + bit_count(twice) + bit_count(west) + bit_count(east));
    n += 3 * uint64_t(bit_count(single & promotion) + bit_count(west & promotion) + bit_count(east & promotion));

    // En passant is rare enough to be listed and tested.
    MoveEntry* const first = PlyStack[Ply].moves;
    MoveEntry* last = first;
    add_en_passant(last);
    for (MoveEntry* m = first; m != last; m++) n += uint64_t(is_legal(m->move));
    // The king stays in the occupancy: out of check no enemy line runs through its square.
    const uint64_t near = board.near_attacks();
    const uint64_t enemyDiagonal = board.pieces.diagonal & board.enemy;
    const uint64_t enemyStraight = board.pieces.straight & board.enemy;
    for (uint64_t steps = KingAttacks[kb] & open & ~near; steps; steps &= steps - 1)
        n += !attacked_along_lines(lowest_bit(steps), occ, enemyDiagonal, enemyStraight);

    // Most leaves have no castling right left or have pieces in the way.
    if (castling_path_open<side>(occ)) n += castling_moves<side>(occ, enemyDiagonal, enemyStraight, near);
    return n;
}

[[gnu::target("popcnt")]] uint64_t count_legal_moves_popcnt() {
    return Side == WHITE ? count_legal_moves_body<WHITE>() : count_legal_moves_body<BLACK>();
}
uint64_t count_legal_moves_plain() {
    return Side == WHITE ? count_legal_moves_body<WHITE>() : count_legal_moves_body<BLACK>();
}

uint64_t perft_node(int depth) {
    PlyRecord& rec = PlyStack[Ply];
    bool inCheck = rec.checkers != 0;
    if (depth == 1 && !inCheck) return CpuHasPopcnt ? count_legal_moves_popcnt() : count_legal_moves_plain();
    if (inCheck)
        gen_evasions();
    else
        gen_moves();
    MoveEntry* begin = rec.moves;
    MoveEntry* end = PlyStack[Ply + 1].moves;
    if (depth == 1) return uint64_t(end - begin);

    PerftEntry* slot = nullptr;
    const uint64_t key = HashKey ^ (uint64_t(depth) * 0x9e3779b97f4a7c15ULL);
    if (PerftTable) {
        slot = &PerftTable[key & PerftMask];
        if (slot->key == key) return slot->count;
    }
    uint64_t n = 0;
    for (MoveEntry* m = begin; m != end; m++) {
        Move move = m->move;
        if (!inCheck && !is_legal(move)) continue;
        make_move(move);
        PlyRecord& child = PlyStack[Ply];
        child.checkers = checks_after_move(child.checkerSq);
        n += perft_node(depth - 1);
        unmake_move(move);
    }
    if (slot) *slot = {key, n};
    return n;
}

}  // namespace

uint64_t perft(int depth) {
    if (depth <= 0) return 1;
    return perft_node(depth);
}

void perft_table_resize(int megabytes) {
    std::free(PerftTable);
    PerftTable = nullptr;
    PerftMask = 0;
    if (megabytes <= 0) return;
    size_t entries = 1;
    while (entries * 2 * sizeof(PerftEntry) <= size_t(megabytes) << 20) entries *= 2;
    PerftTable = static_cast<PerftEntry*>(std::calloc(entries, sizeof(PerftEntry)));
    if (PerftTable) PerftMask = entries - 1;
}

Move find_legal_move(Move move, Move compared) {
    if (PlyStack[Ply].checkers) gen_evasions();
    else gen_moves();
    const Move wanted = move & compared;
    for (MoveEntry* e = PlyStack[Ply].moves; e < PlyStack[Ply + 1].moves; e++)
        if ((e->move & compared) == wanted && is_legal(e->move)) return e->move;
    return 0;
}

}  // namespace vornaxel
