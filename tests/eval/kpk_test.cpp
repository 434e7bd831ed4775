#include "eval/kpk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"

namespace vornaxel {
namespace {

int sq(const char* text) { return (text[1] - '1') * 16 + (text[0] - 'a'); }

void load_once() {
    static const KpkSource source = kpk_load();
    (void)source;
}

// Puts the three pieces on an otherwise empty board; the pawn belongs to pawnColour.
void place(int pawnColour, int pawnKing, int pawn, int otherKing, int side) {
    clear_board();
    BoardSq[pawnKing] = uint8_t(piece_code(pawnColour, KING));
    BoardSq[pawn] = uint8_t(piece_code(pawnColour, PAWN));
    BoardSq[otherKing] = uint8_t(piece_code(pawnColour ^ 1, KING));
    build_piece_lists();
    Ply = 0;
    PlyStack[0].pawnCount[pawnColour] = 1;
    PlyStack[0].pawnCount[pawnColour ^ 1] = 0;
    Side = side;
    XSide = side ^ 1;
}

class KpkTest : public ::testing::Test {
protected:
    void SetUp() override { load_once(); }
};

TEST_F(KpkTest, IndexLayoutAndScoreOfTheKingsOnTheirHomeSquares) {
    // White Ke1, Pe2, Black Ke8, White to move: mirrored to Kd1, Pd2, Kd8, the
    // bit is 25078, that is bit 6 of byte 3134.
    EXPECT_EQ(kpk_probe(sq("d1"), sq("d2"), sq("d8"), 0), (KpkBitbase[3134] >> 6) & 1);
    uint8_t saved = KpkBitbase[3134];
    KpkBitbase[3134] = uint8_t(1 << 6);
    EXPECT_NE(kpk_probe(sq("d1"), sq("d2"), sq("d8"), 0), 0);
    KpkBitbase[3134] = uint8_t(~(1 << 6));
    EXPECT_EQ(kpk_probe(sq("d1"), sq("d2"), sq("d8"), 0), 0);
    KpkBitbase[3134] = saved;

    // The white king reaches d4 or f4 before the black king can guard them.
    EXPECT_NE(kpk_probe(sq("d1"), sq("d2"), sq("d8"), 0), 0);
    place(WHITE, sq("e1"), sq("e2"), sq("e8"), WHITE);
    EXPECT_EQ(eval_kpk(), 5345);

    // Black's pawn on e2, its king on e3, White's king on e1, Black to move:
    // normalised Kd6, Pd7, Kd8 with the pawn side to move, a win on the seventh.
    place(BLACK, sq("e3"), sq("e2"), sq("e1"), BLACK);
    EXPECT_EQ(eval_kpk(), 5350);
    Side = WHITE;
    XSide = BLACK;
    EXPECT_EQ(eval_kpk(), 0);  // the same kings with White to move: stalemate
}

struct Classic {
    const char* what;
    const char* king;  // the pawn side's king, pawn and the defending king, seen from White
    const char* pawn;
    const char* defender;
    int pawnSideToMove;  // 1 win, 0 draw
    int defenderToMove;
};

const Classic ClassicPositions[] = {
    {"king on a key square of the e4 pawn", "d6", "e4", "e8", 1, 1},
    {"king in front of its pawn on the sixth rank", "e6", "e5", "e8", 1, 1},
    {"opposition decides", "e5", "e4", "e7", 0, 1},
    {"pawn on the seventh, the stalemate trap", "d6", "d7", "d8", 1, 0},
    {"pawn on the seventh, mutual zugzwang", "e6", "d7", "d8", 0, 1},
    {"rook pawn, defender in the corner", "c6", "a5", "a8", 0, 0},
    {"rook pawn, defender shut out", "b7", "a5", "d7", 1, 1},
    {"the unprotected pawn falls", "h1", "d5", "e5", 0, 0},
    {"protect the pawn or lose it", "g5", "e5", "d5", 1, 0},
    {"the new queen is taken at once", "a1", "d7", "c7", 0, 0},
    {"protected promotion", "c7", "d7", "e7", 1, 1},
    {"only the rook promotion wins, the queen stalemates", "b4", "b7", "a6", 1, 0},
    {"rule of the square", "h1", "a4", "f5", 1, 0},
    {"the double step outruns the king", "h1", "a2", "g5", 1, 0},
};

TEST_F(KpkTest, ClassicPositionsFromEveryCornerOfTheBoard) {
    for (const Classic& c : ClassicPositions) {
        SCOPED_TRACE(c.what);
        int K = sq(c.king), P = sq(c.pawn), k = sq(c.defender);
        int flip = file_of(P) > 3 ? 7 : 0;  // the probe takes normalised squares
        EXPECT_EQ(kpk_probe(K ^ flip, P ^ flip, k ^ flip, 0), c.pawnSideToMove);
        EXPECT_EQ(kpk_probe(K ^ flip, P ^ flip, k ^ flip, 1), c.defenderToMove);

        int v = 5344 + rank_of(P);
        for (int files : {0, 7})
            for (int pawnColour : {WHITE, BLACK}) {
                SCOPED_TRACE(testing::Message() << "file mirror " << files << " pawn colour " << pawnColour);
                int m = files ^ (pawnColour == BLACK ? 112 : 0);
                place(pawnColour, K ^ m, P ^ m, k ^ m, pawnColour);
                EXPECT_EQ(eval_kpk(), c.pawnSideToMove ? v : 0);
                place(pawnColour, K ^ m, P ^ m, k ^ m, pawnColour ^ 1);
                EXPECT_EQ(eval_kpk(), c.defenderToMove ? -v : 0);
            }
    }
}

// A second, independent look at the whole table, with its own move logic on
// the 0x88 board. The pawn never changes its file, so every position reached
// from a normalised one is normalised too.
namespace check {

constexpr int KingStep[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
constexpr int Diagonal[4] = {-17, -15, 15, 17};
constexpr int Straight[4] = {-16, -1, 1, 16};

bool near(int a, int b) {
    int dr = rank_of(a) - rank_of(b), df = file_of(a) - file_of(b);
    return a != b && dr >= -1 && dr <= 1 && df >= -1 && df <= 1;
}

bool pawn_hits(int p, int s) { return s == p + 15 || s == p + 17; }

bool ray_hits(int from, int to, const int* dirs, int blocker) {
    for (int d = 0; d < 4; d++)
        for (int s = from + dirs[d]; on_board(s) && s != blocker; s += dirs[d])
            if (s == to) return true;
    return false;
}

// Promotion on q with the defender to move: a win unless the piece is taken,
// or the defender is stalemated.
bool piece_wins(int K, int q, int k, bool queen) {
    auto hits = [&](int s) {
        return ray_hits(q, s, Straight, K) || (queen && ray_hits(q, s, Diagonal, K));
    };
    if (near(k, q) && !near(K, q)) return false;
    for (int d : KingStep) {
        int s = k + d;
        if (on_board(s) && s != q && !near(s, K) && !hits(s)) return true;
    }
    return hits(k);
}

struct Node {
    int K, P, k, t;
};

bool legal(const Node& n) {
    if (n.K == n.P || n.k == n.P || n.K == n.k || near(n.K, n.k)) return false;
    return n.t == 1 || !pawn_hits(n.P, n.k);
}

// What the one-move look-ahead says about n when `wins` tells the value of
// the positions one move later.
template <class Wins>
bool won_by_moves(const Node& n, const Wins& wins) {
    if (n.t == 0) {
        for (int d : KingStep) {
            int s = n.K + d;
            if (on_board(s) && s != n.P && !near(s, n.k) && wins(Node{s, n.P, n.k, 1})) return true;
        }
        int a = n.P + 16;
        if (a == n.K || a == n.k) return false;
        if (rank_of(a) == 7) return piece_wins(n.K, a, n.k, true) || piece_wins(n.K, a, n.k, false);
        if (wins(Node{n.K, a, n.k, 1})) return true;
        return rank_of(n.P) == 1 && a + 16 != n.K && a + 16 != n.k && wins(Node{n.K, a + 16, n.k, 1});
    }
    bool anyMove = false;
    for (int d : KingStep) {
        int s = n.k + d;
        if (!on_board(s) || near(s, n.K) || pawn_hits(n.P, s)) continue;
        if (s == n.P) return false;  // takes the unprotected pawn
        if (!wins(Node{n.K, n.P, s, 0})) return false;
        anyMove = true;
    }
    return anyMove || pawn_hits(n.P, n.k);
}

int index_of(const Node& n) {
    return n.t + 2 * (square64(n.k) + 64 * (square64(n.K) + 64 * (4 * (rank_of(n.P) - 1) + file_of(n.P))));
}

template <class F>
void for_each_legal(F f) {
    for (int r = 1; r <= 6; r++)
        for (int fl = 0; fl < 4; fl++)
            for (int K = 0; K < 120; K++)
                for (int k = 0; k < 120; k++)
                    for (int t = 0; t < 2; t++) {
                        Node n{K, r * 16 + fl, k, t};
                        if (on_board(K) && on_board(k) && legal(n)) f(n);
                    }
}

}  // namespace check

TEST_F(KpkTest, EveryVerdictAgreesWithTheMovesThatFollow) {
    auto table = [](const check::Node& n) { return kpk_probe(n.K, n.P, n.k, n.t) != 0; };
    int legalCount = 0, wins[2] = {0, 0}, faults = 0;
    check::for_each_legal([&](const check::Node& n) {
        legalCount++;
        bool win = table(n);
        wins[n.t] += win;
        if (win != check::won_by_moves(n, table) && faults++ < 10)
            ADD_FAILURE() << "K " << n.K << " P " << n.P << " k " << n.k << " t " << n.t << " table " << win;
    });
    EXPECT_EQ(faults, 0);
    // Plenty of both results on both sides, so the check above had work to do.
    EXPECT_GT(legalCount, 150000);
    EXPECT_GT(wins[0], legalCount / 4);
    EXPECT_GT(wins[1], legalCount / 4);
    EXPECT_LT(wins[0] + wins[1], legalCount);
}

TEST_F(KpkTest, EveryWinIsReachedInFinitelyManyMoves) {
    // A self-consistent table could still call a fortress a win, its positions
    // vouching for each other in a cycle. Build the wins up from promotions,
    // accepting a table win only once the moves prove it, and all must be reached.
    std::vector<uint8_t> proven(KPK_BITBASE_SIZE * 8, 0);
    auto byProof = [&](const check::Node& n) { return proven[check::index_of(n)] != 0; };
    bool grew = true;
    while (grew) {
        grew = false;
        check::for_each_legal([&](const check::Node& n) {
            int i = check::index_of(n);
            if (!proven[i] && kpk_probe(n.K, n.P, n.k, n.t) && check::won_by_moves(n, byProof)) {
                proven[i] = 1;
                grew = true;
            }
        });
    }
    int unproven = 0;
    check::for_each_legal([&](const check::Node& n) {
        unproven += kpk_probe(n.K, n.P, n.k, n.t) && !proven[check::index_of(n)];
    });
    EXPECT_EQ(unproven, 0);
}

class KpkFileTest : public ::testing::Test {
protected:
    // Other builds may run these tests at the same time: the names carry the process id.
    std::string tag = std::to_string(getpid());
    std::string path = ::testing::TempDir() + "kpk_file_test_" + tag + ".bin";
    std::string dir;  // a working directory of the test's own, when it makes one
    char home[4096] = {};

