// The Syzygy tablebases as the search uses them: the root's score agrees with
// the tables, the root keeps only the moves that keep their result, the tree's
// probes score in their band, and castling rights or a playing level keep the
// tables out. The tables are those of VORNAXEL_SYZYGY_DIR (the environment, or
// the folder beside the project); without them every case is skipped.
#include "search/tablebase.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/learn.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "uci/commands.h"
#include "uci/main.h"
#include "uci/options.h"
#include "uci/output.h"

using namespace vornaxel;

namespace {

std::string tables_dir() {
    const char* dir = std::getenv("VORNAXEL_SYZYGY_DIR");
    return dir && *dir ? dir : VORNAXEL_SYZYGY_DIR;
}

class Tablebases : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_tables();
        register_all_options();
        Loaded = set_path(tables_dir());
    }
    static void TearDownTestSuite() {
        set_path("<empty>");
        register_all_options();
        set_fen(START_FEN);
    }
    void SetUp() override {
        if (!Loaded) GTEST_SKIP() << "no Syzygy tables (or no probing library) in " << tables_dir();
        InputPollOff = true;
        InfoOutputOff = true;
        set_option("OwnBook value false");
        set_option("Syzygy50MoveRule value true");
        set_option("UCI_LimitStrength value false");
        set_option("UCI_Chess960 value false");
    }
    void TearDown() override {
        InputPollOff = false;
        InfoOutputOff = false;
    }

    static bool set_path(const std::string& path) {
        set_option(("SyzygyPath value " + path).c_str());
        return tb_largest() >= 4;
    }
    // The root's shown score after a search of the given depth.
    static int search_score(int depth) {
        static const Move none[1] = {0};
        think(1, 0, 0, 0, 0, 0, 0, depth, 0, 0, none);
        return LastPrintedScore;
    }
    static int sign(int x) { return (x > 0) - (x < 0); }

    static bool Loaded;
};
bool Tablebases::Loaded = false;

// A random position of the two kings and one or two more men, White or Black
// to move; FENs the engine refuses (the side not to move in check) are drawn again.
std::string random_position(std::mt19937& rng) {
    static const char men[] = "QRBNPqrbnp";
    for (;;) {
        char board[64];
        std::fill(board, board + 64, '\0');
        std::string pieces = "Kk";
        const int extra = 1 + int(rng() % 2);
        for (int i = 0; i < extra; i++) pieces += men[rng() % 10];
        bool ok = true;
        for (char p : pieces) {
            int sq;
            do sq = int(rng() % 64);
            while (board[sq]);
            if ((p == 'P' || p == 'p') && (sq < 8 || sq >= 56)) ok = false;
            board[sq] = p;
        }
        if (!ok) continue;
        std::string fen;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                const char c = board[rank * 8 + file];
                if (!c) {
                    empty++;
                    continue;
                }
                if (empty) fen += char('0' + empty);
                empty = 0;
                fen += c;
            }
            if (empty) fen += char('0' + empty);
            if (rank) fen += '/';
        }
        fen += rng() % 2 ? " w - - 0 1" : " b - - 0 1";
        if (try_set_fen(fen.c_str())) return fen;
    }
}

// The sign of the root's score at depth 1 is the tables' verdict for the side
// to move; cursed wins and blessed losses count as draws with the fifty-move
// rule and as wins and losses without it.
TEST_F(Tablebases, RootScoreAgreesWithTheTablesInRandomPositions) {
    for (const bool rule50 : {true, false}) {
        set_option(rule50 ? "Syzygy50MoveRule value true" : "Syzygy50MoveRule value false");
        std::mt19937 rng(2024);
        int searched = 0, agreed = 0, counts[3] = {};
        while (searched < 300) {
            const std::string fen = random_position(rng);
            const int wdl = tb_probe_wdl_here();
            ASSERT_NE(wdl, WDL_NONE) << fen;
            const int score = search_score(1);
            if (RootMoveCount == 0) continue;  // mated or stalemated: nothing to search
            const int expected = wdl == WDL_WIN || (!rule50 && wdl == WDL_CURSED_WIN)      ? 1
                                 : wdl == WDL_LOSS || (!rule50 && wdl == WDL_BLESSED_LOSS) ? -1
                                                                                           : 0;
            searched++;
            counts[expected + 1]++;
            if (sign(score) == expected)
                agreed++;
            else
                ADD_FAILURE() << fen << ": score " << score << ", tables " << wdl;
        }
        std::printf("Syzygy50MoveRule %s: %d of %d agree (%d lost, %d drawn, %d won)\n", rule50 ? "on" : "off",
                    agreed, searched, counts[0], counts[1], counts[2]);
    }
}

