#include "eval/pieces.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/tables.h"
#include "eval/evaltables.h"

namespace vornaxel {

namespace {

// Squares named by the terms below.
constexpr int SQ_A1 = 0, SQ_B1 = 1, SQ_C1 = 2, SQ_D1 = 3, SQ_G1 = 6, SQ_H1 = 7;
constexpr int SQ_A2 = 16, SQ_B2 = 17, SQ_C2 = 18, SQ_F2 = 21, SQ_G2 = 22, SQ_H2 = 23;
constexpr int SQ_B3 = 33, SQ_C3 = 34, SQ_D3 = 35, SQ_E3 = 36, SQ_F3 = 37, SQ_G3 = 38;
constexpr int SQ_B6 = 81, SQ_C6 = 82, SQ_D6 = 83, SQ_E6 = 84, SQ_F6 = 85, SQ_G6 = 86;
constexpr int SQ_A7 = 96, SQ_B7 = 97, SQ_C7 = 98, SQ_F7 = 101, SQ_G7 = 102, SQ_H7 = 103;
constexpr int SQ_A8 = 112, SQ_B8 = 113, SQ_G8 = 118, SQ_H8 = 119;

// Counts beyond a table's end (possible only with promoted extra pieces) read its last entry.
template <typename Table>
constexpr int capped(const Table& table, int index) {
    return table[index < int(table.size()) ? index : int(table.size()) - 1];
}

// Mobility counts the squares a piece reaches: an empty square or an enemy
// piece (king included) one, an own pawn minus one, other own pieces nothing,
// as MobilityCount has it; a negative total (own pawns all around) counts as
// no mobility at all. A slider reaches the squares of each ray up to and
// including the first occupied one, so that this is the count of the ray's
// empty squares and then of the square that ends it.
constexpr bool mobility_counts_as_written() {
    for (int c = 0; c < 2; c++)
        for (int code = 0; code < 64; code++) {
            int expected = code == EMPTY ? 1 : 0;
            for (int type = PAWN; type <= KING; type++)
                if (code == piece_code(c ^ 1, type)) expected = 1;
            if (code == piece_code(c, PAWN)) expected = -1;
            if (MobilityCount[c][code] != expected) return false;
        }
    return true;
}
static_assert(mobility_counts_as_written());

[[gnu::always_inline]] inline int mobility(int c, uint64_t attacks, const BoardMasks& board) {
    const int n = bit_count(attacks & ~board.colour[c]) - bit_count(attacks & board.pawns[c]);
    return n < 1 ? 0 : n;
}

// ShelterWeight by piece code itself, and halved for the squares two ranks
// ahead, so that a shelter square costs two byte loads.
struct ShelterTable {
    uint8_t near[OUTSIDE + 1];
    uint8_t far[OUTSIDE + 1];
};
constexpr auto ShelterByCode = [] {
    std::array<ShelterTable, 2> t{};
    for (int c = 0; c < 2; c++)
        for (int code = 1; code <= OUTSIDE; code++) {
            t[c].near[code] = uint8_t(shelter_weight(c, code));
            t[c].far[code] = uint8_t(shelter_weight(c, code) / 2);
        }
    return t;
}();

// The squares in front of a king on k, and half for those two ranks ahead.
template <int c>
inline int shelter_at(int k) {
    constexpr int d = PawnPush[c];
    const ShelterTable& w = ShelterByCode[c];
    const uint8_t* at = BoardSq + k;
    return w.far[at[2 * d - 1]] + w.far[at[2 * d + 1]] + w.far[at[2 * d]] + w.near[at[d - 1]] +
           w.near[at[d + 1]] + w.near[at[d]];
}

template <int c>
inline void shelter_terms(EvalTerms& t) {
    t.Shelter[c] = shelter_at<c>(king_square(c));
    t.ShelterShort[c] = CastleLost & (1 << (2 * c)) ? t.Shelter[c] : shelter_at<c>(SQ_G1 + 112 * c);
    t.ShelterLong[c] = CastleLost & (2 << (2 * c)) ? t.Shelter[c] : shelter_at<c>(SQ_C1 + 112 * c);
}

inline bool holds(int s, int code) { return BoardSq[s] == code; }

// The material of colour c without its pawns.
inline int non_pawn_material(int c) {
    const PlyRecord& rec = PlyStack[Ply];
    return rec.material[c] - 256 * rec.pawnCount[c];
}

// RelativeRank and FileBit as arithmetic, for the piece loop: a rank seen
// from Black is the rank's three bits flipped.
constexpr int relative_rank(int c, int s) { return rank_of(s) ^ (7 * c); }
constexpr bool file_in(int files, int s) { return (files >> file_of(s)) & 1; }
static_assert([] {
    for (int c = 0; c < 2; c++)
        for (int s = 0; s < 120; s++)
            if (on_board(s) && (relative_rank(c, s) != RelativeRank[c][s] || !file_in(FileBit[file_of(s)], s)))
                return false;
    return true;
}());

// The king zone as bit sets per colour and king square: the neighbours and
// the three squares two ranks ahead, as KingZone has them.
constexpr auto ZoneBoards = [] {
    constexpr int ahead[3] = {31, 32, 33};
    std::array<std::array<uint64_t, 64>, 2> t{};
    for (int s = 0; s < 64; s++) {
        t[WHITE][s] = t[BLACK][s] = KingAttacks[s];
        for (int e : ahead) {
            if (on_board(square88(s) + e)) t[WHITE][s] |= square_bit(square88(s) + e);
            if (on_board(square88(s) - e)) t[BLACK][s] |= square_bit(square88(s) - e);
        }
    }
    return t;
}();

// The zone above is written out again for speed; king_danger checks it
// against KingZone in builds with assertions.
[[maybe_unused]] bool zone_matches_table(int c, int k) {
    for (int y = 0; y < 120; y++)
        if (on_board(y) && bool(ZoneBoards[c][square64(k)] & square_bit(y)) != bool(KingZone[c][y - k + 128]))
            return false;
    return true;
}

// How many squares a set holds; the sets counted here hold a few at most, so
// without a population count instruction a loop over them beats the
// compiler's general routine.
template <bool HasPopcnt>
inline int square_count(uint64_t b) {
    if constexpr (HasPopcnt) return bit_count(b);
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}

// What the attacking pieces do to the king of colour c, one piece at a time:
// the kinds that reach its zone and how many, and the squares next to it that
// each one hits. Those hits are added up at the end, in all (near) and where
// no piece of c but its king guards the square (loose).
struct DangerTally {
    int k = 0;
    uint64_t zone = 0;
    uint64_t neighbours = 0;
    int count = 0;
    int types = 0;
    uint64_t hits[24];  // per attacker with any: 15 pieces, and the pawns twice
    int hitSets = 0;

