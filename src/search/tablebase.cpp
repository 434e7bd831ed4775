#include "search/tablebase.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "platform/syzygy_library.h"

namespace vornaxel {

int TBProbeDepth = ONE_PLY;
int TBRule50 = 1;
int TBProbePieces = 0;
constinit thread_local Relaxed<uint64_t> TBHits;

namespace {

// The library's interface as its header (tbprobe.h) gives it. The library is
// opened at run time, so the engine declares the few entry points it calls
// and the layout of their results itself: every build can probe wherever the
// library is installed, header or not.
constexpr int TB_MAX_MOVES = 192 + 1;
constexpr int TB_MAX_PLY = 256;
constexpr unsigned TB_PROMOTES_QUEEN = 1, TB_PROMOTES_ROOK = 2, TB_PROMOTES_BISHOP = 3, TB_PROMOTES_KNIGHT = 4;
constexpr unsigned TB_RESULT_FAILED = 0xFFFFFFFF;
constexpr unsigned TB_RESULT_CHECKMATE = WDL_WIN, TB_RESULT_STALEMATE = WDL_DRAW;
constexpr unsigned TB_GET_WDL(unsigned result) { return result & 0xF; }
constexpr unsigned TB_GET_TO(unsigned result) { return (result >> 4) & 0x3F; }
constexpr unsigned TB_GET_FROM(unsigned result) { return (result >> 10) & 0x3F; }
constexpr unsigned TB_GET_PROMOTES(unsigned result) { return (result >> 16) & 0x7; }
constexpr unsigned TB_GET_DTZ(unsigned result) { return result >> 20; }

// The library's functions behind its header's inline wrappers, which refuse
// castling rights and a fifty-move counter above 0: the callers here make
// the same tests first.
using TbInit = bool (*)(const char* path);
using TbProbeWdl = unsigned (*)(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens, uint64_t rooks,
                                uint64_t bishops, uint64_t knights, uint64_t pawns, unsigned ep, bool whiteToMove);
using TbProbeRoot = unsigned (*)(uint64_t white, uint64_t black, uint64_t kings, uint64_t queens, uint64_t rooks,
                                 uint64_t bishops, uint64_t knights, uint64_t pawns, unsigned rule50, unsigned ep,
                                 bool whiteToMove, unsigned* results);

struct ProbingLibrary {
    TbInit init = nullptr;
    TbProbeWdl probeWdl = nullptr;
    TbProbeRoot probeRoot = nullptr;
    unsigned* largest = nullptr;
};
ProbingLibrary Library;
bool TablesLoaded = false;
int LargestLoaded = 0;

bool path_means_none(const char* path) { return path[0] == '\0' || std::strcmp(path, "<empty>") == 0; }

// Without the fifty-move rule a cursed win is a win and a blessed loss a loss.
int counted_wdl(int wdl) {
    if (TBRule50) return wdl;
    return wdl == WDL_CURSED_WIN ? WDL_WIN : wdl == WDL_BLESSED_LOSS ? WDL_LOSS : wdl;
}

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

// The library knows at most seven men.
constexpr int MAX_TABLE_MEN = 7;

// A table file is named after its material, the stronger side first and each
// side's men from the queen down: KQPvKR.rtbw is the WDL table of king, queen
// and pawn against king and rook. The men of one side, or 0 when the text is
// not such a side.
int side_men(const std::string& side) {
    static constexpr const char* ORDER = "QRBNP";
    if (side.empty() || side[0] != 'K') return 0;
    const char* last = ORDER;
    for (size_t i = 1; i < side.size(); i++) {
        const char* at = std::strchr(last, side[i]);
        if (!side[i] || !at) return 0;
        last = at;
    }
    return int(side.size());
}

// The men of a table named `stem`, 0 when it names none.
int table_men(const std::string& stem) {
    const size_t v = stem.find('v');
    if (v == std::string::npos) return 0;
    const int strong = side_men(stem.substr(0, v)), weak = side_men(stem.substr(v + 1));
    return strong && weak && strong + weak <= MAX_TABLE_MEN ? strong + weak : 0;
}

struct TableFile {
    std::string stem;  // the material: KQvKR
    std::filesystem::path path;
    bool wdl;
    int men;
};

// What the folders of a path hold, looked at before the library sees them:
// the tables that look sound, what the info string names, and what tells a
// second setting of the same tables from new ones.
struct FolderScan {
    std::vector<TableFile> tables;
    std::vector<std::string> damaged;
    std::string missingFolders;
    std::string fingerprint;
};

// Every table file is a whole number of 64-byte blocks after a 16-byte head
// whose first four bytes tell the WDL and DTZ kinds apart: a file that is
// neither was cut short or overwritten.
bool table_file_intact(const std::filesystem::path& file, bool wdl, uintmax_t size) {
    static constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xe8, 0x23, 0x5d};
    static constexpr unsigned char DTZ_MAGIC[4] = {0xd7, 0x66, 0x0c, 0xa5};
    if (size % 64 != 16) return false;
    std::ifstream in(file, std::ios::binary);
    unsigned char head[4] = {};
    if (!in.read(reinterpret_cast<char*>(head), 4)) return false;
    return std::memcmp(head, wdl ? WDL_MAGIC : DTZ_MAGIC, 4) == 0;
}

bool listed_name(const std::vector<TableFile>& tables, const std::string& stem, bool wdl) {
    for (const TableFile& t : tables)
        if (t.stem == stem && t.wdl == wdl) return true;
    return false;
}

void scan_folder(const std::string& folder, FolderScan& scan) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        scan.missingFolders += (scan.missingFolders.empty() ? "" : ", ") + folder;
        return;
    }
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        const fs::path& file = entry.path();
        const std::string extension = file.extension().string(), stem = file.stem().string();
        const bool wdl = extension == ".rtbw";
        if ((!wdl && extension != ".rtbz") || table_men(stem) == 0) continue;
        // As in the library, a table of an earlier folder hides one of the same
        // name.
        if (listed_name(scan.tables, stem, wdl)) continue;
        std::error_code size_error, time_error;
        const uintmax_t size = fs::file_size(file, size_error);
        const auto written = fs::last_write_time(file, time_error);
        scan.fingerprint += file.string() + ' ' + std::to_string(size) + ' ' +
                            std::to_string(written.time_since_epoch().count()) + '\n';
        if (size_error || time_error || !table_file_intact(file, wdl, size)) {
            scan.damaged.push_back(file.filename().string());
            continue;
        }
        scan.tables.push_back({stem, file, wdl, table_men(stem)});
    }
}