// The fifty-move counter turns a win into a cursed one (and the loss into a
// blessed one) that is a draw only while the rule counts.
TEST_F(Tablebases, FiftyMoveRuleDecidesCursedWinsAndBlessedLosses) {
    struct Case {
        const char* fen;
        int withRule, withoutRule;
    };
    const Case cases[] = {
        {"8/8/4k3/8/4K3/8/8/R7 w - - 0 1", 1, 1},    // won in 19 plies
        {"8/8/4k3/8/4K3/8/8/R7 w - - 85 1", 0, 1},   // cursed: 85 + 19 > 100
        {"8/8/4k3/8/4K3/8/8/R7 b - - 0 1", -1, -1},  // lost
        {"8/8/4k3/8/4K3/8/8/R7 b - - 90 1", 0, -1},  // blessed
    };
    for (const Case& c : cases) {
        for (const bool rule50 : {true, false}) {
            set_option(rule50 ? "Syzygy50MoveRule value true" : "Syzygy50MoveRule value false");
            ASSERT_TRUE(set_fen(c.fen));
            const int score = search_score(3);
            EXPECT_EQ(sign(score), rule50 ? c.withRule : c.withoutRule) << c.fen << " rule " << rule50;
            // Decided by the tables, never shown as a mate.
            EXPECT_LT(std::abs(score), 29700) << c.fen;
        }
    }
}

// A folder of the WDL tables alone, as links to those of the full folder.
std::string wdl_only_dir() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vornaxel_wdl_only_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(tables_dir()))
        if (f.path().extension() == ".rtbw" && !fs::exists(dir / f.path().filename()))
            fs::create_symlink(fs::absolute(f.path()), dir / f.path().filename());
    return dir.string();
}

// Every root move left to the search keeps the tables' result: the opponent
// is left lost where we win, and not winning where we hold the draw. The WDL
// tables alone (no DTZ) keep them as well, each move judged by the position
// it leads to.
TEST_F(Tablebases, RootKeepsOnlyTheMovesThatKeepTheResult) {
    const char* const fens[] = {
        "6r1/8/8/2k5/8/8/8/5QK1 w - - 0 1",  // KQvKR, won in 59 plies
        "8/8/1k6/8/8/K6R/2r5/8 w - - 0 1",   // KRvKR, drawn; many moves lose the rook
        "8/8/8/8/6p1/8/4KP2/6k1 w - - 0 1",  // KPvKP, drawn
        "8/8/5P2/7k/8/8/2K3p1/8 w - - 0 1",  // KPvKP, drawn: only stopping the pawn holds it
    };
    const std::string wdl_only = wdl_only_dir();
    for (const std::string& dir : {tables_dir(), wdl_only}) {
        ASSERT_TRUE(set_path(dir)) << dir;
        for (const char* fen : fens) {
            ASSERT_TRUE(set_fen(fen));
            const int root = tb_probe_wdl_here();
            search_score(4);
            ASSERT_GT(RootMoveCount, 0) << fen;
            for (int i = 0; i < RootMoveCount; i++) {
                const Move m = RootMoves[i].move;
                make_move(m);
                const int reply = tb_probe_wdl_here();
                unmake_move(m);
                EXPECT_EQ(reply, WDL_WIN - root) << dir << ": " << fen << " move " << i;
            }
        }
    }
    std::filesystem::remove_all(wdl_only);
    ASSERT_TRUE(set_path(tables_dir()));
}

