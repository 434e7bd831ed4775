#include "uci/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "book/learn.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/level.h"
#include "search/node.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "uci/console.h"
#include "uci/main.h"
#include "uci/options.h"
#include "uci/output.h"

namespace vornaxel {

int UsePonder = 0;
int UseOwnBook = 1;
int MoveOverhead = MOVE_OVERHEAD_DEFAULT;
bool PositionValid = true;

namespace {

const char* skip_space(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    return p;
}

const char* token_end(const char* p) {
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
    return p;
}

// Repetition never looks further back than the fifty-move window, so a long game
// keeps only its recent keys; the search line always finds room on top.
void compact_key_history() {
    if (GamePly < MAX_GAME_KEYS - MAX_PLY - 8) return;
    std::memmove(KeyHistory, KeyHistory + GamePly - KEY_HISTORY_KEEP, KEY_HISTORY_KEEP * sizeof(uint64_t));
    GamePly = KEY_HISTORY_KEEP;
}

// The check status of ply 0 decides whether castling is generated, so it is kept
// up to date between the moves of a list.
void refresh_root_checkers() { PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq); }

// A move token is four characters, or five with the promotion piece last: a
// token with anything after the move (e2e4e5, g8f6x) names no move.
bool has_move_token_form(const char* token) {
    const size_t n = std::strlen(token);
    return n == 4 || (n == 5 && std::strchr("qrbn", token[4]) != nullptr);
}

void play_move_list(const char* p) {
    constexpr int TOKEN_SIZE = 24;
    char token[TOKEN_SIZE];
    while (*p) {
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
        const size_t length = size_t(p - start);
        const size_t kept = length < TOKEN_SIZE - 1 ? length : TOKEN_SIZE - 1;
        std::memcpy(token, start, kept);
        token[kept] = '\0';
        Move move = has_move_token_form(token) ? parse_move(token) : 0;
        // A move that leaves the own king in check would give a position where a
        // king can be captured; it is refused like any other illegal move.
        if (move && !is_legal_by_make(move)) move = 0;
        if (move) {
            make_move(move);
            if (Side == WHITE) FullMoveNumber++;
            Ply = 0;
            compact_key_history();
            refresh_root_checkers();
        } else {
            std::printf("Illegal move: %s\n", token);
        }
        p = skip_space(p);
    }
}

}  // namespace

void set_position(const char* text) {
    const char* p = skip_space(text);
    // A bare move list continues the current position, if there is one.
    bool valid = PositionValid;
    if (prefix_match(p, "startpos", 8) == 0) {
        p = skip_space(p + 8);
        valid = set_fen(START_FEN);
    } else if (prefix_match(p, "fen", 3) == 0) {
        p = skip_space(p + 3);
        valid = set_fen(p, option_is_true("UCI_Chess960"));
        if (!valid) std::printf("info string %s\n", FenError);
        while (*p && prefix_match(p, "moves", 5) != 0) p++;
    }
    PositionValid = valid;
    p = skip_space(p);
    // The moves of a position we could not set up belong to no position we hold.
    if (valid && prefix_match(p, "moves", 5) == 0) play_move_list(skip_space(p + 5));
    reset_root_state();
}

void perft_command(const char* text) {
    // The line may be no longer than the ply records: deeper would never end anyway.
    const int depth = std::min(std::atoi(text), MAX_SEARCH_PLY);
    if (depth < 1) {
        std::printf("\nNodes searched: 0\n");
        return;
    }
    PlyRecord& root = PlyStack[0];
    Ply = 0;
    root.moves = MoveStack;
    refresh_root_checkers();
    if (root.checkers) gen_evasions();
    else gen_moves();
    perft_table_resize(32);
    uint64_t total = 0;
    char text_move[8];
    for (MoveEntry* e = root.moves; e < PlyStack[1].moves; e++) {
        const Move move = e->move;
        if (!is_legal(move)) continue;
        make_move(move);
        PlyStack[1].checkers = checks_after_move(PlyStack[1].checkerSq);
        const uint64_t count = depth == 1 ? 1 : perft(depth - 1);
        unmake_move(move);
        total += count;
        std::printf("%s: %llu\n", move_to_text(move, text_move), static_cast<unsigned long long>(count));
    }
    perft_table_resize(0);
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
}

