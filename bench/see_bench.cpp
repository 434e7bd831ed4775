// Static exchange speed: one ply below every bench position, the exchange
// value of every capture (what move ordering asks for each capture it scores).
// The positions are visited once per pass; the captures are valued several
// times so that the evaluator, not the set-up, dominates the time.
#include <benchmark/benchmark.h>

#include "bench_nodes.h"
#include "uci/commands.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

constexpr int REPEATS = 16;

// The sum of the exchange values, so that no call can be dropped.
int64_t see_below_moves(const char* fen, uint64_t& calls) {
    int64_t sum = 0;
    for_each_child(fen, [&] {
        gen_captures();
        const MoveEntry* const last = PlyStack[Ply + 1].moves;
        for (int r = 0; r < REPEATS; r++)
            for (const MoveEntry* c = PlyStack[Ply].moves; c != last; c++)
                sum += see(move_from(c->move), move_to(c->move));
        calls += uint64_t(REPEATS) * uint64_t(last - PlyStack[Ply].moves);
    });
    return sum;
}

void BM_SeeCaptures(benchmark::State& state) {
    init_tables();
    uint64_t calls = 0;
    for (auto _ : state) {
        calls = 0;
        int64_t sum = 0;
        for (int i = 0; i < BenchPositionCount; i++) sum += see_below_moves(BenchPositions[i], calls);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls"] = double(calls);
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_SeeCaptures)->Unit(benchmark::kMillisecond);
