// bookbuild [options] INPUT... -o OUTPUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/bookbuild/bookbuild.h"
#include "uci/main.h"

namespace vornaxel {

namespace {

// Goes to standard output for --help and to standard error after a usage error. The limit of 60
// and the defaults are typed out here, so change them together with BOOK_MAX_GAME_PLY and
// BuildOptions.
constexpr const char* USAGE =
    "usage: bookbuild [options] INPUT... -o OUTPUT\n"
    "Builds an opening book for Vornaxel (book.bin) from PGN files and Polyglot\n"
    "books (.bin); each INPUT is told apart by its content.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE   the book to write (required)\n"
    "  --plies N           half-moves taken from the start of each game or book\n"
    "                      tree, 1..60 (default 30)\n"
    "  --min-games N       keep a PGN move only when played in at least N games\n"
    "                      (default 1)\n"
    "  --side SIDE         whose moves are kept: white, black or both (default both)\n"
    "  -h, --help          this text\n";

// Accepts the text only if strtol consumes all of it: "12x" stops at the x and is refused, as is
// an empty text. A number too large for long comes back as the largest long, which is above high.
// On failure out keeps its old value.
bool read_number(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    out = int(v);
    return true;
}

// Returns the exit status 2, so callers can pass it straight on; failures in reading or writing
// give 1 instead.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "bookbuild: %s\n%s", what.c_str(), USAGE);
    return 2;
}

// Binary mode keeps the bytes as they are on disk, which the byte offsets in error messages rely
// on. An empty file counts as read and gives an empty string.
bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return !in.bad();
}

}  // namespace

int bookbuild_main(int argc, char** argv) {
    BuildOptions options;
    std::vector<std::string> inputs;
    std::string output;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            if (!has_value) return usage_error(arg + " needs a file name");
            output = argv[++i];
        } else if (arg == "--plies") {
            // The test for a value comes first, so argv is not read past its last argument.
            if (!has_value || !read_number(argv[++i], 1, BOOK_MAX_GAME_PLY, options.plies))
                return usage_error("--plies needs a number from 1 to 60");
        } else if (arg == "--min-games") {
            if (!has_value || !read_number(argv[++i], 1, 1000000000, options.minGames))
                return usage_error("--min-games needs a positive number");
        } else if (arg == "--side") {
            // A missing value becomes an empty string, which matches no side and ends in the usage
            // error below.
            const std::string side = has_value ? argv[++i] : "";
            if (side == "white") options.sides = BUILD_SIDE_WHITE;
            else if (side == "black") options.sides = BUILD_SIDE_BLACK;
            else if (side == "both") options.sides = BUILD_SIDE_WHITE | BUILD_SIDE_BLACK;
            else return usage_error("--side needs white, black or both");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and is taken as an input name.
            return usage_error("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) return usage_error("no input files");
    if (output.empty()) return usage_error("no output file (-o OUTPUT)");

    // Has to come before the readers, which work with the engine's board and keys.
    init_tables();
    BookTally tally;
    BuildSummary summary;
    // All inputs add to the same tally, so a move found in two files is counted from both. One bad
    // input ends the run before write_book is reached.
    for (const std::string& input : inputs) {
        std::string bytes, error;
        if (!read_file(input, bytes)) {
            std::fprintf(stderr, "bookbuild: %s: cannot be read\n", input.c_str());
            return 1;
        }
        const bool ok = looks_binary(bytes) ? read_polyglot(bytes, input, options, tally, summary, error)
                                            : read_pgn(bytes, input, options, tally, summary, error);
        if (!ok) {
            std::fprintf(stderr, "bookbuild: %s\n", error.c_str());
            return 1;
        }
    }
    const std::vector<BookEntry> records = book_records(tally, options, summary);
    std::string error;
    if (!write_book(output, records, error)) {
        std::fprintf(stderr, "bookbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", summary_line(summary, output).c_str());
    return 0;
}

}  // namespace vornaxel
