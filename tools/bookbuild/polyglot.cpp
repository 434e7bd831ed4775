// Polyglot opening books: the format's own key, and a walk of its move tree from
// the start position that converts every stored move to the engine's.
#include <algorithm>
#include <map>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "tools/bookbuild/bookbuild.h"
#include "tools/bookbuild/polyglot_random.h"

namespace vornaxel {

uint64_t polyglot_key() {
    uint64_t key = 0;
    for (int s = 0; s < 120; s++) {
        if (!on_board(s)) continue;
        const int code = BoardSq[s];
        if (code == EMPTY) continue;
        // Kinds alternate black, white from the pawn up.
        const int kind = 2 * (type_of(code) - 1) + (colour_of(code) == WHITE ? 1 : 0);
        key ^= PolyglotRandom64[POLYGLOT_PIECE + 64 * kind + 8 * rank_of(s) + file_of(s)];
    }
    for (int right = 0; right < 4; right++)
        if (!(CastleLost & (1 << right))) key ^= PolyglotRandom64[POLYGLOT_CASTLE + right];
    // The en-passant file counts only when a pawn of the side to move stands beside
    // the pawn that just made its double step.
    if (EpSquare) {
        const int pushed = EpSquare - PawnPush[Side];
        const int pawn = piece_code(Side, PAWN);
        if (BoardSq[pushed - 1] == pawn || BoardSq[pushed + 1] == pawn)
            key ^= PolyglotRandom64[POLYGLOT_EP + file_of(EpSquare)];
    }
    if (Side == WHITE) key ^= PolyglotRandom64[POLYGLOT_TURN];
    return key;
}

namespace {

struct PolyglotEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

uint64_t get_be(const std::string& bytes, size_t at, int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; i++) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// The engine's move for a Polyglot move word: from and to as file and row,
// promotion 1 knight .. 4 queen, castling written as the king taking its rook.
Move engine_move(uint16_t pg, const std::vector<Move>& legal) {
    const int to = ((pg >> 3) & 7) * 16 + (pg & 7);
    const int from = ((pg >> 9) & 7) * 16 + ((pg >> 6) & 7);
    static constexpr int promos[8] = {0, KNIGHT, BISHOP, ROOK, QUEEN, 0, 0, 0};
    const int promo = promos[(pg >> 12) & 7];
    for (const Move m : legal) {
        if (move_from(m) != from) continue;
        if (m & MOVE_CASTLE) {
            const int rook = 112 * Side + (file_of(move_to(m)) == 6 ? KingRookFile : QueenRookFile);
            if (to == rook) return m;
        } else if (move_to(m) == to && move_promo(m) == promo) {
            return m;
        }
    }
    return 0;
}

std::vector<Move> legal_moves() {
    PlyStack[Ply].moves = MoveStack;
    PlyStack[Ply].checkers = find_checkers(PlyStack[Ply].checkerSq);
    if (PlyStack[Ply].checkers) gen_evasions();
    else gen_moves();
    std::vector<Move> moves;
    for (MoveEntry* e = PlyStack[Ply].moves; e < PlyStack[Ply + 1].moves; e++)
        if (is_legal(e->move)) moves.push_back(e->move);
    return moves;
}

struct Walk {
    const std::vector<PolyglotEntry>& entries;
    const BuildOptions& options;
    BookTally& tally;
    BuildSummary& summary;
    // The lowest ply at which each position (engine key) was walked: a position
    // met again by a shorter way is walked again for its deeper moves, but its
    // moves are counted once.
    std::map<uint64_t, int> walkedAt;

    // A position of the book: its moves are converted, and every legal move is
    // followed, not only the stored ones, since a book keeps the positions after
    // moves it deleted (a Polyglot builder drops moves of weight 0).
    void position(int ply) {
        if (ply >= options.plies) return;
        const uint64_t key = polyglot_key();
        auto range = std::equal_range(entries.begin(), entries.end(), PolyglotEntry{key, 0, 0},
                                      [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
        if (range.first == range.second) return;
        const auto [at, first_visit] = walkedAt.try_emplace(HashKey, ply);
        if (!first_visit) {
            if (at->second <= ply) return;
            at->second = ply;
        }
        const std::vector<Move> legal = legal_moves();
        if (first_visit) {
            summary.polyglotReached += uint64_t(range.second - range.first);
            const bool kept_side = options.sides & (Side == WHITE ? BUILD_SIDE_WHITE : BUILD_SIDE_BLACK);
            for (auto e = range.first; e != range.second; ++e) {
                const Move m = e->move ? engine_move(e->move, legal) : 0;
                const int code = m ? book_move_code(m) : -1;
                if (!m) summary.illegalEntries++;
                else if (!e->weight) summary.zeroWeights++;
                else if (!kept_side) continue;
                else if (code < 0) summary.rookPromotions++;
                else tally[HashKey & BOOK_KEY_MASK][uint16_t(code)].polyglotWeight += e->weight;
            }
        }
        for (const Move m : legal) {
            make_move(m);
            position(ply + 1);
            unmake_move(m);
        }
    }
};

}  // namespace

bool read_polyglot(const std::string& bytes, const std::string& name, const BuildOptions& options,
                   BookTally& tally, BuildSummary& summary, std::string& error) {
    if (bytes.size() % 16 != 0) {
        error = name + ": not a Polyglot book: its size of " + std::to_string(bytes.size()) +
                " bytes is not a whole number of 16-byte entries (offset " +
                std::to_string(bytes.size() / 16 * 16) + ")";
        return false;
    }
    std::vector<PolyglotEntry> entries;
    entries.reserve(bytes.size() / 16);
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const PolyglotEntry e = {get_be(bytes, at, 8), uint16_t(get_be(bytes, at + 8, 2)),
                                 uint16_t(get_be(bytes, at + 10, 2))};
        if (!entries.empty() && e.key < entries.back().key) {
            error = name + ": offset " + std::to_string(at) + ": entries are not sorted by key";
            return false;
        }
        entries.push_back(e);
    }
    summary.polyglotEntries += entries.size();
    set_fen(START_FEN);
    Ply = 0;
    Walk walk{entries, options, tally, summary, {}};
    const uint64_t reached_before = summary.polyglotReached;
    walk.position(0);
    summary.unreachedEntries += entries.size() - (summary.polyglotReached - reached_before);
    return true;
}

bool looks_binary(const std::string& bytes) {
    for (unsigned char c : bytes)
        if (c < 0x09 || (c > 0x0d && c < 0x20 && c != 0x1a)) return true;
    return false;
}

}  // namespace vornaxel