    DangerTally() = default;
    explicit DangerTally(int c) { aim_at(c); }
    void aim_at(int c) {
        k = king_square(c);
        zone = ZoneBoards[c][square64(k)];
        neighbours = KingAttacks[square64(k)];
    }

    // Takes the squares one attacker reaches; true when they meet the zone.
    bool take(uint64_t attacks) {
        const uint64_t near = attacks & neighbours;
        if (near) hits[hitSets++] = near;
        return (attacks & zone) != 0;
    }

    // Queens and rooks also count on a half-open file next to the king;
    // foeHalfOpen holds the attacker's half-open files.
    void take_heavy(uint64_t attacks, int p, int kind, int foeHalfOpen) {
        const bool hit = take(attacks);
        if (hit || (file_in(foeHalfOpen, p) && std::abs(file_of(p) - file_of(k)) <= 1))
            count++, types |= kind;
    }
    void take_minor(uint64_t attacks, int kind) {
        if (take(attacks)) count++, types |= kind;
    }
    // All the attacker's pawns at once: each takes one square towards either side.
    void take_pawns(int attacker, uint64_t pawns) {
        const bool west = take(pawn_takes_west(attacker, pawns));
        const bool east = take(pawn_takes_east(attacker, pawns));
        if (west || east) types |= 1;
    }

