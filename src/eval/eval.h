// The static evaluation: its frame, the working weights and the evaluation cache.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

// Working weights, 128 = 100 %. A go command rewrites them from the options;
// the initial values are the option defaults, so evaluate works before any go.
extern int KingSafetyWeight[2];  // per colour of the king in danger
extern int PassedPawnWeight;
extern int PawnStructureWeight;
extern int MobilityMgWeight;
extern int MobilityEgWeight;
extern int SpaceWeight;
extern int DevelopmentWeight;
extern bool UseEvalCache;
extern int EvalCacheMB;

// Per-colour scale of the endgame score out of 128, valid for one evaluation;
// a colour's factor applies when that colour is ahead. Each search thread
// evaluates on its own.
extern constinit thread_local int ScaleFactor[2];

// One cached evaluation. packed: bits 48-63 the score as a signed 16-bit
// value, bits 0-47 the low 48 bits of HashKey. A zeroed entry is an empty one.
struct EvalCacheEntry {
    uint64_t packed;
    int16_t kingSafety[2];
    int16_t passedPawns[2];
};
static_assert(sizeof(EvalCacheEntry) == 16);

// Each search thread has a cache of its own, sized by the shared settings.
extern constinit thread_local EvalCacheEntry* EvalCacheEntries;  // null while the cache is off
extern constinit thread_local uint32_t EvalCacheSize;            // a power of two, 0 when off

// The static score never leaves -EVAL_LIMIT..EVAL_LIMIT. Scores from 29700 up
// are read as mates and 30001 bounds every search window, while nine queens
// and their pieces against a bare king count well past both: such a position
// scores the limit, and the search must still find how to win it.
constexpr int EVAL_LIMIT = 29000;

// Score of the current position for the side to move; also writes the
// kingSafety and passedPawns fields of PlyStack[Ply] (except when an endgame
// rule settles the score).
int evaluate();

// The last step of evaluate: the endgame score scaled by the ScaleFactor of the
// side that is ahead, blended with the middle-game score by phase (middle game
// alone from 11000 up, endgame alone from 6832 down), and the two low bits
// cleared. Scores are for the side to move.
int blend_score(int mg, int eg, int phase);

// Sizes or drops the cache from UseEvalCache and EvalCacheMB; keeps the
// entries when the size is unchanged. When memory is short the engine runs on
// without a cache.
void eval_cache_resize();

// Starts loading the cache entry of a position ahead of its probe.
inline void eval_cache_prefetch(uint64_t key) {
    if (EvalCacheEntries) __builtin_prefetch(&EvalCacheEntries[uint32_t(key) & (EvalCacheSize - 1)]);
}
void eval_cache_free();

}  // namespace vornaxel
