#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "board/notation.h"
#include "board/position.h"
#include "eval/eval.h"
#include "platform/memory.h"
#include "search/tt.h"
#include "uci/main.h"
#include "uci/options.h"

using namespace vornaxel;

namespace {

class Options : public ::testing::Test {
protected:
    // The tables the cases ask for are far beyond the machine: the engine
    // takes what fits, here no more than a test should.
    void SetUp() override {
        init_tables();
        MemoryCeiling = size_t(64) << 20;
        register_all_options();
    }
    void TearDown() override {
        MemoryCeiling = SIZE_MAX;
        tt_resize(32);
    }
    static std::string value(const char* name) { return find_option(name)->value; }
};

TEST_F(Options, TableHoldsTheOptionsInOrder) {
    ASSERT_EQ(OptionCount, 32);
    EXPECT_STREQ(OptionTable[0].name, "Hash");
    EXPECT_STREQ(OptionTable[1].name, "Threads");
    EXPECT_STREQ(OptionTable[24].name, "UCI_EngineAbout");
    EXPECT_STREQ(OptionTable[27].name, "Move Overhead");
    EXPECT_STREQ(OptionTable[28].name, "SyzygyPath");
    EXPECT_STREQ(OptionTable[31].name, "SyzygyProbeLimit");
    EXPECT_EQ(find_option("hash"), &OptionTable[0]);  // names match without regard to case
    EXPECT_EQ(find_option("Has"), nullptr);
}

TEST_F(Options, SetoptionStoresTextAsGiven) {
    struct Case {
        const char* text;
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"Hash value 64\n", "Hash", "64"},
        {"Hash value 9999999\n", "Hash", "1048576"},  // spin values are clamped into min..max
        {"Hash value -5\n", "Hash", "1"},
        {"Hash value abc\n", "Hash", "1"},  // no number reads as 0, then clamped
        {"Passed pawns value 1000000\n", "Passed pawns", "200"},
        {"Checks in quiescence search value -3\n", "Checks in quiescence search", "0"},
        {"Ponder value yes\n", "Ponder", "yes"},
        {"Mobility (middle game) value 42\n", "Mobility (middle game)", "42"},
        {"UCI_EngineAbout value two words\n", "UCI_EngineAbout", "two words"},
        {"multipv value 2\n", "MultiPV", "2"},  // names in any case
        {"MultiPV value 3\r\n", "MultiPV", "3"},  // CR LF line ends
        {"Ponder value True\r\n", "Ponder", "True"},
        {"Hashes value 7\n", "Hash", "32"},   // unknown name: nothing changes
        {"Ponder\n", "Ponder", "true"},       // a check named without a value is set
        // a button pressed from a CR LF line (one that waits for the next go)
        {"Clear position learning\r\n", "Clear position learning", "true"},
        {"clear position learning\n", "Clear position learning", "true"},
    };
    for (const auto& c : cases) {
        register_all_options();
        set_option(c.text);
        EXPECT_EQ(value(c.name), c.stored) << c.text;
    }
}

// A name the table lacks is answered, once, and nothing is set; the names it
// has pass in silence.
TEST_F(Options, UnknownNameIsAnsweredAndSetsNothing) {
    struct Case {
        const char* text;
        const char* reply;
    };
    const Case cases[] = {
        {"Hashes value 7\n", "info string No such option: Hashes\n"},
        {"Contempt value 20\r\n", "info string No such option: Contempt\n"},
        {"  Move  Overhead value 0\n", "info string No such option: Move  Overhead\n"},
        {"NoSuchButton\r\n", "info string No such option: NoSuchButton\n"},  // pressed
        {"Clear Hashes\n", "info string No such option: Clear Hashes\n"},
        {"Hash value 7\n", ""},
        {"move overhead value 0\n", ""},  // names in any case
        {"Clear Hash\n", ""},
        {"Ponder\n", ""},
    };
    for (const Case& c : cases) {
        register_all_options();
        std::string before;
        for (int i = 0; i < OptionCount; i++) before += std::string(OptionTable[i].value) + "\n";
        testing::internal::CaptureStdout();
        set_option(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.reply) << c.text;
        std::string after;
        for (int i = 0; i < OptionCount; i++) after += std::string(OptionTable[i].value) + "\n";
        EXPECT_EQ(OptionCount, 32);
        if (c.reply[0]) {
            EXPECT_EQ(after, before) << c.text;
        }
    }
}

TEST_F(Options, ValuesReadAsTheirTypes) {
    set_option("Hash value   100xyz\n");
    EXPECT_EQ(option_int("Hash"), 100);
    set_option("Hash value 99999999999999999999\n");
    EXPECT_EQ(option_int("Hash"), 1048576);
    set_option("Ponder value yes\n");
    EXPECT_FALSE(option_is_true("Ponder"));
    set_option("Ponder value t\n");
    EXPECT_TRUE(option_is_true("Ponder"));
    set_option("Ponder value TRUE\n");
    EXPECT_TRUE(option_is_true("Ponder"));
}