// The folders of a path; empty parts (a separator at either end, or two
// together) name none.
FolderScan scan_path(const std::string& path) {
    FolderScan scan;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(PATH_SEPARATOR, start);
        if (end == std::string::npos) end = path.size();
        if (end > start) scan_folder(path.substr(start, end - start), scan);
        start = end + 1;
    }
    return scan;
}

// Names the tables left out, and why: the first of them when there are several.
void report_left_out(const std::vector<std::string>& tables, const char* why) {
    if (tables.size() == 1)
        std::printf("info string SyzygyPath: the table %s is %s and not used\n", tables[0].c_str(), why);
    else if (tables.size() > 1)
        std::printf("info string SyzygyPath: %d tables are %s and not used, the first %s\n", int(tables.size()), why,
                    tables[0].c_str());
}

template <class F>
void bind(F& function, const char* name) {
    function = reinterpret_cast<F>(syzygy_library_symbol(name));
}

// Opens and binds the library once; says what keeps it from serving.
bool library_ready() {
    if (Library.largest) return true;
    if (!syzygy_library_open()) {
        std::printf("info string SyzygyPath: %s; no tablebases\n", syzygy_library_missing_reason());
        return false;
    }
    ProbingLibrary found;
    bind(found.init, "tb_init");
    bind(found.probeWdl, "tb_probe_wdl_impl");
    bind(found.probeRoot, "tb_probe_root_impl");
    found.largest = static_cast<unsigned*>(syzygy_library_symbol("TB_LARGEST"));
    const char* lacking = !found.init        ? "tb_init"
                          : !found.probeWdl  ? "tb_probe_wdl_impl"
                          : !found.probeRoot ? "tb_probe_root_impl"
                          : !found.largest   ? "TB_LARGEST"
                                             : nullptr;
    if (lacking) {
        std::printf("info string SyzygyPath: the library %s, opened as the probing library, lacks %s: another "
                    "library of that name, or a version of libfathom1 the engine does not know; no tablebases\n",
                    syzygy_library_file(), lacking);
        return false;
    }
    Library = found;
    return true;
}

// The position as the library takes it: a set of squares (a1 = bit 0) for
// each colour and each kind of man.
struct TableBoards {
    uint64_t white = 0, black = 0, kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;
};

unsigned probe_wdl(const TableBoards& b, unsigned ep, bool whiteToMove) {
    return Library.probeWdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, ep,
                            whiteToMove);
}

