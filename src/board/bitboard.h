// A 64-bit view of the board for the hot loops: which squares are occupied,
// and the rays and jumps from each square as bit sets, so that the end of a
// ray is found in one step instead of a walk. Bit rank * 8 + file stands for
// the 0x88 square rank * 16 + file (square64 converts one way, square88 back).
#pragma once
#include <array>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/board.h"

namespace vornaxel {

constexpr int square88(int bit) { return bit + (bit & 56); }
constexpr uint64_t square_bit(int s) { return uint64_t(1) << square64(s); }

inline int lowest_bit(uint64_t b) { return __builtin_ctzll(b); }
inline int highest_bit(uint64_t b) { return 63 - __builtin_clzll(b); }

#ifdef __SSE2__
// The 16 squares of ranks r and r + 1: each rank is one row of 16 board bytes,
// the first 8 of them on the board, so the two halves are joined in one register.
inline __m128i rank_pair(int r) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(BoardSq + 16 * r));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(BoardSq + 16 * (r + 1)));
    return _mm_unpacklo_epi64(low, high);
}
#endif

// The squares that are not empty, read from BoardSq.
inline uint64_t occupancy() {
    uint64_t occ = 0;
#ifdef __SSE2__
    const __m128i empty = _mm_set1_epi8(char(EMPTY));
    for (int r = 0; r < 8; r += 2) {
        const __m128i ranks = rank_pair(r);
        const unsigned vacant = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(ranks, empty)));
        occ |= uint64_t(~vacant & 0xffff) << (8 * r);
    }
#else
    for (int bit = 0; bit < 64; bit++)
        if (BoardSq[square88(bit)] != EMPTY) occ |= uint64_t(1) << bit;
#endif
    return occ;
}

// The occupied squares, those of each colour and where each colour's pawns
// stand, in one pass.
struct BoardMasks {
    uint64_t occupied;
    uint64_t colour[2];
    uint64_t pawns[2];
};

inline BoardMasks board_masks() {
    BoardMasks m{};
#ifdef __SSE2__
    // Black's codes are the only ones on the board with bit 3 set.
    static_assert(piece_code(BLACK, PAWN) & 8 && !(EMPTY & 8) && !(piece_code(WHITE, KING) & 8));
    const __m128i empty = _mm_set1_epi8(char(EMPTY));
    const __m128i blackBit = _mm_set1_epi8(8);
    const __m128i whitePawn = _mm_set1_epi8(char(piece_code(WHITE, PAWN)));
    const __m128i blackPawn = _mm_set1_epi8(char(piece_code(BLACK, PAWN)));
    for (int r = 0; r < 8; r += 2) {
        const __m128i ranks = rank_pair(r);
        const unsigned vacant = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(ranks, empty)));
        const unsigned black = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(ranks, blackBit), blackBit)));
        m.occupied |= uint64_t(~vacant & 0xffff) << (8 * r);
        m.colour[BLACK] |= uint64_t(black) << (8 * r);
        m.pawns[WHITE] |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(ranks, whitePawn)))) << (8 * r);
        m.pawns[BLACK] |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(ranks, blackPawn)))) << (8 * r);
    }
    m.colour[WHITE] = m.occupied & ~m.colour[BLACK];
#else
    for (int bit = 0; bit < 64; bit++) {
        const int code = BoardSq[square88(bit)];
        if (code == EMPTY) continue;
        m.occupied |= uint64_t(1) << bit;
        m.colour[colour_of(code)] |= uint64_t(1) << bit;
        if (code == piece_code(WHITE, PAWN)) m.pawns[WHITE] |= uint64_t(1) << bit;
        if (code == piece_code(BLACK, PAWN)) m.pawns[BLACK] |= uint64_t(1) << bit;
    }
#endif
    return m;
}

// Where the pieces of each kind stand, both colours together: what the leaf
// counter of perft needs to test squares for attacks without walking lists.
struct PieceMasks {
    uint64_t occupied;
    uint64_t colour[2];
    uint64_t pawns;
    uint64_t knights;
    uint64_t diagonal;  // bishops and queens
    uint64_t straight;  // rooks and queens
};

inline PieceMasks piece_masks() {
    // The three type bits and the colour bit of every square, one set each:
    // an empty square has none of them, and each kind is a pattern of them.
    uint64_t bit[4] = {};
#ifdef __SSE2__
    static_assert(!(EMPTY & 15) && piece_code(BLACK, PAWN) == 8 + PAWN);
    for (int r = 0; r < 8; r += 2) {
        const __m128i ranks = rank_pair(r);
        for (int i = 0; i < 4; i++) {
            const __m128i one = _mm_set1_epi8(char(1 << i));
            const unsigned set = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(ranks, one), one)));
            bit[i] |= uint64_t(set) << (8 * r);
        }
    }
