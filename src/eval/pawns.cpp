#include "eval/pawns.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/board.h"
#include "board/tables.h"
#include "eval/evaltables.h"

namespace vornaxel {

PawnEntry* PawnTable = nullptr;
uint32_t PawnTableSize = 0;

namespace {

// Holds the entry when there is no table, and always for a structure without
// pawns: its key is 0, which would otherwise hit any slot that was never written.
PawnEntry PawnScratch;

// The smallest table worth having when memory is short.
constexpr uint32_t PAWN_TABLE_MIN_SLOTS = 1024;

inline bool holds(int s, int code) { return BoardSq[s] == code; }

// First foe pawn on the file walk that starts at `from`, or -1.
inline int first_on_walk(int from, int dir, int foe) {
    for (int x = from; BoardSq[x] != OUTSIDE; x += dir)
        if (BoardSq[x] == foe) return x;
    return -1;
}

void pawn_loop(PawnEntry& pe, int n) {
    const int e = n ^ 1;
    const int dir = PawnPush[n];
    const int own = piece_code(n, PAWN);
    const int foe = piece_code(e, PAWN);
    int weak = 0, np = 0, no = 0;
    int score = 0, kingside = 0, queenside = 0, space = 0;
    int halfOpen = 0xFF;

    for (int sq = Pieces[list_head(own)].next; sq < 120; sq = Pieces[sq].next) {
        const int f = sq & 15;
        const int rr = RelativeRank[n][sq];
        const int q = sq ^ (112 * n);

        halfOpen &= ~FileBit[f];

        // A storming pawn is worth more when the enemy pawn it runs into is
        // supported: the exchange then opens a file in front of the king.
        int v = KingsideStormTable[q];
        if (v != 0 && f >= 5) {
            int y = first_on_walk(sq + dir + (f == 7 ? -1 : 1), dir, foe);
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
            int y = first_on_walk(sq + dir + (f == 0 ? 1 : -1), dir, foe);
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

        // The file ahead and its two neighbours.
        bool passed = true, fileFree = true;
        int sideFoes = 0;
        for (int x = sq + dir; BoardSq[x] != OUTSIDE; x += dir) {
            int l = holds(x - 1, foe), r = holds(x + 1, foe);
            if (l || r || holds(x, foe)) passed = false;
            if (BoardSq[x] == own || BoardSq[x] == foe) fileFree = false;
            sideFoes += l + r;
        }

        // Own pawns beside this square or any square behind it on the file.
        bool supportBehind = false;
        for (int x = sq; BoardSq[x] != OUTSIDE; x -= dir)
            if (holds(x - 1, own) || holds(x + 1, own)) {
                supportBehind = true;
                break;
            }

        const bool candidate = !passed && fileFree && sideFoes <= 1 && supportBehind;

        bool doubled = false;
        for (int x = sq - dir; BoardSq[x] != OUTSIDE; x -= dir)
            if (BoardSq[x] == own) {
                doubled = true;
                break;
            }

        bool isolated = true;
        for (int r = 1; r <= 6 && isolated; r++)
            if (holds(r * 16 + f - 1, own) || holds(r * 16 + f + 1, own)) isolated = false;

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
    pawn_loop(pe, WHITE);
    pawn_loop(pe, BLACK);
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
    std::free(PawnTable);
    PawnTable = nullptr;
    PawnTableSize = 0;
}

void pawn_table_alloc() {
    pawn_table_free();
    for (uint32_t n = PAWN_TABLE_SLOTS; n >= PAWN_TABLE_MIN_SLOTS; n /= 2) {
        void* block = std::aligned_alloc(64, size_t(n) * sizeof(PawnEntry));
        if (block != nullptr) {
            std::memset(block, 0, size_t(n) * sizeof(PawnEntry));
            PawnTable = static_cast<PawnEntry*>(block);
            PawnTableSize = n;
            return;
        }
    }
}

}  // namespace vornaxel
