#include "book/book.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/tables.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

struct Record {
    uint64_t key;
    std::string move;  // in the position the record belongs to
    uint32_t a, b;
};

class Book : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
    void SetUp() override {
        // The process id and test name keep test runs that share the temporary directory from
        // using one another's files.
        path_ = (std::filesystem::temp_directory_path() /
                 ("vornaxel_book_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin"))
                    .string();
    }
    void TearDown() override {
        // The book is closed before its file is deleted.
        book_close();
        std::filesystem::remove(path_);
        set_fen(START_FEN);
    }

    // The current position as the root of a lookup.
    static void at(const std::string& fen) {
        set_fen(fen.c_str());
        Ply = 0;
        PlyStack[0].moves = MoveStack;
        PlyStack[0].checkers = find_checkers(PlyStack[0].checkerSq);
    }

    // The 16-bit code of a move of the current position.
    static uint16_t code(const std::string& text) {
        const Move m = parse_move(text.c_str());
        return uint16_t(m ? book_move_code(m) : book_move_code(make_move_word(parse_square(text.c_str()),
                                                                               parse_square(text.c_str() + 2), 0)));
    }

    // Writes records (already in file order) and opens the file with a fixed clock.
    void write(const std::vector<BookEntry>& entries, int64_t clock = 0) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the book opens the same path.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(entries.data()), std::streamsize(entries.size() * sizeof(BookEntry)));
        ASSERT_TRUE(book_open_file(path_.c_str(), clock));
    }

    static BookEntry entry(uint64_t key, uint16_t move, uint32_t a, uint32_t b) {
        BookEntry e;
        book_encode(key, move, a, b, e);
        return e;
    }

    // Each call makes a fresh draw for the current position; "0000" means that no book move was
    // found.
    static std::string pick_text() {
        char text[8];
        return move_to_text(book_pick_move(HashKey), text);
    }

    std::string path_;
};

const std::string Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(Book, WeightsThreeToOneAreChosenThreeTimesAsOften) {
    at(Start);
    // A × B of 3 and 1; the lighter record first in the file.
    write({entry(HashKey, code("d2d4"), 1, 1), entry(HashKey, code("e2e4"), 1, 3)});
    int e4 = 0, d4 = 0;
    constexpr int DRAWS = 8000;
    for (int i = 0; i < DRAWS; i++) {
        const std::string m = pick_text();
        if (m == "e2e4") e4++;
        else if (m == "d2d4") d4++;
    }
    EXPECT_EQ(e4 + d4, DRAWS);
    // One standard deviation of the share is about 0.005 for 8000 draws, so the tolerance allows
    // roughly five.
    EXPECT_NEAR(double(e4) / DRAWS, 0.75, 0.025);
}

TEST_F(Book, PromotionCodesPrintAsQueenKnightBishop) {
    const std::string fen = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
    at(fen);
    // The target sits in the low seven bits and the origin in the next seven, giving 0x3070; the
    // promotion code goes into the two bits from 14 up.
    const uint16_t base = uint16_t(0x70 | 0x60 << 7);  // a7a8
    for (const auto& [promo, expected] : std::vector<std::pair<int, std::string>>{
             {BOOK_PROMO_QUEEN, "a7a8q"}, {BOOK_PROMO_KNIGHT, "a7a8n"}, {BOOK_PROMO_BISHOP, "a7a8b"}}) {
        write({entry(HashKey, uint16_t(base | promo << 14), 1, 1)});
        at(fen);
        EXPECT_EQ(pick_text(), expected);
        book_close();
    }
    // The engine's own codes go back the same way, and a rook promotion has none.
    at(fen);
    EXPECT_EQ(book_move_code(parse_move("a7a8q")), base | BOOK_PROMO_QUEEN << 14);
    EXPECT_EQ(book_move_code(parse_move("a7a8b")), base | BOOK_PROMO_BISHOP << 14);
    // The result is negative, so it has to be checked before it is narrowed to 16 bits.
    EXPECT_EQ(book_move_code(parse_move("a7a8r")), -1);
}

TEST_F(Book, CollectsByKeyUpToTheLastRecordOfTheFile) {
    // Keys 1 to 5 get 2, 1, 2, 1 and 3 records, nine in all, already sorted by key.
    std::vector<BookEntry> entries;
    // Keys differ only above the low 16 bits; the last position has three records.
    for (uint64_t k = 1; k <= 5; k++)
        for (uint32_t m = 0; m < (k == 5 ? 3u : k % 2 + 1); m++) entries.push_back(entry(k << 16, uint16_t(m), 1, 1));
    write(entries);
    BookCandidate list[MAX_BOOK_CANDIDATES];
    // The query 3 << 16 | 0xffff still finds both records of key 3, because the low 16 bits are
    // left out of the comparison. Keys below the first and above the last record must give 0.
    const std::vector<std::pair<uint64_t, int>> cases = {
        {1 << 16, 2}, {2 << 16, 1}, {3 << 16 | 0xffff, 2}, {4 << 16, 1}, {5 << 16, 3}, {6 << 16, 0}, {0, 0}};
    for (const auto& [key, count] : cases) {
        EXPECT_EQ(book_collect(key, list), count) << std::hex << key;
    }
    // Nine records less the last three gives index 6. The collection that follows must stop at the
    // end of the file, as no larger key comes after it.
    EXPECT_EQ(book_find_first(5 << 16), int64_t(entries.size() - 3));
    EXPECT_EQ(book_collect(5 << 16, list), 3);
    EXPECT_EQ(list[2].move, 2u);
}