#else
    for (int b = 0; b < 64; b++) {
        const int code = BoardSq[square88(b)];
        if (code == EMPTY) continue;
        for (int i = 0; i < 4; i++) bit[i] |= uint64_t((code >> i) & 1) << b;
    }
#endif
    static_assert(PAWN == 1 && KNIGHT == 2 && BISHOP == 3 && ROOK == 4 && QUEEN == 5 && KING == 6);
    PieceMasks m{};
    m.occupied = bit[0] | bit[1] | bit[2];
    m.colour[BLACK] = bit[3];
    m.colour[WHITE] = m.occupied & ~bit[3];
    m.pawns = bit[0] & ~bit[1] & ~bit[2];
    m.knights = bit[1] & ~bit[0] & ~bit[2];
    m.diagonal = bit[0] & (bit[1] ^ bit[2]);
    m.straight = bit[2] & ~bit[1];
    return m;
}

// How many squares a set holds. Hot callers are compiled a second time for
// processors with a population count instruction (see eval_pieces); elsewhere
// the compiler's own routine serves.
inline int bit_count(uint64_t b) { return __builtin_popcountll(b); }

// Whether this processor has that instruction.
inline const bool CpuHasPopcnt = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();

// The squares the pawns of colour c take on, towards the a-file and towards
// the h-file: one square per pawn in each set.
constexpr uint64_t FILE_A_SQUARES = 0x0101010101010101ULL;
constexpr uint64_t FILE_H_SQUARES = FILE_A_SQUARES << 7;

constexpr uint64_t pawn_takes_west(int c, uint64_t pawns) {
    return c == WHITE ? (pawns & ~FILE_A_SQUARES) << 7 : (pawns & ~FILE_A_SQUARES) >> 9;
}
constexpr uint64_t pawn_takes_east(int c, uint64_t pawns) {
    return c == WHITE ? (pawns & ~FILE_H_SQUARES) << 9 : (pawns & ~FILE_H_SQUARES) >> 7;
}

// The eight slider steps as directions; the first four lead to higher squares.
constexpr int RayStep[8] = {17, 16, 15, 1, -1, -15, -16, -17};
constexpr bool ray_rises(int dir) { return dir < 4; }

// The direction of a slider step, by table.
inline constexpr auto DirectionOfStep = [] {
    std::array<int8_t, 35> t{};
    for (int dir = 0; dir < 8; dir++) t[RayStep[dir] + 17] = int8_t(dir);
    return t;
}();
constexpr int direction_of(int step) { return DirectionOfStep[step + 17]; }

// The squares a step passes from a square to the edge, and the last of them;
// a ray that leaves the board at once has no squares, and its "last" square
// is the start square itself.
struct RayMask {
    uint64_t squares;
    uint64_t last;
};

inline constexpr auto Rays = [] {
    std::array<std::array<RayMask, 8>, 64> t{};
    for (int s = 0; s < 64; s++)
        for (int dir = 0; dir < 8; dir++) {
            t[s][dir].last = uint64_t(1) << s;
            for (int y = square88(s) + RayStep[dir]; on_board(y); y += RayStep[dir]) {
                t[s][dir].squares |= square_bit(y);
                t[s][dir].last = square_bit(y);
            }
        }
    return t;
}();

// The bit where a ray stops: its first occupied square, else its last square
// (the start square for a ray without squares).
template <int Dir>
inline int ray_stop_bit(const RayMask& ray, uint64_t occ) {
    const uint64_t stops = (occ & ray.squares) | ray.last;
    return ray_rises(Dir) ? lowest_bit(stops) : highest_bit(stops);
}

// The squares of a ray up to and including the one at bit `stop`.
template <int Dir>
inline uint64_t ray_until(const RayMask& ray, int stop) {
    return ray_rises(Dir) ? ray.squares & ((uint64_t(2) << stop) - 1) : ray.squares & (~uint64_t(0) << stop);
}

// The squares a slider on 0x88 square s attacks along one direction.
template <int Dir>
inline uint64_t ray_attacks(int s, uint64_t occ) {
    const RayMask& ray = Rays[square64(s)][Dir];
    return ray_until<Dir>(ray, ray_stop_bit<Dir>(ray, occ));
}

template <int... Dirs>
inline uint64_t slider_attacks(int s, uint64_t occ) {
    return (ray_attacks<Dirs>(s, occ) | ...);
}

// Whole slider attack sets, for callers that want no single direction: each
// line in both directions at once, from a table of the 64 occupancies of a
// rank's inner squares (files and diagonals are first gathered into a rank,
// below).
struct LineMasks {
    uint64_t file;
    uint64_t diagonal;      // a1-h8 direction
    uint64_t antidiagonal;  // h1-a8 direction
};

inline constexpr auto Lines = [] {
    std::array<LineMasks, 64> t{};
    for (int s = 0; s < 64; s++) {
        t[s].file = Rays[s][1].squares | Rays[s][6].squares;
        t[s].diagonal = Rays[s][0].squares | Rays[s][7].squares;
        t[s].antidiagonal = Rays[s][2].squares | Rays[s][5].squares;
    }
    return t;
}();

