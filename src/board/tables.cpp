/*
 * Fills the tables indexed by square difference, draws the Zobrist keys from a Mersenne Twister
 * generator, and computes position keys from them. init_zobrist reseeds the generator with a fixed
 * seed, so every run gets the same keys, and it must run before either key function gives a
 * meaningful result. The generator's state is shared by all callers and carries on from wherever
 * the last draw left it.
 */
#include "board/tables.h"

#include "board/bitboard.h"

#include <cstdlib>

namespace vornaxel {

DeltaEntry DeltaArea[256];
// Differences of two on-board squares run from -119 to 119, hence 239 entries.
uint8_t DistanceArea[239];
uint64_t ZobristPsq[15][128];
uint64_t ZobristSide;
uint64_t ZobristEp[128];
uint64_t ZobristCastle[16];

void init_delta_table() {
    for (auto& e : DeltaArea) e = {0, 0};
    for (int i = 0; i < 120; i++) {
        if (!on_board(i)) continue;
        for (int c = 1; c <= 14; c++) {
            for (int j = 0; PieceDeltas[c][j] != 0; j++) {
                int v = PieceDeltas[c][j];
                // The walk passes through pieces, since only OUTSIDE stops it. A rook on a1 (0)
                // reaching a4 (48) marks entry -48 with step 16.
                for (int t = i + v; BoardSq[t] != OUTSIDE; t += v) {
                    DeltaTable[i - t].kinds |= KindBit[c];
                    // Whichever piece makes a difference, its step is the same, so later writes
                    // repeat the value.
                    DeltaTable[i - t].step = int8_t(v);
                    if (SliderKind[c] == 0) break;
                }
            }
        }
    }
}

void init_distance() {
    for (auto& d : DistanceArea) d = 0;
    for (int a = 0; a < 120; a++) {
        if (!on_board(a)) continue;
        for (int b = 0; b < 120; b++) {
            if (!on_board(b)) continue;
            int dr = std::abs(rank_of(a) - rank_of(b));
            int df = std::abs(file_of(a) - file_of(b));
            // In 0x88 numbering a difference fixes the rank and file offsets, so pairs sharing an
            // entry agree: 17 is one rank and one file, distance 1.
            Distance[a - b] = uint8_t(dr > df ? dr : df);
        }
    }
}

// MT19937, the reference algorithm.
namespace {
constexpr int MT_N = 624, MT_M = 397;
constexpr uint32_t MATRIX_A = 0x9908b0dfu, UPPER_MASK = 0x80000000u, LOWER_MASK = 0x7fffffffu;
uint32_t mt[MT_N];
int mti = MT_N + 1;  // not seeded yet
}  // namespace

void mt_seed(uint32_t seed) {
    mt[0] = seed;
    for (mti = 1; mti < MT_N; mti++)
        mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + uint32_t(mti);
}

void mt_seed_by_array(const uint32_t* key, int length) {
    mt_seed(19650218u);
    int i = 1, j = 0;
    for (int k = MT_N > length ? MT_N : length; k; k--) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + uint32_t(j);
        i++;
        j++;
        if (i >= MT_N) {
            // The next round reads mt[i - 1] with i back at 1, so slot 0 must hold the last word.
            mt[0] = mt[MT_N - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (int k = MT_N - 1; k; k--) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
        i++;
        if (i >= MT_N) {
            mt[0] = mt[MT_N - 1];
            i = 1;
        }
    }
    // A set top bit rules out the all-zero state, which would yield zeros for ever.
    mt[0] = 0x80000000u;
}

uint32_t random32() {
    static constexpr uint32_t mag01[2] = {0, MATRIX_A};
    if (mti >= MT_N) {
        // Seeding leaves mti at MT_N, which only forces a refill; MT_N + 1 means no seed was ever
        // given.
        if (mti == MT_N + 1) mt_seed(5489u);
        int k = 0;
        for (; k < MT_N - MT_M; k++) {
            uint32_t y = (mt[k] & UPPER_MASK) | (mt[k + 1] & LOWER_MASK);
            mt[k] = mt[k + MT_M] ^ (y >> 1) ^ mag01[y & 1];
        }
        // From word 227 on, the partner word is one already renewed in this pass.
        for (; k < MT_N - 1; k++) {
            uint32_t y = (mt[k] & UPPER_MASK) | (mt[k + 1] & LOWER_MASK);
            mt[k] = mt[k + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 1];
        }
        uint32_t y = (mt[MT_N - 1] & UPPER_MASK) | (mt[0] & LOWER_MASK);
        mt[MT_N - 1] = mt[MT_M - 1] ^ (y >> 1) ^ mag01[y & 1];
        mti = 0;
    }
    uint32_t y = mt[mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint64_t random64() {
    // Separate statements make the first draw the high half; within one expression the order would
    // be unspecified.
    uint64_t high = random32();
    uint64_t low = random32();
    return high << 32 | low;
}

void init_zobrist() {
    mt_seed_by_array(ZOBRIST_SEED, 4);
    // Drawn in the order of the squares a1, b1, ..., h8.
    for (int s = 0; s < 64; s++) ZobristPsq[0][square88(s)] = 0;
    // Codes 7 and 8 have no steps or value, but dropping their draws would shift every later key,
    // and stored book and learning records are found by key.
    for (int c = 1; c <= 14; c++)
        for (int s = 0; s < 64; s++) ZobristPsq[c][square88(s)] = random64();
    ZobristEp[0] = 0;
    for (int s = 1; s < 64; s++) ZobristEp[square88(s)] = random64();
    for (int v = 0; v < 16; v++) ZobristCastle[v] = random64();
    ZobristSide = random64();
}

namespace {
template <typename Filter>
uint64_t xor_piece_keys(Filter wanted) {
    uint64_t key = 0;
    // One chain per colour, entered at the king's list head. Entries from 120 up are not board
    // squares and are skipped before BoardSq is read.
    for (int c = 0; c < 2; c++)
        for (int s = Pieces[list_head(c * 8 + KING)].next; s != LIST_END; s = Pieces[s].next)
            if (s < 120 && wanted(BoardSq[s])) key ^= ZobristPsq[BoardSq[s]][s];
    return key;
}
}  // namespace

uint64_t compute_hash_key() {
    uint64_t key = xor_piece_keys([](int) { return true; });
    key ^= ZobristEp[EpSquare] ^ ZobristCastle[CastleLost];
    if (Side == BLACK) key ^= ZobristSide;
    return key;
}

uint64_t compute_pawn_key() {
    // Side, castling and en passant stay out, so a position without pawns gives 0.
    return xor_piece_keys([](int code) { return type_of(code) == PAWN; });
}

}  // namespace vornaxel