    template <bool HasPopcnt = false>
    void count_hits(uint64_t guarded, int& near, int& loose) const {
        near = loose = 0;
        for (int i = 0; i < hitSets; i++) {
            near += square_count<HasPopcnt>(hits[i]);
            loose += square_count<HasPopcnt>(hits[i] & ~guarded);
        }
    }
};

// The squares the pawns of colour c attack.
inline uint64_t pawn_guards(int c, uint64_t pawns) { return pawn_takes_west(c, pawns) | pawn_takes_east(c, pawns); }

// King danger from the gathered attacks; a is the attacking colour, npmA its
// non-pawn material.
int danger_score(int a, int npmA, int k, int count, int types, int near, int loose, int shelter) {
    const int c = a ^ 1;
    int i = KingSquareDanger[c][k] + 2 * AttackerDanger[types][count < 7 ? count : 7] + 3 * near + 3 * loose -
            shelter / 2;
    if (i < 0) i = 0;
    return -((npmA * capped(DangerScale, i)) / 4096);
}

// Rook and queen mobility of both phases in one word, the middle game in the
// high half and the endgame in the low one, so that a piece costs one load
// and one add; a colour's sums stay far inside 16 bits each.
constexpr int32_t pack_phases(int mg, int eg) { return int32_t(uint32_t(mg) << 16) + eg; }
constexpr int unpack_eg(int32_t packed) { return int16_t(uint16_t(uint32_t(packed))); }
constexpr int unpack_mg(int32_t packed) { return (packed - unpack_eg(packed)) >> 16; }

template <size_t N>
constexpr std::array<int32_t, N> packed_mobility(const std::array<int, N>& mg, const std::array<int, N>& eg) {
    std::array<int32_t, N> t{};
    for (size_t i = 0; i < N; i++) t[i] = pack_phases(mg[i], eg[i]);
    return t;
}
constexpr auto RookMobilityBoth = packed_mobility(RookMobilityMg, RookMobilityEg);
constexpr auto QueenMobilityBoth = packed_mobility(QueenMobilityMg, QueenMobilityEg);
static_assert(unpack_mg(3 * RookMobilityBoth[0] + RookMobilityBoth[15]) == 3 * RookMobilityMg[0] + RookMobilityMg[15]);
static_assert(unpack_eg(3 * RookMobilityBoth[0] + RookMobilityBoth[15]) == 3 * RookMobilityEg[0] + RookMobilityEg[15]);

[[gnu::always_inline]] inline void knight_terms(EvalTerms& t, int c, int s, int n) {
    const int own = piece_code(c, PAWN);
    t.KnightCount[c]++;
    if (relative_rank(c, s) == 0) t.DevPoints[c] += 2;
    // A knight in front of its own d- or e-pawn blocks the centre.
    if ((c == WHITE ? (s == SQ_D3 || s == SQ_E3) : (s == SQ_D6 || s == SQ_E6)) &&
        holds(s - PawnPush[c], own))
        t.PosMg[c] -= 45;
    t.MobMg[c] += KnightMobility[n];
    t.MobEg[c] += KnightMobility[n];
    if (n <= 2 && Psq[piece_code(c, KNIGHT)][s] < 10) t.BadPieces[c]++;
}

// The corner and rim cases of a bishop on the a- or h-file, kept out of line:
// a bishop is seldom there.
[[gnu::noinline]] void bishop_rim_terms(EvalTerms& t, int c, int s) {
    const int own = piece_code(c, PAWN), foe = piece_code(c ^ 1, PAWN);
    // A bishop that took the rook's pawn and is about to be shut in by the
    // knight's pawn, with no safe way back out.
    bool trapped = false;
    if (c == WHITE) {
        if (s == SQ_A7 && holds(SQ_B6, foe))
            trapped = holds(SQ_C7, foe) || (see(SQ_A7, SQ_B6) < 0 && see(SQ_A7, SQ_B8) < 0);
        else if (s == SQ_H7 && holds(SQ_G6, foe))
            trapped = holds(SQ_F7, foe) || (see(SQ_H7, SQ_G6) < 0 && see(SQ_H7, SQ_G8) < 0);
    } else {
        if (s == SQ_A2 && holds(SQ_B3, foe))
            trapped = holds(SQ_C2, foe) || (see(SQ_A2, SQ_B3) < 0 && see(SQ_A2, SQ_B1) < 0);
        else if (s == SQ_H2 && holds(SQ_G3, foe))
            trapped = holds(SQ_F2, foe) || (see(SQ_H2, SQ_G3) < 0 && see(SQ_H2, SQ_G1) < 0);
    }
    if (trapped) t.PosBoth[c] -= 300;

    // Chess960 start squares can put a bishop in the corner behind its own
    // fianchetto pawn.
    if (Chess960Mode) {
        int pawnSq = -1, front = 0, side = 0;
        if (c == WHITE) {
            if (s == SQ_A1) pawnSq = SQ_B2, front = SQ_B3, side = SQ_C3;
            else if (s == SQ_H1) pawnSq = SQ_G2, front = SQ_G3, side = SQ_F3;
        } else {
            if (s == SQ_A8) pawnSq = SQ_B7, front = SQ_B6, side = SQ_C6;
            else if (s == SQ_H8) pawnSq = SQ_G7, front = SQ_G6, side = SQ_F6;
        }
        if (pawnSq >= 0 && holds(pawnSq, own)) {
            if (BoardSq[front] != EMPTY) t.PosBoth[c] -= 200;
            else if (holds(side, own)) t.PosBoth[c] -= 100;
            else t.PosBoth[c] -= 50;
        }
    }
}

[[gnu::always_inline]] inline void bishop_terms(EvalTerms& t, int c, int s, int n) {
    const int own = piece_code(c, PAWN);
    t.BishopCount[c]++;
    t.BishopColours[c] |= SquareColour[s];
    t.MobMg[c] += BishopMobility[n];
    t.MobEg[c] += BishopMobility[n];
    if (n <= 2) t.BadPieces[c]++;
    if (relative_rank(c, s) == 0) t.DevPoints[c] += n <= 2 ? 2 : 1;
    if ((c == WHITE ? (s == SQ_D3 || s == SQ_E3) : (s == SQ_D6 || s == SQ_E6)) &&
        holds(s - PawnPush[c], own))
        t.PosMg[c] -= 45;

    if (file_of(s) == 0 || file_of(s) == 7) bishop_rim_terms(t, c, s);
}

[[gnu::always_inline]] inline void rook_terms(EvalTerms& t, int c, int s, int halfOpen, int n, int32_t& heavyMobility) {
    t.RookCount[c]++;
    heavyMobility += RookMobilityBoth[n];
    const bool openFile = file_in(halfOpen, s);
    if (n <= 3 && !openFile) t.BadPieces[c]++;
    if (relative_rank(c, s) >= 6) t.SeventhCount[c] += 2;
    if (openFile) {
        t.PosBoth[c] += 30;
        return;
    }
    if (n > 4) return;

    // A rook shut in on the wing by its own uncastled king.
    const int k = king_square(c);
    if (!Chess960Mode) {
        // Both on their own back rank: the rook on h1 with the king on g1 or
        // f1, or on g1 with it on f1; the rook on a1 with the king on b1 or c1,
        // or on b1 with it on c1.
        const unsigned rf = unsigned(s - 112 * c), kf = unsigned(k - 112 * c);
        if (rf < 8 && kf < 8 && ((rf >= 6 && kf >= 5 && kf < rf) || (rf <= 1 && kf <= 2 && kf > rf)))
            t.PosBoth[c] -= 180;
        return;
    }
    if (RelativeRank[c][k] != 0 && rank_of(k) != rank_of(s)) return;
    const int kf = file_of(k), rf = file_of(s);
    bool wing = false;
    if (kf >= 4 && rf > kf) wing = (halfOpen & (0xFF << (kf + 1)) & 0xFF) == 0;
    else if (kf <= 3 && rf < kf) wing = (halfOpen & ((1 << kf) - 1)) == 0;
    if (!wing) return;
    const int own = piece_code(c, PAWN);
    int x = s + PawnPush[c];
    while (BoardSq[x] != OUTSIDE && BoardSq[x] != own) x += PawnPush[c];
    if (BoardSq[x] != own) return;
    t.DevPoints[c]++;
    const int penalty = 180 - 16 * n;
    const int bothLost = 3 << (2 * c);
    t.PosBoth[c] -= (CastleLost & bothLost) == bothLost ? penalty : penalty / 2;
}

[[gnu::always_inline]] inline void queen_terms(EvalTerms& t, int c, int s, int n, int32_t& heavyMobility) {
    t.QueenCount[c]++;
    if (relative_rank(c, s) >= 6) t.SeventhCount[c]++;
    heavyMobility += QueenMobilityBoth[n];
}

// What stands first behind square s on its file as colour c sees it (towards
// c's own back rank): a piece code, or OUTSIDE when nothing does. One look at
// the occupied squares in place of a walk of varying length.
inline int first_behind(int c, int s, uint64_t occ) {
    const int bit = square64(s);
    const uint64_t file = FILE_A_SQUARES << (bit & 7);
    const uint64_t below = (uint64_t(1) << bit) - 1;
    const uint64_t behind = occ & file & (c == WHITE ? below : ~below << 1);
    if (!behind) return OUTSIDE;
    return BoardSq[square88(c == WHITE ? highest_bit(behind) : lowest_bit(behind))];
}

void outpost_terms(EvalTerms& t, const PawnEntry* pe, int c) {
    const int o = c ^ 1;
    for (int i = 0; i < 8 && pe->outposts[c][i] != 0; i++) {
        const int s = pe->outposts[c][i];
        const int code = BoardSq[s];
        if (code != piece_code(c, KNIGHT) && code != piece_code(c, BISHOP)) continue;
        int v = OutpostBonus[c][s];
        if (code == piece_code(c, KNIGHT)) v *= 2;
        if (first_behind(c, s, t.Occupied) == piece_code(c, ROOK)) v += v / 4;
        // Worth more when no enemy minor piece can ever challenge the square.
        if (t.KnightCount[o] == 0 && !(SquareColour[s] & t.BishopColours[o]))
            v *= t.BishopCount[o] > 0 ? 3 : 2;
        t.PosBoth[c] += v;
    }
}

void passer_terms(EvalTerms& t, const PawnEntry* pe, int c) {
    const int o = c ^ 1, dir = PawnPush[c];
    const int own = piece_code(c, PAWN);
    const int ownRook = piece_code(c, ROOK), foeRook = piece_code(o, ROOK);
    const int foeKing = piece_code(o, KING), foeKnight = piece_code(o, KNIGHT),
              foeBishop = piece_code(o, BISHOP);
    const int kw = king_square(WHITE), kb = king_square(BLACK);
    const int ko = king_square(o);
    auto guards = [=](int code) { return code == foeKing || code == foeKnight || code == foeBishop; };

    for (int i = 0; i < 8 && pe->passers[c][i] != 0; i++) {
        const int s = pe->passers[c][i];
        const int r = RelativeRank[c][s];
        const int base = PassedPawnBase[r];
        const int f = s + dir;

        int v = base;
        if (colour_of(BoardSq[f]) == o) {
            v /= 2;
        } else if (r >= 5 && BoardSq[f] == EMPTY && t.QueenCount[o] == 0 && see(s, f) == 0) {
            if (c == Side) v += r == 6 ? 200 : 40;
            else v += r == 6 ? 100 : 16;
        }

        if (holds(s - 1, own) || holds(s + 1, own)) {
            v += base;
        } else {
            for (int x : {s - dir - 1, s - dir + 1}) {
                if (!holds(x, own)) continue;
                v += guards(BoardSq[f]) || guards(BoardSq[x + dir]) ? base / 2 : base;
            }
        }

        if (std::abs(file_of(ko) - file_of(s)) <= 1 && (rank_of(ko) - rank_of(s)) * dir >= 0)
            v -= base / 4;

        const int behind = first_behind(c, s, t.Occupied);
        if (behind == ownRook) v += base / 4;
        else if (behind == foeRook) v -= base / 4;

        if (t.QueenCount[o] == 0 && t.RookCount[o] == 0 && t.BishopCount[o] == 0 &&
            t.KnightCount[o] == 1)
            v += v / 2;

        t.Passed[c] += v;

        // The square rule against a bare king, with every piece in the pawn's
        // path costing a tempo.
        if (t.npm[o] == 0) {
            const int q = file_of(s) + 112 * o;
            int d = Distance[s - q] - Distance[ko - q] + (o == Side ? 1 : 0);
            if (d < 0) {
                int m = 7 - r;
                for (int y = f; BoardSq[y] != OUTSIDE; y += dir)
                    if (BoardSq[y] != EMPTY) {
                        m++;
                        d++;
                    }
                if (d < 0) {
                    t.UnstoppableCount[c]++;
                    if (m < t.PromoteDistance[c]) t.PromoteDistance[c] = m;
                }
            }
        }

        if (c == WHITE) {
            t.KingProximity[WHITE] += 2 * PawnProximity[kw - s];
            t.KingProximity[BLACK] += 2 * PawnProximity[kb - s];
        } else {
            t.KingProximity[WHITE] += 2 * PawnProximity[s - kw];
            t.KingProximity[BLACK] += 2 * PawnProximity[s - kb];
        }
    }
}

// The terms are cleared for every evaluation. Written as one assignment the
// clear becomes a string store, whose start-up alone costs more than the
// plain vector stores that do the whole job.
inline void clear_terms(EvalTerms& t) {
#ifdef __SSE2__
    static_assert(sizeof(EvalTerms) % 4 == 0);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&t);
    constexpr size_t WHOLE = sizeof(EvalTerms) / 16 * 16;
#pragma GCC unroll 32
    for (size_t i = 0; i < WHOLE; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_setzero_si128());
    std::memset(bytes + WHOLE, 0, sizeof(EvalTerms) - WHOLE);
#else
    t = EvalTerms{};
#endif
}

}  // namespace

