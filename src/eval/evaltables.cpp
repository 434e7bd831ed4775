/*
 * Holds White's piece-square tables as board diagrams, and derives at start-up what can be
 * computed from others: Black's half of Psq and the tables for king danger. mirror_psq and
 * init_eval_tables do not depend on each other, but inside init_eval_tables the order matters,
 * since LowestBit feeds StepRecords and KingZone feeds AttackStepMask. Until both have run,
 * Black's rows and the king-danger tables hold only zeros.
 */
#include "eval/evaltables.h"

#include "board/tables.h"

namespace vornaxel {

namespace {

// Values must fit int8_t. The fifth entry of the row marked 4 is e4, so 29 ends up at index 3 * 16
// + 4 = 52.
constexpr auto PawnPsq = from_diagram<int8_t>({
     0,  0,  0,  0,  0,  0,  0,  0,  // 8
    10, 10, 12, 14, 14, 12, 10, 10,  // 7
    10, 18, 24, 36, 36, 24, 18, 10,  // 6
     2,  9, 17, 36, 36, 17,  9,  2,  // 5
     2,  4, 12, 29, 29, 12,  4,  2,  // 4
     2,  4, 10, 18, 18, 10,  4,  2,  // 3
     4,  6, 10, 14, 14, 10,  6,  4,  // 2
     0,  0,  0,  0,  0,  0,  0,  0,  // 1
});

constexpr auto KnightPsq = from_diagram<int8_t>({
    -36, -22, -16, -16, -16, -16, -22, -36,  // 8
    -22,   0,   6,  10,  10,   6,   0, -22,  // 7
    -18,   8,  15,  18,  18,  15,   8, -18,  // 6
    -18,   8,  12,  21,  21,  12,   8, -18,  // 5
    -18,   4,  11,  16,  16,  11,   4, -18,  // 4
    -18,   2,  10,  12,  12,  10,   2, -18,  // 3
    -22, -10,   2,   6,   6,   2, -10, -22,  // 2
    -36, -22, -16, -16, -16, -16, -22, -36,  // 1
});

constexpr auto BishopPsq = from_diagram<int8_t>({
    30, 22, 22, 22, 22, 22, 22, 30,  // 8
    24, 30, 26, 26, 26, 26, 30, 24,  // 7
    26, 30, 32, 32, 32, 32, 30, 26,  // 6
    26, 28, 32, 36, 36, 32, 28, 26,  // 5
    24, 26, 28, 30, 30, 28, 26, 24,  // 4
    22, 24, 26, 26, 26, 26, 24, 22,  // 3
    18, 28, 18, 20, 20, 18, 28, 18,  // 2
    22, 18, 12,  8,  8, 12, 18, 22,  // 1
});

constexpr auto RookPsq = from_diagram<int8_t>({
    22, 24, 26, 27, 27, 26, 24, 22,  // 8
    24, 26, 28, 30, 30, 28, 26, 24,  // 7
    12, 16, 20, 22, 22, 20, 16, 12,  // 6
     0,  2,  4,  8,  8,  4,  2,  0,  // 5
     0,  2,  4,  8,  8,  4,  2,  0,  // 4
     0,  2,  4,  8,  8,  4,  2,  0,  // 3
     0,  2,  4,  8,  8,  4,  2,  0,  // 2
     0,  2,  4,  8,  8,  4,  2,  0,  // 1
});

constexpr auto QueenPsq = from_diagram<int8_t>({
    12, 12, 14, 14, 14, 14, 12, 12,  // 8
    18, 20, 22, 24, 24, 22, 20, 18,  // 7
    20, 24, 26, 28, 28, 26, 24, 20,  // 6
    16, 18, 20, 22, 22, 20, 18, 16,  // 5
    12, 16, 20, 22, 22, 20, 16, 12,  // 4
    10, 14, 18, 20, 20, 18, 14, 10,  // 3
     6, 10, 14, 16, 16, 14, 10,  6,  // 2
     0,  2,  4,  8,  8,  4,  2,  0,  // 1
});

// evaluate takes this value out of the endgame score through Psq and puts KingEndgame in its
// place, so the shelter preference here acts on the middle game only.
constexpr auto KingPsq = from_diagram<int8_t>({
    -40, -40, -40, -40, -40, -40, -40, -40,  // 8
    -40, -40, -40, -40, -40, -40, -40, -40,  // 7
    -40, -40, -40, -40, -40, -40, -40, -40,  // 6
    -36, -40, -40, -40, -40, -40, -40, -36,  // 5
    -24, -28, -32, -36, -36, -32, -28, -24,  // 4
    -12, -14, -18, -24, -24, -18, -14, -12,  // 3
      8,   8,  -4,  -8,  -8,  -4,   8,   8,  // 2
     12,  20,  10,   0,   0,  10,  20,  12,  // 1
});

}  // namespace

// Psq is a plain array that make/unmake index directly, so White's rows are spelled out
// element by element to keep the whole table constant-initialised.
#define VX_PSQ8(t, b) t[b], t[b + 1], t[b + 2], t[b + 3], t[b + 4], t[b + 5], t[b + 6], t[b + 7]
// Expands to all 128 elements, off-board ones included, so that the position in the row stays
// equal to the square.
#define VX_PSQ128(t)                                                                          \
    {VX_PSQ8(t, 0),  VX_PSQ8(t, 8),  VX_PSQ8(t, 16), VX_PSQ8(t, 24), VX_PSQ8(t, 32),         \
     VX_PSQ8(t, 40), VX_PSQ8(t, 48), VX_PSQ8(t, 56), VX_PSQ8(t, 64), VX_PSQ8(t, 72),         \
     VX_PSQ8(t, 80), VX_PSQ8(t, 88), VX_PSQ8(t, 96), VX_PSQ8(t, 104), VX_PSQ8(t, 112),       \
     VX_PSQ8(t, 120)}

// The rows must follow the piece codes, 1 for the pawn to 6 for the king; rows left out are zero.
// constinit fixes only the initial value, and the table stays writable for mirror_psq.
constinit int8_t Psq[16][128] = {
    {},
    VX_PSQ128(PawnPsq),
    VX_PSQ128(KnightPsq),
    VX_PSQ128(BishopPsq),
    VX_PSQ128(RookPsq),
    VX_PSQ128(QueenPsq),
    VX_PSQ128(KingPsq),
};

#undef VX_PSQ128
#undef VX_PSQ8

uint8_t KingZone[2][256];
// A square difference lies in -119..119, so adding 128 gives 9..247 and fits the row. One byte per
// mask allows at most eight steps for a piece.
uint8_t AttackStepMask[15][256];
StepRecord StepRecords[14][256];
uint8_t LowestBit[256];

// Black's values keep White's sign: a black pawn on e5 (52 ^ 112 = 68) gets the 29 of e4. BoardSq
// serves only to tell board squares from the border.
void mirror_psq() {
    for (int type = PAWN; type <= KING; type++)
        for (int s = 0; s < 128; s++)
            if (BoardSq[s] != OUTSIDE) Psq[piece_code(BLACK, type)][s ^ 112] = Psq[type][s];
}

void init_eval_tables() {
    constexpr int zone_offsets[11] = {-17, -16, -15, -1, 1, 15, 16, 17, 31, 32, 33};
    for (auto& half : KingZone)
        for (auto& v : half) v = 0;
    // Negating an offset turns the zone round for Black. The eight neighbours map onto themselves,
    // so only the three squares in front change sides.
    for (int e : zone_offsets) {
        KingZone[WHITE][128 + e] = 1;
        KingZone[BLACK][128 - e] = 1;
    }

    LowestBit[0] = 0;
    // Starting at 1 matters, as the bit search would not end for a mask of 0.
    for (int m = 1; m < 256; m++) {
        int bit = 0;
        while (!(m & (1 << bit))) bit++;
        LowestBit[m] = uint8_t(bit);
    }

    for (auto& row : StepRecords)
        for (auto& r : row) r = StepRecord{0, 0};
    // m & (m - 1) drops the lowest bit: mask 12 yields step 2 and next 8, then 8 yields step 3 and
    // next 0, which ends the walk.
    for (int code = 1; code <= 13; code++)
        for (int m = 1; m < 256; m++)
            StepRecords[code][m] = StepRecord{PieceDeltas[code][LowestBit[m]], uint8_t(m & (m - 1))};

    // The mask of a difference is the union over every king square that admits it: the
    // board edge cuts the walks differently for each placement.
    for (auto& row : AttackStepMask)
        for (auto& v : row) v = 0;
    for (int k = 0; k < 120; k++) {
        if (!on_board(k)) continue;
        for (int attacker = WHITE; attacker <= BLACK; attacker++) {
            // The zone belongs to the king under attack, hence attacker ^ 1. With k on g1 (6),
            // zone[22] reads offset 22 - 6 + 128 = 144, the square directly in front.
            const uint8_t* zone = KingZone[attacker ^ 1] + 128 - k;  // zone[y] for square y
            for (int x = 0; x < 120; x++) {
                if (!on_board(x) || x == k) continue;
                for (int type = PAWN; type <= QUEEN; type++) {
                    int code = piece_code(attacker, type);
                    bool slider = SliderKind[code] != 0;
                    // A delta of 0 ends a piece's step list, and j is the bit number that
                    // StepRecords later turns back into a step.
                    for (int j = 0; PieceDeltas[code][j] != 0; j++) {
                        int d = PieceDeltas[code][j];
                        // Occupants are ignored on purpose, since the mask must hold for any
                        // position. on_board is tested before zone[y] is read, which keeps the
                        // index in range.
                        for (int y = x + d; on_board(y); y += d) {
                            if (zone[y]) {
                                // OR gathers the results of all king squares with this difference;
                                // a plain assignment would keep only the last.
                                AttackStepMask[code][x - k + 128] |= uint8_t(1 << j);
                                break;
                            }
                            if (!slider) break;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace vornaxel