// Only a file of a book's shape is taken, so that the lookup goes on to the
// engine's own book when the working directory holds something else by the name.
TEST_F(Book, OnlyWholeSortedRecordsInARegularFileAreABook) {
    at(Start);
    EXPECT_FALSE(book_open_file((path_ + ".absent").c_str(), 0));
    EXPECT_EQ(book_pick_move(HashKey), 0u);

    const BookEntry one = entry(HashKey, code("g1f3"), 7, 1);
    const std::string record(reinterpret_cast<const char*>(&one), 16);
    auto records = [](std::vector<uint64_t> keys) {
        std::string bytes;
        for (const uint64_t key : keys) {
            BookEntry e = entry(key, 0, 1, 1);
            bytes.append(reinterpret_cast<const char*>(&e), 16);
        }
        return bytes;
    };
    std::vector<uint64_t> many;
    for (uint64_t k = 1; k <= 1000; k++) many.push_back(k << 16);
    std::vector<uint64_t> one_out_of_order = many;
    std::swap(one_out_of_order[500], one_out_of_order[999]);
    struct Case {
        const char* what;
        std::string bytes;
        bool book;
    };
    const Case cases[] = {
        {"one record", record, true},
        {"sorted records", records(many), true},
        {"empty", "", false},
        {"shorter than one record", std::string(15, '\x01'), false},
        {"trailing bytes", record + "\x01\x02\x03", false},
        {"keys out of order", records({3 << 16, 2 << 16}), false},
        {"a sample out of order", records(one_out_of_order), false},
        {"text of a whole number of records", std::string(64, 'x') + std::string(64, 'a'), false},
    };
    for (const auto& c : cases) {
        book_close();
        std::ofstream(path_, std::ios::binary) << c.bytes;
        EXPECT_EQ(book_open_file(path_.c_str(), 0), c.book) << c.what;
        EXPECT_EQ(vornaxel::Book.available, c.book ? 1 : 0) << c.what;
    }
    book_close();
    std::ofstream(path_, std::ios::binary) << record;
    ASSERT_TRUE(book_open_file(path_.c_str(), 0));
    at(Start);
    EXPECT_EQ(pick_text(), "g1f3");

    book_close();
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_FALSE(book_open_file(path_.c_str(), 0)) << "a folder";
    std::filesystem::remove(path_);
}

TEST_F(Book, IllegalOrZeroWeightMovesGiveNoBookMove) {
    at(Start);
    struct Case {
        const char* what;
        std::vector<BookEntry> entries;
        std::string expected;
    };
    // The weight is the product of both numbers, so 0 * 5 and 9 * 0 are both zero and can never be
    // chosen. An illegal move gives no move even when its weight is positive.
    const std::vector<Case> cases = {
        {"pawn three squares", {entry(HashKey, code("e2e5"), 1, 1)}, "0000"},
        {"own piece taken", {entry(HashKey, code("a1a2"), 1, 1)}, "0000"},
        {"all weights zero", {entry(HashKey, code("e2e4"), 0, 5), entry(HashKey, code("d2d4"), 9, 0)}, "0000"},
        {"zero beside non-zero", {entry(HashKey, code("e2e4"), 0, 0), entry(HashKey, code("d2d4"), 1, 1)}, "d2d4"},
    };
    for (const auto& c : cases) {
        write(c.entries);
        at(Start);
        // The choice is random, so one draw could miss a wrong candidate; twenty make that
        // unlikely.
        for (int i = 0; i < 20; i++) EXPECT_EQ(pick_text(), c.expected) << c.what;
        book_close();
    }
}

TEST_F(Book, WeightsWhoseSumPasses32BitsStillChooseByWeight) {
    at(Start);
    // Each A × B is 0xffffffff, their sum needs 33 bits.
    write({entry(HashKey, code("e2e4"), 0xffffffffu, 1), entry(HashKey, code("d2d4"), 1, 0xffffffffu)});
    int e4 = 0;
    for (int i = 0; i < 2000; i++) {
        const std::string m = pick_text();
        ASSERT_TRUE(m == "e2e4" || m == "d2d4") << m;
        e4 += m == "e2e4";
    }
    // The true sum is 0x1fffffffe. Cut to 32 bits it would be 0xfffffffe, less than the first
    // weight alone, and a running-sum choice would never reach the second move.
    EXPECT_NEAR(e4 / 2000.0, 0.5, 0.05);
}

TEST_F(Book, TheSameClockReadingGivesTheSameChoices) {
    at(Start);
    std::vector<BookEntry> entries;
    for (const char* m : {"e2e4", "d2d4", "c2c4", "g1f3"}) entries.push_back(entry(HashKey, code(m), 1, 1));
    auto choices = [&](int64_t clock) {
        // Opening the book moves the generator on by a count taken from the clock, so it must
        // start from the same state each time. The rebuilt keys are identical, which keeps the
        // keys in the entries valid.
        init_zobrist();  // the generator as start-up leaves it
        write(entries, clock);
        at(Start);
        std::string seq;
        for (int i = 0; i < 24; i++) seq += pick_text();
        book_close();
        return seq;
    };
    const std::string first = choices(1234567);
    EXPECT_EQ(choices(1234567), first);
    EXPECT_EQ(choices(-1234567), first);  // the count is |clock| mod 10000
    // 1234567 mod 10000 is 4567, so both readings advance the generator equally; 1234568 gives
    // 4568 and another sequence.
    EXPECT_EQ(choices(4567), first);
    EXPECT_NE(choices(1234568), first);
}

}  // namespace
}  // namespace vornaxel
