// The evaluation's constant tables and the king-danger step tables built at start-up.
//
// Square-indexed tables use 0x88 squares (rank * 16 + file, a1 = 0, h8 = 119) and hold 0
// on the off-board half (file bit 3 set). Board-shaped tables are written in the source
// as diagrams from White's side, rank 8 first and file a on the left, and converted to
// 0x88 order by from_diagram, so the source reads like a board.
#pragma once
#include <array>
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

// A board diagram: 64 values, rank 8 first, each row from file a to file h.
template <typename T>
using Diagram = std::array<T, 64>;

template <typename T>
constexpr std::array<T, 128> from_diagram(const Diagram<T>& diagram) {
    std::array<T, 128> table{};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) table[rank * 16 + file] = diagram[(7 - rank) * 8 + file];
    return table;
}

// The same table seen from the other side of the board (square XOR 112).
template <typename T>
constexpr std::array<T, 128> mirror_ranks(const std::array<T, 128>& table) {
    std::array<T, 128> mirrored{};
    for (int s = 0; s < 128; s++) mirrored[s ^ 112] = table[s];
    return mirrored;
}

// ---------------------------------------------------------------------------------------
// Piece-square tables, Psq[code][square]. Codes 1..6 hold White's tables from the start;
// codes 9..14 (Black) are White's mirrored by rank and are only valid after mirror_psq().
// Codes 0, 7, 8 and 15 are zero. The king rows are the middle-game tables; the endgame
// replaces the kings' values by KingEndgame.
extern int8_t Psq[16][128];

// Centralisation of either king in the endgame, indexed by the square as it is (no
// mirroring; the table is not quite symmetric: h2 holds 1 where h7 holds 4).
inline constexpr std::array<int8_t, 128> KingEndgame = from_diagram<int8_t>({
     0,  4,  8, 10, 10,  8,  4,  0,  // 8
     4, 10, 16, 24, 24, 16, 10,  4,  // 7
     8, 14, 28, 40, 40, 28, 14,  8,  // 6
    14, 24, 40, 56, 56, 40, 24, 14,  // 5
    14, 24, 40, 56, 56, 40, 24, 14,  // 4
     8, 14, 28, 40, 40, 28, 14,  8,  // 3
     4, 10, 16, 24, 24, 16, 10,  1,  // 2
     0,  4,  8, 10, 10,  8,  4,  0,  // 1
});

// ---------------------------------------------------------------------------------------
// Mobility values by mobility count; knights and bishops use one table for both phases.
inline constexpr std::array<int, 9> KnightMobility = {-10, -4, 2, 8, 14, 18, 22, 24, 25};
inline constexpr std::array<int, 16> BishopMobility = {
    -20, -10, 0, 10, 20, 30, 38, 44, 48, 52, 54, 57, 58, 59, 60, 60};
inline constexpr std::array<int, 16> RookMobilityMg = {
    -12, -8, -4, 0, 4, 8, 11, 14, 16, 18, 19, 20, 21, 22, 23, 24};
inline constexpr std::array<int, 16> RookMobilityEg = {
    -20, -12, -4, 4, 12, 20, 28, 36, 44, 50, 54, 56, 57, 58, 59, 60};
