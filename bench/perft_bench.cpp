// Move generation speed: perft 6 from the start position, once counting every
// node and once with the subtree table the perft command uses.
#include <benchmark/benchmark.h>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

void run_perft(benchmark::State& state, int table_megabytes) {
    init_tables();
    set_fen(START_FEN);
    uint64_t nodes = 0;
    for (auto _ : state) {
        perft_table_resize(table_megabytes);
        nodes = perft(int(state.range(0)));
        benchmark::DoNotOptimize(nodes);
    }
    perft_table_resize(0);
    state.counters["nodes"] = double(nodes);
    state.counters["nps"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PerftPlain(benchmark::State& state) { run_perft(state, 0); }
void BM_PerftWithTable(benchmark::State& state) { run_perft(state, 32); }

BENCHMARK(BM_PerftPlain)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PerftWithTable)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
