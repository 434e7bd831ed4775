// The board's own work at search-like nodes: every node two plies below the
// bench positions (three for the positions in check, which are fewer), with
// each generator, legality test and make/unmake timed on its own. Each node
// repeats its work several times so that the set-up does not dominate.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "uci/commands.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

constexpr int REPEATS = 32;
constexpr int EVASION_REPEATS = 256;  // few nodes are in check

// Visits the nodes `depth` plies below the current one, legal moves only, and
// calls `visit` at each with the side to move's checkers found.
template <typename Visit>
void walk(int depth, Visit& visit) {
    PlyRecord& rec = PlyStack[Ply];
    rec.checkers = find_checkers(rec.checkerSq);
    if (depth == 0) {
        visit();
        return;
    }
    if (rec.checkers)
        gen_evasions();
    else
        gen_moves();
    const std::vector<MoveEntry> moves(rec.moves, PlyStack[Ply + 1].moves);
    for (const MoveEntry& e : moves) {
        if (!rec.checkers && !is_legal(e.move)) continue;
        make_move(e.move);
        walk(depth - 1, visit);
        unmake_move(e.move);
    }
}

template <typename Visit>
uint64_t visit_bench_nodes(int depth, Visit visit) {
    uint64_t calls = 0;
    auto counted = [&] { calls += visit(); };
    for (int i = 0; i < BenchPositionCount; i++) {
        set_fen(BenchPositions[i]);
        reset_root_state();
        walk(depth, counted);
    }
    return calls;
}

template <typename Visit>
void run(benchmark::State& state, int depth, Visit visit) {
    init_tables();
    uint64_t calls = 0;
    for (auto _ : state) calls = visit_bench_nodes(depth, visit);
    state.counters["calls"] = double(calls);
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsIterationInvariantRate);
}

uint64_t generate(void (*generator)(), int repeats = REPEATS) {
    for (int r = 0; r < repeats; r++) generator();
    return uint64_t(repeats);
}

void BM_GenMoves(benchmark::State& state) {
    run(state, 2, [] { return PlyStack[Ply].checkers ? 0 : generate(gen_moves); });
}

void BM_GenCaptures(benchmark::State& state) {
    run(state, 2, [] { return PlyStack[Ply].checkers ? 0 : generate(gen_captures); });
}

void BM_GenChecks(benchmark::State& state) {
    run(state, 2, [] { return PlyStack[Ply].checkers ? 0 : generate(gen_checks); });
}

void BM_GenEvasions(benchmark::State& state) {
    run(state, 3, [] { return PlyStack[Ply].checkers ? generate(gen_evasions, EVASION_REPEATS) : 0; });
}

// Every pseudo-legal move tested, and the legal ones made and unmade.
void BM_LegalMakeUnmake(benchmark::State& state) {
    run(state, 2, [] {
        if (PlyStack[Ply].checkers) return uint64_t(0);
        gen_moves();
        const MoveEntry* const end = PlyStack[Ply + 1].moves;
        uint64_t n = 0;
        for (int r = 0; r < REPEATS / 4; r++)
            for (const MoveEntry* e = PlyStack[Ply].moves; e != end; e++) {
                if (!is_legal(e->move)) continue;
                make_move(e->move);
                PlyStack[Ply].checkers = checks_after_move(PlyStack[Ply].checkerSq);
                unmake_move(e->move);
                n++;
            }
        return n;
    });
}

}  // namespace

BENCHMARK(BM_GenMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenCaptures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenEvasions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegalMakeUnmake)->Unit(benchmark::kMillisecond);