inline constexpr std::array<int, 32> QueenMobilityMg = {
    -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 13, 14, 15, 16,
     16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
inline constexpr std::array<int, 32> QueenMobilityEg = {
    -20, -15, -10, -5, 0, 5, 10, 15, 19, 23, 27, 29, 30, 30, 30, 30,
     30,  30,  30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};

// MobilityCount[colour][code on the reached square]: an empty square or any enemy piece
// (king included) adds 1, an own pawn takes 1 away, other own pieces and OUTSIDE add 0.
inline constexpr auto MobilityCount = [] {
    std::array<std::array<int8_t, 64>, 2> t{};
    for (int c = 0; c < 2; c++) {
        t[c][EMPTY] = 1;
        for (int type = PAWN; type <= KING; type++) t[c][piece_code(c ^ 1, type)] = 1;
        t[c][piece_code(c, PAWN)] = -1;
    }
    return t;
}();

// ---------------------------------------------------------------------------------------
// Small term tables.
inline constexpr std::array<int, 14> DevelopmentPenalty = {
    0, -4, -12, -20, -30, -40, -50, -60, -70, -80, -90, -100, -110, 0};
inline constexpr std::array<int, 8> BadPiecePenalty = {0, 2, 6, 20, 50, 80, 120, 120};
inline constexpr std::array<int, 32> SeventhRankBonus = [] {
    std::array<int, 32> t{0, 16, 32, 64, 110};
    for (int i = 5; i < 32; i++) t[i] = 150;
    return t;
}();
inline constexpr std::array<int, 8> BishopPairBonus = {60, 100, 80, 0, 30, 70, 60, 0};  // by centreType
inline constexpr std::array<int, 7> PassedPawnBase = {0, 30, 30, 60, 100, 160, 256};     // by relative rank

// ShelterWeight[colour][code - 1]: 4 for an own pawn, 1 for an own knight, 2 for an own
// bishop, 0 for everything else. The shifted index lets OUTSIDE (32) fit; use
// shelter_weight() to index by the code itself.
inline constexpr auto ShelterWeight = [] {
    std::array<std::array<uint8_t, 32>, 2> t{};
    for (int c = 0; c < 2; c++) {
        t[c][piece_code(c, PAWN) - 1] = 4;
        t[c][piece_code(c, KNIGHT) - 1] = 1;
        t[c][piece_code(c, BISHOP) - 1] = 2;
    }
    return t;
}();
constexpr int shelter_weight(int colour, int code) { return ShelterWeight[colour][code - 1]; }

// 1 for a dark square (a1), 2 for a light one, 0 off the board.
inline constexpr std::array<uint8_t, 128> SquareColour = [] {
    std::array<uint8_t, 128> t{};
    for (int s = 0; s < 128; s++)
        if (on_board(s)) t[s] = ((rank_of(s) + file_of(s)) & 1) ? 2 : 1;
    return t;
}();

inline constexpr std::array<uint8_t, 8> FileBit = {1, 2, 4, 8, 16, 32, 64, 128};

// Pawn structure penalties and bonuses, by file a..h or by relative rank.
inline constexpr std::array<int, 8> IsolatedPenalty = {4, 8, 14, 20, 20, 14, 8, 4};
inline constexpr std::array<int, 8> DoubledPenalty = {4, 8, 14, 20, 20, 14, 8, 4};
inline constexpr std::array<int, 8> BackwardPenalty = {4, 8, 14, 20, 20, 14, 8, 4};
inline constexpr std::array<int, 8> CandidateBonus = {0, 10, 10, 20, 33, 53, 0, 0};
inline constexpr std::array<int, 9> WeakPawnPenalty = {0, 0, 3, 10, 25, 50, 60, 60, 60};

// Endgame distances: between the kings, and from the defending king to its knight.
inline constexpr std::array<int, 8> KingCloseness = {0, 0, 100, 80, 60, 40, 20, 10};
inline constexpr std::array<int, 8> KnightDistance = {0, 0, 4, 10, 20, 32, 48, 70};

// RookPawnFile[d] for a file difference d = -7..3.
inline constexpr std::array<int, 11> RookPawnFileArea = {
    -168, -144, -120, -96, -72, 0, 48, 128, 96, 24, -17};
inline constexpr const int* RookPawnFile = RookPawnFileArea.data() + 7;

// PawnProximity[d] for a 0x88 difference d = 16 * dr + df, -119..119, oriented so that
// dr > 0 puts the king in front of the pawn (in its direction of travel). Only the grid
// dr = -3..4, df = -3..3 is non-zero.
inline constexpr std::array<uint8_t, 239> PawnProximityArea = [] {
    constexpr uint8_t grid[8][7] = {
        { 2,  7, 10, 10, 10,  7,  2},  // dr +4
        { 7, 14, 22, 22, 22, 14,  7},  // dr +3
        {10, 22, 33, 35, 33, 22, 10},  // dr +2
        {10, 25, 40, 40, 40, 25, 10},  // dr +1
        { 8, 20, 30,  0, 30, 20,  8},  // dr  0
        { 5, 13, 22, 25, 22, 13,  5},  // dr -1
        { 0,  5, 10, 15, 10,  5,  0},  // dr -2
        { 0,  0,  5,  8,  5,  0,  0},  // dr -3
    };
    std::array<uint8_t, 239> t{};
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 7; col++) t[119 + 16 * (4 - row) + (col - 3)] = grid[row][col];
    return t;
}();
inline constexpr const uint8_t* PawnProximity = PawnProximityArea.data() + 119;

