#include "search/tablebase.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/syzygy_library.h"

// The library's header gives the names, types and result layout; the library
// itself is opened at run time (platform/syzygy_library.h). A machine built
// without the header (make EXE=NAME where libfathom-dev is missing, the
// Windows build) has no tablebases and says so.
#if __has_include(<tbprobe.h>)
#include <tbprobe.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#define VORNAXEL_SYZYGY 1
#else
#define VORNAXEL_SYZYGY 0
#endif

namespace vornaxel {

int TBProbeDepth = ONE_PLY;
int TBRule50 = 1;
int TBProbePieces = 0;
constinit thread_local Relaxed<uint64_t> TBHits;

namespace {

int LargestLoaded = 0;

bool path_means_none(const char* path) { return path[0] == '\0' || std::strcmp(path, "<empty>") == 0; }

// Without the fifty-move rule a cursed win is a win and a blessed loss a loss.
int counted_wdl(int wdl) {
    if (TBRule50) return wdl;
    return wdl == WDL_CURSED_WIN ? WDL_WIN : wdl == WDL_BLESSED_LOSS ? WDL_LOSS : wdl;
}

#if VORNAXEL_SYZYGY

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

// What the folders of a path hold, counted before the library sees them, so
// that the info string can name what it found and what it could not use.
struct FolderScan {
    int wdl = 0;
    int dtz = 0;
    int damaged = 0;
    std::string firstDamaged;
    std::string missingFolders;
};

bool has_suffix(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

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

void scan_folder(const std::string& folder, FolderScan& scan) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        scan.missingFolders += (scan.missingFolders.empty() ? "" : ", ") + folder;
        return;
    }
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool wdl = has_suffix(name, ".rtbw");
        if (!wdl && !has_suffix(name, ".rtbz")) continue;
        std::error_code size_error;
        const uintmax_t size = it->file_size(size_error);
        if (size_error || !table_file_intact(it->path(), wdl, size)) {
            if (scan.damaged++ == 0) scan.firstDamaged = name;
            continue;
        }
        (wdl ? scan.wdl : scan.dtz)++;
    }
}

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

void report_damaged(const FolderScan& scan) {
    if (scan.damaged == 1)
        std::printf("info string SyzygyPath: the table %s is damaged (cut short or overwritten) and not used\n",
                    scan.firstDamaged.c_str());
    else if (scan.damaged > 1)
        std::printf("info string SyzygyPath: %d tables are damaged (cut short or overwritten) and not used, "
                    "the first %s\n",
                    scan.damaged, scan.firstDamaged.c_str());
}

// The library's entry points. The header's probe functions are inline
// wrappers that refuse castling rights and a fifty-move counter above 0 and
// call these: the callers here make the same tests first.
struct ProbingLibrary {
    decltype(&tb_init) init = nullptr;
    decltype(&tb_probe_wdl_impl) probeWdl = nullptr;
    decltype(&tb_probe_root_impl) probeRoot = nullptr;
    unsigned* largest = nullptr;
};
ProbingLibrary Library;
bool TablesLoaded = false;

// Debian's build of the library takes no lock of its own (it calls no thread
// function at all), yet it maps a table at its first probe: two search
// threads that met an unmapped table at once broke it, and the engine with
// it. Probes are made one at a time; they are rare outside the endings.
std::mutex ProbeLock;

template <class F>
void bind(F& function, const char* name) {
    function = reinterpret_cast<F>(syzygy_library_symbol(name));
}

bool library_ready() {
    if (Library.largest) return true;
    if (!syzygy_library_open()) return false;
    ProbingLibrary found;
    bind(found.init, "tb_init");
    bind(found.probeWdl, "tb_probe_wdl_impl");
    bind(found.probeRoot, "tb_probe_root_impl");
    found.largest = static_cast<unsigned*>(syzygy_library_symbol("TB_LARGEST"));
    if (!found.init || !found.probeWdl || !found.probeRoot || !found.largest) return false;
    Library = found;
    return true;
}

// The library frees the tables it holds when it is given new ones, and a
// path without tables leaves it with none. Its tb_free is not used: the
// library is not fit to load or probe again after it.
constexpr const char* NO_TABLES_PATH = "/dev/null";

void unload_tables() {
    if (TablesLoaded) Library.init(NO_TABLES_PATH);
    TablesLoaded = false;
    LargestLoaded = 0;
}

bool load_tables(const std::string& path) {
    if (!library_ready()) {
        std::printf("info string SyzygyPath: %s; no tablebases\n", syzygy_library_missing_reason());
        return false;
    }
    const FolderScan scan = scan_path(path);
    if (!scan.missingFolders.empty())
        std::printf("info string SyzygyPath: no folder %s\n", scan.missingFolders.c_str());
    report_damaged(scan);
    if (scan.wdl == 0) {
        std::printf("info string SyzygyPath: no Syzygy tables in %s; %s\n", path.c_str(),
                    TablesLoaded ? "the tables loaded before stay in use" : "no tablebases");
        return false;
    }
    TablesLoaded = true;
    const bool loaded = Library.init(path.c_str());
    LargestLoaded = loaded ? int(*Library.largest) : 0;
    if (LargestLoaded == 0) {
        unload_tables();
        std::printf("info string SyzygyPath: the tables in %s could not be loaded; no tablebases\n", path.c_str());
        return true;
    }
    std::printf("info string Syzygy tablebases: %d WDL and %d DTZ tables found, up to %d pieces\n", scan.wdl,
                scan.dtz, LargestLoaded);
    return true;
}

// The position as the library takes it: a set of squares (a1 = bit 0) for
// each colour and each kind of man.
struct TableBoards {
    uint64_t white = 0, black = 0, kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;
};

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

#endif  // VORNAXEL_SYZYGY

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

#if VORNAXEL_SYZYGY

bool tb_set_path(const char* path) {
    if (path_means_none(path)) {
        if (TablesLoaded) std::printf("info string Syzygy tablebases unloaded\n");
        unload_tables();
        return true;
    }
    return load_tables(path);
}

int tb_probe_wdl_here() {
    const TableBoards b = table_boards();
    const std::lock_guard one_at_a_time(ProbeLock);
    const unsigned result = Library.probeWdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                             b.pawns, table_ep_square(), Side == WHITE);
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
    unsigned root;
    {
        const std::lock_guard one_at_a_time(ProbeLock);
        root = Library.probeRoot(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                 unsigned(Rule50), table_ep_square(), Side == WHITE, results);
    }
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

#else  // no probing library in this build

bool tb_set_path(const char* path) {
    if (path_means_none(path)) return true;
#ifdef _WIN32
    std::printf("info string SyzygyPath: %s; no tablebases\n", syzygy_library_missing_reason());
#else
    std::printf("info string SyzygyPath: this engine was built without the Syzygy library (libfathom-dev); "
                "no tablebases\n");
#endif
    return false;
}

int tb_probe_wdl_here() { return WDL_NONE; }

int tb_root_moves(const Move*, Move*, int&) { return TB_ROOT_OUTSIDE; }

#endif

}  // namespace vornaxel