void reset_terms(EvalTerms& t) {
    clear_terms(t);
    t.PromoteDistance[WHITE] = t.PromoteDistance[BLACK] = 9;
    for (int c = 0; c < 2; c++) t.npm[c] = non_pawn_material(c);
    t.phase = t.npm[WHITE] + t.npm[BLACK];
}

void eval_shelter(EvalTerms& t) {
    // Each pawn list is walked once for both kings: the walk is a chain of
    // dependent loads, the table lookups beside it are not.
    int proximity[2] = {0, 0};
    if (t.phase < 11000) {
        const int kw = king_square(WHITE), kb = king_square(BLACK);
        for (int p = Pieces[list_head(piece_code(WHITE, PAWN))].next; p < 120; p = Pieces[p].next) {
            proximity[WHITE] += PawnProximity[kw - p];
            proximity[BLACK] += PawnProximity[kb - p];
        }
        for (int p = Pieces[list_head(piece_code(BLACK, PAWN))].next; p < 120; p = Pieces[p].next) {
            proximity[WHITE] += PawnProximity[p - kw];
            proximity[BLACK] += PawnProximity[p - kb];
        }
    }
    shelter_terms<WHITE>(t);
    shelter_terms<BLACK>(t);
    if (t.phase < 11000)
        for (int c = 0; c < 2; c++) t.KingProximity[c] = proximity[c] / 2;
}

