#include "eval/eval.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/endgame.h"
#include "eval/evaltables.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "platform/memory.h"

namespace vornaxel {

int KingSafetyWeight[2] = {128, 192};
int PassedPawnWeight = 179;
int PawnStructureWeight = 192;
int MobilityMgWeight = 166;
int MobilityEgWeight = 140;
int SpaceWeight = 128;
int DevelopmentWeight = 166;
bool UseEvalCache = true;
int EvalCacheMB = 4;

constinit thread_local int ScaleFactor[2] = {128, 128};

constinit thread_local EvalCacheEntry* EvalCacheEntries = nullptr;
constinit thread_local uint32_t EvalCacheSize = 0;

namespace {

constexpr uint64_t KEY_BITS = (uint64_t(1) << 48) - 1;

// Entries keep 16 bits of the score; anything beyond lies past EVAL_LIMIT,
// where evaluate holds it anyway, so the nearest end serves.
inline int16_t clamp16(int v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

EvalCacheEntry* allocate_entries(size_t n) {
    return static_cast<EvalCacheEntry*>(table_alloc(n * sizeof(EvalCacheEntry)));
}

inline void store(EvalCacheEntry* entry, int score) {
    if (!entry) return;
    const PlyRecord& rec = PlyStack[Ply];
    entry->packed = uint64_t(uint16_t(clamp16(score))) << 48 | (HashKey & KEY_BITS);
    entry->kingSafety[WHITE] = int16_t(rec.kingSafety[WHITE]);
    entry->kingSafety[BLACK] = int16_t(rec.kingSafety[BLACK]);
    entry->passedPawns[WHITE] = int16_t(rec.passedPawns[WHITE]);
    entry->passedPawns[BLACK] = int16_t(rec.passedPawns[BLACK]);
}

// The score before it is held inside the evaluation's range.
int evaluate_position() {
    PlyRecord& rec = PlyStack[Ply];

    // The cache is probed before anything else: a hit costs one entry.
    EvalCacheEntry* entry = nullptr;
    if (UseEvalCache && EvalCacheSize) {
        entry = &EvalCacheEntries[uint32_t(HashKey) & (EvalCacheSize - 1)];
        if ((entry->packed & KEY_BITS) == (HashKey & KEY_BITS)) {
            rec.kingSafety[WHITE] = entry->kingSafety[WHITE];
            rec.kingSafety[BLACK] = entry->kingSafety[BLACK];
            rec.passedPawns[WHITE] = entry->passedPawns[WHITE];
            rec.passedPawns[BLACK] = entry->passedPawns[BLACK];
            return int16_t(entry->packed >> 48);
        }
    }

    const PawnEntry* pe = evaluate_pawns();
    ScaleFactor[WHITE] = ScaleFactor[BLACK] = 128;
    EvalTerms t;
    reset_terms(t);

    // Small material: a recognised ending replaces the whole evaluation, or at
    // least tells which side cannot win.
    if (rec.material[WHITE] + rec.material[BLACK] <= 4668) {
        const int idx = classify_endgame(ScaleFactor, pe);
        if (idx != 0) {
            const int score = EndgameEvaluators[idx]();
            store(entry, score);
            return score;
        }
    } else {
        // Without pawns, a lead of at most a minor piece is hard to convert.
        for (int c = 0; c < 2; c++)
            if (rec.pawnCount[c] == 0 && rec.material[c] <= 3416 && t.npm[c] - t.npm[c ^ 1] <= 832)
                ScaleFactor[c] = 48;
    }
    if (ScaleFactor[WHITE] == 0 && ScaleFactor[BLACK] == 0) {
        store(entry, 0);
        return 0;
    }

    const int s = Side, x = XSide;
    const int ks = king_square(s), kx = king_square(x);
    int mg = rec.balance;
    int eg = rec.balance + KingEndgame[ks] - KingEndgame[kx] - Psq[piece_code(s, KING)][ks] +
             Psq[piece_code(x, KING)][kx];

    eval_piece_terms(t, pe);

    // A passer the enemy king cannot catch counts almost as a rook, unless both
    // sides have one.
    if (t.UnstoppableCount[WHITE] > 0 && t.UnstoppableCount[BLACK] == 0)
        t.Passed[WHITE] += 1292 - 64 * t.PromoteDistance[WHITE];
    else if (t.UnstoppableCount[BLACK] > 0 && t.UnstoppableCount[WHITE] == 0)
        t.Passed[BLACK] += 1292 - 64 * t.PromoteDistance[BLACK];

    for (int c = 0; c < 2; c++) {
        rec.kingSafety[c] = t.KingSafety[c];
        rec.passedPawns[c] = t.Passed[c];
    }

    const int passed = (t.Passed[s] - t.Passed[x]) * PassedPawnWeight;
    const int pawns = (pe->pawnScore[s] - pe->pawnScore[x]) * PawnStructureWeight / 128;
    const int kpS = t.KingProximity[s] - t.KingProximity[s] / 4;
    const int kpX = t.KingProximity[x] - t.KingProximity[x] / 4;
    eg += (t.MobEg[s] - t.MobEg[x]) * MobilityEgWeight / 128 + (t.PosEg[s] - t.PosEg[x]) + (kpS - kpX) +
          passed / 128 + (t.PosBoth[s] - t.PosBoth[x]) + pawns;

    auto best_shelter = [&t](int c) {
        const int castled = t.ShelterShort[c] > t.ShelterLong[c] ? t.ShelterShort[c] : t.ShelterLong[c];
        return (t.Shelter[c] + castled) / 2;
    };
    mg += (t.Development[s] - t.Development[x]) * DevelopmentWeight / 128 +
          (t.Space[s] - t.Space[x]) * SpaceWeight / 128 + (t.MobMg[s] - t.MobMg[x]) * MobilityMgWeight / 128 +
          (t.PosMg[s] - t.PosMg[x]) + passed / 256 + (t.PosBoth[s] - t.PosBoth[x]) + pawns +
          (KingSafetyWeight[s] * t.KingSafety[s] - KingSafetyWeight[x] * t.KingSafety[x]) / 128 +
          8 * (best_shelter(s) - best_shelter(x)) + (t.Storm[s] - t.Storm[x]);

    // Opposite-coloured bishops draw many endings a side is ahead in.
    if (t.BishopCount[WHITE] == 1 && t.BishopCount[BLACK] == 1 &&
        t.BishopColours[WHITE] != t.BishopColours[BLACK] && ScaleFactor[WHITE] == 128 &&
        ScaleFactor[BLACK] == 128)
        ScaleFactor[WHITE] = ScaleFactor[BLACK] = t.phase == 1664 ? 64 : 96;

    eg += 10;
    mg += 40;

    const int score = blend_score(mg, eg, t.phase);
    store(entry, score);
    return score;
}

}  // namespace

int evaluate() {
    return std::clamp(evaluate_position(), -EVAL_LIMIT, EVAL_LIMIT);
}

int blend_score(int mg, int eg, int phase) {
    const int egScaled = eg > 0 ? eg * ScaleFactor[Side] / 128 : eg * ScaleFactor[XSide] / 128;
    int score;
    if (phase >= 11000) score = mg;
    else if (phase <= 6832) score = egScaled;
    else score = (11000 - phase) * egScaled / 4168 + (phase - 6832) * mg / 4168;
    return score & ~3;
}

void eval_cache_free() {
    table_free(EvalCacheEntries);
    EvalCacheEntries = nullptr;
    EvalCacheSize = 0;
}

void eval_cache_resize() {
    if (!UseEvalCache) {
        eval_cache_free();
        return;
    }
    // The largest power of two not above the size in 16-byte entries, at least 65536.
    const int64_t limit = int64_t(EvalCacheMB) * 65536;
    int64_t n = 131072;
    while (n <= limit) n *= 2;
    n /= 2;
    if (n == int64_t(EvalCacheSize)) return;
    eval_cache_free();
    if (n > int64_t(UINT32_MAX / 2) + 1) return;  // beyond any index the probe can form
    EvalCacheEntry* entries = allocate_entries(size_t(n));
    if (!entries) return;  // no memory: go on without a cache
    EvalCacheEntries = entries;
    EvalCacheSize = uint32_t(n);
}

}  // namespace vornaxel