// ---------------------------------------------------------------------------------------
// Outposts for minor pieces, OutpostBonus[colour][square]; Black's half mirrors White's.
inline constexpr auto OutpostBonus = [] {
    constexpr auto white = from_diagram<uint8_t>({
        0, 0,  0,  0,  0,  0, 0, 0,  // 8
        0, 0,  0,  0,  0,  0, 0, 0,  // 7
        0, 0,  5,  5,  5,  5, 0, 0,  // 6
        0, 0, 15, 20, 20, 15, 0, 0,  // 5
        0, 0, 10, 15, 15, 10, 0, 0,  // 4
        0, 0,  5, 10, 10,  5, 0, 0,  // 3
        0, 0,  0,  0,  0,  0, 0, 0,  // 2
        0, 0,  0,  0,  0,  0, 0, 0,  // 1
    });
    return std::array<std::array<uint8_t, 128>, 2>{white, mirror_ranks(white)};
}();

// Pawn storms and space, indexed by the pawn's square seen from White (a black pawn's
// square XOR 112).
inline constexpr std::array<int8_t, 128> KingsideStormTable = from_diagram<int8_t>({
    0, 0, 0,  0,  0,   0,   0,   0,  // 8
    0, 0, 0,  0,  0,  21,  27,  21,  // 7
    0, 0, 0,  0,  6,  18,  27,  24,  // 6
    0, 0, 0,  0,  6,  12,  18,  18,  // 5
    0, 0, 0,  0,  6,   6,   6,   6,  // 4
    0, 0, 0, -3, -6,  -9, -12, -12,  // 3
    0, 0, 0, -3, -9, -15, -18, -18,  // 2
    0, 0, 0,  0,  0,   0,   0,   0,  // 1
});
inline constexpr std::array<int8_t, 128> QueensideStormTable = from_diagram<int8_t>({
      0,   0,   0,  0,  0, 0, 0, 0,  // 8
     21,  27,  27, 21,  0, 0, 0, 0,  // 7
     21,  27,  27, 21,  0, 0, 0, 0,  // 6
     15,  21,  21, 15,  0, 0, 0, 0,  // 5
      6,  12,  15, 12,  6, 0, 0, 0,  // 4
     -3,  -6,  -6, -6, -3, 0, 0, 0,  // 3
    -15, -15, -15, -9, -3, 0, 0, 0,  // 2
      0,   0,   0,  0,  0, 0, 0, 0,  // 1
});
inline constexpr std::array<uint8_t, 128> SpaceTable = from_diagram<uint8_t>({
    0, 0, 0, 0, 0, 0, 0, 0,  // 8
    0, 0, 0, 0, 0, 0, 0, 0,  // 7
    0, 0, 0, 0, 0, 0, 0, 0,  // 6
    0, 0, 2, 4, 4, 2, 0, 0,  // 5
    0, 0, 2, 4, 4, 2, 0, 0,  // 4
    0, 0, 0, 2, 2, 0, 0, 0,  // 3
    0, 0, 0, 0, 0, 0, 0, 0,  // 2
    0, 0, 0, 0, 0, 0, 0, 0,  // 1
});

// ---------------------------------------------------------------------------------------
// King danger.

// KingZone[colour][square - king + 128]: 1 for the eight neighbours of the king and the
// three squares two ranks in front of it (+31, +32, +33 for White, -31, -32, -33 for
// Black). Built by init_eval_tables().
extern uint8_t KingZone[2][256];

