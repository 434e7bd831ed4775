// The opening book and position learning through the real binary, each test in
// a folder of its own (kpk.bin is found beside the binary).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine_lines.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 0x88 move bits: destination, origin (and promotion) as the files store them.
uint32_t move_bits(const std::string& uci) {
    // A square is rank * 16 + file, at most 119, so it fits in the 7 bits below the origin. For
    // a2a3 the destination is 2 * 16 = 32 and the origin 16, giving 32 | 16 << 7 = 2080. Only four
    // characters are read, so a promotion letter would be ignored.
    auto sq = [](const char* s) { return uint32_t((s[1] - '1') * 16 + (s[0] - 'a')); };
    return sq(uci.c_str() + 2) | sq(uci.c_str()) << 7;
}

void put(std::string& out, uint64_t value, int bytes, bool big_endian) {
    // Appends exactly `bytes` bytes and drops higher bits of the value. With 0x1234 and two bytes,
    // big-endian order gives 12 34 and little-endian 34 12.
    for (int i = 0; i < bytes; i++) {
        const int shift = big_endian ? 8 * (bytes - 1 - i) : 8 * i;
        out += char((value >> shift) & 0xff);
    }
}

// What the engine printed for one go command. If the engine fell silent first, the last line is
// whatever came last, so best() need not be a bestmove line.
struct Reply {
    std::vector<std::string> lines;  // up to and including the bestmove line
    bool searched() const {
        for (const auto& l : lines)
            if (starts_with(l, "info")) return true;
        return false;
    }
    std::string best() const { return lines.empty() ? "" : lines.back(); }
};

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test runs in parallel processes out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("vornaxel_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The engine's key of a position, from its "d" command.
    uint64_t key_of(const std::string& position) {
        // A separate engine, gone again when this returns. As an argument of write_book it runs
        // before the book exists.
        EngineProcess engine(dir_.string());
        engine.send_line(position);
        engine.send_line("d");
        engine.send_line("isready");
        for (const auto& l : engine.read_until("readyok", 10000))
            if (starts_with(l, "Key: ")) return std::stoull(l.substr(5), nullptr, 16);
        // ADD_FAILURE marks the test as failed without leaving it, which a function with a return
        // value needs; the caller goes on with key 0.
        ADD_FAILURE() << "no key";
        return 0;
    }

    // Sends the lines, then the go command; "stop" follows when asked for. Reads to bestmove.
    static Reply go(EngineProcess& engine, const std::vector<std::string>& setup, const std::string& go_line,
                    bool stop = false) {
        for (const auto& l : setup) engine.send_line(l);
        engine.send_line(go_line);
        // Waiting for a first line before "stop" makes sure the engine has begun to answer. If
        // that line is already the bestmove, there was no search to stop and the reply is
        // complete.
        if (stop) {
            std::string first;
            engine.next_line(first, 10000);
            engine.send_line("stop");
            Reply r{{first}};
            if (starts_with(first, "bestmove")) return r;
            for (std::string l; engine.next_line(l, 20000);) {
                r.lines.push_back(l);
                if (starts_with(l, "bestmove")) break;
            }
            return r;
        }
        Reply r;
        for (std::string l; engine.next_line(l, 30000);) {
            r.lines.push_back(l);
            if (starts_with(l, "bestmove")) break;
        }
        return r;
    }

    fs::path dir_;
};

std::string knight_dance(int plies) {
    static const char* const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves = "position startpos moves";
    // Four half-moves bring both knights home, so a multiple of four ends on the start position
    // with White to move.
    for (int i = 0; i < plies; i++) moves += std::string(" ") + cycle[i % 4];
    return moves;
}

// A book.bin in the test's folder with records of weight 1 for one position.
void write_book(const fs::path& path, uint64_t key, const std::vector<std::string>& moves) {
    std::string book;
    for (const std::string& m : moves) {
        // One record is 16 bytes, big-endian: the upper 48 bits of the key, the move in 2 bytes,
        // then two 4-byte numbers, both 1.
        put(book, key >> 16, 6, true);
        put(book, move_bits(m), 2, true);
        put(book, 1, 4, true);
        put(book, 1, 4, true);
    }
    // The temporary stream is closed at the end of this statement, so the book is complete before
    // an engine starts.
    std::ofstream(path, std::ios::binary) << book;
}

