// The text of the search output.
#pragma once
#include <cstdint>

#include "board/board.h"

namespace vornaxel {

extern constinit thread_local int SelDepth;  // each search thread's own
extern int LastPrintedScore;
extern int32_t LastInfoTime;
extern int ShowCurrLine;  // option "UCI_ShowCurrLine"
// Set while a tester command runs searches of its own: no "info" lines then.
extern bool InfoOutputOff;

void print_move(Move move);  // the move's text and one blank
void print_pv_line(const Move* pv, int depth, int score, int multipv);

void print_node_info(int32_t elapsed);  // at most once a second, with the current line
// The node, speed, time and table totals of the search just ended, before its bestmove.
void print_search_totals();
// The result of a root without legal moves: mated (mate 0) or stalemated (cp 0).
void print_finished_position(bool mated);
void print_current_line();
void print_iteration_line(int depth);
void print_current_move(Move move, int number);

}  // namespace vornaxel
