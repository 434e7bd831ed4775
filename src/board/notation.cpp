/*
 * Turns packed moves into UCI text and finds the generated move that such text names. parse_move
 * builds no move itself: it returns an entry from the list gen_moves has just written at
 * PlyStack[Ply], so flags such as castling come with it.
 */
#include "board/notation.h"

#include <cstdio>

#include "board/movegen.h"
#include "board/position.h"

namespace vornaxel {

int Chess960Mode;

char* move_to_text(Move move, char* buffer) {
    if (move == 0) {
        std::snprintf(buffer, 6, "0000");
        return buffer;
    }
    // Destination fills bits 0 to 6, origin bits 7 to 13, each as rank * 16 + file. For e2e4, 20 *
    // 128 + 52 = 2612; 2612 >> 7 is 20, file 4, and 2612 >> 11 is rank 1.
    const char from_file = char(((move >> 7) & 0xf) + 'a');
    const char from_rank = char(((move >> 11) & 7) + '1');
    char to_file = char((move & 0xf) + 'a');
    const char to_rank = char(((move >> 4) & 7) + '1');
    if (Chess960Mode && (move & MOVE_CASTLE)) {
        // King takes own rook: the form Chess960 interfaces expect.
        to_file = char(((move & 0xf) == 6 ? KingRookFile : QueenRookFile) + 'a');
        std::snprintf(buffer, 6, "%c%c%c%c", from_file, from_rank, to_file, to_rank);
    } else if (move & MOVE_PROMO_MASK) {
        static constexpr char letters[] = " pnbrqk  pnbrqk";
        std::snprintf(buffer, 6, "%c%c%c%c%c", from_file, from_rank, to_file, to_rank,
                      letters[move_promo(move)]);
    } else {
        std::snprintf(buffer, 6, "%c%c%c%c", from_file, from_rank, to_file, to_rank);
    }
    return buffer;
}

namespace {
int promotion_from_letter(char c) {
    switch (c) {
        case 'q': case 'Q': return QUEEN;
        case 'r': case 'R': return ROOK;
        case 'b': case 'B': return BISHOP;
        case 'n': case 'N': return KNIGHT;
        default: return 0;
    }
}
}  // namespace

Move parse_move(const char* text) {
    if (!text[0] || !text[1] || !text[2] || !text[3]) return 0;
    const int f = parse_square(text);
    const int t = parse_square(text + 2);
    if (f == -1 || t == -1) return 0;
    const int promo = promotion_from_letter(text[4]);
    // The candidates are pseudo-legal, so the returned move can still leave the king in check.
    gen_moves();
    const int back_rank = 112 * Side;
    for (MoveEntry* e = PlyStack[Ply].moves; e < PlyStack[Ply + 1].moves; e++) {
        const Move m = e->move;
        if (move_from(m) != f) continue;
        if (move_to(m) == t && move_promo(m) == promo) return m;
        // The test above accepts the king's own destination; this one also accepts king takes own
        // rook, whatever Chess960Mode says.
        if (m & MOVE_CASTLE) {
            const bool short_side = (m & 0xf) == 6;
            if (t == back_rank + (short_side ? KingRookFile : QueenRookFile)) return m;
        }
    }
    return 0;
}

}  // namespace vornaxel
