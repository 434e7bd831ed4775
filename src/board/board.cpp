/*
 * Holds each thread's position and search stacks, and links the pieces into lists through Pieces,
 * indexed by square. clear_board must run first, as it sets BoardSq; once pieces stand on the
 * board, build_piece_lists links them. The list functions change only Pieces, so their caller
 * updates the squares itself.
 */
#include "board/board.h"

namespace vornaxel {

constinit thread_local uint8_t BoardArea[256];
// The address of a thread's own area is known only to the thread itself.
constinit thread_local uint8_t* BoardSq = nullptr;
constinit thread_local PieceLink Pieces[256] = {};

constinit thread_local int Side, XSide, EpSquare, CastleLost, Rule50;
constinit thread_local uint64_t HashKey, PawnKey;
int CastleKingFile = 4, KingRookFile = 7, QueenRookFile = 0;
constinit thread_local uint64_t KeyHistory[MAX_GAME_KEYS];
constinit thread_local int GamePly;

constinit thread_local int Ply;
constinit thread_local PlyRecord PlyStack[MAX_PLY] = {};
constinit thread_local MoveEntry* MoveStack = nullptr;
constinit thread_local Relaxed<uint64_t> NodeCount;
constinit thread_local int32_t History[2][4096];
uint8_t SearchGeneration;

void move_stack_alloc() {
    if (!MoveStack) MoveStack = new MoveEntry[MOVE_STACK_SIZE]();
}

void move_stack_free() {
    delete[] MoveStack;
    MoveStack = nullptr;
}

void clear_board() {
    // Index 64 is square 0. Square 8 has bit 0x08 set and square -1 has bit 0x80 set, so both
    // become guards.
    for (int i = 0; i < 256; i++) BoardArea[i] = ((i - 64) & 0x88) ? OUTSIDE : EMPTY;
    BoardSq = BoardArea + 64;
}

// The links are read once into locals: the stores through them could
// otherwise alias the element and force it to be read again.
void list_remove(int s) {
    const PieceLink link = Pieces[s];
    Pieces[link.prev].next = link.next;
    Pieces[link.next].prev = link.prev;
}

void list_insert(int s, int code) {
    int head = LIST_HEAD + code;
    int old = Pieces[head].next;
    Pieces[s].next = uint8_t(old);
    // An empty list needs no test: old is then the next head or LIST_END, which have elements of
    // their own.
    Pieces[old].prev = uint8_t(s);
    Pieces[s].prev = uint8_t(head);
    Pieces[head].next = uint8_t(s);
}

void list_move(int from, int to) {
    const PieceLink link = Pieces[from];
    // The piece keeps its place in the list, so a walk meets the same order.
    Pieces[to] = link;
    Pieces[link.prev].next = uint8_t(to);
    Pieces[link.next].prev = uint8_t(to);
}

void build_piece_lists() {
    constexpr int chain[6] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    for (int c = 0; c < 2; c++) {
        for (int i = 0; i < 6; i++) {
            int head = LIST_HEAD + c * 8 + chain[i];
            Pieces[head].next = uint8_t(i < 5 ? LIST_HEAD + c * 8 + chain[i + 1] : LIST_END);
            if (i > 0) Pieces[head].prev = uint8_t(LIST_HEAD + c * 8 + chain[i - 1]);
        }
    }
    // Each insert goes right behind its head, so later squares come first: white rooks on 0 and 7
    // give 132, 7, 0, 131.
    for (int s = 0; s < 120; s++) {
        int code = BoardSq[s];
        if (code != EMPTY && code != OUTSIDE) list_insert(s, code);
    }
}

}  // namespace vornaxel