void display_command() {
    static constexpr char letters[] = " PNBRQK  pnbrqk";
    for (int rank = 7; rank >= 0; rank--) {
        std::printf(" +---+---+---+---+---+---+---+---+\n");
        for (int file = 0; file < 8; file++) {
            const int code = BoardSq[rank * 16 + file];
            std::printf(" | %c", code == EMPTY ? ' ' : letters[code]);
        }
        std::printf(" | %d\n", rank + 1);
    }
    std::printf(" +---+---+---+---+---+---+---+---+\n");
    std::printf("   a   b   c   d   e   f   g   h\n\n");
    char fen[128];
    position_to_fen(fen, sizeof fen, Chess960Mode != 0);
    std::printf("Fen: %s\n", fen);
    std::printf("Key: %016llx\n", static_cast<unsigned long long>(HashKey));
}

namespace {

PositionRecord SearchRoot;

// The number that follows a keyword and one separator, saturated instead of
// overflowing; false (and value 0) when the keyword is absent or no number follows.
bool keyword_number(const char* text, const char* word, int& value) {
    value = 0;
    const char* p = std::strstr(text, word);
    if (!p) return false;
    const size_t offset = std::strlen(word) + 1;
    if (std::strlen(p) < offset) return false;
    p = skip_space(p + offset);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
        p++;
    }
    if (negative) v = -v;
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
    return true;
}

int keyword_number(const char* text, const char* word) {
    int value;
    keyword_number(text, word, value);
    return value;
}

// A depth, node or move-time limit of 0 is no limit (as if the keyword were
// absent: the clock decides); a negative one is already used up, and the
// smallest real limit answers at once.
int spent_limit(const char* text, const char* word) {
    int value;
    return keyword_number(text, word, value) && value < 0 ? 1 : value;
}

// The words of a go command: one of them ends a searchmoves list.
constexpr const char* GoKeywords[] = {"infinite", "ponder", "wtime", "btime", "winc", "binc",
                                      "movestogo", "depth", "nodes", "mate", "movetime", "searchmoves"};

bool is_go_keyword(const char* token) {
    for (const char* k : GoKeywords)
        if (std::strcmp(token, k) == 0) return true;
    return false;
}

int32_t saturate32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// The root's move list starts the move stack; its check status decides what is generated.
void prepare_root_list() {
    Ply = 0;
    PlyStack[0].moves = MoveStack;
    PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
}

// A move from the book or the learning table may answer only when the GUI did
// not restrict the root to other moves.
bool allowed_by_searchmoves(Move move, const Move* searchMoves) {
    if (!move || !searchMoves[0]) return move != 0;
    for (const Move* m = searchMoves; *m; m++)
        if (same_move(*m, move)) return true;
    return false;
}

// Generates the root's moves and returns the first legal one, or 0.
Move first_legal_root_move() {
    prepare_root_list();
    if (PlyStack[0].checkers) gen_evasions();
    else gen_moves();
    for (MoveEntry* e = PlyStack[0].moves; e < PlyStack[1].moves; e++)
        if (is_legal(e->move)) return e->move;
    return 0;
}

// A search stopped before its first result still answers with a move of the root.
void ensure_best_move() {
    if (BestMove) return;
    PonderMove = 0;
    BestMove = RootMoveCount > 0 ? RootMoves[0].move : first_legal_root_move();
}

}  // namespace

void compute_time_budget(int T, int I, int movestogo, int ponder_option) {
    // 64-bit intermediates: the products and sums must not overflow on absurd clocks.
    const int64_t t = T, inc = I, m = movestogo;
    int64_t target, max;
    if (m == 1) {
        target = t / 2;
        max = std::min(t / 2, t - 500);
    } else if (m != 0) {
        target = t / std::min<int64_t>(m, 20);
        max = std::min(4 * t / m, t / 3);
    } else if (inc != 0) {
        target = t / 30 + inc;
        max = std::max(t / 4, inc - 100);
    } else {
        target = t / 40;
        max = t / 8;
    }
    // The increment arrives only after the move: whatever the formulas say, the
    // move must be made from the time left, less what the GUI may lose in
    // passing it on and what the engine needs to stop and answer. That comes
    // first: on a clock nearly spent any time we planned beyond it would be
    // lost on the GUI's side. The target never exceeds the maximum.
    // A playing level searches without the helpers.
    const int threads = level_active() ? 1 : search_thread_count();
    const int64_t usable = std::max<int64_t>(t - MoveOverhead - answer_reserve_ms(threads), 0);
    max = std::clamp<int64_t>(max, 0, usable);
    target = std::clamp<int64_t>(target, 0, max);
    if (ponder_option) target = std::min(target + target / 4, max);
    TargetTime = saturate32(target);
    MaxTime = saturate32(max);
}

