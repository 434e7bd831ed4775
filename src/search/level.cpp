#include "search/level.h"

#include <chrono>
#include <cmath>
#include <random>

#include "search/root.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace vornaxel {

namespace {

// The levels between which the settings are interpolated (the nodes on a log
// scale). Measured in games at 10 s + 0.1 s against the reference levels and
// against each other; README.md tells how.
struct Anchor {
    int elo;
    uint64_t nodes;
    int lines;
    int temperature;
};

constexpr Anchor Anchors[] = {
    {LEVEL_ELO_MIN, 60, 9, 400},
    {800, 240, 7, 250},
    {1000, 450, 5, 190},
    {1400, 2200, 4, 66},
    {1700, 13000, 4, 39},
    {2000, 250000, 1, 0},
    // About what the full engine searches for a move at 10 s + 0.1 s.
    {LEVEL_ELO_MAX, 600000, 1, 0},
};
static_assert(Anchors[0].elo == LEVEL_ELO_MIN && Anchors[std::size(Anchors) - 1].elo == LEVEL_ELO_MAX);

// Nodes per poll while a level thinks: its budget is kept to about an eighth.
constexpr int32_t MIN_LEVEL_POLL = 16;

// Theory a level knows: a few moves at the bottom, one more half-move for every
// 50 points (about 10 moves at 1500).
constexpr int MIN_BOOK_PLIES = 4;
constexpr int ELO_PER_BOOK_PLY = 50;

bool Active = false;
LevelSettings Current{0, 1, 0};
int CurrentElo = LEVEL_ELO_MAX;

// The root moves scored exactly in the last completed iteration.
struct Candidate {
    Move move;
    Move reply;
    int score;
};
Candidate Candidates[MAX_ROOT_MOVES];
int CandidateCount = 0;

// splitmix64: small, fast and of its own, so that the levels never shift the
// stream that the hash keys and the book draw from.
uint64_t RandomState = 0;
bool Seeded = false;

uint64_t next_random() {
    if (!Seeded) {
        const uint64_t clock = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                               uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
        level_seed(clock ^ (uint64_t(std::random_device{}()) << 32));
    }
    uint64_t z = (RandomState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void level_seed(uint64_t seed) {
    RandomState = seed;
    Seeded = true;
}

double level_random() { return double(next_random() >> 11) * 0x1.0p-53; }

LevelSettings level_settings(int elo) {
    if (elo >= LEVEL_ELO_MAX) return {0, 1, 0};
    if (elo < LEVEL_ELO_MIN) elo = LEVEL_ELO_MIN;
    int i = 0;
    while (Anchors[i + 1].elo <= elo) i++;
    const Anchor& a = Anchors[i];
    const Anchor& b = Anchors[i + 1];
    const double f = double(elo - a.elo) / double(b.elo - a.elo);
    const double nodes = double(a.nodes) * std::pow(double(b.nodes) / double(a.nodes), f);
    return {uint64_t(std::llround(nodes)), int(std::lround(a.lines + f * (b.lines - a.lines))),
            int(std::lround(a.temperature + f * (b.temperature - a.temperature)))};
}

void set_level(bool limited, int elo) {
    Current = limited ? level_settings(elo) : LevelSettings{0, 1, 0};
    Active = limited && elo < LEVEL_ELO_MAX;
    CurrentElo = elo < LEVEL_ELO_MIN ? LEVEL_ELO_MIN : elo;
}

bool level_active() { return Active; }

int level_root_lines() { return Active ? Current.lines : 1; }

void level_begin_search() { CandidateCount = 0; }

int32_t level_poll_interval(int32_t interval) {
    if (!Active) return interval;
    const uint64_t fine = Current.nodes / 8 < MIN_LEVEL_POLL ? MIN_LEVEL_POLL : Current.nodes / 8;
    return fine < uint64_t(interval) ? int32_t(fine) : interval;
}

bool level_budget_spent() {
    if (!Active) return false;
    // Until its first iteration is done the level may think past its budget,
    // but only as far as a crowded position makes it worth no more.
    const uint64_t first = Current.nodes > FIRST_RESULT_NODES ? Current.nodes : FIRST_RESULT_NODES;
    return NodeCount >= (IterationDepth > 2 ? Current.nodes : first);
}

void level_iteration_done() {
    if (!Active) return;
    CandidateCount = 0;
    for (int i = 0; i < RootMoveCount; i++) {
        const RootMove& e = RootMoves[i];
        if (e.depth == IterationDepth && e.rootBound == BOUND_EXACT)
            Candidates[CandidateCount++] = {e.move, e.rootPv[1], e.score};
    }
}

int level_book_plies(int plies) {
    if (!Active) return plies;
    int known = (CurrentElo - LEVEL_ELO_MIN) / ELO_PER_BOOK_PLY;
    if (known < MIN_BOOK_PLIES) known = MIN_BOOK_PLIES;
    return known < plies ? known : plies;
}

void level_choose_move() {
    // Without noise the level plays the search's own best move, also one found
    // in the iteration its budget cut short.
    if (!Active || CandidateCount == 0 || Current.temperature == 0) return;
    int best = 0;
    for (int i = 1; i < CandidateCount; i++)
        if (Candidates[i].score > Candidates[best].score) best = i;
    // Each move's weight is exp(-(its distance from the best) / temperature).
    static double weights[MAX_ROOT_MOVES];
    double total = 0;
    for (int i = 0; i < CandidateCount; i++) {
        const double behind = double(Candidates[best].score - Candidates[i].score);
        weights[i] = std::exp(-behind / double(Current.temperature));
        total += weights[i];
    }
    int chosen = best;
    double u = level_random() * total;
    for (int i = 0; i < CandidateCount; i++) {
        if (u < weights[i]) {
            chosen = i;
            break;
        }
        u -= weights[i];
    }
    BestMove = Candidates[chosen].move;
    PonderMove = Candidates[chosen].reply;
}

}  // namespace vornaxel