// A copy of the engine alone in `folder`, as a package or a zip puts it.
fs::path copy_engine(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path binary = folder / fs::path(engine_binary()).filename();
    fs::copy_file(engine_binary(), binary, fs::copy_options::overwrite_existing);
    return binary;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(folder)) names.push_back(f.path().filename().string());
    return names;
}

TEST_F(Files, BookIsAskedOnlyWhenAllowed) {
    write_book(dir_ / "book.bin", key_of("position startpos"), {"a2a3"});
    struct Case {
        std::vector<std::string> setup;
        std::string go;
        bool stop;
        bool fromBook;
    };
    const std::string clock = "go wtime 1000 btime 1000";
    const std::vector<Case> cases = {
        {{"position startpos"}, clock, false, true},
        {{"position startpos"}, "go winc 100", false, true},  // an increment is a clock too
        {{knight_dance(56)}, clock, false, true},  // the start position again, 56 half-moves in
        {{knight_dance(60)}, clock, false, false},
        {{"setoption name OwnBook value false", "position startpos"}, clock, false, false},
        {{"position startpos"}, "go infinite", true, false},
        {{"position startpos"}, clock + " searchmoves e2e4", false, false},
        // Analysis by depth, nodes or fixed time, or with only the other side's clock, searches.
        {{"position startpos"}, "go depth 3", false, false},
        {{"position startpos"}, "go nodes 2000", false, false},
        {{"position startpos"}, "go movetime 100", false, false},
        {{"position startpos"}, "go btime 1000", false, false},
    };
    for (const auto& c : cases) {
        EngineProcess engine(dir_.string());
        const Reply r = go(engine, c.setup, c.go, c.stop);
        if (c.fromBook) {
            EXPECT_EQ(r.lines, std::vector<std::string>{"bestmove a2a3 "}) << c.setup.back() << " / " << c.go;
        } else {
            EXPECT_TRUE(r.searched()) << c.setup.back() << " / " << c.go;
        }
    }
}

// At a root the tablebases decide, the book's move is played only where they
// keep it: at a fifty-move counter of 78 the rook's waiting move is a cursed
// win (a draw by the rule), and the search among the winning moves answers.
TEST_F(Files, BookMoveAtARootInTheTablesOnlyWhereTheyKeepIt) {
    if (engine_is_windows_build()) GTEST_SKIP() << "the Windows build has no tablebases";
    const std::string tables = test_setting("VORNAXEL_SYZYGY_DIR", VORNAXEL_SYZYGY_DIR);
    if (!fs::exists(fs::path(tables) / "KRvK.rtbz")) GTEST_SKIP() << "no Syzygy tables in " << tables;
    const std::string position = "position fen 8/8/4k3/8/4K3/8/8/R7 w - - 78 1";
    write_book(dir_ / "book.bin", key_of(position), {"a1a2"});
    for (const bool with_tables : {false, true}) {
        EngineProcess engine(dir_.string());
        std::vector<std::string> setup = {position};
        if (with_tables) setup.insert(setup.begin(), "setoption name SyzygyPath value " + tables);
        const Reply r = go(engine, setup, "go wtime 1000 btime 1000");
        if (with_tables) {
            EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                                    [](const std::string& l) { return starts_with(l, "info multipv"); }))
                << r.best();
            EXPECT_NE(r.best(), "bestmove a1a2 ");
        } else {
            EXPECT_EQ(r.best(), "bestmove a1a2 ");
        }
    }
}

