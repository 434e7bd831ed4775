#include "tools/bookbuild/bookbuild.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "tools/bookbuild/polyglot_random.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

namespace fs = std::filesystem;

const std::string Data = VORNAXEL_TEST_DATA "/book/";
const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A record as the test expects it: the position as a FEN and UCI moves from it,
// the book move in UCI, the weight.
struct Expected {
    std::string fen;
    std::string moves;
    std::string move;
    uint32_t weight;
};

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Plays UCI moves from the FEN with the engine's move parser.
void play(const std::string& fen, const std::string& moves) {
    set_fen(fen.c_str());
    Ply = 0;
    PlyStack[0].moves = MoveStack;
    std::istringstream in(moves);
    for (std::string m; in >> m;) {
        PlyStack[Ply].moves = MoveStack;
        const Move move = parse_move(m.c_str());
        ASSERT_NE(move, 0u) << m;
        make_move(move);
    }
    Ply = 0;
}

// The expected file: records sorted by key part, in the listed order within a position.
std::string expected_book(const std::vector<Expected>& records) {
    std::vector<std::pair<uint64_t, BookEntry>> keyed;
    for (const auto& r : records) {
        play(r.fen, r.moves);
        const uint64_t key = HashKey & BOOK_KEY_MASK;
        PlyStack[0].moves = MoveStack;
        const int code = book_move_code(parse_move(r.move.c_str()));
        EXPECT_GE(code, 0) << r.move;
        BookEntry e;
        book_encode(key, uint16_t(code), r.weight, 1, e);
        keyed.push_back({key, e});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [key, e] : keyed) out.append(reinterpret_cast<const char*>(&e), sizeof e);
    return out;
}

class BookBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vornaxel_bookbuild_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        out_ = (dir_ / "book.bin").string();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        set_fen(START_FEN);
    }

    // Runs the command line; its standard output and error go to out and err.
    int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        args.insert(args.begin(), "bookbuild");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = bookbuild_main(int(argv.size()), argv.data());
        const std::string o = testing::internal::GetCapturedStdout();
        const std::string e = testing::internal::GetCapturedStderr();
        if (out) *out = o;
        if (err) *err = e;
        return status;
    }

    fs::path dir_;
    std::string out_;
};

// The test keys of the Polyglot format description, reached by playing the moves.
TEST_F(BookBuild, PolyglotTestKeysComeOutExactly) {
    const std::vector<std::pair<std::string, uint64_t>> cases = {
        {"", 0x463b96181691fc9c},
        {"e2e4", 0x823c9b50fd114196},
        {"e2e4 d7d5", 0x0756b94461c50fb0},
        {"e2e4 d7d5 e4e5", 0x662fafb965db29d4},
        {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78},
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1},
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9},
        {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637},
        {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560},
    };
    for (const auto& [moves, key] : cases) {
        play(Start, moves);
        EXPECT_EQ(polyglot_key(), key) << moves;
    }
    // The same positions set up from their FEN (en passant given even without a capture).
    set_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(polyglot_key(), 0x823c9b50fd114196u);
    set_fen("rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3");
    EXPECT_EQ(polyglot_key(), 0x3c8123ea7b067637u);
}

// The key table is the one the installed format description lists.
TEST_F(BookBuild, KeyTableMatchesTheFormatDescription) {
    const std::string html = bytes_of("/usr/share/doc/polyglot/book_format.html");
    if (html.empty()) GTEST_SKIP() << "Debian package polyglot is not installed";
    const size_t from = html.find("Random64[781]");
    ASSERT_NE(from, std::string::npos);
    const std::string table = html.substr(from, html.find("};", from) - from);
    size_t i = 0;
    for (size_t at = table.find("0x"); at != std::string::npos; at = table.find("0x", at + 2)) {
        const std::string digits = table.substr(at + 2, 16);
        if (digits.size() < 16 || digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) continue;
        ASSERT_LT(i, 781u);
        EXPECT_EQ(PolyglotRandom64[i], std::stoull(digits, nullptr, 16)) << i;
        ++i;
    }
    EXPECT_EQ(i, 781u);
}

