// Book lookup time with the default book beside the benchmark binary (or in the
// working directory): the median of many lookups over positions of the book
// (hits) and positions outside it (misses, one binary search that finds nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "uci/commands.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

void root(const char* text) {
    set_position(text);
    Ply = 0;
    PlyStack[0].moves = MoveStack;
    PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
}

void lookups(benchmark::State& state, const std::vector<const char*>& positions) {
    init_tables();
    book_open();
    if (!Book.available) {
        state.SkipWithError("no book.bin (install gnuchess-book and build)");
        return;
    }
    std::vector<double> ns;
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        root(positions[i++ % positions.size()]);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(book_pick_move(HashKey));
        ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()));
    }
    std::nth_element(ns.begin(), ns.begin() + long(ns.size() / 2), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000.0;
    state.counters["records"] = double(Book.size / BOOK_RECORD_SIZE);
    book_close();
}

void BM_BookLookupHit(benchmark::State& state) {
    lookups(state, {"startpos", "startpos moves e2e4", "startpos moves e2e4 c7c5 g1f3",
                    "startpos moves d2d4 g8f6 c2c4 e7e6", "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5"});
}
void BM_BookLookupMiss(benchmark::State& state) {
    lookups(state, {"fen 8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 b - - 0 1", "startpos moves a2a3 h7h6 h2h3 a7a6 b2b3"});
}

BENCHMARK(BM_BookLookupHit)->Iterations(20000);
BENCHMARK(BM_BookLookupMiss)->Iterations(20000);

}  // namespace