TEST_F(Files, PonderingHoldsTheBookMoveUntilPonderhitOrStop) {
    const std::string position = "position startpos moves e2e4 e7e5";
    write_book(dir_ / "book.bin", key_of(position), {"g1f3"});
    for (const std::string ending : {"ponderhit", "stop", "quit"}) {
        EngineProcess engine(dir_.string());
        engine.send_line("setoption name Ponder value true");
        engine.send_line(position);
        engine.send_line("go ponder wtime 60000 btime 60000");
        engine.send_line("isready");
        EXPECT_EQ(engine.read_until("readyok", 10000), std::vector<std::string>{"readyok"});
        std::string early;
        EXPECT_FALSE(engine.next_line(early, 1000)) << "before " << ending << ": " << early;
        engine.send_line(ending);
        if (ending == "quit") {
            EXPECT_EQ(engine.read_all(), "");
        } else {
            EXPECT_EQ(engine.read_until("bestmove g1f3 ", 10000), std::vector<std::string>{"bestmove g1f3 "});
            engine.send_line("quit");
        }
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

// A stale or foreign book: its move is no move of the position, so the engine searches.
TEST_F(Files, BookMoveThatIsNotLegalIsNeverPlayed) {
    write_book(dir_ / "book.bin", key_of("position startpos"), {"e2e5", "a1a2", "e1g1"});
    for (int attempt = 0; attempt < 3; attempt++) {
        EngineProcess engine(dir_.string());
        const Reply r = go(engine, {"position startpos"}, "go wtime 1000 btime 1000");
        EXPECT_TRUE(r.searched());
        for (const char* m : {"e2e5", "a1a2", "e1g1"}) EXPECT_EQ(r.best().find(m), std::string::npos) << r.best();
    }
}

// The working directory may hold something by the book's name that is no
// book: the engine's own book is then played, as if nothing were there.
TEST_F(Files, WhatIsNoBookInTheWorkingDirectoryLeavesTheEnginesOwn) {
    const fs::path binary = copy_engine(dir_ / "engine");
    write_book(dir_ / "engine" / "book.bin", key_of("position startpos"), {"a2a3"});
    const fs::path work = dir_ / "work", here = work / "book.bin";
    fs::create_directories(work);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a folder", [&] { fs::create_directory(here); }},
        {"an empty file", [&] { std::ofstream(here, std::ios::binary) << ""; }},
        {"a text", [&] { std::ofstream(here, std::ios::binary) << std::string(40, 'z') + "\n" + std::string(23, 'a'); }},
    };
    for (const auto& [what, make] : cases) {
        fs::remove_all(here);
        make();
        EngineProcess engine(work.string(), binary.string());
        const Reply r = go(engine, {"position startpos"}, "go wtime 1000 btime 1000");
        EXPECT_EQ(r.lines, std::vector<std::string>{"bestmove a2a3 "}) << what;
    }
}

class Learning : public Files {
protected:
    // A learn.bin with one entry: a position searched `time` ms, 10 iterations.
    // `best_flags` adds move bits beyond the squares (the castling flag).
    void write_entry(uint64_t key, const std::string& best, const std::string& ponder, int32_t time,
                     uint32_t best_flags = 0) {
        std::string table(524288, '\0');
        std::string e;
        put(e, key, 8, false);
        put(e, move_bits(best) | best_flags, 4, false);
        put(e, move_bits(ponder), 4, false);
        put(e, 0, 4, false);
        put(e, uint32_t(time), 4, false);
        put(e, 10, 2, false);
        put(e, 25, 2, false);
        put(e, 0, 4, false);
        table.replace(size_t(key & 0x3fff) * 32, 32, e);
        std::ofstream(dir_ / "learn.bin", std::ios::binary) << table;
    }
};

TEST_F(Learning, AStoredSearchAnswersOnlyTimedGoesWithinItsTime) {
    const uint64_t start = key_of("position startpos");
    write_entry(start, "a2a3", "h7h6", 5000);
    const std::vector<std::string> on = {"setoption name OwnBook value false",
                                         "setoption name Position learning value true", "position startpos"};
    struct Case {
        std::vector<std::string> setup;
        std::string go;
        bool stop;
        bool learned;
    };
    // The stored 5000 ms answer a budget up to that size: a clock of 40000 gives 5000 and is
    // answered, 40008 gives 5001 and is searched. The cases share one learn.bin, which a learning
    // engine may rewrite on exit, so the two that need the entry come first.
    const std::vector<Case> cases = {
        {on, "go wtime 40000 btime 40000", false, true},  // MaxTime 5000
        {on, "go wtime 8000 btime 8000", false, true},    // MaxTime 1000
        {on, "go wtime 40008 btime 40008", true, false},  // MaxTime 5001
        {on, "go infinite", true, false},
        {on, "go ponder wtime 40000 btime 40000", true, false},
        {on, "go depth 2", false, false},
        {on, "go nodes 2000", false, false},
        {on, "go movetime 50", false, false},
        {{"setoption name OwnBook value false", "position startpos"}, "go wtime 40000 btime 40000", true, false},
    };
    for (const auto& c : cases) {
        EngineProcess engine(dir_.string());
        const Reply r = go(engine, c.setup, c.go, c.stop);
        if (c.learned) {
            EXPECT_EQ(r.lines, std::vector<std::string>{"bestmove a2a3 ponder h7h6 "}) << c.go;
        } else {
            EXPECT_TRUE(r.searched()) << c.go;
            EXPECT_NE(r.best(), "bestmove a2a3 ponder h7h6 ") << c.go;
        }
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

// King f1, rook h1: castling (written f1h1 in Chess960 mode) and the king step
// f1g1 share both squares. The learned castling is played as castling, and a
// searchmoves list naming only the king step does not allow it.
TEST_F(Learning, ALearnedChess960CastlingStaysCastling) {
    const std::string position = "position fen 5k1r/5p2/8/8/8/8/5P2/5K1R w Hh - 0 1";
    constexpr uint32_t MOVE_CASTLE = 0x1000000;
    write_entry(key_of(position), "f1g1", "f8g8", 5000, MOVE_CASTLE);
    const std::vector<std::string> on = {"setoption name Position learning value true",
                                         "setoption name UCI_Chess960 value true", position};
    struct Case {
        std::string searchmoves;
        bool learned;
    };
    const std::vector<Case> cases = {{"", true}, {" searchmoves f1h1", true}, {" searchmoves f1g1", false}};
    for (const auto& c : cases) {
        EngineProcess engine(dir_.string());
        const Reply r = go(engine, on, "go wtime 40000 btime 40000" + c.searchmoves, !c.learned);
        if (c.learned) {
            EXPECT_EQ(r.lines, std::vector<std::string>{"bestmove f1h1 ponder f8g8 "}) << c.searchmoves;
        } else {
            EXPECT_TRUE(r.searched()) << c.searchmoves;
            EXPECT_EQ(r.best().rfind("bestmove f1g1 ", 0), 0u) << c.searchmoves;
        }
    }
}

// A search restricted by searchmoves may miss the position's best move, so it
// teaches nothing: a later timed go (a budget of 0 ms) searches.
TEST_F(Learning, ARestrictedSearchIsNotLearned) {
    EngineProcess engine(dir_.string());
    for (const char* l : {"setoption name OwnBook value false", "setoption name Position learning value true",
                          "position startpos", "go infinite searchmoves a2a3"})
        engine.send_line(l);
    auto read_to = [&](const std::string& prefix) {
        std::string line;
        while (engine.next_line(line, 10000) && !starts_with(line, prefix)) {
        }
        return line;
    };
    read_to("info depth 5");  // iterations 2 to 4 are over
    engine.send_line("stop");
    EXPECT_EQ(read_to("bestmove").rfind("bestmove a2a3 ", 0), 0u);
    const Reply r = go(engine, {}, "go");
    EXPECT_TRUE(r.searched()) << r.best();
}

// A learned mate counts from the position it was searched in: two plies before
// it, a mate in one there is a mate in two.
TEST_F(Learning, ALearnedMateCountsFromTheSearchRoot) {
    const std::string on = "setoption name Position learning value true";
    {
        EngineProcess engine(dir_.string());
        const Reply r = go(engine, {on, "position fen 5Q2/8/8/8/8/1K6/8/1k6 w - - 2 2"}, "go depth 10");
        EXPECT_NE(r.lines.size(), 1u) << "the position is searched";
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
    EngineProcess engine(dir_.string());
    const Reply r = go(engine, {on, "position fen 5Q2/8/8/8/1K6/8/8/k7 w - - 0 1"}, "go depth 6");
    // The last scored line; the totals line (nodes and time only) follows it.
    std::string last;
    for (const auto& l : r.lines)
        if (l.find(" score ") != std::string::npos) last = l;
    EXPECT_NE(last.find(" score mate 2 "), std::string::npos) << last;
}

// Engines sharing a folder, as match tools start them, each learning its own
// position: whichever quits last, the file keeps both.
TEST_F(Learning, EnginesInOneFolderKeepEachOthersLearning) {
    const std::string positions[2] = {"position startpos", "position startpos moves e2e4"};
    const uint64_t keys[2] = {key_of(positions[0]), key_of(positions[1])};
    ASSERT_NE(keys[0] & 0x3fff, keys[1] & 0x3fff);
    for (const int first : {0, 1}) {
        fs::remove(dir_ / "learn.bin");
        EngineProcess engines[2] = {EngineProcess(dir_.string()), EngineProcess(dir_.string())};
        for (int i = 0; i < 2; i++)
            go(engines[i], {"setoption name OwnBook value false", "setoption name Position learning value true",
                            positions[i]},
               "go depth 3");
        for (const int i : {first, 1 - first}) {
            engines[i].send_line("quit");
            EXPECT_EQ(engines[i].wait_exit(), 0);
        }
        const std::string file = bytes_of(dir_ / "learn.bin");
        ASSERT_EQ(file.size(), 524288u);
        for (const uint64_t key : keys) {
            uint64_t stored = 0;
            for (int b = 7; b >= 0; b--) stored = stored << 8 | uint8_t(file[size_t(key & 0x3fff) * 32 + size_t(b)]);
            EXPECT_EQ(stored, key) << "first to quit: " << first;
        }
    }
}

TEST_F(Learning, TheFileIsWrittenOnlyWhenTheRunChangedTheTable) {
    const fs::path file = dir_ / "learn.bin";
    auto session = [&](const std::vector<std::string>& lines) {
        EngineProcess engine(dir_.string());
        for (const auto& l : lines) engine.send_line(l);
        engine.send_line("isready");
        engine.read_until("readyok", 30000);
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    };
    const std::string off = "setoption name OwnBook value false";

    session({off, "position startpos", "go depth 3"});
    EXPECT_FALSE(fs::exists(file)) << "learning off stores nothing, so nothing is written";

    // Iterations 1 and 2 of a depth-3 search are stored.
    session({off, "setoption name Position learning value true", "position startpos", "go depth 3"});
    ASSERT_EQ(fs::file_size(file), 524288u);
    const std::string learned = bytes_of(file);
    EXPECT_NE(learned, std::string(524288, '\0'));

    // Another engine in the same folder that learns nothing leaves the file alone,
    // even when it was changed meanwhile.
    std::ofstream(file, std::ios::binary | std::ios::app) << "x";
    session({off, "position startpos", "go depth 3"});
    EXPECT_EQ(bytes_of(file), learned + "x");
    fs::resize_file(file, 524288);

    // A cleared table is written as cleared.
    session({off, "setoption name Clear position learning", "position startpos", "go depth 1"});
    EXPECT_EQ(bytes_of(file), std::string(524288, '\0'));
    for (const auto& f : fs::directory_iterator(dir_))
        EXPECT_TRUE(f.path().filename() == "learn.bin" || f.path().filename() == "learn.bin.lock") << f.path();
}

TEST_F(Learning, ASearchOfOneRunAnswersTheNext) {
    const std::vector<std::string> on = {"setoption name OwnBook value false",
                                         "setoption name Position learning value true", "position startpos"};
    {
        EngineProcess engine(dir_.string());
        // A depth, not a clock: on a loaded machine a short clock may end the
        // search after its first iteration, and the one that ends it is not kept.
        const Reply r = go(engine, on, "go depth 5");
        EXPECT_TRUE(r.searched());
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
    EngineProcess engine(dir_.string());
    const Reply r = go(engine, on, "go");  // a budget of 0 ms
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_TRUE(starts_with(r.best(), "bestmove ") && r.best().find(" ponder ") != std::string::npos) << r.best();
}

// A GUI starts an installed engine in its own folder (/usr/games), which its
// user cannot write and root must not: the table lives in the user's data
// folder, is read back from there, and the engine says where it is.
TEST_F(Learning, AnInstalledEngineLearnsInTheUsersDataFolder) {
    if (engine_is_windows_build()) GTEST_SKIP() << "Windows has no installed folder of the engine's own";
    const fs::path games = dir_ / "usr" / "games";
    const fs::path binary = copy_engine(games);
    fs::create_directories(dir_ / "usr" / "share" / "games" / "vornaxel");
    struct Case {
        const char* what;
        std::optional<std::string> xdg;
        fs::path file;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", (dir_ / "xdg").string(), dir_ / "xdg" / "vornaxel" / "learn.bin"},
        {"a relative XDG_DATA_HOME counts as unset", "xdg", dir_ / "home" / ".local" / "share" / "vornaxel" / "learn.bin"},
        {"no XDG_DATA_HOME", std::nullopt, dir_ / "home" / ".local" / "share" / "vornaxel" / "learn.bin"},
    };
    const ScopedEnvironment home("HOME", (dir_ / "home").string());
    const std::vector<std::string> on = {"setoption name OwnBook value false",
                                         "setoption name Position learning value true"};
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "xdg");
        fs::remove_all(dir_ / "home");
        const ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        for (const bool again : {false, true}) {
            EngineProcess engine(games.string(), binary.string());
            for (const auto& l : on) engine.send_line(l);
            engine.send_line("isready");
            EXPECT_EQ(engine.read_until("readyok"),
                      (std::vector<std::string>{"info string Position learning is kept in " + c.file.string(), "readyok"}))
                << c.what;
            // A budget of 0 ms is answered from the table the first run wrote
            // (by its depths below the last: no clock, however slow the
            // machine, ends it before it has stored one).
            const Reply r = go(engine, {"position startpos"}, again ? "go" : "go depth 5");
            EXPECT_EQ(r.searched(), !again) << c.what;
            engine.send_line("quit");
            EXPECT_EQ(engine.wait_exit(), 0);
            ASSERT_TRUE(fs::exists(c.file)) << c.what;
            EXPECT_EQ(fs::file_size(c.file), 524288u);
            EXPECT_EQ(names_in(games), std::vector<std::string>{binary.filename().string()}) << c.what;
        }
    }
}

TEST_F(Learning, NoPlaceToWriteTheTableIsSaidWhenLearningIsOn) {
    if (engine_is_windows_build()) GTEST_SKIP() << "Windows has no installed folder of the engine's own";
    const fs::path games = dir_ / "usr" / "games";
    const fs::path binary = copy_engine(games);
    fs::create_directories(dir_ / "usr" / "share" / "games" / "vornaxel");
    std::ofstream(dir_ / "file") << "a file, not a folder";
    const ScopedEnvironment xdg("XDG_DATA_HOME", (dir_ / "file" / "data").string());
    for (const bool on : {false, true}) {
        EngineProcess engine(games.string(), binary.string());
        engine.send_line(std::string("setoption name Position learning value ") + (on ? "true" : "false"));
        engine.send_line("isready");
        const std::vector<std::string> said = engine.read_until("readyok");
        if (on) {
            EXPECT_EQ(said, (std::vector<std::string>{"info string Position learning will be lost: " +
                                                          (dir_ / "file" / "data" / "vornaxel" / "learn.bin").string() +
                                                          " cannot be written",
                                                      "readyok"}));
        } else {
            EXPECT_EQ(said, std::vector<std::string>{"readyok"}) << "learning off: nothing to say";
        }
        go(engine, {"setoption name OwnBook value false", "position startpos"}, "go wtime 2000 btime 2000");
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
        EXPECT_EQ(names_in(games), std::vector<std::string>{binary.filename().string()});
    }
}

// A user's working directory that the user may not write: the table goes to
// the user's data folder (root may write anywhere, so this holds for users only).
TEST_F(Learning, AWorkingDirectoryThatCannotBeWrittenSendsTheTableToTheUsersFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes to any folder";
    if (engine_is_windows_build()) GTEST_SKIP() << "the user's data folder of Windows is not XDG's";
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    chmod(locked.c_str(), 0555);
    const ScopedEnvironment xdg("XDG_DATA_HOME", (dir_ / "xdg").string());
    {
        EngineProcess engine(locked.string());
        go(engine, {"setoption name OwnBook value false", "setoption name Position learning value true",
                    "position startpos"},
           "go depth 3");
        engine.send_line("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(fs::file_size(dir_ / "xdg" / "vornaxel" / "learn.bin"), 524288u);
    EXPECT_TRUE(names_in(locked).empty());
}

}  // namespace
