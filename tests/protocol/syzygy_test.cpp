// SyzygyPath over UCI: what loading says, tbhits in the output, and paths that
// cannot serve (missing, damaged, too long, set during a search) leaving the
// engine as it was and searching on. The tables are those of
// VORNAXEL_SYZYGY_DIR (the environment, or the folder beside the project);
// without them the cases that need them are skipped. The Windows build has no
// tablebases and says so.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine_lines.h"
#include "engine_process.h"

namespace {

namespace fs = std::filesystem;

const char* const DRAWN_KRKR = "position fen 8/8/1k6/8/8/K6R/2r5/8 w - - 0 1";
// The tables that position reaches.
const char* const ROOK_TABLES[] = {"KRvK.rtbw", "KRvK.rtbz", "KRvKR.rtbw", "KRvKR.rtbz"};

std::string tables_dir() { return test_setting("VORNAXEL_SYZYGY_DIR", VORNAXEL_SYZYGY_DIR); }
bool have_tables() { return fs::exists(fs::path(tables_dir()) / "KRvKR.rtbw"); }

// Sets the option and returns what the engine said up to its readyok.
std::vector<std::string> set_path(EngineProcess& engine, const std::string& path) {
    engine.send_line("setoption name SyzygyPath value " + path);
    engine.send_line("isready");
    return read_until_prefix(engine, "readyok", 20000);
}

bool has_line_containing(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (starts_with(l, "info string") && l.find(text) != std::string::npos) return true;
    return false;
}

// What the probing library prints of its own (a table it finds incomplete or
// corrupted, an munmap that failed, an assertion) reaches neither channel.
bool library_spoke(const std::string& text) {
    for (const char* word : {"munmap", "Incomplete", "Corrupted", "Assertion", "tbprobe"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

std::vector<std::string> search(EngineProcess& engine, const char* position, const char* go = "go depth 6") {
    engine.send_line(position);
    engine.send_line(go);
    return read_until_prefix(engine, "bestmove", 30000);
}

// The tbhits of the last "info multipv" line and of the totals line (-1 when
// absent).
std::pair<long long, long long> tbhits_of(const std::vector<std::string>& lines) {
    long long pv = -1, totals = -1;
    for (const auto& l : lines) {
        if (starts_with(l, "info multipv")) pv = field(l, "tbhits");
        if (starts_with(l, "info nodes")) totals = field(l, "tbhits");
    }
    return {pv, totals};
}

// A folder of the test's own, gone at its end.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string str() const { return path_.string(); }
    void copy_table(const std::string& name, const std::string& as = "") const {
        const fs::path copy = path_ / (as.empty() ? name : as);
        fs::copy_file(fs::path(tables_dir()) / name, copy);
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

TEST(Syzygy, WindowsBuildSaysItHasNoTablebases) {
    if (!engine_is_windows_build()) GTEST_SKIP() << "a Linux build";
    EngineProcess engine;
    EXPECT_TRUE(has_line_containing(set_path(engine, "C:\\syzygy"), "Windows build has no Syzygy tablebases"));
    EXPECT_FALSE(bestmove_of(search(engine, DRAWN_KRKR)).empty());
}

TEST(Syzygy, LoadingCountsTheTablesAndTheSearchCountsItsHits) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    EngineProcess engine;
    EXPECT_TRUE(has_line_containing(set_path(engine, tables_dir()), "DTZ tables found, up to 4 pieces"));

    const auto lines = search(engine, DRAWN_KRKR);
    const auto [pv, totals] = tbhits_of(lines);
    EXPECT_GT(pv, 0);
    EXPECT_GE(totals, pv);
    // A drawn root shows 0 whatever the search's own guess.
    for (const auto& l : lines) {
        if (starts_with(l, "info multipv")) {
            EXPECT_EQ(field(l, "cp"), 0) << l;
        }
    }

    EXPECT_TRUE(has_line_containing(set_path(engine, "<empty>"), "unloaded"));
    EXPECT_EQ(tbhits_of(search(engine, DRAWN_KRKR)), std::make_pair(-1LL, -1LL));
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Each path leaves the tables loaded before in use: the search still probes.
TEST(Syzygy, PathsThatCannotServeLeaveTheTablesAsTheyWere) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    const TempFolder empty("vornaxel-no-tables");
    // Sound files under names the library never looks for: a table of the
    // weaker side first, and one that names no material.
    const TempFolder misnamed("vornaxel-misnamed-tables"), unnamed("vornaxel-unnamed-tables");
    misnamed.copy_table("KQvK.rtbw", "KvKQ.rtbw");
    unnamed.copy_table("KQvK.rtbw", "tables.rtbw");
    struct Case {
        std::string path, says;
    };
    const std::vector<Case> cases = {
        {"/no/such/folder", "no folder /no/such/folder"},
        {empty.str(), "no Syzygy tables in"},
        {"/" + std::string(10000, 'd'), "longer than the 1023 an option holds"},
        {misnamed.str(), "the library cannot use"},
        {unnamed.str(), "no Syzygy tables in"},
    };
    EngineProcess engine;
    set_path(engine, tables_dir());
    for (const Case& c : cases) {
        EXPECT_TRUE(has_line_containing(set_path(engine, c.path), c.says)) << c.says;
        EXPECT_GT(tbhits_of(search(engine, DRAWN_KRKR)).second, 0) << c.says;
    }
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// A table cut short and one overwritten are named and left out; the sound
// ones of the same folder (with a blank in its name) are used.
TEST(Syzygy, DamagedTablesAreNamedAndTheRestServe) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    const TempFolder folder("vornaxel tables with blanks");
    for (const char* name : {"KRvK.rtbw", "KRvK.rtbz", "KQvK.rtbw", "KQvK.rtbz", "KRvKR.rtbw", "KRvKR.rtbz"})
        folder.copy_table(name);
    fs::resize_file(folder / "KQvK.rtbw", 100);
    {
        std::FILE* f = std::fopen((folder / "KRvKR.rtbz").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fputs("garbage!", f);
        std::fclose(f);
    }
    EngineProcess engine;
    const auto said = set_path(engine, folder.str());
    EXPECT_TRUE(has_line_containing(said, "2 tables are damaged")) << said.size();
    EXPECT_TRUE(has_line_containing(said, "2 WDL and 2 DTZ tables found, up to 4 pieces"));
    // KRvKR without its DTZ table: the tree's WDL probes still serve.
    EXPECT_GT(tbhits_of(search(engine, DRAWN_KRKR)).second, 0);
    const auto queen = search(engine, "position fen 8/8/4k3/8/4K3/8/8/Q7 w - - 0 1");
    EXPECT_FALSE(bestmove_of(queen).empty());
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// A table cut or overwritten where no size check sees it would crash the
// library at its first probe (or assert, or loop in it): each is named when
// the tables are loaded, and the engine searches on with the others, on
// several threads, and answers isready and quit.
TEST(Syzygy, DamagedTablesNeverEndTheEngine) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    struct Case {
        const char* damage;
        uintmax_t keep;      // bytes kept of the file, 0 for all
        size_t overwritten;  // bytes overwritten after the magic number
    };
    const Case cases[] = {
        {"cut to its head", 16, 0},
        {"cut after one block", 16 + 64, 0},
        {"cut after twenty blocks", 16 + 64 * 20, 0},
        {"overwritten after its magic", 0, 8},
        {"overwritten whole after its magic", 0, ~size_t(0)},
    };
    for (const Case& c : cases) {
        const TempFolder folder("vornaxel-damaged-tables");
        for (const char* name : {"KQvKR.rtbw", "KQvKR.rtbz", "KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"})
            folder.copy_table(name);
        const fs::path damaged = folder / "KQvKR.rtbw";
        if (c.keep) fs::resize_file(damaged, c.keep);
        if (c.overwritten) {
            std::FILE* f = std::fopen(damaged.c_str(), "r+b");
            ASSERT_NE(f, nullptr);
            std::fseek(f, 4, SEEK_SET);
            std::mt19937 noise(7);
            for (size_t i = 4; i - 4 < c.overwritten && i < fs::file_size(damaged); i++)
                std::fputc(int(noise() & 255), f);
            std::fclose(f);
        }
        EngineProcess engine;
        engine.send_line("setoption name Threads value 4");
        const auto said = set_path(engine, folder.str());
        EXPECT_TRUE(has_line_containing(said, "the table KQvKR.rtbw is damaged")) << c.damage;
        EXPECT_TRUE(has_line_containing(said, "2 WDL and 3 DTZ tables found, up to 3 pieces")) << c.damage;
        for (const char* position :
             {"position fen 6r1/8/8/2k5/8/8/8/5QK1 w - - 0 1", "position fen 3r4/8/8/2k5/8/8/8/5QK1 b - - 0 1"}) {
            const auto lines = search(engine, position, "go depth 10");
            EXPECT_FALSE(bestmove_of(lines).empty()) << c.damage << ", " << position;
            EXPECT_GT(tbhits_of(lines).second, 0) << c.damage << ": the sound tables serve";
        }
        engine.send_line("isready");
        EXPECT_FALSE(read_until_prefix(engine, "readyok", 10000).empty()) << c.damage;
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0) << c.damage;
        EXPECT_FALSE(library_spoke(engine.stderr_text())) << c.damage;
    }
}

// A match program sends every option before each game: the same path with
// the same files keeps the tables (no new load, no notice of the library's on
// either channel), while a table changed on the disk is loaded anew.
TEST(Syzygy, TheSameTablesSetAgainStayLoaded) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    const TempFolder folder("vornaxel-tables-set-again");
    for (const char* name : ROOK_TABLES) folder.copy_table(name);
    EngineProcess engine;
    int loads = 0;
    std::vector<std::string> all;
    for (int game = 0; game < 4; game++) {
        const auto said = set_path(engine, folder.str());
        loads += has_line_containing(said, "tables found");
        all.insert(all.end(), said.begin(), said.end());
        EXPECT_GT(tbhits_of(search(engine, DRAWN_KRKR)).second, 0) << "game " << game;
    }
    EXPECT_EQ(loads, 1);
    fs::remove(folder / "KRvKR.rtbz");
    EXPECT_TRUE(has_line_containing(set_path(engine, folder.str()), "2 WDL and 1 DTZ tables found"));
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    for (const auto& l : all) EXPECT_FALSE(library_spoke(l)) << l;
    EXPECT_FALSE(library_spoke(engine.stderr_text()));
}

// Every table is set up while the tables load, not at the search's first
// probe of it: tables whose files are gone after the load still serve.
TEST(Syzygy, TablesAreReadyOnceLoaded) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    const TempFolder folder("vornaxel-tables-then-gone");
    for (const char* name : ROOK_TABLES) folder.copy_table(name);
    EngineProcess engine;
    engine.send_line("setoption name Threads value 4");
    EXPECT_TRUE(has_line_containing(set_path(engine, folder.str()), "2 WDL and 2 DTZ tables found"));
    for (const char* name : ROOK_TABLES) fs::remove(folder / name);
    const auto lines = search(engine, DRAWN_KRKR, "go depth 10");
    EXPECT_GT(tbhits_of(lines).second, 0);
    for (const auto& l : lines) {
        if (starts_with(l, "info multipv")) {
            EXPECT_EQ(field(l, "cp"), 0) << l;
        }
    }
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// A library of the name that lacks the probe functions (here the C library
// under the name) is not a missing one: the message says which it is.
TEST(Syzygy, ALibraryWithoutTheProbeFunctionsIsNamed) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    Dl_info c_library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::fputs), &c_library), 0);
    const TempFolder folder("vornaxel-not-the-library");
    fs::create_symlink(c_library.dli_fname, folder / "libfathom.so.1");
    const ScopedEnvironment library_path("LD_LIBRARY_PATH", folder.str());
    EngineProcess engine;
    const auto said = set_path(engine, tables_dir());
    EXPECT_TRUE(has_line_containing(said, "lacks tb_init")) << (said.empty() ? "" : said[0]);
    EXPECT_FALSE(has_line_containing(said, "not installed"));
    EXPECT_FALSE(bestmove_of(search(engine, DRAWN_KRKR)).empty());
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Where no process can be started to try the tables (too many processes, a
// sandbox), none of them is called damaged: the path is not loaded, and the
// tables loaded before stay in use.
TEST(Syzygy, TablesThatCannotBeTriedAreNotCalledDamaged) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    const char* asan = std::getenv("ASAN_OPTIONS");
    // AddressSanitizer wants its runtime first among the preloaded libraries.
    const ScopedEnvironment order("ASAN_OPTIONS",
                                  std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0");
    const ScopedEnvironment preload("LD_PRELOAD", std::string(VORNAXEL_FORK_FAILS));
    EngineProcess engine;
    const auto said = set_path(engine, tables_dir());
    EXPECT_TRUE(has_line_containing(said, "could not be tried")) << (said.empty() ? "" : said[0]);
    EXPECT_FALSE(has_line_containing(said, "damaged"));
    EXPECT_FALSE(has_line_containing(said, "tables found"));
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// A killed engine leaves its folder of links to the tables behind; the next
// engine that loads tables removes the folders of processes that are gone,
// and no other.
TEST(Syzygy, LinkFoldersOfKilledEnginesAreRemoved) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const fs::path temporary = fs::temp_directory_path();
    const fs::path orphaned = temporary / ("vornaxel-syzygy-" + std::to_string(gone) + "-0");
    const fs::path living = temporary / ("vornaxel-syzygy-" + std::to_string(getpid()) + "-0");
    for (const fs::path& folder : {orphaned, living}) {
        fs::create_directories(folder);
        fs::create_symlink(fs::path(tables_dir()) / "KRvK.rtbw", folder / "KRvK.rtbw");
    }
    EngineProcess engine;
    EXPECT_TRUE(has_line_containing(set_path(engine, tables_dir()), "tables found"));
    EXPECT_FALSE(fs::exists(orphaned));
    EXPECT_TRUE(fs::exists(living / "KRvK.rtbw"));
    EXPECT_TRUE(fs::exists(fs::path(tables_dir()) / "KRvK.rtbw")) << "only the links go";
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    fs::remove_all(living);
}

// Like Hash, the option waits for the search to end: the tables are not
// changed under the threads that read them.
TEST(Syzygy, SetDuringASearchTakesEffectAfterIt) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    EngineProcess engine;
    engine.send_line("position startpos");
    engine.send_line("go infinite");
    engine.send_line("setoption name SyzygyPath value " + tables_dir());
    const auto during = lines_for(engine, 500);
    EXPECT_FALSE(has_line_containing(during, "tables found"));
    engine.send_line("stop");
    engine.send_line("isready");
    const auto after = read_until_prefix(engine, "readyok", 20000);
    size_t bestmove = after.size(), loaded = after.size();
    for (size_t i = 0; i < after.size(); i++) {
        if (starts_with(after[i], "bestmove")) bestmove = std::min(bestmove, i);
        if (starts_with(after[i], "info string") && after[i].find("tables found") != std::string::npos) loaded = i;
    }
    ASSERT_LT(loaded, after.size());
    EXPECT_LT(bestmove, loaded);
    EXPECT_GT(tbhits_of(search(engine, DRAWN_KRKR)).second, 0);
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Helpers probe the tables too, and a table is mapped at its first probe: in
// a fresh engine several threads reach the same unmapped tables at once.
// Middle-game positions that capture down into the tables, from games where
// that broke the engine at four threads.
TEST(Syzygy, ManyThreadsProbingFreshTablesAtOnce) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables in " << tables_dir();
    for (int run = 0; run < 4; run++) {
        EngineProcess engine;
        engine.send_line("setoption name Threads value 8");
        set_path(engine, tables_dir());
        for (const char* position : {"position fen 2b5/7p/2k5/P7/1KP4P/P7/8/8 w - - 1 73",
                                     "position fen r5k1/B4p1p/R7/8/8/2b5/5P2/6K1 b - - 0 43"}) {
            EXPECT_FALSE(bestmove_of(search(engine, position, "go movetime 300")).empty()) << position;
        }
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0) << "run " << run;
    }
}

}  // namespace
