// Playing levels for people ("UCI_LimitStrength", "UCI_Elo").
//
// A level plays like a weaker player rather than a strong one that blunders at
// random: it thinks with a small budget of nodes, scores its best few root
// moves exactly, and draws its move among them with a probability that falls
// with each move's distance from the best (a move worse by temperature x ln 2
// is drawn half as often). Its mistakes therefore grow as the level falls and
// with the difficulty of the position: where one move stands out (a
// recapture, a mate) it is found; where several moves look alike, or the
// truth lies beyond the short horizon, the level errs, and by more.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

// The range of "UCI_Elo", on the scale of a reference engine's own levels at
// 10 s + 0.1 s a game. The top is the full engine's own strength there.
constexpr int LEVEL_ELO_MIN = 500;
constexpr int LEVEL_ELO_MAX = 2050;
constexpr int LEVEL_ELO_DEFAULT = 1500;

struct LevelSettings {
    uint64_t nodes;   // nodes per move; 0 means no budget (the full engine)
    int lines;        // root moves scored exactly to choose among
    int temperature;  // evaluation units (256 to a pawn); 0 means the best move
};

// The settings of a level; the top of the range and beyond is the full engine.
LevelSettings level_settings(int elo);

// From the options at every go: the level in force, or none.
void set_level(bool limited, int elo);
bool level_active();

// Root moves the root search scores exactly: the level's lines (1 without a level).
int level_root_lines();

// At a go, before the search: no choice made yet.
void level_begin_search();
// The nodes between two polls, out of `interval`: fine enough to keep the
// level's budget within an eighth.
int32_t level_poll_interval(int32_t interval);
// At a poll: true once the level has thought enough. However small its budget,
// it completes its first iteration, so that a mate in one or a piece left
// hanging is never overlooked; only in a crowded position (many queens), where
// that alone could take seconds, does the budget end it there, at
// FIRST_RESULT_NODES (the level's own budget if larger).
bool level_budget_spent();
// After each completed iteration: the exactly scored root moves to choose among.
void level_iteration_done();
// After the search: the level's choice into BestMove and PonderMove.
void level_choose_move();

// Half-moves of a game the book may answer, out of `plies`: a weaker player
// knows fewer moves of theory, and a long line of master moves would play far
// above the level.
int level_book_plies(int plies);

// The levels draw from a generator of their own, seeded at start-up from the
// clock so that games vary; tests seed it to repeat a run.
void level_seed(uint64_t seed);
// Uniform in [0, 1).
double level_random();

}  // namespace vornaxel