// KingSquareDanger[colour][king square]. The halves are deliberately not mirror images:
// Black's has a fifth-rank row that White's lacks, and White's rank 8 holds 0.
inline constexpr auto KingSquareDanger = [] {
    constexpr auto white = from_diagram<uint8_t>({
         0,  0,  0,  0,  0,  0,  0,  0,  // 8
        15, 15, 15, 15, 15, 15, 15, 15,  // 7
        15, 15, 15, 15, 15, 15, 15, 15,  // 6
        15, 15, 15, 15, 15, 15, 15, 15,  // 5
        15, 15, 15, 15, 15, 15, 15, 15,  // 4
         7, 10, 12, 12, 12, 12, 10,  7,  // 3
         2,  2,  4,  8,  8,  4,  2,  2,  // 2
         2,  0,  2,  5,  5,  2,  0,  2,  // 1
    });
    constexpr auto black = from_diagram<uint8_t>({
         2,  0,  2,  5,  5,  2,  0,  2,  // 8
         2,  2,  4,  8,  8,  4,  2,  2,  // 7
         7, 10, 12, 12, 12, 12, 10,  7,  // 6
        11, 13, 15, 15, 15, 15, 13, 11,  // 5
        15, 15, 15, 15, 15, 15, 15, 15,  // 4
        15, 15, 15, 15, 15, 15, 15, 15,  // 3
        15, 15, 15, 15, 15, 15, 15, 15,  // 2
        15, 15, 15, 15, 15, 15, 15, 15,  // 1
    });
    return std::array<std::array<uint8_t, 128>, 2>{white, black};
}();

// AttackerDanger[kinds][count]: kinds is the set of attacking kinds (queen 16, rook 8,
// bishop 4, knight 2, pawn 1), count the number of attackers capped at 7.
inline constexpr std::array<std::array<uint8_t, 8>, 32> AttackerDanger = {{
    { 0,  2,  6,  9, 10, 11, 11, 11},  // none
    { 0,  0,  0,  0,  0,  0,  0,  0},  // P
    { 0,  0,  2,  4,  4,  4,  4,  4},  // N
    { 0,  0,  0,  0,  0,  0,  0,  0},  // N+P
    { 0,  0,  2,  4,  4,  4,  4,  4},  // B
    { 0,  0,  0,  0,  0,  0,  0,  0},  // B+P
    { 2,  2,  2,  4,  4,  4,  4,  4},  // B+N
    { 3,  3,  3,  3,  3,  3,  3,  3},  // B+N+P
    { 0,  0,  5,  5,  6,  7,  7,  7},  // R
    { 2,  2,  2,  2,  2,  2,  2,  2},  // R+P
    { 5,  5,  5,  5,  5,  5,  5,  5},  // R+N
    { 5,  5,  5,  5,  5,  5,  5,  5},  // R+N+P
    { 5,  5,  5,  5,  5,  5,  5,  5},  // R+B
    { 5,  5,  5,  5,  5,  5,  5,  5},  // R+B+P
    { 5,  5,  5,  5,  5,  5,  5,  5},  // R+B+N
    { 5,  5,  5,  5,  5,  5,  5,  5},  // R+B+N+P
    { 2,  2,  6,  9, 10, 11, 11, 11},  // Q
    { 3,  3,  3,  3,  3,  3,  3,  3},  // Q+P
    { 5,  5,  5,  8, 10, 10, 10, 10},  // Q+N
    { 7,  7,  7,  7,  7,  7,  7,  7},  // Q+N+P
    { 5,  5,  5,  8, 10, 10, 10, 10},  // Q+B
    { 7,  7,  7,  7,  7,  7,  7,  7},  // Q+B+P
    { 8,  8,  8,  8, 10, 10, 10, 10},  // Q+B+N
    { 8,  8,  8,  8,  8,  8,  8,  8},  // Q+B+N+P
    { 6,  6,  6,  9, 10, 11, 11, 11},  // Q+R
    { 7,  7,  7,  7,  7,  7,  7,  7},  // Q+R+P
    { 9,  9,  9,  9, 10, 11, 11, 11},  // Q+R+N
    { 9,  9,  9,  9,  9,  9,  9,  9},  // Q+R+N+P
    { 9,  9,  9,  9, 10, 11, 11, 11},  // Q+R+B
    { 9,  9,  9,  9,  9,  9,  9,  9},  // Q+R+B+P
    {10, 10, 10, 10, 10, 11, 11, 11},  // Q+R+B+N
    {10, 10, 10, 10, 10, 10, 10, 10},  // Q+R+B+N+P
}};