void reset_search_state() {
    SearchStartTime = now_ms();
    reset_node_totals();
    reset_thread_search();
}

namespace {

// A ponder search may not answer before the GUI's word, also when its move
// needed no search: the move is held until "ponderhit" or "stop" (or "quit").
void hold_while_pondering() {
    while (SearchStatus == Pondering && !InputPollOff) {
        console_wait_input(1000);
        poll_input();
    }
}

}  // namespace

bool think(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int ponder, int depth,
           int nodes, int movetime, const Move* searchMoves) {
    reset_search_state();
    apply_options();

    const int T = Side == WHITE ? wtime : btime;
    const int I = Side == WHITE ? winc : binc;
    // The book answers the moves of a game, played on the engine's clock; an
    // analysis by fixed time, depth or nodes wants a search and its score.
    const bool onClock = T != 0 || I != 0;
    // A fixed depth, node count or move time without a clock: no clock rule applies.
    if (!onClock && (depth != 0 || nodes != 0 || movetime != 0)) infinite = 1;
    compute_time_budget(T, I, movestogo, UsePonder);

    InfiniteSearch = infinite ? 1 : 0;
    DepthLimit = depth;
    NodeLimit = nodes;
    MoveTimeLimit = movetime;
    MoveTimeStart = SearchStartTime;
    SearchStatus = ponder ? Pondering : Thinking;
    PollInterval = next_poll_interval();
    level_begin_search();
    // The tables decide a root they hold: a move from the book or the learning
    // table (stored by a search without them, or with the fifty-move counter
    // elsewhere) is played only where they keep it.
    prepare_root_list();
    probe_root_tables(searchMoves);

    // The book's move is taken only as a legal move of this position.
    if (onClock && !infinite && GamePly < level_book_plies(BOOK_MAX_GAME_PLY) && UseOwnBook) {
        prepare_root_list();
        if (const Move m = book_pick_move(HashKey); allowed_by_searchmoves(m, searchMoves) && root_tables_keep(m)) {
            BestMove = m;
            PonderMove = 0;
            hold_while_pondering();
            return false;
        }
    }

    // A learned move only for a timed search: the stored search must have run at
    // least as long as this move may.
    if (!infinite && !ponder && depth == 0 && nodes == 0 && movetime == 0 && UseLearning) {
        prepare_root_list();
        Move best, reply;
        if (learn_probe_root(HashKey, MaxTime, best, reply) && allowed_by_searchmoves(best, searchMoves) &&
            root_tables_keep(best)) {
            BestMove = best;
            PonderMove = reply;
            return false;
        }
    }

    reset_root_state();
    save_position(SearchRoot);
    root_search(searchMoves);
    // Also a search stopped deep in a line leaves the root exactly as it was.
    restore_position(SearchRoot);
    ensure_best_move();
    level_choose_move();
    return true;
}

void parse_searchmoves(const char* text, Move* list) {
    int count = 0;
    const char* p = skip_space(text);
    while (*p) {
        char token[16];
        int length = 0;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
        if (p - start < int(sizeof token)) {
            length = int(p - start);
            std::memcpy(token, start, size_t(length));
        }
        token[length] = '\0';
        if (is_go_keyword(token)) break;
        // A token that names no move is skipped: the others still restrict the search.
        const Move move = has_move_token_form(token) ? parse_move(token) : 0;
        bool known = move == 0;
        for (int i = 0; i < count && !known; i++) known = list[i] == move;
        if (!known && count < MAX_SEARCH_MOVES) list[count++] = move;
        p = skip_space(p);
    }
    list[count] = 0;
}

