// Constant per-code tables, square-difference tables and the Zobrist keys.
#pragma once
#include <array>
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

// Indexed by piece code; EMPTY and OUTSIDE read 0.
constexpr std::array<int, 33> PieceValue = {
    0, 256, 832, 832, 1292, 2544, 4096, 0, 0, 256, 832, 832, 1292, 2544, 4096, 0, 0};
constexpr std::array<uint8_t, 33> KindBit = {
    0, 1, 4, 16, 32, 64, 8, 0, 0, 2, 4, 16, 32, 64, 8, 0, 0};
constexpr std::array<uint8_t, 16> SliderKind = {0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0};

constexpr uint8_t KIND_WHITE_PAWN = 1, KIND_BLACK_PAWN = 2, KIND_KNIGHT = 4, KIND_KING = 8;
constexpr uint8_t KIND_BISHOP = 16, KIND_ROOK = 32, KIND_QUEEN = 64;

// Zero-terminated step lists per code; their order fixes the order of generated moves.
constexpr int8_t PieceDeltas[15][16] = {
    {},
    {15, 17},
    {33, 31, 18, 14, -14, -18, -31, -33},
    {17, 15, -15, -17},
    {16, 1, -1, -16},
    {17, 16, 15, 1, -1, -15, -16, -17},
    {17, 16, 15, 1, -1, -15, -16, -17},
    {},
    {},
    {-15, -17},
    {-33, -31, -18, -14, 14, 18, 31, 33},
    {-17, -15, 15, 17},
    {-16, -1, 1, 16},
    {-17, -16, -15, -1, 1, 15, 16, 17},
    {-17, -16, -15, -1, 1, 15, 16, 17},
};

constexpr int PawnPush[2] = {16, -16};

// RelativeRank[c][s]: the rank of s seen from colour c (0 = own back rank).
constexpr auto RelativeRank = [] {
    std::array<std::array<uint8_t, 128>, 2> t{};
    for (int s = 0; s < 128; s++) {
        t[0][s] = uint8_t(s >> 4);
        t[1][s] = uint8_t((s >> 4) ^ 7);
    }
    return t;
}();

// Geometry of a square difference d = attacker - target: which kinds can attack
// across it and the step that leads from attacker to target.
struct DeltaEntry {
    uint8_t kinds;
    int8_t step;
};
static_assert(sizeof(DeltaEntry) == 2);
extern DeltaEntry DeltaArea[256];
constexpr DeltaEntry* DeltaTable = DeltaArea + 128;  // valid for -119..119

// King distance of two on-board squares by their difference a - b.
extern uint8_t DistanceArea[239];
constexpr uint8_t* Distance = DistanceArea + 119;

// Indexed by 0x88 square, so that make_move needs no conversion; the squares
// off the board are never read, and each rank's eight keys share a cache line.
extern uint64_t ZobristPsq[15][128];
extern uint64_t ZobristSide;
extern uint64_t ZobristEp[128];  // 0 for square 0: no en-passant square
extern uint64_t ZobristCastle[16];

constexpr uint32_t ZOBRIST_SEED[4] = {0x123, 0x234, 0x345, 0x456};

void init_delta_table();  // needs the cleared board
void init_distance();
void init_zobrist();

// The MT19937 stream; it goes on after the keys are drawn (the book draws from it).
void mt_seed(uint32_t seed);
void mt_seed_by_array(const uint32_t* key, int length);
uint32_t random32();
uint64_t random64();

uint64_t compute_hash_key();
uint64_t compute_pawn_key();

}  // namespace vornaxel