TEST_F(Options, ButtonIsTakenOnce) {
    EXPECT_FALSE(take_button("Clear position learning"));
    set_option("Clear position learning\n");
    EXPECT_TRUE(take_button("Clear position learning"));
    EXPECT_FALSE(take_button("Clear position learning"));
    EXPECT_EQ(value("Clear position learning"), "false");
}

TEST_F(Options, OverlongValueIsRefusedWhole) {
    // A value holds 1023 characters: a longer one is not cut into another value.
    set_option(("UCI_EngineAbout value " + std::string(1023, 'v') + "\n").c_str());
    EXPECT_EQ(value("UCI_EngineAbout"), std::string(1023, 'v'));
    set_option(("UCI_EngineAbout value " + std::string(1024, 'w') + "\n").c_str());
    EXPECT_EQ(value("UCI_EngineAbout"), std::string(1023, 'v'));
    set_option(("SyzygyPath value /" + std::string(10000, 'd') + "\n").c_str());
    EXPECT_EQ(value("SyzygyPath"), "<empty>");
    std::string long_name = std::string(200, 'n') + " value 5\n";
    set_option(long_name.c_str());  // no option of that name: nothing happens
    EXPECT_EQ(option_int("Hash"), 32);
}

TEST_F(Options, SetoptionWordsArePartedByAnyWhiteSpace) {
    for (const char* line : {"setoption  name Hash value 8\n", "setoption\tname Hash value 8\n",
                             "setoption name\tHash value 8\n", "setoption \t name  Hash\tvalue  8\r\n"}) {
        register_all_options();
        handle_command(line);
        EXPECT_EQ(value("Hash"), "8") << line;
    }
    register_all_options();
    handle_command("setoption Hash value 8\n");  // no "name": no option is set
    handle_command("setoptionname Hash value 8\n");
    EXPECT_EQ(value("Hash"), "32");
}

// A GUI waits for readyok after setting the sizes: the tables must be ready
// then, not allocated on the clock of the next go.
TEST_F(Options, SizeOptionsResizeTheirTablesWhenSet) {
    set_option("Hash value 4\n");
    EXPECT_EQ(TTBucketCount, size_t(65536));  // 4 MB of 64-byte buckets
    TTEntries[5].key = 0x1234;
    set_option("Hash value 5\n");  // the same bucket count: the contents stay
    EXPECT_EQ(TTEntries[5].key, 0x1234u);
    set_option("Hash value 8\n");
    EXPECT_EQ(TTBucketCount, size_t(131072));
    EXPECT_EQ(TTEntries[5].key, 0u);

    set_option("Static evaluation cache size value 8\n");
    EXPECT_EQ(EvalCacheSize, 524288u);  // 8 MB of 16-byte entries
    set_option("Static evaluation cache value false\n");
    EXPECT_EQ(EvalCacheSize, 0u);
    press_option("Static evaluation cache\n");
    EXPECT_EQ(EvalCacheSize, 524288u);
}

// The GUI's isready after the button waits for the clearing; the next go must
// not spend its clock on it (a table of gigabytes took all of a second).
TEST_F(Options, ClearHashEmptiesTheTableWhenPressed) {
    set_option("Hash value 4\n");
    for (const char* press : {"Clear Hash\n", "Clear Hash value true\n"}) {
        HashKey = 0x0123456789abcdefull;
        tt_store(77, 240, 0, BOUND_EXACT, 0);
        TTHit hit{};
        ASSERT_TRUE(tt_probe(hit));
        set_option(press);
        EXPECT_FALSE(tt_probe(hit)) << press;
        EXPECT_EQ(value("Clear Hash"), "false") << "nothing is left for the next go to clear";
    }
    set_fen(START_FEN);
}

TEST_F(Options, ApplyOptionsSetsChess960Mode) {
    set_option("UCI_Chess960 value true\n");
    apply_options();
    EXPECT_EQ(Chess960Mode, 1);
    set_option("UCI_Chess960 value false\n");
    apply_options();
    EXPECT_EQ(Chess960Mode, 0);
}

TEST(PrefixMatch, ComparesWithoutCase) {
    EXPECT_EQ(prefix_match("GoAt", "go", 2), 0);
    EXPECT_EQ(prefix_match("UCI\n", "uci", 3), 0);
    EXPECT_EQ(prefix_match("\xc1", "\xe1", 1), 0);  // Latin-1 capitals fold too
    EXPECT_NE(prefix_match("\xc5", "\xe5", 1), 0);  // but 0xC5 does not
    EXPECT_NE(prefix_match("ucz", "uci", 3), 0);
    EXPECT_EQ(prefix_match("go", "go", 5), 0);      // both end together
    EXPECT_NE(prefix_match("g", "go", 2), 0);
}

}  // namespace