void parse_go(const char* text, GoLimits& g) {
    g.infinite = std::strstr(text, "infinite") != nullptr;
    g.ponder = std::strstr(text, "ponder") != nullptr;
    g.wtime = keyword_number(text, "wtime");
    g.btime = keyword_number(text, "btime");
    g.winc = keyword_number(text, "winc");
    g.binc = keyword_number(text, "binc");
    g.movestogo = keyword_number(text, "movestogo");
    g.depth = spent_limit(text, "depth");
    g.nodes = spent_limit(text, "nodes");
    (void)keyword_number(text, "mate");  // read, but a mate search is an ordinary search
    g.movetime = spent_limit(text, "movetime");
    g.searchMoves[0] = 0;
    if (const char* p = std::strstr(text, "searchmoves"); p && std::strlen(p) >= 12) parse_searchmoves(p + 12, g.searchMoves);
}

void run_go(const GoLimits& g) {
    if (PositionValid) {
        const bool searched = think(g.infinite, g.wtime, g.btime, g.winc, g.binc, g.movestogo, g.ponder, g.depth,
                                    g.nodes, g.movetime, g.searchMoves);
        // The last info line of a search is its last finished iteration's: the
        // GUI learns what the whole search took only from this one.
        if (searched) print_search_totals();
    } else {
        // The last position command failed: no move of any other position.
        BestMove = 0;
        PonderMove = 0;
    }
    std::printf("bestmove ");
    print_move(BestMove);
    if (PonderMove) {
        std::printf("ponder ");
        print_move(PonderMove);
    }
    std::printf("\n");
}

void go_command(const char* text) {
    static GoLimits limits;
    parse_go(text, limits);
    run_go(limits);
}

void eval_command() {
    // The settings only: the tables stay as they are.
    apply_settings();
    Ply = 0;
    std::printf("info string static eval %d\n", evaluate());
}

// Positions of every phase, all legal; the same list, depth and fresh state each
// run make the node count a signature of the binary.
const char* const BenchPositions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 1",
    "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 4 1",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 2 1",
    "rnbqk1nr/ppp2ppp/4p3/3p4/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 1",
    "rn1qkbnr/pp2pppp/2p5/3pPb2/3P4/8/PPP2PPP/RNBQKBNR w KQkq - 1 1",
    "r1bqk2r/pppp1ppp/2n2n2/8/1bBPP3/5N2/PP3PPP/RNBQK2R w KQkq - 1 1",
    // Middle games.
    "r1b2rk1/2q1bppp/p2p1n2/npp1p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 1",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 1",
    "r1bqrnk1/pp2bppp/2p2n2/3p2B1/3P4/2NBPN2/PPQ2PPP/R4RK1 w - - 2 1",
    "r1bq1rk1/pppnn1bp/3p2p1/3Ppp2/2P1P3/2NN4/PP2BPPP/R1BQ1RK1 w - - 0 1",
    "r2q1rk1/pbpn1pp1/1p2pn1p/3p4/2PP3B/P1Q1PP2/1P4PP/R3KBNR w KQ - 1 1",
    "r2q1rk1/ppp1b1pp/1nn1bp2/4p3/1P6/P1NP1NP1/4PPBP/R1BQ1RK1 w - - 0 1",
    "r3k1r1/ppqbnp1Q/2n1p3/3pP3/3p1P2/P1P5/2P1N1PP/R1B1KB1R w KQq - 1 1",
    "r1bq1rk1/pp2nppp/2p5/3n4/2BP4/1Q3N2/PP1N1PPP/R3R1K1 w - - 2 1",
    "r2qkb1r/pp2nppp/2n1p3/4Pb2/2pN4/2N1B3/PP2BPPP/R2QK2R w KQkq - 0 1",
    "r3k2r/p1ppqpbp/b1p3p1/3nP3/2P5/1P6/PB2QPPP/RN2KB1R w KQkq - 2 1",
    "rn3rk1/ppp2ppp/8/2b2b2/2B5/2P2N2/P4PPP/R1B2RK1 w - - 1 1",
    "r1bqr1k1/pp3pbp/n2p1np1/2pP4/4P3/2N5/PP1NBPPP/R1BQ1RK1 w - - 8 1",
    "r2q1rk1/pp2ppbp/6p1/n7/2BPP1b1/4BP2/P3N1PP/R2Q1RK1 w - - 1 1",
    "rnb2rk1/p3q1pp/1ppbpn2/3p1p2/2PP4/1P3NP1/PB1NPPBP/R2Q1RK1 w - - 0 1",
    "r2qkb1r/3b1p1p/p1nppp2/1p6/3NPP2/2N5/PPPQ2PP/2KR1B1R w kq - 0 1",
    // Endgames.
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "4k3/8/8/3PK3/8/8/r7/4R3 b - - 0 1",
    "8/8/4k3/8/2r5/8/8/1Q2K3 w - - 0 1",
    "8/5pk1/6p1/3n4/8/1B4P1/5PK1/8 w - - 0 1",
    "8/1p6/8/8/8/8/6P1/k6K w - - 0 1",
    "8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 b - - 0 1",
    "6k1/5p2/6p1/8/7P/6P1/r4PK1/3R4 w - - 0 1",
    "6k1/5pp1/7p/8/8/1q5P/5PP1/3Q2K1 w - - 0 1",
    "8/4kp2/4b1p1/8/8/2B3P1/5PK1/8 w - - 0 1",
    "8/5k2/3n2p1/8/5P2/4K3/3N4/8 b - - 0 1",
    "8/8/8/8/4k3/8/8/2BNK3 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/R2R2K1 b - - 0 1",
    "8/pp3k2/2p5/3p1p2/3P1P2/2P5/PP3K2/8 w - - 0 1",
    "8/8/4k3/2b5/8/8/4K3/7R b - - 0 1",
};
const int BenchPositionCount = int(sizeof BenchPositions / sizeof BenchPositions[0]);

