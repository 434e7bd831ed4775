// Move generation speed: perft 6 from the start position, once counting every
// node and once with the subtree table the perft command uses; and perft 5 of
// Kiwipete (castling, pins, en passant and promotions everywhere) counting every node.
#include <benchmark/benchmark.h>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void run_perft(benchmark::State& state, int table_megabytes, const char* fen = START_FEN) {
    init_tables();
    set_fen(fen);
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
void BM_PerftPlainKiwipete(benchmark::State& state) { run_perft(state, 0, KIWIPETE); }

BENCHMARK(BM_PerftPlain)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PerftWithTable)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PerftPlainKiwipete)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
