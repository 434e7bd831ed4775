// Static evaluations per second over a fixed set of varied positions.
//
// The positions come from random games (fixed seed) out of a few opening,
// middle-game and endgame positions. Each benchmark replays the games with
// make_move and evaluates after every move; BM_ReplayOnly does the replay
// alone, so its time per position is the part of the other two that is not
// evaluation.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "uci/main.h"

namespace {

using namespace vornaxel;

constexpr const char* Seeds[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "2kr3r/pppq1ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPPBQPPP/R4RK1 w - - 0 10",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 11",
    "2q3k1/1p3pp1/p1n4p/3Q4/8/P5P1/1P3P1P/3R2K1 w - - 0 25",
    "6k1/1R3ppp/8/8/3P4/8/5PPP/6K1 w - - 0 1",
    "8/5pk1/6p1/8/2n5/8/5PPP/3B2K1 w - - 0 40",
};
constexpr int PLIES_PER_GAME = 50;

struct Game {
    const char* fen;
    std::vector<Move> moves;
};

std::vector<Game> make_games() {
    init_tables();
    if (PawnTable == nullptr) pawn_table_alloc();
    std::mt19937 rng(20240611);
    std::vector<Game> games;
    for (const char* fen : Seeds) {
        Game game{fen, {}};
        set_fen(fen);
        for (int ply = 0; ply < PLIES_PER_GAME; ply++) {
            gen_moves();
            std::vector<Move> legal;
            for (MoveEntry* m = PlyStack[Ply].moves; m < PlyStack[Ply + 1].moves; m++)
                if (is_legal_by_make(m->move)) legal.push_back(m->move);
            if (legal.empty()) break;
            Move move = legal[rng() % legal.size()];
            game.moves.push_back(move);
            make_move(move);
        }
        games.push_back(game);
    }
    set_fen(Seeds[0]);
    return games;
}

const std::vector<Game>& games() {
    static const std::vector<Game> all = make_games();
    return all;
}

// Sets up each game and plays it through, calling visit after every move.
template <typename Visit>
int64_t replay(Visit visit) {
    int64_t positions = 0;
    for (const Game& game : games()) {
        set_fen(game.fen);
        for (Move move : game.moves) {
            make_move(move);
            visit();
            positions++;
        }
    }
    return positions;
}

void BM_ReplayOnly(benchmark::State& state) {
    int64_t positions = 0;
    for (auto _ : state) positions += replay([] { benchmark::ClobberMemory(); });
    state.SetItemsProcessed(positions);
    state.counters["positions"] = double(positions) / double(state.iterations());
}

void run_evaluations(benchmark::State& state) {
    int64_t positions = 0;
    for (auto _ : state)
        positions += replay([] {
            int score = evaluate();
            benchmark::DoNotOptimize(score);
        });
    state.SetItemsProcessed(positions);
    state.counters["positions"] = double(positions) / double(state.iterations());
}

void BM_EvaluateCacheOff(benchmark::State& state) {
    games();
    UseEvalCache = false;
    eval_cache_resize();
    run_evaluations(state);
    UseEvalCache = true;
}

// After the first pass every position is answered from the cache.
void BM_EvaluateCacheOn(benchmark::State& state) {
    games();
    UseEvalCache = true;
    EvalCacheMB = 4;
    eval_cache_resize();
    run_evaluations(state);
}

}  // namespace

BENCHMARK(BM_ReplayOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateCacheOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateCacheOn)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