    void write(size_t size, uint8_t fill) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes(size, fill);
        size_t written = size ? std::fwrite(bytes.data(), 1, size, f) : 0;
        std::fclose(f);
        ASSERT_EQ(written, size);
    }

    void TearDown() override {
        std::remove(path.c_str());
        if (home[0]) {
            EXPECT_EQ(chdir(home), 0);
        }
        if (!dir.empty()) rmdir(dir.c_str());
        kpk_load();  // the other tests read the real table
    }
};

TEST_F(KpkFileTest, OnlyAFileOfExactlyTheRightSizeIsTaken) {
    std::memset(KpkBitbase, 0x5a, sizeof KpkBitbase);
    std::remove(path.c_str());
    EXPECT_FALSE(kpk_load_file(path.c_str()));
    for (size_t size : {size_t(0), size_t(KPK_BITBASE_SIZE - 1), size_t(KPK_BITBASE_SIZE + 1)}) {
        SCOPED_TRACE(size);
        write(size, 0xff);
        EXPECT_FALSE(kpk_load_file(path.c_str()));
    }
    for (uint8_t b : KpkBitbase) ASSERT_EQ(b, 0x5a) << "a refused file must leave the table alone";

    write(KPK_BITBASE_SIZE, 0xc3);
    EXPECT_TRUE(kpk_load_file(path.c_str()));
    for (uint8_t b : KpkBitbase) ASSERT_EQ(b, 0xc3);
}

TEST_F(KpkFileTest, TheWorkingDirectoryComesFirstThenTheExecutablesDirectoryThenTheBuiltInTable) {
    // The tests run from the build directory; move elsewhere to see each place used.
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    dir = ::testing::TempDir() + "kpk_cwd_test_" + tag;
    path = dir + "/kpk.bin";
    std::remove(path.c_str());
    rmdir(dir.c_str());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    // Nothing here: a file beside the test binary (an older build left one) or the built-in table.
    std::memset(KpkBitbase, 0, sizeof KpkBitbase);
    const KpkSource elsewhere = kpk_load();
    ASSERT_NE(elsewhere, KpkSource::WorkingDirectory);
    if (elsewhere == KpkSource::BuiltIn) {
        EXPECT_EQ(std::memcmp(KpkBitbase, KpkBuiltin, sizeof KpkBitbase), 0);
    }
    EXPECT_NE(kpk_probe(sq("d6"), sq("d7"), sq("d8"), 0), 0);

    write(KPK_BITBASE_SIZE, 0);
    EXPECT_EQ(kpk_load(), KpkSource::WorkingDirectory);  // a table here wins
    EXPECT_EQ(kpk_probe(sq("d6"), sq("d7"), sq("d8"), 0), 0);

    write(100, 0);
    EXPECT_EQ(kpk_load(), elsewhere);  // a broken file here counts as none
    EXPECT_NE(kpk_probe(sq("d6"), sq("d7"), sq("d8"), 0), 0);
}

}  // namespace
}  // namespace vornaxel
