// Quiescence nodes per second: from every bench position, each legal move is
// made and answered by a full-window quiescence search, as the root does when
// it orders its moves. Every iteration starts from empty tables, so that the
// count is the same each time and the caches fill as they do in a search.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>

#include "bench_nodes.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/qsearch.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

void empty_tables() {
    tt_clear();
    if (EvalCacheEntries) std::memset(EvalCacheEntries, 0, size_t(EvalCacheSize) * sizeof(EvalCacheEntry));
    if (PawnTable) std::memset(PawnTable, 0, size_t(PawnTableSize) * sizeof(PawnEntry));
}

// The quiescence nodes of one position: one search below each legal move.
uint64_t qsearch_below_moves(const char* fen) {
    uint64_t nodes = 0;
    for_each_child(fen, [&] {
        NodeCount = 0;
        QNodeCount = 0;
        int score = -qsearch(-SCORE_INFINITE, SCORE_INFINITE, 0, 0, 0);
        benchmark::DoNotOptimize(score);
        nodes += NodeCount;
    });
    return nodes;
}

void BM_QSearch(benchmark::State& state) {
    init_tables();
    tt_resize(32);
    if (PawnTable == nullptr) pawn_table_alloc();
    UseEvalCache = true;
    EvalCacheMB = 4;
    eval_cache_resize();
    InputPollOff = true;
    PollInterval = INT_MAX;
    PollCounter = 0;
    SearchStatus = Thinking;

    uint64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty_tables();
        state.ResumeTiming();
        nodes = 0;
        for (int i = 0; i < BenchPositionCount; i++) nodes += qsearch_below_moves(BenchPositions[i]);
    }
    SearchStatus = Stop;
    state.counters["nodes"] = double(nodes);
    state.counters["nps"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_QSearch)->Unit(benchmark::kMillisecond);
