/*
 * Checks the order in which moves are handed out: the scores for hash moves, killers, captures and
 * quiet moves, the picking by those scores, and the history and killer updates after a quiet
 * cutoff. A position is set, moves are generated into the current ply's list, scored, and then
 * read or picked, in that order. The list, the killers and the history are globals, so the fixture
 * sets the position and clears the ply records before each test.
 */
#include "search/ordering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/history.h"
#include "uci/main.h"

using namespace vornaxel;

namespace {

std::string square_text(int s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

std::string move_text(Move m) {
    std::string s = square_text(move_from(m)) + square_text(move_to(m));
    // Codes 2 to 5 give n, b, r and q; the two blanks fill the places of 0 and 1. A castling gets
    // no mark, so it reads like a king step with the same squares.
    if (move_promo(m)) s += "  nbrq"[move_promo(m)];
    return s;
}

// The entry of the current ply's list, as generated last.
MoveEntry* entry_of(const std::string& text) {
    for (MoveEntry* e = PlyStack[Ply].moves; e != PlyStack[Ply + 1].moves; e++)
        if (move_text(e->move) == text) return e;
    ADD_FAILURE() << "no move " << text << " in the list";
    return nullptr;
}

// Gives the generator's full move word, which holds more than squares and promotion, or 0 if the
// move is not in the list.
Move generated(const std::string& text) {
    gen_moves();
    MoveEntry* e = entry_of(text);
    return e ? e->move : 0;
}

// Squares 0 to 63 give an index from 0 to 4095; the moving piece plays no part in it.
int history_index(Move m) { return square64(move_from(m)) * 64 + square64(move_to(m)); }

class Ordering : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        set_fen(START_FEN);
        // Killers and flags live in the global ply records; left over from another test they could
        // lift moves in this one.
        for (PlyRecord& r : PlyStack) {
            r.killer1 = r.killer2 = r.mateKiller = 0;
            r.goodRecapture = 0;
        }
    }
    void TearDown() override { set_fen(START_FEN); }

    // A hand-made list at ply 0 whose moves are 100 + their first list position.
    static void make_list(const std::vector<int32_t>& scores) {
        PlyStack[0].moves = MoveStack;
        PlyStack[0].pickIndex = 0;
        // The 100 keeps these moves apart from 0, which pick_next_move returns at the end.
        for (size_t k = 0; k < scores.size(); k++) MoveStack[k] = {Move(100 + k), scores[k]};
        PlyStack[1].moves = MoveStack + scores.size();
    }
};