// RankAttacks[file][inner]: the squares of its rank a rook on `file` attacks
// when `inner` holds the occupancy of files b..g.
inline constexpr auto RankAttacks = [] {
    std::array<std::array<uint8_t, 64>, 8> t{};
    for (int f = 0; f < 8; f++)
        for (int inner = 0; inner < 64; inner++) {
            const int occ = inner << 1;
            int a = 0;
            for (int x = f + 1; x < 8; x++) {
                a |= 1 << x;
                if (occ & (1 << x)) break;
            }
            for (int x = f - 1; x >= 0; x--) {
                a |= 1 << x;
                if (occ & (1 << x)) break;
            }
            t[f][inner] = uint8_t(a);
        }
    return t;
}();

inline uint64_t rank_attacks(uint64_t occ, int bit) {
    const int rank = bit & 56;
    return uint64_t(RankAttacks[bit & 7][(occ >> (rank + 1)) & 63]) << rank;
}

// A diagonal holds at most one square of each file. Multiplied by the b-file,
// its occupied squares land each on its own bit of the top rank, file by file
// and without carries, so the rank table answers for the diagonal too: a copy
// of the answer on every rank, masked by the diagonal, gives its squares.
constexpr uint64_t FILE_B_SQUARES = FILE_A_SQUARES << 1;

inline constexpr auto RankAttacksOnEveryRank = [] {
    std::array<std::array<uint64_t, 64>, 8> t{};
    for (int f = 0; f < 8; f++)
        for (int inner = 0; inner < 64; inner++) t[f][inner] = uint64_t(RankAttacks[f][inner]) * FILE_A_SQUARES;
    return t;
}();

inline uint64_t diagonal_attacks(uint64_t occ, uint64_t diagonal, int bit) {
    const int inner = int(((occ & diagonal) * FILE_B_SQUARES) >> 58);
    return RankAttacksOnEveryRank[bit & 7][inner] & diagonal;
}

// The same for a file: shifted to the a-file and multiplied by the long
// diagonal, its squares gather on the top rank, rank 1 highest, again one
// bit each. FileAttacks[rank][inner] holds the a-file squares a rook on that
// rank attacks, for the occupancy `inner` of ranks 2..7 in that reversed order.
constexpr uint64_t LONG_DIAGONAL_SQUARES = 0x8040201008040201ULL;

inline constexpr auto FileAttacks = [] {
    std::array<std::array<uint64_t, 64>, 8> t{};
    for (int r = 0; r < 8; r++)
        for (int inner = 0; inner < 64; inner++) {
            const int reversed = RankAttacks[7 - r][inner];
            for (int j = 0; j < 8; j++)
                if (reversed & (1 << j)) t[r][inner] |= uint64_t(1) << (8 * (7 - j));
        }
    return t;
}();

inline uint64_t file_attacks(uint64_t occ, int bit) {
    const int file = bit & 7;
    const int inner = int((((occ >> file) & FILE_A_SQUARES) * LONG_DIAGONAL_SQUARES) >> 57) & 63;
    return FileAttacks[bit >> 3][inner] << file;
}

// For a slider on square bit `bit`: every square it attacks, the first
// occupied one of each direction included.
inline uint64_t bishop_attacks_bit(int bit, uint64_t occ) {
    return diagonal_attacks(occ, Lines[bit].diagonal, bit) | diagonal_attacks(occ, Lines[bit].antidiagonal, bit);
}

inline uint64_t rook_attacks_bit(int bit, uint64_t occ) { return file_attacks(occ, bit) | rank_attacks(occ, bit); }

// The same for a slider on 0x88 square s.
inline uint64_t bishop_attacks(int s, uint64_t occ) { return bishop_attacks_bit(square64(s), occ); }
inline uint64_t rook_attacks(int s, uint64_t occ) { return rook_attacks_bit(square64(s), occ); }

inline uint64_t queen_attacks(int s, uint64_t occ) { return bishop_attacks(s, occ) | rook_attacks(s, occ); }

// Squares a knight or a king on square bit s reaches.
inline constexpr auto KnightAttacks = [] {
    constexpr int jumps[8] = {33, 31, 18, 14, -14, -18, -31, -33};
    std::array<uint64_t, 64> t{};
    for (int s = 0; s < 64; s++)
        for (int j : jumps)
            if (on_board(square88(s) + j)) t[s] |= square_bit(square88(s) + j);
    return t;
}();

inline constexpr auto KingAttacks = [] {
    std::array<uint64_t, 64> t{};
    for (int s = 0; s < 64; s++)
        for (int j : RayStep)
            if (on_board(square88(s) + j)) t[s] |= square_bit(square88(s) + j);
    return t;
}();

}  // namespace vornaxel
