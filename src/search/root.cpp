#include "search/root.h"

#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/learn.h"
#include "eval/evaltables.h"
#include "search/level.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/qsearch.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/output.h"

namespace vornaxel {

constinit thread_local RootMove RootMoves[MAX_ROOT_MOVES] = {};
constinit thread_local int RootMoveCount;
constinit thread_local int IterationDepth;
constinit thread_local int CurrMoveNumber;
constinit thread_local Move EasyMove;
constinit thread_local int ScoreDropped;
constinit thread_local int ResearchingRoot;
constinit thread_local int MateIterations;
constinit thread_local Move BestLine[64];
constinit thread_local Move BestMove;
constinit thread_local Move PonderMove;
int MultiPVLines = 1;

namespace {

// Root moves scored exactly in each iteration: the lines shown, or more when a
// playing level wants a choice of moves.
int SearchedLines = 1;

// The main thread's: what the tablebases make of the root (probe_root_tables),
// the moves they keep there and the score of its result.
int RootTables = TB_ROOT_OUTSIDE;
Move TableMoves[MAX_ROOT_MOVES + 1];
int RootTableScore = 0;

// What a line shows: the tables' verdict on the root, unless the search has
// seen a mate (a GUI reads the tables' band as won or lost, not as a mate).
int shown_score(int score) {
    if (RootTables != TB_ROOT_OUTSIDE && score > -29700 && score < 29700) return RootTableScore;
    return score;
}

// The comparators say whether a goes before b.
bool cmp_root_first(const RootMove& a, const RootMove& b) {
    if (a.move == BestLine[0]) return true;
    if (b.move == BestLine[0]) return false;
    return a.quietScore > b.quietScore;
}

bool cmp_root_nodes(const RootMove& a, const RootMove& b) {
    if (a.move == BestLine[0]) return true;
    if (b.move == BestLine[0]) return false;
    return a.iterNodes > b.iterNodes;
}

bool cmp_root_multipv(const RootMove& a, const RootMove& b) {
    if (b.depth < a.depth && a.rootBound == BOUND_EXACT) return true;
    if (b.depth > a.depth && b.rootBound == BOUND_EXACT) return false;
    if (a.score != b.score) return a.score > b.score;
    return a.iterNodes > b.iterNodes;
}

// A stable insertion sort: it needs nothing of the comparator but an answer,
// and the lists are short.
void sort_entries(RootMove* list, int count, bool (*goes_first)(const RootMove&, const RootMove&)) {
    for (int i = 1; i < count; i++) {
        RootMove x = list[i];
        int j = i;
        for (; j > 0 && goes_first(x, list[j - 1]); j--) list[j] = list[j - 1];
        list[j] = x;
    }
}

// What a move wins by exchange and by its square, without a search: the order
// of the moves a stop left unscored (a king walk is rarely the move).
int static_guess(Move move) {
    const int from = move_from(move), to = move_to(move), piece = BoardSq[from];
    return see(from, to) + Psq[piece][to] - Psq[piece][from];
}

// A stop, or the nodes of the list's scoring spent.
bool scoring_cut() { return SearchStatus == Stop || NodeCount >= QSearchNodeCap; }

// -qsearch after the move, or UNSCORED plus the static guess when the scoring
// is cut before that search ends: what a cut search returns is no score of the move.
int32_t quiet_score(Move move) {
    if (!scoring_cut()) {
        make_move(move);
        const int score = -qsearch(-SCORE_INFINITE, SCORE_INFINITE, 0, 0, 0);
        unmake_move(move);
        if (!scoring_cut()) return score;
    }
    return UNSCORED + static_guess(move);
}

void build_root_move(Move move) {
    if (RootMoveCount >= MAX_ROOT_MOVES) return;
    // In check the list to choose from may hold moves that do not answer the check
    // (searchmoves are matched against all pseudo-legal moves): test by making them.
    const bool legal = PlyStack[0].checkers ? is_legal_by_make(move) : is_legal(move);
    if (!legal) return;
    RootMove& e = RootMoves[RootMoveCount];
    std::memset(&e, 0, sizeof e);
    e.move = move;
    e.quietScore = quiet_score(move);
    e.score = -SCORE_INFINITE;
    e.rootBound = BOUND_UPPER;
    e.rootPv[0] = move;
    RootMoveCount++;
}

// The list's moves with the quiet scores, within the nodes its scoring may
// take; the moves left when they run out keep their static guess.
void build_root_list(const Move* searchMoves) {
    QSearchNodeCap = NodeCount + ROOT_SCORING_NODES;
    RootMoveCount = 0;
    if (searchMoves && searchMoves[0]) {
        for (const Move* m = searchMoves; *m; m++) build_root_move(*m);
    }
    // A list without a legal move restricts nothing.
    if (RootMoveCount == 0) {
        // build_root_move makes moves, so the list it picks from is walked first.
        Move candidates[MAX_ROOT_MOVES];
        int n = 0;
        for (Move m; (m = pick_next_move()) != 0 && n < MAX_ROOT_MOVES;) candidates[n++] = m;
        for (int i = 0; i < n; i++) build_root_move(candidates[i]);
    }
    QSearchNodeCap = NO_QSEARCH_CAP;
}

// An easy move is one judged against every other: none while some are unscored.
Move find_easy_move() {
    if (RootMoveCount == 0 || !quiet_score_known(RootMoves[0])) return 0;
    const int threshold = RootMoves[0].quietScore - 256;
    for (int i = 1; i < RootMoveCount; i++)
        if (RootMoves[i].quietScore >= threshold || !quiet_score_known(RootMoves[i])) return 0;
    return RootMoves[0].move;
}

void sort_root_moves(int iteration) {
    if (iteration <= 2) {
        // Ranked by the tables, the root starts with the fastest way to the next
        // capture or pawn move: the search keeps it unless another move scores better.
        if (RootTables != TB_ROOT_RANKED) sort_entries(RootMoves, RootMoveCount, cmp_root_first);
    } else if (SearchedLines == 1 || RootMoveCount == 1) sort_entries(RootMoves, RootMoveCount, cmp_root_nodes);
    else sort_entries(RootMoves, RootMoveCount, cmp_root_multipv);
    CurrMoveNumber = 0;
    BestLine[0] = RootMoveCount ? RootMoves[0].move : 0;
    BestLine[1] = 0;
}

void save_best_line() {
    int i = 0;
    for (; i < 63 && PlyStack[0].pv[i]; i++) BestLine[i] = PlyStack[0].pv[i];
    BestLine[i] = 0;
    BestMove = BestLine[0];
    PonderMove = BestLine[0] ? BestLine[1] : 0;
}

// The lines are printed from a sorted copy, so that the move loop keeps walking
// the order fixed at the start of the iteration.
void print_multipv() {
    static RootMove sorted[MAX_ROOT_MOVES];
    std::memcpy(sorted, RootMoves, sizeof(RootMove) * size_t(RootMoveCount));
    sort_entries(sorted, RootMoveCount, cmp_root_multipv);
    // Only moves with a score of this iteration: a move not searched yet has no
    // score to show (a GUI would read its placeholder as a mate).
    int printed = 0;
    for (int i = 0; i < RootMoveCount && printed < MultiPVLines; i++)
        if (sorted[i].depth == IterationDepth && sorted[i].rootBound == BOUND_EXACT)
            print_pv_line(sorted[i].rootPv, sorted[i].depth, shown_score(sorted[i].score), ++printed);
}

void copy_root_pv(RootMove& e, Move m) {
    e.rootPv[0] = m;
    int i = 1;
    for (; i < MAX_PLY && PlyStack[1].pv[i]; i++) e.rootPv[i] = PlyStack[1].pv[i];
    e.rootPv[i] = 0;
}

// Iterative deepening on the thread's own list of the root moves, from the
// root reset on. A helper thread prints nothing, ends on no limit but the
// deepest ply and stores nothing to learn.
void deepen(const Move* searchMoves) {
    const bool main = is_main_thread();
    int prev_best = -SCORE_INFINITE;
    node_setup();
    if (PlyStack[0].checkers) gen_evasions();
    else gen_moves();
    score_moves(0);

    const bool restricted = searchMoves && searchMoves[0];
    build_root_list(searchMoves);
    if (RootMoveCount == 0) {
        // A helper has nothing to search; the main thread alone reports it.
        if (!main) return;
        // Mated or stalemated: the result is known and no iteration can add to it.
        print_finished_position(PlyStack[0].checkers != 0);
        wait_for_search_end();
        return;
    }
    // Stopped while the list was scored: the move with the best quiet score
    // answers, or, with none scored, the best static guess.
    if (SearchStatus == Stop) {
        sort_entries(RootMoves, RootMoveCount, cmp_root_first);
        BestMove = RootMoves[0].move;
        PonderMove = 0;
        return;
    }

    for (;;) {
        IterationDepth = next_iteration(IterationDepth);
        ScoreDropped = 0;
        if (main) print_iteration_line(IterationDepth);
        int alpha = -SCORE_INFINITE;
        int iter_best = -SCORE_INFINITE;
        node_setup();
        sort_root_moves(IterationDepth);
        if (IterationDepth == 2) EasyMove = find_easy_move();

        while (CurrMoveNumber < RootMoveCount) {
            RootMove& e = RootMoves[CurrMoveNumber];
            const Move m = e.move;
            CurrMoveNumber++;
            if (m == 0) break;
            if (!is_legal(m)) continue;
            if (main && now_ms() - SearchStartTime > 1000) print_current_move(m, CurrMoveNumber);

            const uint64_t nodes_before = NodeCount;
            make_move(m);
            const int ext = extension_for_move(m, 0, 0);
            const int d = IterationDepth * ONE_PLY - ONE_PLY + ext;
            int score;
            if (CurrMoveNumber > SearchedLines) {
                ResearchingRoot = 0;
                score = -search(-alpha - 1, -alpha, d, 0, 1);
                if (score > alpha && SearchStatus != Stop) {
                    ResearchingRoot = 1;
                    score = -search(-SCORE_INFINITE, -alpha, d, 0, 1);
                }
            } else {
                ResearchingRoot = 0;
                alpha = -SCORE_INFINITE;
                score = -search(-SCORE_INFINITE, SCORE_INFINITE, d, CurrMoveNumber == 1 ? 1 : 0, 1);
                ScoreDropped = score <= prev_best - 40 ? 1 : 0;
            }
            unmake_move(m);
            const uint64_t spent = NodeCount - nodes_before;
            e.iterNodes = spent;
            e.totalNodes += spent;
            if (SearchStatus == Stop) return;

            copy_root_pv(e, m);
            if (score > alpha) {
                e.score = score;
                e.rootBound = BOUND_EXACT;
                e.depth = IterationDepth;
                alpha = score;
                const bool new_best = score > iter_best;
                if (new_best) {
                    iter_best = score;
                    update_pv(m);
                    save_best_line();
                    if (score > prev_best - 20) ScoreDropped = 0;
                }
                if (!main) continue;
                if (MultiPVLines > 1) print_multipv();
                else if (new_best) print_pv_line(BestLine, IterationDepth, shown_score(score), 1);
            } else {
                e.score = -SCORE_INFINITE;
                e.rootBound = BOUND_UPPER;
                e.depth = IterationDepth;
            }
        }
        if (SearchStatus == Stop) return;
        if (!main) {
            // A helper knows no limits but the deepest ply: it searches on
            // until the main thread's search ends.
            if (IterationDepth >= MAX_SEARCH_PLY) return;
            prev_best = iter_best;
            continue;
        }
        level_iteration_done();
        if (iteration_end_check(iter_best)) return;
        prev_best = iter_best;
        // While pondering no limit ends the search; ponderhit applies them.
        if (DepthLimit != 0 && IterationDepth >= DepthLimit && SearchStatus != Pondering) return;
        // A root restricted by searchmoves may lack the position's best move.
        if (UseLearning && !restricted)
            learn_store(HashKey, BestMove, PonderMove, elapsed_ms(), IterationDepth, iter_best);
        if (SearchStatus == Stop) return;
        // No node lies beyond the deepest ply, so a deeper iteration would only
        // repeat this one (and a root without moves would spin): wait instead.
        if (IterationDepth >= MAX_SEARCH_PLY) {
            wait_for_search_end();
            return;
        }
    }
}

}  // namespace

void reset_thread_search() {
    IterationDepth = 1;
    EasyMove = 0;
    BestMove = 0;
    PonderMove = 0;
    ScoreDropped = 0;
    MateIterations = 0;
    PollCounter = 0;
    SelDepth = 0;
    RootMoveCount = 0;
    BestLine[0] = 0;
    BestLine[1] = 0;
}

void probe_root_tables(const Move* searchMoves) {
    // A playing level's strength is its search's alone.
    RootTables = level_active() ? TB_ROOT_OUTSIDE : tb_root_moves(searchMoves, TableMoves, RootTableScore);
}

bool root_tables_keep(Move move) {
    if (RootTables == TB_ROOT_OUTSIDE) return true;
    // The WDL tables alone judge each move as if the fifty-move counter
    // started afresh after it: a win they keep may be spoilt by the counter,
    // which the search sees and a remembered move does not.
    if (RootTables == TB_ROOT_KEPT && Rule50 > 0) return false;
    for (const Move* m = TableMoves; *m; m++)
        if (same_move(*m, move)) return true;
    return false;
}

void root_search(const Move* searchMoves) {
    if (!is_main_thread()) {
        reset_root_position();
        deepen(searchMoves);
        return;
    }
    reset_root_state();
    SearchedLines = MultiPVLines > level_root_lines() ? MultiPVLines : level_root_lines();
    // A playing level thinks alone: its budget and its strength are one thread's.
    if (level_active()) {
        RootTables = TB_ROOT_OUTSIDE;
        deepen(searchMoves);
        return;
    }
    // A root in the tablebases is searched among the moves that keep its
    // result: they win within the fifty-move rule what can be won so, and a
    // draw never turns into a loss. The helpers search the same moves.
    const Move* moves = RootTables != TB_ROOT_OUTSIDE ? TableMoves : searchMoves;
    // The helpers search the same root from here and stop when this search returns.
    const HelperSearch helpers(moves);
    deepen(moves);
}

}  // namespace vornaxel
