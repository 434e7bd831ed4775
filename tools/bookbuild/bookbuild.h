// The book builder: turns PGN games or a Polyglot opening book into the engine's
// "book.bin", with the engine's own board, keys and move generation.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "book/book.h"

namespace vornaxel {

constexpr int BUILD_SIDE_WHITE = 1, BUILD_SIDE_BLACK = 2;

struct BuildOptions {
    int plies = 30;            // half-moves taken from the start of each game (1..60)
    int minGames = 1;          // a PGN move needs at least this many games
    int sides = BUILD_SIDE_WHITE | BUILD_SIDE_BLACK;  // whose moves are kept
};

// What the inputs say about one move of one position.
struct MoveTally {
    uint64_t games = 0;  // PGN games in which it was played here
    uint64_t wins = 0;   // ... and won by the side that played it
    uint64_t draws = 0;  // ... drawn, or with an unknown result
    uint64_t polyglotWeight = 0;
};

// By book key part (HashKey with its low 16 bits clear), then by 16-bit book move.
using BookTally = std::map<uint64_t, std::map<uint16_t, MoveTally>>;

struct BuildSummary {
    uint64_t games = 0;            // PGN games read
    uint64_t polyglotEntries = 0;  // Polyglot records read
    uint64_t positions = 0;        // written
    uint64_t moves = 0;            // records written
    uint64_t badFen = 0;           // games skipped: FEN tag not a playable position
    uint64_t badVariant = 0;       // games skipped: a variant other than chess and Chess960
    uint64_t illegalGames = 0;     // games cut at an illegal or ambiguous move
    uint64_t nullMoveGames = 0;    // games cut at a null move
    uint64_t rookPromotions = 0;   // moves that cannot be stored
    uint64_t illegalEntries = 0;   // Polyglot moves that are not legal in their position
    uint64_t zeroWeights = 0;      // Polyglot moves of weight 0 (never to be played)
    uint64_t polyglotReached = 0;  // Polyglot records met on the walk from the start position
    uint64_t unreachedEntries = 0; // ... and those it never met (other positions, or too deep)
    uint64_t rareMoves = 0;        // moves played in fewer than minGames games
    uint64_t overflowMoves = 0;    // moves beyond the 64 heaviest of a position
};

// The Polyglot key of the engine's current position.
uint64_t polyglot_key();

// Both readers add to the tally; on unreadable input they return false with a
// message that names the file and the line or byte offset.
bool read_pgn(const std::string& text, const std::string& name, const BuildOptions& options, BookTally& tally,
              BuildSummary& summary, std::string& error);
bool read_polyglot(const std::string& bytes, const std::string& name, const BuildOptions& options,
                   BookTally& tally, BuildSummary& summary, std::string& error);
// A Polyglot book is binary; PGN is text.
bool looks_binary(const std::string& bytes);

// The move weight written to the book (see README): PGN games count by how often
// and how well the move was played, Polyglot weights are taken as they are.
uint64_t tally_weight(const MoveTally& t);

// The book's records: sorted by key part, the heaviest move of a position first,
// at most 64 a position, weights scaled so that each position's sum fits 32 bits.
std::vector<BookEntry> book_records(const BookTally& tally, const BuildOptions& options, BuildSummary& summary);

// Writes the records through a temporary file renamed over the target, so that
// a failed run never leaves a partial book.
bool write_book(const std::string& path, const std::vector<BookEntry>& records, std::string& error);

std::string summary_line(const BuildSummary& summary, const std::string& output);

// The command line: bookbuild [options] INPUT... -o OUTPUT. Returns the exit status.
int bookbuild_main(int argc, char** argv);

}  // namespace vornaxel