namespace {

struct BenchArgument {
    const char* what;
    int min, max;
    int BenchSettings::*field;
};

constexpr BenchArgument BenchArguments[] = {
    {"hash MB", TT_MIN_MEGABYTES, TT_MAX_MEGABYTES, &BenchSettings::hashMB},
    {"threads", 1, MAX_SEARCH_THREADS, &BenchSettings::threads},
    {"depth", 1, MAX_SEARCH_PLY, &BenchSettings::depth},
};

// A whole decimal number from min to max: "8x", "-1" or "1e3" is none.
bool read_bench_number(const std::string& token, const BenchArgument& a, int& value) {
    if (token.empty() || token.size() > 9) return false;
    for (const char c : token)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::atoi(token.c_str());
    return value >= a.min && value <= a.max;
}

void refuse_bench(const std::string& why) {
    std::printf("info string bench [hash MB [threads [depth]]]: %s\n", why.c_str());
}

}  // namespace

bool parse_bench_args(const char* text, BenchSettings& settings) {
    settings = {std::atoi(find_option("Hash")->defaultValue), option_int("Threads"), BENCH_DEPTH};
    int given = 0;
    for (const char* p = skip_space(text); *p; p = skip_space(token_end(p)), given++) {
        const std::string token(p, token_end(p));
        if (given == int(std::size(BenchArguments))) {
            refuse_bench("nothing follows the depth, not \"" + token + "\"");
            return false;
        }
        const BenchArgument& a = BenchArguments[given];
        if (!read_bench_number(token, a, settings.*a.field)) {
            refuse_bench(std::string(a.what) + " is a number from " + std::to_string(a.min) + " to " +
                         std::to_string(a.max) + ", not \"" + token + "\"");
            return false;
        }
    }
    return true;
}

namespace {

// Empties every table a search reads, so that the count does not depend on
// what was searched before.
void fresh_search_state(const BenchSettings& settings) {
    // Every option at its default but the size of the table and the threads,
    // which are the ones bench was given.
    for (int i = 0; i < OptionCount; i++) std::strcpy(OptionTable[i].value, OptionTable[i].defaultValue);
    std::snprintf(find_option("Hash")->value, sizeof OptionTable[0].value, "%d", settings.hashMB);
    std::snprintf(find_option("Threads")->value, sizeof OptionTable[0].value, "%d", settings.threads);
    apply_options();
    tt_clear();
    if (EvalCacheEntries) std::memset(EvalCacheEntries, 0, size_t(EvalCacheSize) * sizeof(EvalCacheEntry));
    if (PawnTable) std::memset(PawnTable, 0, size_t(PawnTableSize) * sizeof(PawnEntry));
    std::memset(PlyStack, 0, sizeof PlyStack);
    clear_history();
    SearchGeneration = 0;
}
}  // namespace