TEST_F(Ordering, PickOrder) {
    std::vector<int32_t> ascending;
    for (int s = 1; s <= 20; s++) ascending.push_back(s);
    struct Case {
        const char* name;
        std::vector<int32_t> scores;
        std::vector<int> picked;  // first list positions, in the order handed out
    };
    // The ascending case fits a swap of the picked entry with the front one: ten picks reverse the
    // list, so the last four come as 3, 2, 1, 0 although selection by score stops after 16. In the
    // 16-pick case the top scores fill places 0 to 15, so the other four stay in place.
    const Case cases[] = {
        {"nothing above the floor", {PICK_FLOOR, PICK_FLOOR - 5, -20000000}, {}},
        {"scores 20..1 from the list end", ascending,
         {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"equal scores: nearer the start first", {5, 9, 3, 9}, {1, 3, 0, 2}},
        {"equal top scores in different groups of four and in the odd end",
         {-3, 4, 7, -8, 7, 1, 7, 2, 7}, {2, 4, 6, 8, 1, 7, 5, 0, 3}},
        {"after 16 picks the list order, even below the floor",
         {103, 110, 101, 115, 100, 108, 112, 104, 109, 102, 114, 106, 111, 105, 113, 107,
          1, PICK_FLOOR - 1, 3, 2},
         {3, 10, 14, 6, 12, 1, 8, 5, 15, 11, 13, 7, 0, 9, 2, 4, 16, 17, 18, 19}},
        {"a floor score ends the selection early", {7, PICK_FLOOR, 9}, {2, 0}},
    };
    for (const Case& c : cases) {
        make_list(c.scores);
        std::vector<int> picked;
        for (Move m; (m = pick_next_move()) != 0;) picked.push_back(int(m) - 100);
        EXPECT_EQ(picked, c.picked) << c.name;
        EXPECT_EQ(PlyStack[0].pickIndex, int(c.picked.size())) << c.name;
        EXPECT_EQ(pick_next_move(), 0u) << c.name;
    }
}

TEST_F(Ordering, QuietMoveRanks) {
    // Two moves bring White back on turn at ply 2, so PlyStack[0] holds the killers of the same
    // side's previous turn.
    make_move(generated("e2e4"));
    make_move(generated("e7e5"));
    ASSERT_EQ(Ply, 2);
    gen_moves();
    PlyRecord& r = PlyStack[Ply];
    r.killer1 = entry_of("g1f3")->move;
    r.killer2 = entry_of("b1c3")->move;
    r.mateKiller = entry_of("d1h5")->move;
    PlyStack[0].killer1 = entry_of("d2d4")->move;
    PlyStack[0].killer2 = entry_of("f1c4")->move;
    History[WHITE][history_index(entry_of("a2a3")->move)] = 77;
    // Belongs to the side not on move, so h2h3 must score 0, not 55.
    History[BLACK][history_index(entry_of("h2h3")->move)] = 55;
    // From the table a move comes back with its to, from and promotion bits only.
    const Move hashMove = entry_of("h2h4")->move & MOVE_IDENTITY_MASK;
    const Move fullHashMove = entry_of("h2h4")->move;
    // With equal words the checks on the pick and on the bare killer below would prove nothing.
    ASSERT_NE(hashMove, fullHashMove);

    score_moves(hashMove);
    struct Case {
        const char* move;
        int32_t score;
    };
    const Case cases[] = {
        {"h2h4", 100000000}, {"d1h5", 99999999}, {"g1f3", 9000000}, {"b1c3", 8999999},
        {"d2d4", 8999998},   {"f1c4", 8999997},  {"a2a3", 77},      {"h2h3", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(entry_of(c.move)->score, c.score) << c.move;
    EXPECT_EQ(r.pickIndex, 0);
    EXPECT_EQ(pick_next_move(), fullHashMove);

    // Killers are whole move words: a bare 17-bit word does not match.
    r.killer1 = entry_of("g1f3")->move & MOVE_IDENTITY_MASK;
    score_moves(0);
    EXPECT_EQ(entry_of("g1f3")->score, 0);
    EXPECT_EQ(entry_of("h2h4")->score, 0);
}

// King f1, rook h1 in Chess960: the castling and the king step both carry the
// table move's squares. Both score as the hash move; the one earlier in the
// list is handed out first, the other next.
TEST_F(Ordering, HashMoveOfTwoMovesComesInListOrder) {
    set_fen("5k1r/5p2/8/8/8/8/5P2/5K1R w Hh - 0 1");
    gen_moves();
    std::vector<Move> sharing;
    for (const MoveEntry* e = PlyStack[0].moves; e != PlyStack[1].moves; e++)
        if (move_text(e->move) == "f1g1") sharing.push_back(e->move);
    ASSERT_EQ(sharing.size(), 2u);
    ASSERT_NE(sharing[0] & MOVE_CASTLE, sharing[1] & MOVE_CASTLE);
    // The mask removes the castling bit, so the table word fits both moves.
    score_moves(sharing[0] & MOVE_IDENTITY_MASK);
    EXPECT_EQ(pick_next_move(), sharing[0]);
    EXPECT_EQ(pick_next_move(), sharing[1]);
}

TEST_F(Ordering, CaptureScores) {
    struct Case {
        const char* name;
        const char* fen;
        const char* before;  // a move made first, or ""
        const char* move;
        int exchange;
        int32_t inMoves, inCaptures;
        int goodRecapture;
    };
    // In the full list a plain capture that does not lose gets 9000000 plus the exchange value,
    // here 9000576. A winning one on the square just moved to gets 1000000 more and sets
    // goodRecapture. A losing one keeps its bare value, -2288, and falls behind quiet moves at 0,
    // yet in the capture list the same move gets 9000251.
    const Case cases[] = {
        {"pawn takes knight elsewhere", "4k3/8/2p5/3n4/4P3/8/8/4K3 b - - 0 1", "e8f7", "e4d5", 576,
         9000576, 9000831, 0},
        {"pawn takes knight that just moved", "4k3/8/2p2n2/8/4P3/8/8/4K3 b - - 0 1", "f6d5", "e4d5",
         576, 10000576, 9999999, 1},
        {"even trade on the square just moved to", "4k3/8/1np5/8/5N2/8/8/4K3 b - - 0 1", "b6d5", "f4d5",
         0, 9000000, 9999998, 0},
        {"queen takes defended pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "", "d1d5", -2288, -2288,
         9000251, 0},
        {"queen promotion taking a rook", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7a8q", 1292,
         10000004, 10000004, 0},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        if (*c.before) make_move(generated(c.before));
        PlyRecord& r = PlyStack[Ply];
        // The second case sets this at ply 1, and the third, also at ply 1, expects 0.
        r.goodRecapture = 0;
        Move m = generated(c.move);
        ASSERT_NE(m, 0u) << c.name;
        EXPECT_EQ(see(move_from(m), move_to(m)), c.exchange) << c.name;
        score_moves(0);
        EXPECT_EQ(entry_of(c.move)->score, c.inMoves) << c.name;
        EXPECT_EQ(r.goodRecapture, c.goodRecapture) << c.name;

        gen_captures();
        r.pickIndex = 0;
        score_captures(0);
        EXPECT_EQ(entry_of(c.move)->score, c.inCaptures) << c.name;
    }
}

TEST_F(Ordering, LosingQueenPromotionCountsAsQuiet) {
    set_fen("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    Move m = generated("a7a8q");
    ASSERT_LT(see(move_from(m), move_to(m)), 0);
    // The rook on b8 can take the new queen, so the full list scores the promotion by its history,
    // 5, while the capture list gives it 0.
    History[WHITE][history_index(m)] = 5;
    score_moves(0);
    EXPECT_EQ(entry_of("a7a8q")->score, 5);
    gen_captures();
    score_captures(0);
    if (MoveEntry* e = entry_of("a7a8q")) {
        EXPECT_EQ(e->score, 0);
    }
}

TEST_F(Ordering, QuietCutoffUpdatesHistoryAndKillers) {
    const Move m = make_move_word(0x06, 0x25, KNIGHT);  // g1f3
    const Move other = make_move_word(0x01, 0x22, KNIGHT);
    int32_t& counter = History[WHITE][history_index(m)];

    struct Step {
        int depth, added;
    };
    // The amounts follow depth / 30 - 1: 60 gives 1, 240 gives 7, 360 gives 11.
    for (Step s : {Step{60, 1}, Step{120, 3}, Step{180, 5}, Step{240, 7}, Step{360, 11}}) {
        counter = 1000;
        record_quiet_cutoff(m, s.depth);
        EXPECT_EQ(counter, 1000 + s.added) << "depth " << s.depth;
    }

    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    // Adding 7 for depth 240 would pass the int32_t maximum by 4, so the counter has to stop
    // there.
    counter = top - 3;
    record_quiet_cutoff(m, 240);
    EXPECT_EQ(counter, top);
    record_quiet_cutoff(m, 240);
    EXPECT_EQ(counter, top);
    EXPECT_EQ(History[BLACK][history_index(m)], 0);

    PlyRecord& r = PlyStack[Ply];
    r.killer1 = other;
    r.killer2 = 0;
    record_quiet_cutoff(m, 60);
    EXPECT_EQ(r.killer1, m);
    EXPECT_EQ(r.killer2, other);
    // The first killer moves down even when it is the same move, so a repeat leaves m in both
    // slots and drops other.
    record_quiet_cutoff(m, 60);
    EXPECT_EQ(r.killer1, m);
    EXPECT_EQ(r.killer2, m);
}

}  // namespace