namespace {

// The piece loop is written once and compiled twice, see eval_pieces.
template <bool HasPopcnt>
[[gnu::always_inline]] inline void piece_loop(EvalTerms& t, const PawnEntry* pe) {
    const BoardMasks board = board_masks();
    const uint64_t occ = board.occupied;
    t.Occupied = occ;
    // The attacks of each colour on the other king are gathered on the way when
    // the second pass will want that king's danger; whether a square next to
    // the king is guarded is known only once both colours are done.
    const bool danger = t.phase > 6832;
    DangerTally tally[2];  // aimed at a king only when gathering
    bool gathered[2] = {false, false};
    uint64_t guarded[2];  // squares a piece of the colour, its king aside, attacks

    for (int c = 0; c < 2; c++) {
        const int o = c ^ 1;
        const bool gather = danger && Pieces[list_head(piece_code(c, QUEEN))].next < 120;
        DangerTally& on = tally[o];
        if (gather) on.aim_at(o);
        const int halfOpen = pe->halfOpenFiles[c];
        uint64_t covered = pawn_guards(c, board.pawns[c]);
        int32_t heavyMobility = 0;  // see pack_phases

        for (int s = Pieces[list_head(piece_code(c, KNIGHT))].next; s < 120; s = Pieces[s].next) {
            const uint64_t attacks = KnightAttacks[square64(s)];
            knight_terms(t, c, s, mobility(c, attacks, board));
            covered |= attacks;
            if (gather) on.take_minor(attacks, 2);
        }
        for (int s = Pieces[list_head(piece_code(c, BISHOP))].next; s < 120; s = Pieces[s].next) {
            const uint64_t attacks = bishop_attacks(s, occ);
            bishop_terms(t, c, s, mobility(c, attacks, board));
            covered |= attacks;
            if (gather) on.take_minor(attacks, 4);
        }
        for (int s = Pieces[list_head(piece_code(c, ROOK))].next; s < 120; s = Pieces[s].next) {
            const uint64_t attacks = rook_attacks(s, occ);
            rook_terms(t, c, s, halfOpen, mobility(c, attacks, board), heavyMobility);
            covered |= attacks;
            if (gather) on.take_heavy(attacks, s, 8, halfOpen);
        }
        for (int s = Pieces[list_head(piece_code(c, QUEEN))].next; s < 120; s = Pieces[s].next) {
            const uint64_t attacks = queen_attacks(s, occ);
            queen_terms(t, c, s, mobility(c, attacks, board), heavyMobility);
            covered |= attacks;
            if (gather) on.take_heavy(attacks, s, 16, halfOpen);
        }
        t.MobMg[c] += unpack_mg(heavyMobility);
        t.MobEg[c] += unpack_eg(heavyMobility);
        if (gather) on.take_pawns(c, board.pawns[c]);
        gathered[o] = gather;
        guarded[c] = covered;

        t.Development[c] = capped(DevelopmentPenalty, t.DevPoints[c]);
        // The queen out early while the minor pieces still sleep.
        if (t.DevPoints[c] >= 4 && t.QueenCount[c] > 0 && !holds(SQ_D1 + 112 * c, piece_code(c, QUEEN)))
            t.PosMg[c] -= 50;
    }

    for (int k = 0; k < 2; k++) {
        if (!gathered[k]) continue;
        t.KingAttackCount[k] = tally[k].count;
        t.KingAttackKinds[k] = tally[k].types;
        tally[k].template count_hits<HasPopcnt>(guarded[k], t.KingAttackNear[k], t.KingAttackLoose[k]);
    }
}

[[gnu::target("popcnt")]] void piece_loop_popcnt(EvalTerms& t, const PawnEntry* pe) { piece_loop<true>(t, pe); }
// Kept out of evaluate, where it would sit amid the hot code, unused on any
// processor of the last fifteen years.
[[gnu::noinline]] void piece_loop_plain(EvalTerms& t, const PawnEntry* pe) { piece_loop<false>(t, pe); }

}  // namespace