namespace {

// What bench must give back untouched: the session's tables (bench searches in
// tables of its own) and the search state a following go would read.
struct SessionTables {
    TransEntry* ttEntries;
    size_t ttBucketCount;
    PawnEntry* pawnTable;
    uint32_t pawnTableSize;
    EvalCacheEntry* evalCache;
    uint32_t evalCacheSize;
    uint8_t searchGeneration;
};

void set_session_aside(SessionTables& s) {
    s = {TTEntries, TTBucketCount, PawnTable, PawnTableSize, EvalCacheEntries, EvalCacheSize, SearchGeneration};
    TTEntries = nullptr;
    TTBucketCount = 0;
    PawnTable = nullptr;
    PawnTableSize = 0;
    EvalCacheEntries = nullptr;
    EvalCacheSize = 0;
    pawn_table_alloc();
}

void bring_session_back(const SessionTables& s) {
    tt_free();
    pawn_table_free();
    eval_cache_free();
    TTEntries = s.ttEntries;
    TTBucketCount = s.ttBucketCount;
    PawnTable = s.pawnTable;
    PawnTableSize = s.pawnTableSize;
    EvalCacheEntries = s.evalCache;
    EvalCacheSize = s.evalCacheSize;
    SearchGeneration = s.searchGeneration;
}

}  // namespace

bool bench_command(const char* text) {
    BenchSettings settings;
    if (!parse_bench_args(text, settings)) return false;
    static char savedValues[MAX_OPTIONS][sizeof OptionTable[0].value];
    for (int i = 0; i < OptionCount; i++) std::memcpy(savedValues[i], OptionTable[i].value, sizeof savedValues[i]);
    static PositionRecord savedPosition;
    save_position(savedPosition);
    static int32_t savedHistory[2][4096];
    std::memcpy(savedHistory, History, sizeof History);
    static PlyRecord savedPlies[MAX_PLY];
    std::memcpy(savedPlies, PlyStack, sizeof PlyStack);
    const int savedChess960 = Chess960Mode;
    SessionTables session;
    set_session_aside(session);

    InfoOutputOff = true;
    InputPollOff = true;
    static const Move noSearchMoves[1] = {0};
    uint64_t totalNodes = 0;
    int64_t totalTime = 0;
    char moveText[8];
    for (int i = 0; i < BenchPositionCount; i++) {
        fresh_search_state(settings);
        // What is measured, as the tables and threads came out (a system may
        // give less than was asked for).
        if (i == 0)
            std::printf("Positions %d, depth %d, hash %zu MB, threads %d\n", BenchPositionCount, settings.depth,
                        tt_megabytes(), search_thread_count());
        set_fen(BenchPositions[i]);
        SearchGeneration = 0;
        const int32_t start = now_ms();
        think(1, 0, 0, 0, 0, 0, 0, settings.depth, 0, 0, noSearchMoves);
        totalTime += int32_t(uint32_t(now_ms()) - uint32_t(start));
        const uint64_t nodes = total_nodes();
        totalNodes += nodes;
        std::printf("Position %2d/%d: %s nodes %llu\n", i + 1, BenchPositionCount, move_to_text(BestMove, moveText),
                    static_cast<unsigned long long>(nodes));
    }
    InfoOutputOff = false;
    InputPollOff = false;

    for (int i = 0; i < OptionCount; i++) std::memcpy(OptionTable[i].value, savedValues[i], sizeof savedValues[i]);
    bring_session_back(session);
    std::memcpy(History, savedHistory, sizeof History);
    restore_position(savedPosition);
    std::memcpy(PlyStack, savedPlies, sizeof PlyStack);
    // The working settings as the session's options give them; the tables wait
    // for the next go, as after any setoption.
    apply_settings();
    Chess960Mode = savedChess960;
    PlyStack[0].moves = MoveStack;
    // Helpers started for bench alone end now, not at the next go.
    if (settings.threads != option_int("Threads")) set_search_threads(option_int("Threads"));

    const uint64_t nps = totalTime > 0 ? totalNodes * 1000 / uint64_t(totalTime) : 0;
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(totalNodes));
    std::printf("Nodes/second: %llu\n", static_cast<unsigned long long>(nps));
    // The totals once more in the one-line form that distributed testers read.
    std::printf("%llu nodes %llu nps\n", static_cast<unsigned long long>(totalNodes),
                static_cast<unsigned long long>(nps));
    return true;
}

}  // namespace vornaxel
