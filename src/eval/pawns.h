// Pawn structure: everything that depends on the pawns alone, cached by PawnKey.
#pragma once
#include <cstdint>

namespace vornaxel {

// One cached pawn structure. The two square lists end at 0 when shorter than 8
// (a1 never holds a pawn nor an outpost square).
struct PawnEntry {
    uint64_t key;               // PawnKey of the structure
    int16_t pawnScore[2];       // per colour, penalties negative
    uint8_t passers[2][8];      // squares of the colour's passed pawns, pawn-list order
    uint8_t outposts[2][8];     // outpost squares for the colour's minor pieces
    uint8_t halfOpenFiles[2];   // bit f set: the colour has no pawn on file f
    int16_t kingsideStorm[2];   // storm strength against a king on the king's wing
    int16_t queensideStorm[2];  // the same for the queen's wing
    uint8_t space[2];           // space of the centre pawns, at most 24
    uint8_t centreType;         // 1..6, shape of the d- and e-pawns
};
static_assert(sizeof(PawnEntry) == 64);

// Always-replace table of PawnTableSize slots (a power of two), indexed by the
// low bits of PawnKey. Normally 65536 slots (4 MB); when memory is short it is
// smaller, and with PawnTable null every lookup is computed into a scratch entry.
constexpr uint32_t PAWN_TABLE_SLOTS = 65536;
// Each search thread has a table of its own, allocated by the thread itself.
extern constinit thread_local PawnEntry* PawnTable;
extern constinit thread_local uint32_t PawnTableSize;

// The entry of the current pawn structure, filled. Points into PawnTable, or to
// a scratch entry that stays valid until the next call.
PawnEntry* evaluate_pawns();

// Frees any previous table, then allocates and zero-fills a new one.
void pawn_table_alloc();
void pawn_table_free();

}  // namespace vornaxel