// Mobility counts the squares of bit sets all the time: on processors with an
// instruction for that the loop runs in a copy compiled to use it.
void eval_pieces(EvalTerms& t, const PawnEntry* pe) {
    if (CpuHasPopcnt)
        piece_loop_popcnt(t, pe);
    else
        piece_loop_plain(t, pe);
}

void eval_second_pass(EvalTerms& t, const PawnEntry* pe) {
    for (int c = 0; c < 2; c++) {
        const int o = c ^ 1;
        const int kc = king_square(c), ko = king_square(o);

        int v = capped(SeventhRankBonus, t.SeventhCount[c]);
        t.PosMg[c] += v;
        if (RelativeRank[o][ko] == 0) t.PosEg[c] += v;

        t.PosMg[c] -= capped(BadPiecePenalty, t.BadPieces[c]);

        if (t.BishopColours[c] == 3) {
            v = BishopPairBonus[pe->centreType & 7];
            if (t.KnightCount[o] == 0 && t.BishopCount[o] == 0) v += 30;
            t.PosMg[c] += v;
            t.PosEg[c] += v;
        }

        const int pawns = PlyStack[Ply].pawnCount[c];
        v = 16 * t.KnightCount[c] * (pawns - 6) + 32 * t.RookCount[c] * (5 - pawns);
        t.PosMg[c] += v;
        t.PosEg[c] += v;
        if (t.RookCount[c] > 0) {
            v = 16 * (2 - 2 * t.RookCount[c] - t.QueenCount[c]);
            t.PosMg[c] += v;
            t.PosEg[c] += v;
        }

        if (t.phase > 6832) {
            // The piece loop gathered the attacks on this king (when o has a queen).
            if (t.QueenCount[o] > 0)
                t.KingSafety[c] = danger_score(o, t.npm[o], kc, t.KingAttackCount[c], t.KingAttackKinds[c],
                                               t.KingAttackNear[c], t.KingAttackLoose[c], t.Shelter[c]);
            if (file_of(kc) >= 5 && file_of(ko) <= 3) t.Storm[c] = pe->queensideStorm[c];
            else if (file_of(kc) <= 3 && file_of(ko) >= 5) t.Storm[c] = pe->kingsideStorm[c];
            const int space = (t.npm[c] - 4668) * pe->space[c] / 256;
            t.Space[c] = space > 0 ? space : 0;
        }

        outpost_terms(t, pe, c);
        passer_terms(t, pe, c);
    }
}