// The library sets a table up (maps it and reads its head) at the first
// probe that needs it, and takes no lock for it: a search thread that met a
// table another was setting up broke it. Every table is set up when the
// tables are loaded, by a probe of a quiet position of its material; the
// search's probes only read. A table may also be damaged in a way no check
// of its size sees, and the library then crashes or loops at that first
// probe: it is made first in a child process, and the tables it survives are
// the ones the library is given.

// Where each man of a table's material stands in the set-up position.
struct Placement {
    int square[MAX_TABLE_MEN];
    char kind[MAX_TABLE_MEN];  // K Q R B N P
    bool white[MAX_TABLE_MEN];
    int men;
};

uint64_t next_random(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The squares a man attacks, on a board of 0..63 with a1 = 0.
uint64_t attacks_of(char kind, int square, bool white, uint64_t occupied) {
    static constexpr int KING[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    static constexpr int KNIGHT[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    const int(*steps)[2] = kind == 'N' ? KNIGHT : KING;
    const bool slides = kind == 'Q' || kind == 'R' || kind == 'B';
    uint64_t attacked = 0;
    for (int d = 0; d < 8; d++) {
        const bool diagonal = steps[d][0] != 0 && steps[d][1] != 0;
        if ((kind == 'R' && diagonal) || (kind == 'B' && !diagonal)) continue;
        if (kind == 'P' && (!diagonal || steps[d][1] != (white ? 1 : -1))) continue;
        int file = square % 8, rank = square / 8;
        do {
            file += steps[d][0];
            rank += steps[d][1];
            if (file < 0 || file > 7 || rank < 0 || rank > 7) break;
            attacked |= uint64_t(1) << (rank * 8 + file);
        } while (slides && !(occupied & (uint64_t(1) << (rank * 8 + file))));
    }
    return attacked;
}

// A random placement of the men of a table named `stem`, no pawn on its
// first or last rank, and for a quiet one none on the rank before its last.
void random_placement(const std::string& stem, bool quiet, uint64_t& seed, Placement& p) {
    const size_t v = stem.find('v');
    const std::string men = stem.substr(0, v) + stem.substr(v + 1);
    uint64_t occupied = 0;
    p.men = int(men.size());
    for (int i = 0; i < p.men; i++) {
        p.kind[i] = men[size_t(i)];
        p.white[i] = size_t(i) < v;
        const bool pawn = p.kind[i] == 'P';
        const int lowest = pawn && (p.white[i] || !quiet) ? 8 : pawn ? 16 : 0;
        const int squares = pawn ? (quiet ? 40 : 48) : 64;
        int square;
        do square = lowest + int(next_random(seed) % uint64_t(squares));
        while (occupied & (uint64_t(1) << square));
        p.square[i] = square;
        occupied |= uint64_t(1) << square;
    }
}

// The squares of one side's men (or king), and those its men attack.
uint64_t men_of(const Placement& p, bool white, bool kingOnly) {
    uint64_t men = 0;
    for (int i = 0; i < p.men; i++)
        if (p.white[i] == white && (!kingOnly || p.kind[i] == 'K')) men |= uint64_t(1) << p.square[i];
    return men;
}

uint64_t attacked_by(const Placement& p, bool white) {
    const uint64_t occupied = men_of(p, true, false) | men_of(p, false, false);
    uint64_t attacked = 0;
    for (int i = 0; i < p.men; i++)
        if (p.white[i] == white) attacked |= attacks_of(p.kind[i], p.square[i], white, occupied);
    return attacked;
}

// The side to move may not take the other king.
bool legal_to_move(const Placement& p, bool white) { return !(attacked_by(p, white) & men_of(p, !white, true)); }

// A placement in which no man attacks another of the other side (no check,
// no capture, which the library would look at before the table itself) and
// no pawn can promote; false when none was found.
bool quiet_placement(const std::string& stem, uint64_t& seed, Placement& p) {
    for (int attempt = 0; attempt < 1000; attempt++) {
        random_placement(stem, true, seed, p);
        if (!(attacked_by(p, true) & men_of(p, false, false)) && !(attacked_by(p, false) & men_of(p, true, false)))
            return true;
    }
    return false;
}

TableBoards boards_of(const Placement& p) {
    TableBoards b;
    for (int i = 0; i < p.men; i++) {
        const uint64_t mask = uint64_t(1) << p.square[i];
        (p.white[i] ? b.white : b.black) |= mask;
        switch (p.kind[i]) {
            case 'Q': b.queens |= mask; break;
            case 'R': b.rooks |= mask; break;
            case 'B': b.bishops |= mask; break;
            case 'N': b.knights |= mask; break;
            case 'P': b.pawns |= mask; break;
            default: b.kings |= mask; break;
        }
    }
    return b;
}

uint64_t seed_of(const std::string& stem) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (char c : stem) seed = (seed ^ uint64_t(c)) * 0x100000001B3ull;
    return seed | 1;
}

// A table set up, or tried. One probe sets it up. The child process that
// tries it probes many more positions, and checks that each one's result is
// the best of the results after its moves: a table cut short in its data, or
// overwritten there, gives results read from beyond its end or from noise,
// which need not crash but seldom agree with each other (a table of nearly
// one result, such as KQvKR, is the exception).
// Fewer for the large tables, whose random probes read from the disk.
struct SetUpProbes {
    int wdl, dtz;
};
constexpr SetUpProbes SET_UP = {1, 1};
SetUpProbes trial_probes(int men) { return men <= 5 ? SetUpProbes{32, 16} : SetUpProbes{4, 2}; }
bool TryingApart = false;

// What a step of the set-up answers.
constexpr int TABLE_UNUSABLE = 0, TABLE_SOUND = 1, TABLE_DAMAGED = 2;

// Won, drawn or lost, the fifty-move rule aside: what a move passes on.
int game_value(unsigned wdl) { return wdl > WDL_DRAW ? 1 : wdl < WDL_DRAW ? -1 : 0; }

// The side to move's game value of a quiet placement as the best of its
// moves (none captures in it), with the other side's results after them;
// 2 when it has no legal move, -2 when a probe fails.
int value_by_its_moves(const Placement& p, bool white) {
    const uint64_t occupied = men_of(p, true, false) | men_of(p, false, false);
    const int forward = white ? 8 : -8;
    int best = 2, moves = 0;
    for (int i = 0; i < p.men; i++) {
        if (p.white[i] != white) continue;
        uint64_t targets = 0;
        if (p.kind[i] == 'P') {
            const int step = p.square[i] + forward, start = white ? 1 : 6;
            if (!(occupied >> step & 1)) {
                targets |= uint64_t(1) << step;
                if (p.square[i] / 8 == start && !(occupied >> (step + forward) & 1))
                    targets |= uint64_t(1) << (step + forward);
            }
        } else {
            targets = attacks_of(p.kind[i], p.square[i], white, occupied) & ~occupied;
        }
        for (; targets; targets &= targets - 1) {
            Placement after = p;
            after.square[i] = __builtin_ctzll(targets);
            if (!legal_to_move(after, !white)) continue;
            // A double step gives the other side's pawns beside it the right to take it.
            const bool doubleStep = p.kind[i] == 'P' && std::abs(after.square[i] - p.square[i]) == 16;
            const unsigned ep = doubleStep ? unsigned(p.square[i] + forward) : 0;
            const unsigned wdl = probe_wdl(boards_of(after), ep, !white);
            if (wdl == TB_RESULT_FAILED) return -2;
            moves++;
            best = std::min(best, game_value(wdl));
        }
    }
    return moves ? -best : 2;
}

// The WDL table of the material, by probes of quiet positions.
int set_up_wdl(const std::string& stem, int probes) {
    uint64_t seed = seed_of(stem);
    Placement p;
    for (int i = 0; i < probes; i++) {
        syzygy_step_alive();
        if (!quiet_placement(stem, seed, p)) return TABLE_UNUSABLE;
        for (const bool whiteToMove : {true, false}) {
            const unsigned wdl = probe_wdl(boards_of(p), 0, whiteToMove);
            if (wdl == TB_RESULT_FAILED) return TABLE_UNUSABLE;
            if (!TryingApart) break;
            const int byMoves = value_by_its_moves(p, whiteToMove);
            if (byMoves != 2 && byMoves != -2 && byMoves != game_value(wdl)) return TABLE_DAMAGED;
        }
    }
    return TABLE_SOUND;
}

// The DTZ table is read only for a position won or lost (and, for a win, not
// by a capture or pawn move): the root probe of a lost one reads it. Its
// moves lead into smaller tables too, whose WDL parts are set up before. A
// material the tables hold no decision in never needs it; a probe that fails
// (a smaller table missing) leaves it for the root probes to set up.
void set_up_dtz(const std::string& stem, int probes) {
    static unsigned results[TB_MAX_MOVES];
    uint64_t seed = seed_of(stem) ^ 0xD72;
    Placement p;
    for (int attempt = 0, lost = 0; attempt < 500 && lost < probes; attempt++) {
        syzygy_step_alive();
        random_placement(stem, false, seed, p);
        const TableBoards b = boards_of(p);
        for (const bool whiteToMove : {true, false}) {
            if (!legal_to_move(p, whiteToMove)) continue;
            const unsigned wdl = probe_wdl(b, 0, whiteToMove);
            if (wdl != WDL_LOSS && wdl != WDL_BLESSED_LOSS) continue;
            Library.probeRoot(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0,
                              whiteToMove, results);
            lost++;
            break;
        }
    }
}

// The tables being loaded, in the order they are set up: the WDL tables by
// number of men, then the DTZ ones (whose probe reads WDL tables of the
// positions after each move), so that a table's set-up meets only tables
// already found sound.
std::vector<TableFile> SetUpOrder;
// The folder of links to them that the library is given: only the tables
// that survive, under their own names, and never the path as set (the
// library mishandles empty parts of a path).
std::filesystem::path LinkFolder, LoadedLinkFolder;
std::vector<TableFile> LoadedTables;
std::string LoadedFingerprint;

int set_up_step(int i) {
    const TableFile& t = SetUpOrder[size_t(i)];
    const SetUpProbes probes = TryingApart ? trial_probes(t.men) : SET_UP;
    if (t.wdl) return set_up_wdl(t.stem, probes.wdl);
    set_up_dtz(t.stem, probes.dtz);
    return TABLE_SOUND;
}

bool init_library_on_links() { return Library.init(LinkFolder.string().c_str()); }

bool init_library_to_try() {
    TryingApart = true;
    return init_library_on_links();
}

// The library frees the tables it holds when it is given new ones, and a
// path without tables leaves it with none. Its tb_free is not used: the
// library is not fit to load or probe again after it.
constexpr const char* NO_TABLES_PATH = "/dev/null";

void remove_folder(std::filesystem::path& folder) {
    std::error_code error;
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
    folder.clear();
}

void remove_link_folders() {
    remove_folder(LinkFolder);
    remove_folder(LoadedLinkFolder);
}

constexpr const char* LINK_FOLDER_PREFIX = "vornaxel-syzygy-";

// The link folders of engines that were killed, not quit (a GUI or a match
// runner ends them so): a folder is named after its engine's process, and
// one whose process is gone is nobody's. (Only links: removing them leaves
// the tables.)
void sweep_orphaned_link_folders(const std::filesystem::path& temporary) {
    namespace fs = std::filesystem;
    const std::string prefix = LINK_FOLDER_PREFIX;
    std::error_code error;
    for (fs::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const char* digits = name.c_str() + prefix.size();
        char* after = nullptr;
        const long owner = std::strtol(digits, &after, 10);
        if (after == digits || *after != '-' || owner <= 0 || owner > INT32_MAX) continue;
        if (int(owner) == syzygy_process_id() || syzygy_process_alive(int(owner))) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// A new private folder of links to the tables, beside the system's
// temporary files; false when none can be made.
bool make_link_folder(const std::vector<TableFile>& tables) {
    namespace fs = std::filesystem;
    static bool cleanUpAtExit = false;
    if (!cleanUpAtExit) std::atexit(remove_link_folders);
    cleanUpAtExit = true;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return false;
    sweep_orphaned_link_folders(temporary);
    static unsigned made = 0;
    const std::string owner = std::to_string(syzygy_process_id());
    for (int attempt = 0; attempt < 100 && LinkFolder.empty(); attempt++) {
        const fs::path folder = temporary / (LINK_FOLDER_PREFIX + owner + "-" + std::to_string(made++));
        if (fs::create_directory(folder, error)) LinkFolder = folder;
    }
    if (LinkFolder.empty()) return false;
    fs::permissions(LinkFolder, fs::perms::owner_all, error);
    for (const TableFile& t : tables) {
        fs::create_symlink(fs::absolute(t.path, error), LinkFolder / t.path.filename(), error);
        if (error) {
            remove_folder(LinkFolder);
            return false;
        }
    }
    return true;
}

// The set-up of every table in a child process; answers the ones that passed
// it, and leaves only their links in the folder. Those it died or stalled on, or found answering against themselves,
// join the damaged; those the library would not probe (a name it does not
// give the material, for one) the unusable. A child that died on a table is
// followed by one that no longer sees it, so that a larger table's set-up,
// which may probe it, is not blamed for it.
// False when no child could be started to try them (too many processes, a
// sandbox): untried, no table is taken, and none is called damaged.
bool tables_that_survive(std::vector<TableFile>& sound, std::vector<std::string>& damaged,
                         std::vector<std::string>& unusable) {
    // A stall of the library this long, without a sign of life, is taken for a loop.
    constexpr int STALL_MS = 3000;
    const int count = int(SetUpOrder.size());
    std::vector<int> answers(SetUpOrder.size(), TABLE_UNUSABLE);
    for (int first = 0; first < count;) {
        const int stopped =
            syzygy_run_apart(init_library_to_try, set_up_step, first, count, answers.data(), STALL_MS);
        if (stopped == SYZYGY_NOT_RUN) return false;
        if (stopped < count) answers[size_t(stopped)] = TABLE_DAMAGED;
        for (int i = first; i <= stopped && i < count; i++) {
            std::error_code error;
            if (answers[size_t(i)] != TABLE_SOUND)
                std::filesystem::remove(LinkFolder / SetUpOrder[size_t(i)].path.filename(), error);
        }
        first = stopped + 1;
    }
    for (size_t i = 0; i < SetUpOrder.size(); i++) {
        const TableFile& t = SetUpOrder[i];
        if (answers[i] == TABLE_SOUND)
            sound.push_back(t);
        else
            (answers[i] == TABLE_DAMAGED ? damaged : unusable).push_back(t.path.filename().string());
    }
    return true;
}

void order_for_set_up(std::vector<TableFile> tables) {
    std::stable_sort(tables.begin(), tables.end(),
                     [](const TableFile& a, const TableFile& b) { return a.wdl != b.wdl ? a.wdl : a.men < b.men; });
    SetUpOrder = std::move(tables);
}

void unload_tables() {
    if (TablesLoaded) {
        syzygy_quiet(true);
        Library.init(NO_TABLES_PATH);
        syzygy_quiet(false);
    }
    TablesLoaded = false;
    LargestLoaded = 0;
    LoadedFingerprint.clear();
    LoadedTables.clear();
    remove_link_folders();
}

// The library given the tables of SetUpOrder through LinkFolder, each set up;
// the largest table's men, 0 when it took none.
int load_links() {
    syzygy_quiet(true);
    const bool loaded = init_library_on_links();
    for (int i = 0; loaded && i < int(SetUpOrder.size()); i++) set_up_step(i);
    syzygy_quiet(false);
    return loaded ? int(*Library.largest) : 0;
}

int count_kind(const std::vector<TableFile>& tables, bool wdl) {
    return int(std::count_if(tables.begin(), tables.end(), [wdl](const TableFile& t) { return t.wdl == wdl; }));
}

constexpr const char* DAMAGED = "damaged (cut short or overwritten)";

bool load_tables(const std::string& path) {
    if (!library_ready()) return false;
    FolderScan scan = scan_path(path);
    if (TablesLoaded && scan.missingFolders.empty() && scan.fingerprint == LoadedFingerprint) {
        std::printf("info string SyzygyPath unchanged: the tables loaded stay in use\n");
        return true;
    }
    if (!scan.missingFolders.empty())
        std::printf("info string SyzygyPath: no folder %s\n", scan.missingFolders.c_str());
    const char* const before = TablesLoaded ? "the tables loaded before stay in use" : "no tablebases";
    if (count_kind(scan.tables, true) == 0) {
        report_left_out(scan.damaged, DAMAGED);
        std::printf("info string SyzygyPath: no Syzygy tables in %s; %s\n", path.c_str(), before);
        return false;
    }
    std::filesystem::path previous = LoadedLinkFolder;
    LoadedLinkFolder.clear();
    order_for_set_up(scan.tables);
    std::vector<TableFile> sound;
    std::vector<std::string> unusable;
    if (make_link_folder(SetUpOrder) && !tables_that_survive(sound, scan.damaged, unusable)) {
        remove_folder(LinkFolder);
        LoadedLinkFolder = previous;
        std::printf("info string SyzygyPath: the tables in %s could not be tried (no process could be started); %s\n",
                    path.c_str(), before);
        return false;
    }
    report_left_out(scan.damaged, DAMAGED);
    report_left_out(unusable, "of a kind or name the library cannot use");
    order_for_set_up(sound);
    const int largest = count_kind(sound, true) == 0 ? 0 : load_links();
    if (largest == 0) {
        // The library is left as it was, or given back the tables it had.
        remove_folder(LinkFolder);
        LoadedLinkFolder = previous;
        if (TablesLoaded && count_kind(sound, true) > 0) {
            SetUpOrder = LoadedTables;
            LinkFolder = previous;
            load_links();
            LinkFolder.clear();
        }
        std::printf("info string SyzygyPath: the tables in %s could not be used; %s\n", path.c_str(), before);
        return false;
    }
    remove_folder(previous);
    LoadedLinkFolder = LinkFolder;
    LinkFolder.clear();
    TablesLoaded = true;
    LargestLoaded = largest;
    LoadedFingerprint = scan.fingerprint;
    LoadedTables = SetUpOrder;
    std::printf("info string Syzygy tablebases: %d WDL and %d DTZ tables found, up to %d pieces\n",
                count_kind(sound, true), count_kind(sound, false), LargestLoaded);
    return true;
}

// The current position's boards.
TableBoards table_boards() {
    TableBoards b;
    for (uint64_t occupied = occupancy(); occupied; occupied &= occupied - 1) {
        const int bit = lowest_bit(occupied);
        const int code = BoardSq[square88(bit)];
        const uint64_t mask = uint64_t(1) << bit;
        (colour_of(code) == WHITE ? b.white : b.black) |= mask;
        switch (type_of(code)) {
            case PAWN: b.pawns |= mask; break;
            case KNIGHT: b.knights |= mask; break;
            case BISHOP: b.bishops |= mask; break;
            case ROOK: b.rooks |= mask; break;
            case QUEEN: b.queens |= mask; break;
            default: b.kings |= mask; break;
        }
    }
    return b;
}

unsigned table_ep_square() { return EpSquare ? unsigned(square64(EpSquare)) : 0; }

// The engine's piece type for the library's promotion code.
int promotion_type(unsigned promotes) {
    switch (promotes) {
        case TB_PROMOTES_QUEEN: return QUEEN;
        case TB_PROMOTES_ROOK: return ROOK;
        case TB_PROMOTES_BISHOP: return BISHOP;
        case TB_PROMOTES_KNIGHT: return KNIGHT;
        default: return 0;
    }
}

// The generated move (of the current ply's list) that a root result names.
Move generated_move(unsigned result) {
    const int from = square88(int(TB_GET_FROM(result))), to = square88(int(TB_GET_TO(result)));
    const int promo = promotion_type(TB_GET_PROMOTES(result));
    for (const MoveEntry* e = PlyStack[Ply].moves; e < PlyStack[Ply + 1].moves; e++)
        if (move_from(e->move) == from && move_to(e->move) == to && move_promo(e->move) == promo) return e->move;
    return 0;
}

bool listed(Move move, const Move* moves) {
    for (; *moves; moves++)
        if (same_move(*moves, move)) return true;
    return false;
}

// The plies a win keeps in hand against the fifty-move rule.
constexpr int WIN_MARGIN_PLIES = 10;

struct RankedMove {
    Move move;
    int wdl;
    int dtz;  // plies to the next capture or pawn move, as the tables play it
};

// Of the moves that keep the result, a win or a draw that may still be won
// goes the shortest way to its next capture or pawn move (so that the
// fifty-move counter never runs out on it), a loss the longest.
bool ranks_before(const RankedMove& a, const RankedMove& b) {
    if (a.wdl > WDL_DRAW) return a.dtz < b.dtz;
    if (a.wdl < WDL_DRAW) return a.dtz > b.dtz;
    return false;
}

}  // namespace

int tb_largest() { return LargestLoaded; }

void tb_apply_settings(int probeDepthPlies, bool rule50, int probeLimit, bool allowed) {
    TBProbeDepth = probeDepthPlies * ONE_PLY;
    TBRule50 = rule50 ? 1 : 0;
    const int limit = probeLimit < LargestLoaded ? probeLimit : LargestLoaded;
    TBProbePieces = allowed && limit > 0 ? limit : 0;
}

int tb_wdl_score(int wdl, int ply) {
    const int counted = counted_wdl(wdl);
    if (counted == WDL_WIN) return TB_WIN_SCORE - ply;
    if (counted == WDL_LOSS) return ply - TB_WIN_SCORE;
    return 0;
}

bool tb_set_path(const char* path) {
    if (path_means_none(path)) {
        if (TablesLoaded) std::printf("info string Syzygy tablebases unloaded\n");
        unload_tables();
        return true;
    }
    return load_tables(path);
}

int tb_probe_wdl_here() {
    const unsigned result = probe_wdl(table_boards(), table_ep_square(), Side == WHITE);
    if (result == TB_RESULT_FAILED) return WDL_NONE;
    TBHits++;
    return int(result);
}

namespace {

// The root's moves (those of searchMoves when it names some) with their
// results and distances to zeroing, from the library's root probe; -1 when
// that probe fails (as it does without the DTZ table), 0 when the root is
// mated or stalemated.
int dtz_rated_moves(const Move* searchMoves, RankedMove* rated) {
    static unsigned results[TB_MAX_MOVES];
    const TableBoards b = table_boards();
    const unsigned root = Library.probeRoot(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                            b.pawns, unsigned(Rule50), table_ep_square(), Side == WHITE, results);
    if (root == TB_RESULT_FAILED) return -1;
    // A mated or stalemated root has no move to choose; the search reports it.
    if (root == TB_RESULT_CHECKMATE || root == TB_RESULT_STALEMATE) return 0;
    TBHits++;
    const bool restricted = searchMoves && searchMoves[0];
    int count = 0;
    for (int i = 0; i < TB_MAX_MOVES && results[i] != TB_RESULT_FAILED; i++) {
        const Move move = generated_move(results[i]);
        if (move == 0 || (restricted && !listed(move, searchMoves))) continue;
        rated[count++] = {move, counted_wdl(int(TB_GET_WDL(results[i]))), int(TB_GET_DTZ(results[i]))};
    }
    return count;
}

// Without the DTZ table each move is rated by the WDL table of the position
// it leads to, the opponent's result turned round; how far it is to the next
// capture or pawn move stays unknown. A position after a move that keeps the
// fifty-move counter running is rated as if the counter were new, which may
// take a cursed win for a win. 0 when a move leads out of the tables loaded.
int wdl_rated_moves(const Move* searchMoves, RankedMove* rated) {
    const bool restricted = searchMoves && searchMoves[0];
    int count = 0;
    for (const MoveEntry* e = PlyStack[Ply].moves; e < PlyStack[Ply + 1].moves; e++) {
        const Move move = e->move;
        if (restricted && !listed(move, searchMoves)) continue;
        make_move(move);
        const bool legal = !in_check(XSide);
        const int reply = legal ? tb_probe_wdl_here() : WDL_NONE;
        unmake_move(move);
        if (!legal) continue;
        if (reply == WDL_NONE) return 0;
        rated[count++] = {move, counted_wdl(WDL_WIN - reply), 0};
    }
    return count;
}

}  // namespace

int tb_root_moves(const Move* searchMoves, Move* kept, int& score) {
    if (TBProbePieces == 0 || CastleLost != 15 || __builtin_popcountll(occupancy()) > TBProbePieces)
        return TB_ROOT_OUTSIDE;
    // The main thread's alone, like the probes that fill them.
    static RankedMove ranked[TB_MAX_MOVES];
    gen_moves();
    int count = dtz_rated_moves(searchMoves, ranked);
    const bool by_dtz = count >= 0;
    if (!by_dtz) count = wdl_rated_moves(searchMoves, ranked);
    if (count <= 0) return TB_ROOT_OUTSIDE;
    int best = WDL_NONE;
    for (int i = 0; i < count; i++)
        if (ranked[i].wdl > best) best = ranked[i].wdl;

    // A win with plies to spare before the fifty-move counter runs out leaves
    // the search its choice among the winning moves; closer to it, only the
    // fastest way to the next capture or pawn move is kept (the tables'
    // distances can be a ply or two long, and wasted moves add up).
    int dtz_limit = TB_MAX_PLY * 4;
    if (by_dtz && best == WDL_WIN) {
        int fastest = dtz_limit;
        for (int i = 0; i < count; i++)
            if (ranked[i].wdl == best && ranked[i].dtz < fastest) fastest = ranked[i].dtz;
        dtz_limit = fastest + Rule50 <= 100 - WIN_MARGIN_PLIES ? 100 - WIN_MARGIN_PLIES - Rule50 : fastest;
    }
    // The moves of the best result, in rank order (an insertion sort keeps the
    // library's order among equals).
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (ranked[i].wdl != best || ranked[i].dtz > dtz_limit) continue;
        const RankedMove r = ranked[i];
        int j = n++;
        for (; j > 0 && by_dtz && ranks_before(r, ranked[j - 1]); j--) ranked[j] = ranked[j - 1];
        ranked[j] = r;
    }
    for (int i = 0; i < n; i++) kept[i] = ranked[i].move;
    kept[n] = 0;
    score = tb_wdl_score(best, 0);
    return by_dtz ? TB_ROOT_RANKED : TB_ROOT_KEPT;
}

}  // namespace vornaxel