// Real PGN (a piece of pgn-extract's eco.pgn) and games with comments, variations,
// glyphs, castling with O and 0, check marks, promotions and a Chess960 game.
TEST_F(BookBuild, PgnGivesExactlyTheExpectedRecords) {
    const std::string chess960 = "rbbnnqkr/pppppppp/8/8/8/8/PPPPPPPP/RBBNNQKR w HAha - 0 1";
    const std::string promo = "8/P6k/8/8/8/8/6p1/K7 w - - 0 1";
    // weight = games × (1 + percentage scored by the mover); "*" counts as a draw.
    const std::vector<Expected> expected = {
        {Start, "", "e2e4", 3 * (1 + 66)},  // won, lost, won
        {Start, "", "b2b4", 3 * 51},        // three games of unknown result
        {Start, "", "g2g3", 3 * 51},
        {Start, "", "d2d4", 51},
        {Start, "e2e4", "c7c5", 101},
        {Start, "e2e4", "e7e5", 2 * 1},
        {Start, "b2b4", "c7c6", 51},
        {Start, "b2b4", "g8h6", 51},
        {Start, "g2g3", "e7e5", 51},
        {Start, "g2g3", "h7h5", 51},
        {Start, "d2d4", "d7d5", 51},
        {promo, "a7a8r", "g2g1n", 51},  // the rook promotion before it is not stored
        {chess960, "", "f2f4", 51},
        {chess960, "f2f4", "f7f5", 51},
    };
    std::string out;
    ASSERT_EQ(run({Data + "games.pgn", "--plies", "2", "-o", out_}, &out), 0);
    EXPECT_EQ(bytes_of(out_), expected_book(expected));
    EXPECT_NE(out.find("12 games and 0 Polyglot entries read; 8 positions and 14 moves written"), std::string::npos)
        << out;
    EXPECT_NE(out.find("1 rook promotions"), std::string::npos) << out;
}

