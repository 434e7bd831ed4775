#include "uci/commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "uci/main.h"

namespace vornaxel {

namespace {

const char* skip_space(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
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
        const Move move = length < TOKEN_SIZE ? parse_move(token) : 0;
        if (move) {
            make_move(move);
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
    if (prefix_match(p, "startpos", 8) == 0) {
        p = skip_space(p + 8);
        set_fen(START_FEN);
    } else if (prefix_match(p, "fen", 3) == 0) {
        p = skip_space(p + 3);
        set_fen(p);
        while (*p && prefix_match(p, "moves", 5) != 0) p++;
    }
    p = skip_space(p);
    if (prefix_match(p, "moves", 5) == 0) play_move_list(skip_space(p + 5));
    reset_root_state();
}

void perft_command(const char* text) {
    const int depth = std::atoi(text);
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


}  // namespace vornaxel