// The moves the tables keep at a root, of all its moves.
std::vector<Move> kept_moves() {
    static const Move none[1] = {0};
    Move kept[MAX_ROOT_MOVES + 1];
    int score;
    apply_settings();
    move_stack_alloc();
    Ply = 0;
    PlyStack[0].moves = MoveStack;
    PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
    std::vector<Move> moves;
    if (tb_root_moves(none, kept, score) == TB_ROOT_OUTSIDE) return moves;
    for (const Move* m = kept; *m; m++) moves.push_back(*m);
    return moves;
}

bool contains(const std::vector<Move>& moves, Move m) { return std::find(moves.begin(), moves.end(), m) != moves.end(); }

// A move learned where the fifty-move counter stood elsewhere (the key does
// not hold it) is no answer at a root the tables decide: at a counter of 78
// the rook's win must not waste a move, and a learned move the tables call a
// cursed win there gives way to the search among the winning ones.
TEST_F(Tablebases, LearnedMoveAnswersOnlyWhereTheTablesKeepIt) {
    const char* const fen = "8/8/4k3/8/4K3/8/8/R7 w - - 78 1";  // KRvK, won in 19 plies: 97 in all
    move_stack_alloc();
    ASSERT_TRUE(set_fen(fen));
    const std::vector<Move> kept = kept_moves();
    ASSERT_FALSE(kept.empty());
    // A rook move that still wins without the rule but is cursed at this
    // counter: after it the tables call Black's loss a blessed one.
    Move cursed = 0;
    char child[128];
    for (const char* text : {"a1a2", "a1a3", "a1b1", "a1h1", "a1a8", "a1g1"}) {
        ASSERT_TRUE(set_fen(fen));
        const Move m = parse_move(text);
        ASSERT_NE(m, 0) << text;
        make_move(m);
        position_to_fen(child, sizeof child, false);
        ASSERT_TRUE(set_fen(child));
        if (tb_probe_wdl_here() == WDL_LOSS && search_score(1) == 0 && !contains(kept, m)) {
            cursed = m;
            break;
        }
    }
    ASSERT_NE(cursed, 0) << "no cursed rook move in " << fen;

    static const Move none[1] = {0};
    auto think_with_learned_cursed_move = [&] {
        set_option("Position learning value true");
        EXPECT_TRUE(set_fen(fen));
        learn_store(HashKey, cursed, 0, 1000000, 30, TB_WIN_SCORE);
        const bool searched = think(0, 2000, 2000, 0, 0, 0, 0, 0, 0, 0, none);
        set_option("Position learning value false");
        learn_reset();
        return searched;
    };
    EXPECT_TRUE(think_with_learned_cursed_move()) << "the learned move answered";
    EXPECT_NE(BestMove, cursed);
    EXPECT_TRUE(contains(kept, BestMove));

    // The WDL tables alone judge each move as if the counter started afresh,
    // and keep the cursed move with the winning ones: a learned move is no
    // answer where the counter runs.
    const std::string wdl_only = wdl_only_dir();
    ASSERT_TRUE(set_path(wdl_only));
    EXPECT_TRUE(think_with_learned_cursed_move()) << "the learned move answered without the DTZ tables";
    std::filesystem::remove_all(wdl_only);
    ASSERT_TRUE(set_path(tables_dir()));
}

// The root the tables rank begins with their fastest move to a capture or
// pawn move, not with the best of the quiescence scores: the first line
// printed, and the move the search keeps while no other scores better.
TEST_F(Tablebases, RankedRootBeginsWithTheTablesFastestMove) {
    const char* const fens[] = {
        "8/8/6r1/8/3b4/k4K2/8/8 b - - 0 1",   // KRBvK, won
        "8/1k6/8/p7/8/K7/4q3/8 b - - 0 1",    // KQPvK, won
        "8/8/3P4/1K6/6B1/5k2/8/8 b - - 0 1",  // KBPvK, lost: the longest way first
    };
    int differs = 0;
    for (const char* fen : fens) {
        ASSERT_TRUE(set_fen(fen));
        const std::vector<Move> kept = kept_moves();
        ASSERT_FALSE(kept.empty()) << fen;
        search_score(2);
        ASSERT_GT(RootMoveCount, 0);
        EXPECT_EQ(RootMoves[0].move, kept[0]) << fen;
        for (int i = 1; i < RootMoveCount; i++)
            if (RootMoves[i].quietScore > RootMoves[0].quietScore) differs++;
    }
    EXPECT_GT(differs, 0) << "the quiescence scores alone would give the same order";
}