int king_danger(int c, int shelter, int foeHalfOpen) {
    const int a = c ^ 1;
    if (Pieces[list_head(piece_code(a, QUEEN))].next >= 120) return 0;
    const BoardMasks board = board_masks();
    const uint64_t occ = board.occupied;
    DangerTally danger(c);
    assert(zone_matches_table(c, danger.k));
    for (int p = Pieces[list_head(piece_code(a, QUEEN))].next; p < 120; p = Pieces[p].next)
        danger.take_heavy(queen_attacks(p, occ), p, 16, foeHalfOpen);
    for (int p = Pieces[list_head(piece_code(a, ROOK))].next; p < 120; p = Pieces[p].next)
        danger.take_heavy(rook_attacks(p, occ), p, 8, foeHalfOpen);
    for (int p = Pieces[list_head(piece_code(a, BISHOP))].next; p < 120; p = Pieces[p].next)
        danger.take_minor(bishop_attacks(p, occ), 4);
    for (int p = Pieces[list_head(piece_code(a, KNIGHT))].next; p < 120; p = Pieces[p].next)
        danger.take_minor(KnightAttacks[square64(p)], 2);
    danger.take_pawns(a, board.pawns[a]);

    // What the defender's own pieces guard.
    uint64_t guarded = pawn_guards(c, board.pawns[c]);
    for (int p = Pieces[list_head(piece_code(c, QUEEN))].next; p < 120; p = Pieces[p].next)
        guarded |= queen_attacks(p, occ);
    for (int p = Pieces[list_head(piece_code(c, ROOK))].next; p < 120; p = Pieces[p].next)
        guarded |= rook_attacks(p, occ);
    for (int p = Pieces[list_head(piece_code(c, BISHOP))].next; p < 120; p = Pieces[p].next)
        guarded |= bishop_attacks(p, occ);
    for (int p = Pieces[list_head(piece_code(c, KNIGHT))].next; p < 120; p = Pieces[p].next)
        guarded |= KnightAttacks[square64(p)];

    int near, loose;
    danger.count_hits(guarded, near, loose);
    return danger_score(a, non_pawn_material(a), danger.k, danger.count, danger.types, near, loose, shelter);
}

}  // namespace vornaxel
