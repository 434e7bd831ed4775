// The book file: records in key order, the heaviest moves of each position first.
#include <algorithm>

#include "platform/datafile.h"
#include "tools/bookbuild/bookbuild.h"

namespace vornaxel {

// The imported weight and the score from games add up. Ten games with 6 wins and 2 draws give 100
// * 14 / 20 = 70 percent, so 10 * 71 = 710; ten losses still give 10.
uint64_t tally_weight(const MoveTally& t) {
    uint64_t weight = t.polyglotWeight;
    // A move known only from a Polyglot book has no games; the test keeps the division below from
    // dividing by zero.
    if (t.games) {
        // Frequency times result: games × (1 + the percentage the mover scored),
        // so a move that only lost keeps a small chance, a popular winning one a large.
        const uint64_t percent = (100 * (2 * t.wins + t.draws)) / (2 * t.games);
        weight += t.games * (1 + percent);
    }
    return weight;
}

// Nothing here sorts by key: positions come out in the order the tally iterates, so its container
// must keep ascending keys. The counts are added to the summary, not reset.
std::vector<BookEntry> book_records(const BookTally& tally, const BuildOptions& options, BuildSummary& summary) {
    std::vector<BookEntry> records;
    struct Candidate {
        uint16_t move;
        uint64_t weight;
    };
    for (const auto& [key, moves] : tally) {
        std::vector<Candidate> list;
        for (const auto& [move, t] : moves) {
            // Any Polyglot weight exempts a move from the minimum number of games.
            if (t.polyglotWeight == 0 && t.games < uint64_t(options.minGames)) {
                summary.rareMoves++;
                continue;
            }
            list.push_back({move, tally_weight(t)});
        }
        // Must precede the cut below, which drops from the end. Being stable, it leaves equal
        // weights in tally order.
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
        if (list.size() > size_t(MAX_BOOK_CANDIDATES)) {
            summary.overflowMoves += list.size() - size_t(MAX_BOOK_CANDIDATES);
            list.resize(size_t(MAX_BOOK_CANDIDATES));
        }
        // A position whose moves were all too rare gets no record and is not counted.
        if (list.empty()) continue;
        // The engine draws a 32-bit number modulo the position's sum: keep the sum
        // within 32 bits, every weight at least 1.
        uint64_t total = 0;
        // Summed after the cut, so dropped moves do not affect the scaling.
        for (const auto& c : list) total += c.weight;
        // A total below UINT32_MAX gives 1 and leaves weights unchanged; 10,000,000,000 gives 2 +
        // 1 = 3, turning a weight of 6,000,000,000 into 2,000,000,000.
        const uint64_t divisor = total / UINT32_MAX + 1;
        summary.positions++;
        for (const auto& c : list) {
            BookEntry e;
            book_encode(key, c.move, uint32_t(std::max<uint64_t>(1, c.weight / divisor)), 1, e);
            records.push_back(e);
            summary.moves++;
        }
    }
    return records;
}

bool write_book(const std::string& path, const std::vector<BookEntry>& records, std::string& error) {
    // Records are written as their raw bytes, so the memory layout of BookEntry is the file
    // format.
    if (write_file_atomically(path.c_str(), records.data(), records.size() * sizeof(BookEntry))) return true;
    error = path + ": cannot be written";
    return false;
}

std::string summary_line(const BuildSummary& s, const std::string& output) {
    auto n = [](uint64_t v) { return std::to_string(v); };
    std::string line = n(s.games) + " games and " + n(s.polyglotEntries) + " Polyglot entries read; " +
                       n(s.positions) + " positions and " + n(s.moves) + " moves written to " + output;
    // The last text spells out its limit while the cut uses MAX_BOOK_CANDIDATES; change both
    // together.
    const std::pair<uint64_t, const char*> skipped[] = {
        {s.badFen, "games with a FEN that is not a playable position"},
        {s.badVariant, "games of another variant"},
        {s.illegalGames, "games cut at an illegal or ambiguous move"},
        {s.nullMoveGames, "games cut at a null move"},
        {s.rookPromotions, "rook promotions (no book code)"},
        {s.illegalEntries, "Polyglot moves not legal in their position"},
        {s.zeroWeights, "Polyglot moves of weight 0"},
        {s.unreachedEntries, "Polyglot entries not reached from the start position within the plies"},
        {s.rareMoves, "moves played in too few games"},
        {s.overflowMoves, "moves beyond the 64 heaviest of a position"},
    };
    std::string skips;
    for (const auto& [count, what] : skipped)
        if (count) skips += (skips.empty() ? "" : ", ") + n(count) + " " + what;
    return line + "; skipped: " + (skips.empty() ? "nothing" : skips);
}

}  // namespace vornaxel
