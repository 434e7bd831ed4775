// Handlers of the commands that act on the position and the search.
#pragma once
#include "board/board.h"

namespace vornaxel {

extern int UsePonder;   // option "Ponder": a longer target time
extern int UseOwnBook;  // option "OwnBook"
// False after a position command whose FEN was refused, until one succeeds:
// go then answers "bestmove 0000".
extern bool PositionValid;

constexpr int MAX_SEARCH_MOVES = 513;

// Option "Move Overhead", ms: what the GUI (or a network between) may lose
// between our bestmove and stopping our clock. No time budget comes closer
// than this to the time left; a clock the overhead uses up leaves a budget of
// 0, and the move is played after the shortest search that scores one.
extern int MoveOverhead;
constexpr int MOVE_OVERHEAD_DEFAULT = 50;

void set_position(const char* text);

// The values of one go command; 0 where a keyword is absent.
struct GoLimits {
    int infinite, ponder, wtime, btime, winc, binc, movestogo, depth, nodes, movetime;
    Move searchMoves[MAX_SEARCH_MOVES + 1];
};

void go_command(const char* text);  // parse_go, then run_go
void parse_go(const char* text, GoLimits& limits);
// Searches (or answers 0000 without a valid position) and prints "bestmove",
// after a search with the line of its totals before it.
void run_go(const GoLimits& limits);
void parse_searchmoves(const char* text, Move* list);  // list of MAX_SEARCH_MOVES + 1 words
void reset_search_state();
// Sets TargetTime and MaxTime from the own clock T, increment I and movestogo,
// never beyond T less "Move Overhead" less the reserve of the search's threads
// for the answer; a true "Ponder" option lengthens the target.
void compute_time_budget(int T, int I, int movestogo, int ponder_option);
// True when the move comes from a search, false when the book or the learning
// table gave it.
bool think(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int ponder, int depth,
           int nodes, int movetime, const Move* searchMoves);

// Tester commands: leaf counts, a board diagram, the static evaluation, a fixed search benchmark.
void perft_command(const char* text);
void display_command();
void eval_command();

// What bench measures: "bench [hash MB [threads [depth]]]", the order other
// engines take them in; a number left out is the session's "Threads", the
// default "Hash" and the standard depth.
struct BenchSettings {
    int hashMB, threads, depth;
};
constexpr int BENCH_DEPTH = 8;
// False, after the line that says why, for anything but up to three numbers in range.
bool parse_bench_args(const char* text, BenchSettings& settings);
// Runs nothing when the arguments are refused; false then.
bool bench_command(const char* text = "");

// The positions that bench searches.
extern const char* const BenchPositions[];
extern const int BenchPositionCount;

}  // namespace vornaxel