// DangerScale[danger index 0..99]: a slow start, then 10 per step, flat at 650 from 80 on.
inline constexpr std::array<int, 100> DangerScale = [] {
    std::array<int, 100> t{0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 25, 30,
                           36, 42, 48, 55, 62, 70, 80, 90};
    for (int i = 25; i <= 80; i++) t[i] = 100 + 10 * (i - 25);
    for (int i = 81; i < 100; i++) t[i] = 650;
    return t;
}();

// Step tables that let king_danger skip the steps of an attacker that cannot reach the
// king zone even on an empty board.
//
// AttackStepMask[attacker code][attacker square - king square + 128]: bit j is set when
// step j of PieceDeltas[code] (one step for pawns and knights, to the edge for sliders,
// through any pieces) can meet the defending king's zone for some placement with this
// difference. Filled for the pawn, knight, bishop, rook and queen codes of both colours.
extern uint8_t AttackStepMask[15][256];

// StepRecords[code][mask], mask 1..255: the step of the mask's lowest set bit and the mask
// with that bit cleared, so that a mask's steps are enumerated by following `next` to 0:
//   for (int m = mask; m; m = StepRecords[code][m].next) walk(StepRecords[code][m].step);
struct StepRecord {
    int8_t step;
    uint8_t next;
};
static_assert(sizeof(StepRecord) == 2);
extern StepRecord StepRecords[14][256];

// LowestBit[m]: index of the lowest set bit of m (LowestBit[0] is 0).
extern uint8_t LowestBit[256];

// ---------------------------------------------------------------------------------------
// Endgame tables.

// Drives a bare king to the edge: 100 in the corners, 20 in the centre.
inline constexpr std::array<uint8_t, 128> EdgeBonus = from_diagram<uint8_t>({
    100, 90, 80, 70, 70, 80, 90, 100,  // 8
     90, 70, 60, 50, 50, 60, 70,  90,  // 7
     80, 60, 40, 30, 30, 40, 60,  80,  // 6
     70, 50, 30, 20, 20, 30, 50,  70,  // 5
     70, 50, 30, 20, 20, 30, 50,  70,  // 4
     80, 60, 40, 30, 30, 40, 60,  80,  // 3
     90, 70, 60, 50, 50, 60, 70,  90,  // 2
    100, 90, 80, 70, 70, 80, 90, 100,  // 1
});

// Bishop and knight mate: drives the defending king to a corner of the dark-squared
// bishop's colour (a1, h8); for a light-squared bishop the king's file is mirrored first.
inline constexpr std::array<uint8_t, 128> KbnCorner = from_diagram<uint8_t>({
    130, 140, 150, 160, 170, 180, 190, 200,  // 8
    140, 130, 140, 150, 160, 170, 180, 190,  // 7
    150, 140, 125, 140, 140, 155, 170, 180,  // 6
    160, 150, 140, 110, 120, 140, 160, 170,  // 5
    170, 160, 140, 120, 110, 140, 150, 160,  // 4
    180, 170, 155, 140, 140, 125, 140, 150,  // 3
    190, 180, 170, 160, 150, 140, 130, 140,  // 2
    200, 190, 180, 170, 160, 150, 140, 130,  // 1
});

// ---------------------------------------------------------------------------------------
// Start-up.

// Fills Black's piece-square tables from White's. Needs the cleared board (clear_board).
void mirror_psq();

// Builds KingZone, AttackStepMask, StepRecords and LowestBit. Idempotent.
void init_eval_tables();

}  // namespace vornaxel