// Below the root, a capture into the tables scores in their band at its ply:
// won, and no mate. Castling rights (standard or Chess960) and a playing level
// keep every probe away.
TEST_F(Tablebases, TreeProbesOnlyWithoutCastlingRightsOrLevel) {
    struct Case {
        const char* fen;
        bool chess960, level, probed;
    };
    const Case cases[] = {
        {"r3k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false, true},
        {"r3k3/8/8/8/8/8/8/R3K2R w K - 0 1", false, false, false},
        {"r3k3/8/8/8/8/8/8/R3K2R w H - 0 1", true, false, false},
        {"r3k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, true, false},
    };
    for (const Case& c : cases) {
        set_option(c.chess960 ? "UCI_Chess960 value true" : "UCI_Chess960 value false");
        set_option(c.level ? "UCI_LimitStrength value true" : "UCI_LimitStrength value false");
        ASSERT_TRUE(set_fen(c.fen, c.chess960)) << c.fen;
        const int score = search_score(1);
        EXPECT_EQ(total_tbhits() > 0, c.probed) << c.fen;
        if (c.probed) {
            EXPECT_EQ(score, TB_WIN_SCORE - 1) << c.fen;  // Rxa8+ into a won KRvK
        } else if (!c.level) {
            EXPECT_LT(score, 29000) << c.fen;
        }
    }
}

// Empty parts of the path (a separator at an end, or two together) name no
// folder: the tables load as from the folder alone, and the library never
// sees them (it read past the end of its copy of such a path).
TEST_F(Tablebases, EmptyPartsOfThePathNameNoFolder) {
    const std::string dir = tables_dir();
    for (const std::string& path : {dir + ":", ":" + dir, dir + "::" + dir, "::" + dir + ":"}) {
        set_path("<empty>");
        ASSERT_TRUE(set_path(path)) << path;
        ASSERT_TRUE(set_fen("8/8/1k6/8/8/K6R/2r5/8 w - - 0 1"));
        EXPECT_EQ(tb_probe_wdl_here(), WDL_DRAW) << path;
        EXPECT_EQ(search_score(4), 0) << path;
    }
    ASSERT_TRUE(set_path(dir));
}

// Every search thread probes the tables, without a lock, in endings that
// capture down into them: the results are those of one thread (a won KQvKR
// scores as a win, a drawn KRvKR as a draw), and under ThreadSanitizer the
// threads share nothing unguarded.
TEST_F(Tablebases, ManyThreadsProbeTogether) {
    struct Case {
        const char* fen;
        int sign;
    };
    const Case cases[] = {
        {"6r1/8/8/2k5/8/8/8/4RQK1 w - - 0 1", 1},  // KQRvKR: the rook falls, or the queen wins on
        {"8/8/1k6/8/8/K6R/2r5/8 w - - 0 1", 0},    // KRvKR
        {"8/8/3k4/8/3P4/3K4/8/r6R w - - 0 1", 1},  // KRPvKR: Rxa1 into a won KRPvK
    };
    for (const int threads : {2, 4}) {
        set_option(("Threads value " + std::to_string(threads)).c_str());
        for (const Case& c : cases) {
            ASSERT_TRUE(set_fen(c.fen));
            const int score = search_score(9);
            EXPECT_GT(total_tbhits(), 0u) << c.fen;
            EXPECT_EQ(sign(score), c.sign) << c.fen << " at " << threads << " threads";
        }
    }
    set_option("Threads value 1");
}

}  // namespace