TEST_F(BookBuild, PgnOptionsAndDeepMoves) {
    struct Case {
        std::vector<std::string> options;
        std::string fen, moves;
        std::vector<std::string> kept;  // the position's book moves, heaviest first
    };
    const std::string chess960 = "rbbnnqkr/pppppppp/8/8/8/8/PPPPPPPP/RBBNNQKR w HAha - 0 1";
    const std::vector<Case> cases = {
        {{}, Start, "", {"e2e4", "b2b4", "g2g3", "d2d4"}},
        {{"--min-games", "2"}, Start, "", {"e2e4", "b2b4", "g2g3"}},
        {{"--side", "black"}, Start, "", {}},
        {{"--side", "white"}, Start, "e2e4", {}},
        {{}, Start, "e2e4 e7e5 g1f3", {"b8c6"}},  // the side line 2...d6 is not the game
        {{}, Start, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1g5 e7e6 f2f4 f8e7 d1f3 d8c7", {"e1c1"}},
        {{"--plies", "15"}, Start, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1g5 e7e6 f2f4 f8e7 d1f3", {}},
        {{}, Start, "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6", {"h5f7"}},
        {{}, chess960, "f2f4 f7f5 f1f3 f8f6", {"g1g1"}},  // castling, the king staying on g1
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        for (const std::string& a : {Data + "games.pgn", std::string("-o"), out_}) args.push_back(a);
        ASSERT_EQ(run(args), 0);
        ASSERT_TRUE(book_open_file(out_.c_str(), 0));
        play(c.fen, c.moves);
        BookCandidate list[MAX_BOOK_CANDIDATES];
        const int n = book_collect(HashKey, list);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) {
            char text[8];
            got.push_back(move_to_text(book_move_identity(uint16_t(list[i].move)), text));
        }
        book_close();
        EXPECT_EQ(got, c.kept) << c.moves;
    }
}

// Only moves make a game: a byte order mark, stray comments, glyphs and move
// numbers between games do not.
TEST_F(BookBuild, OnlyMovesAndTagsMakeGames) {
    const std::string input = (dir_ / "odd.pgn").string();
    std::ofstream(input, std::ios::binary) << "\xef\xbb\xbf[Event \"a\"]\n\n1. e4 e5 1-0\n{between games} $1 !?\n"
                                              "[Event \"b\"]\n1. d4 *\n% an escaped line\n";
    std::string out;
    ASSERT_EQ(run({input, "-o", out_}, &out), 0);
    EXPECT_NE(out.find("2 games and 0 Polyglot entries read; 2 positions and 3 moves written"), std::string::npos)
        << out;
}

// The whole ECO file of pgn-extract: every one of its SAN moves resolves.
TEST_F(BookBuild, RealEcoFileReadsWithoutSkips) {
    const std::string eco = "/usr/share/pgn-extract/eco.pgn";
    if (!fs::exists(eco)) GTEST_SKIP() << "Debian package pgn-extract is not installed";
    std::string out;
    ASSERT_EQ(run({eco, "-o", out_}, &out), 0);
    EXPECT_NE(out.find("2014 games"), std::string::npos) << out;
    EXPECT_NE(out.find("skipped: nothing"), std::string::npos) << out;
}

// A piece of Debian's gnuchess-book: the line 1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 with the
// real entries, 1.a3 e5 whose first move the piece does not hold (the walk follows
// every legal move into positions of the book), and three changed entries: the
// weight of 1.d4 Nf6 set to 0, an illegal e2e5 at the start, and a move after
// 1.h3 h6, a position no walk reaches since 1.h3 is not in the book.
TEST_F(BookBuild, PolyglotBookConvertsToTheExpectedRecords) {
    const std::vector<Expected> expected = {
        {Start, "", "e2e4", 12135},
        {Start, "", "d2d4", 11257},
        {Start, "e2e4", "c7c5", 14550},
        {Start, "e2e4", "e7e5", 10621},
        {Start, "e2e4 e7e5", "g1f3", 18106},
        {Start, "e2e4 e7e5 g1f3", "b8c6", 13187},
        {Start, "e2e4 e7e5 g1f3 b8c6", "f1c4", 2097},
        {Start, "e2e4 e7e5 g1f3 b8c6 f1c4", "f8c5", 984},
        {Start, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "b2b4", 602},
        {Start, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "c2c3", 399},
        {Start, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "e1g1", 108},  // stored as e1h1 there
        {Start, "d2d4", "d7d5", 3320},
        {Start, "a2a3", "e7e5", 5},
    };
    std::string out;
    ASSERT_EQ(run({Data + "polyglot_slice.bin", "-o", out_}, &out), 0);
    EXPECT_EQ(bytes_of(out_), expected_book(expected));
    EXPECT_NE(out.find("0 games and 16 Polyglot entries read; 9 positions and 13 moves written"), std::string::npos)
        << out;
    for (const char* skip : {"1 Polyglot moves not legal", "1 Polyglot moves of weight 0", "1 Polyglot entries not reached"})
        EXPECT_NE(out.find(skip), std::string::npos) << out;
}

TEST_F(BookBuild, BadInputIsRefusedWithItsPlaceAndNoBookIsLeft) {
    const std::string polyglot = bytes_of(Data + "polyglot_slice.bin");
    struct Case {
        std::string name;
        std::string content;
        std::string message;
    };
    std::string unsorted = polyglot.substr(16, 16) + polyglot.substr(0, 16);
    const std::vector<Case> cases = {
        {"open.pgn", "[Result \"*\"]\n\n1. e4 {never closed\n e5 *\n", "open.pgn:3: comment '{' is never closed"},
        {"word.pgn", "1. e4 e5\n2. Nf3 hello *\n", "word.pgn:2: 'hello' is not a move"},
        {"tag.pgn", "[Event \"x\"]\n[Site x]\n1. e4 *\n", "tag.pgn:2: malformed tag pair"},
        {"paren.pgn", "1. e4 e5 ) 2. Nf3 *\n", "paren.pgn:1: ')' without a variation to close"},
        {"variation.pgn", "1. e4 e5\n(1... c5 2. Nf3 *\n", "variation.pgn:2: variation '(' is never closed"},
        {"short.bin", polyglot.substr(0, 40), "short.bin: not a Polyglot book: its size of 40 bytes"},
        {"unsorted.bin", unsorted, "unsorted.bin: offset 16: entries are not sorted by key"},
    };
    for (const auto& c : cases) {
        const std::string input = (dir_ / c.name).string();
        std::ofstream(input, std::ios::binary) << c.content;
        std::string err;
        EXPECT_EQ(run({input, "-o", out_}, nullptr, &err), 1) << c.name;
        EXPECT_NE(err.find(dir_.string() + "/" + c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(out_)) << c.name;
        std::vector<std::string> left;
        for (const auto& f : fs::directory_iterator(dir_))
            if (f.path().filename().string().rfind("book.bin", 0) == 0) left.push_back(f.path().string());
        EXPECT_TRUE(left.empty()) << c.name;
    }
    std::string err;
    EXPECT_EQ(run({(dir_ / "absent.pgn").string(), "-o", out_}, nullptr, &err), 1);
    EXPECT_NE(err.find("absent.pgn: cannot be read"), std::string::npos) << err;
    EXPECT_EQ(run({Data + "games.pgn"}, nullptr, &err), 2);
    EXPECT_NE(err.find("no output file"), std::string::npos) << err;
    EXPECT_EQ(run({"--plies", "61", Data + "games.pgn", "-o", out_}, nullptr, &err), 2);
    std::string help;
    EXPECT_EQ(run({"--help"}, &help), 0);
    for (const char* option : {"--plies", "--min-games", "--side", "-o"}) EXPECT_NE(help.find(option), std::string::npos);
}

}  // namespace
}  // namespace vornaxel
