#include "eval/pawns.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/tables.h"
#include "eval/evaltables.h"
#include "platform/memory.h"

namespace vornaxel {

constinit thread_local PawnEntry* PawnTable = nullptr;
constinit thread_local uint32_t PawnTableSize = 0;

namespace {

// Holds the entry when there is no table, and always for a structure without
// pawns: its key is 0, which would otherwise hit any slot that was never written.
constinit thread_local PawnEntry PawnScratch = {};

// The smallest table worth having when memory is short.
constexpr uint32_t PAWN_TABLE_MIN_SLOTS = 1024;

inline bool holds(int s, int code) { return BoardSq[s] == code; }

// First foe pawn on the file walk that starts at `from`, or -1.
inline int first_on_walk(int from, int dir, int foe) {
    for (int x = from; BoardSq[x] != OUTSIDE; x += dir)
        if (BoardSq[x] == foe) return x;
    return -1;
}

// The walks along files that the terms below take, asked of bit sets: the
// pawns of both colours and, for the pawn of colour n on rank r (0-based, as
// the board has it), the ranks ahead of it and behind it.
constexpr uint64_t file_squares(int f) { return FILE_A_SQUARES << f; }
constexpr uint64_t beside_files(int f) {
    return (f > 0 ? file_squares(f - 1) : 0) | (f < 7 ? file_squares(f + 1) : 0);
}
constexpr uint64_t ranks_above(int r) { return r >= 7 ? 0 : ~uint64_t(0) << (8 * (r + 1)); }
constexpr uint64_t ranks_below(int r) { return r <= 0 ? 0 : (uint64_t(1) << (8 * r)) - 1; }
constexpr uint64_t ranks_ahead(int n, int r) { return n == WHITE ? ranks_above(r) : ranks_below(r); }
constexpr uint64_t ranks_behind(int n, int r) { return n == WHITE ? ranks_below(r) : ranks_above(r); }
constexpr uint64_t RANKS_2_TO_7 = 0x00ffffffffffff00ULL;

// First foe pawn on file f from rank r on, walking in the direction of colour n; or -1.
inline int first_foe_on_file(uint64_t foes, int n, int f, int r) {
    const uint64_t rank = uint64_t(0xff) << (8 * r);
    const uint64_t found = foes & file_squares(f) & (ranks_ahead(n, r) | rank);
    if (!found) return -1;
    return square88(n == WHITE ? lowest_bit(found) : highest_bit(found));
}

// One body per colour, so that the directions are constants.
template <int n>
void pawn_loop(PawnEntry& pe, const uint64_t* pawns) {
    const int e = n ^ 1;
    const int dir = PawnPush[n];
    const int own = piece_code(n, PAWN);
    const int foe = piece_code(e, PAWN);
    const uint64_t owns = pawns[n], foes = pawns[e];
    int weak = 0, np = 0, no = 0;
    int score = 0, kingside = 0, queenside = 0, space = 0;
    int halfOpen = 0xFF;

    for (int sq = Pieces[list_head(own)].next; sq < 120; sq = Pieces[sq].next) {
        const int f = sq & 15;
        const int rank = sq >> 4;
        const int rr = RelativeRank[n][sq];
        const int q = sq ^ (112 * n);
        const uint64_t ahead = ranks_ahead(n, rank);

        halfOpen &= ~FileBit[f];

        // A storming pawn is worth more when the enemy pawn it runs into is
        // supported: the exchange then opens a file in front of the king.
        // (The enemy pawn looked for is the first on the next file inwards,
        // from the rank ahead on.)
        int v = KingsideStormTable[q];
        if (v != 0 && f >= 5) {
            int y = first_foe_on_file(foes, n, f == 7 ? 6 : f + 1, rank + (n == WHITE ? 1 : -1));
            if (y >= 0) {
                bool neighbour = holds(y - 1, foe) || holds(y + 1, foe);
                if (neighbour)
                    v = f == 5 ? v + v / 4 : f == 6 ? v + v / 2 + v / 4 : v + v / 2;
                else
                    v = f == 5 ? v + v / 2 : f == 6 ? v / 2 + 2 * v : 2 * v;
            }
        }
        kingside += v;

        v = QueensideStormTable[q];
        if (v != 0 && f <= 2) {
            int y = first_foe_on_file(foes, n, f == 0 ? 1 : f - 1, rank + (n == WHITE ? 1 : -1));
            if (y >= 0) {
                bool neighbour = holds(y - 1, foe) || holds(y + 1, foe);
                if (neighbour)
                    v = f == 0 ? v + v / 2 : f == 1 ? v + v / 2 + v / 4 : v + v / 4;
                else
                    v = f == 0 ? 2 * v : f == 1 ? v / 2 + 2 * v : v + v / 2;
            }
        }
        queenside += v;

        v = SpaceTable[q];
        if (v != 0) {
            space += v;
            if (holds(sq - 1, own) || holds(sq + 1, own))
                space += v;
            else if (holds(sq - dir - 1, own) || holds(sq - dir + 1, own))
                space += v / 2;
        }

        // The file ahead and its two neighbours: no enemy pawn there makes a
        // passer; no pawn at all on the file ahead, and at most one enemy pawn
        // beside it, can make a candidate.
        const uint64_t fileAhead = file_squares(f) & ahead;
        const uint64_t besideAhead = beside_files(f) & ahead;
        const bool passed = !(foes & (fileAhead | besideAhead));
        const bool fileFree = !((owns | foes) & fileAhead);
        const uint64_t sideFoes = foes & besideAhead;

        // Own pawns beside this square or any square behind it on the file.
        const bool supportBehind = (owns & beside_files(f) & ~ahead) != 0;

        const bool candidate = !passed && fileFree && (sideFoes & (sideFoes - 1)) == 0 && supportBehind;

        const bool doubled = (owns & file_squares(f) & ranks_behind(n, rank)) != 0;

        const bool isolated = !(owns & beside_files(f) & RANKS_2_TO_7);

        if (passed) pe.passers[n][np++] = uint8_t(sq);

        bool backward = false;
        if (!isolated && !passed && !supportBehind &&
            !holds(sq + dir - 1, foe) && !holds(sq + dir + 1, foe)) {
            backward = true;
            for (int x = sq + dir; BoardSq[x] != OUTSIDE; x += dir) {
                if (holds(x + dir - 1, foe) || holds(x + dir + 1, foe)) break;
                if (holds(x - 1, own) || holds(x + 1, own)) {
                    backward = false;
                    break;
                }
            }
        }

        // The square in front of a weak pawn is a hole the enemy pieces can
        // settle on when no enemy pawn can ever drive them away.
        if ((isolated || backward) && f >= 2 && f <= 5 && no < 8) {
            const int h = sq + dir;
            const int hr = h >> 4;
            if (hr >= 2 && hr <= 5 && BoardSq[h] != own && BoardSq[h] != foe &&
                (holds(sq + 2 * dir - 1, foe) || holds(sq + 2 * dir + 1, foe)) &&
                first_on_walk(sq + 2 * dir, dir, foe) < 0)
                pe.outposts[e][no++] = uint8_t(h);
        }

        const bool protectedPawn = holds(sq + 1, own) || holds(sq + 2, own) ||
                                   holds(sq - PieceDeltas[own][0], own) ||
                                   holds(sq - PieceDeltas[own][1], own);

        if (doubled) {
            score -= DoubledPenalty[f];
            weak++;
        }
        if (isolated) {
            score -= IsolatedPenalty[f];
            weak++;
        }
        if (backward) {
            score -= BackwardPenalty[f];
            weak++;
        }
        if (protectedPawn) score += 10;
        if (candidate) score += CandidateBonus[rr] / 2;
    }

    if (np < 8) pe.passers[n][np] = 0;
    if (no < 8) pe.outposts[e][no] = 0;

    // Open files next to a king make a storm easier.
    if (halfOpen & FileBit[7]) kingside += 30;
    if (halfOpen & FileBit[6]) kingside += 30;
    if (halfOpen & FileBit[5]) kingside += 20;
    if (halfOpen & FileBit[0]) queenside += 20;
    if (halfOpen & FileBit[1]) queenside += 30;
    if (halfOpen & FileBit[2]) queenside += 20;

    constexpr int lastWeak = int(std::size(WeakPawnPenalty)) - 1;
    score -= WeakPawnPenalty[weak < lastWeak ? weak : lastWeak];

    pe.pawnScore[n] = int16_t(score);
    pe.halfOpenFiles[n] = uint8_t(halfOpen);
    pe.kingsideStorm[n] = int16_t(kingside);
    pe.queensideStorm[n] = int16_t(queenside);
    pe.space[n] = uint8_t(space < 24 ? space : 24);
}

constexpr int WP = piece_code(WHITE, PAWN), BP = piece_code(BLACK, PAWN);
constexpr int D2 = 0x13, D6 = 0x53, D7 = 0x63, E2 = 0x14, E6 = 0x54, E7 = 0x64;

// Some white pawn on from..to (one file, stepping by rank) has a black pawn at +offset.
bool white_meets_black(int from, int to, int offset) {
    for (int x = from; x <= to; x += 16)
        if (holds(x, WP) && holds(x + offset, BP)) return true;
    return false;
}

int centre_type(const PawnEntry& pe) {
    int count = 0;
    for (int c = 0; c < 2; c++) {
        if (!(pe.halfOpenFiles[c] & FileBit[3])) count++;
        if (!(pe.halfOpenFiles[c] & FileBit[4])) count++;
    }
    if (count <= 1) return 1;
    if (white_meets_black(D2, D6, 17) || white_meets_black(E2, E6, 15)) return 5;
    if (count == 4) {
        int type = 6;
        if (white_meets_black(D2, D6, 16)) type = 4;
        if (white_meets_black(E2, E6, 16)) type = type == 4 ? 3 : 4;
        return type;
    }
    return white_meets_black(D2, D7, 16) || white_meets_black(E2, E7, 16) ? 4 : 2;
}

void fill_entry(PawnEntry& pe) {
    std::memset(&pe, 0, sizeof pe);
    pe.key = PawnKey;
    const BoardMasks board = board_masks();
    pawn_loop<WHITE>(pe, board.pawns);
    pawn_loop<BLACK>(pe, board.pawns);
    pe.centreType = uint8_t(centre_type(pe));
}

}  // namespace

PawnEntry* evaluate_pawns() {
    if (PawnTable == nullptr || PawnKey == 0) {
        fill_entry(PawnScratch);
        return &PawnScratch;
    }
    PawnEntry* slot = &PawnTable[PawnKey & (PawnTableSize - 1)];
    if (slot->key != PawnKey) fill_entry(*slot);
    return slot;
}

void pawn_table_free() {
    table_free(PawnTable);
    PawnTable = nullptr;
    PawnTableSize = 0;
}

void pawn_table_alloc() {
    pawn_table_free();
    for (uint32_t n = PAWN_TABLE_SLOTS; n >= PAWN_TABLE_MIN_SLOTS; n /= 2) {
        if (void* block = table_alloc(size_t(n) * sizeof(PawnEntry))) {
            PawnTable = static_cast<PawnEntry*>(block);
            PawnTableSize = n;
            return;
        }
    }
}

}  // namespace vornaxel
