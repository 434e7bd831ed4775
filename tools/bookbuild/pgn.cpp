// PGN games: tag pairs, movetext with comments, variations, glyphs and
// annotations; SAN moves resolved against the engine's legal moves.
#include <cctype>
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "tools/bookbuild/bookbuild.h"

namespace vornaxel {

namespace {

// In the number fields -1 means the text did not say; promo uses 0 for that. The piece starts as
// PAWN because a SAN without a piece letter is a pawn move.
struct San {
    bool castle = false;
    bool longCastle = false;
    int piece = PAWN;
    int fromFile = -1;
    int fromRank = -1;
    int to = -1;
    int promo = 0;
};

// Only capitals match, which keeps the "b" of "bxc3" a file and not a bishop. The 0 doubles as "no
// piece letter" for callers.
int piece_of_letter(char c) {
    switch (c) {
        case 'K': return KING;
        case 'Q': return QUEEN;
        case 'R': return ROOK;
        case 'B': return BISHOP;
        case 'N': return KNIGHT;
        case 'P': return PAWN;
        default: return 0;
    }
}

// Reads the shape of a SAN move (check and mate marks and attached annotations
// allowed); false when the text is no move at all.
bool parse_san(const std::string& token, San& san) {
    std::string t = token;
    while (!t.empty() && std::strchr("+#!?", t.back())) t.pop_back();
    if (t == "O-O" || t == "0-0" || t == "O-O-O" || t == "0-0-0") {
        san.castle = true;
        // The long forms have five characters and the short ones three.
        san.longCastle = t.size() == 5;
        return true;
    }
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "ep") == 0) t.resize(t.size() - 2);  // "exd6ep"
    size_t i = 0;
    if (i < t.size() && piece_of_letter(t[i])) san.piece = piece_of_letter(t[i++]);
    // Promotion at the end: "=Q", "Q" or "=q".
    if (t.size() >= i + 3) {
        const char last = char(std::toupper(static_cast<unsigned char>(t.back())));
        const int p = piece_of_letter(last);
        // The character before the letter must be "=" or a digit, so "e8Q" and "exd8=Q" both
        // qualify. Both the letter and any "=" are then removed, leaving plain squares for the
        // loop below.
        if (p && p != KING && p != PAWN && (t[t.size() - 2] == '=' || std::isdigit(static_cast<unsigned char>(t[t.size() - 2])))) {
            san.promo = p;
            t.pop_back();
            if (t.back() == '=') t.pop_back();
        }
    }
    std::string rest;
    // Only coordinates survive: "Nbxd7" leaves "bd7" and "e2-e4" leaves "e2e4". Anything else
    // makes the text no move, and the caller may still accept it as an annotation.
    for (; i < t.size(); i++) {
        const char c = t[i];
        if (c == 'x' || c == ':' || c == '-') continue;
        if (!((c >= 'a' && c <= 'h') || (c >= '1' && c <= '8'))) return false;
        rest += c;
    }
    if (rest.size() < 2 || rest.size() > 4) return false;
    const char tf = rest[rest.size() - 2], tr = rest[rest.size() - 1];
    if (tf < 'a' || tf > 'h' || tr < '1' || tr > '8') return false;
    // Squares are numbered rank * 16 + file, as on the engine's board: d7 is 6 * 16 + 3 = 99.
    san.to = (tr - '1') * 16 + (tf - 'a');
    // What precedes the last two characters narrows the origin: a file, a rank, or a file followed
    // by a rank, each at most once. For "bd7" only fromFile is set, to 1.
    for (size_t k = 0; k + 2 < rest.size(); k++) {
        const char c = rest[k];
        if (c >= 'a' && c <= 'h' && san.fromFile < 0 && san.fromRank < 0) san.fromFile = c - 'a';
        else if (c >= '1' && c <= '8' && san.fromRank < 0) san.fromRank = c - '1';
        else return false;
    }
    if (san.promo && san.piece != PAWN) return false;
    return true;
}

// The one legal move of the position that the SAN names, or 0 (none or several).
Move resolve_san(const San& san) {
    // The generators fill the list from this pointer, and its end is read from the next ply's
    // entry. The checkers must be found first, as they decide which generator runs.
    PlyStack[Ply].moves = MoveStack;
    PlyStack[Ply].checkers = find_checkers(PlyStack[Ply].checkerSq);
    if (PlyStack[Ply].checkers) gen_evasions();
    else gen_moves();
    Move found = 0;
    int count = 0;
    for (MoveEntry* e = PlyStack[Ply].moves; e < PlyStack[Ply + 1].moves; e++) {
        const Move m = e->move;
        // Illegal candidates must go before the count, or a pinned second knight would make a
        // clear "Ne2" ambiguous.
        if (!is_legal(m)) continue;
        if (san.castle) {
            // A castling move is told by the king's destination: file 2, the c-file, is the long
            // side.
            if (!(m & MOVE_CASTLE) || (file_of(move_to(m)) == 2) != san.longCastle) continue;
        } else {
            if (m & MOVE_CASTLE) continue;
            // The promotion must agree exactly, so a pawn move to the last rank written without a
            // piece finds nothing. Whether the move captures is not compared, since parse_san
            // dropped the "x".
            if (move_piece(m) != san.piece || move_to(m) != san.to || move_promo(m) != san.promo) continue;
            if (san.fromFile >= 0 && file_of(move_from(m)) != san.fromFile) continue;
            if (san.fromRank >= 0 && rank_of(move_from(m)) != san.fromRank) continue;
        }
        found = m;
        count++;
    }
    return count == 1 ? found : 0;
}

bool is_result(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

// Evaluation symbols and move marks standing alone: "!", "?!", "+-", "=", "e.p." ...
bool is_annotation(const std::string& t) {
    if (t == "e.p." || t == "ep") return true;
    // Bytes from 0x80 up pass as well, which admits evaluation symbols written in UTF-8.
    for (unsigned char c : t)
        if (!std::strchr("!?+-=/~", c) && c < 0x80) return false;
    return t != "--";
}

bool is_null_move(const std::string& t) { return t == "--" || t == "Z0" || t == "0000" || t == "@@"; }

// "KQkq" in a Chess960 FEN means the outermost rooks; the engine reads rook files.
std::string castling_as_files(const std::string& fen) {
    // Splitting on any white space and joining with single spaces also evens out the spacing of a
    // FEN whose rights are rewritten. Input that cannot be interpreted is returned unchanged, for
    // try_set_fen to judge.
    std::vector<std::string> fields;
    size_t p = 0;
    while (p < fen.size()) {
        while (p < fen.size() && std::isspace(static_cast<unsigned char>(fen[p]))) p++;
        size_t q = p;
        while (q < fen.size() && !std::isspace(static_cast<unsigned char>(fen[q]))) q++;
        if (q > p) fields.push_back(fen.substr(p, q - p));
        p = q;
    }
    if (fields.size() < 3 || fields[2] == "-") return fen;
    // Back ranks from the placement field.
    std::string rank1, rank8;
    {
        std::vector<std::string> ranks;
        size_t a = 0;
        const std::string& pl = fields[0];
        // FEN lists the ranks from the eighth down, so ranks[0] is Black's back rank and ranks[7]
        // White's. The last one has no slash after it and is added separately.
        for (size_t b; (b = pl.find('/', a)) != std::string::npos; a = b + 1) ranks.push_back(pl.substr(a, b - a));
        ranks.push_back(pl.substr(a));
        if (ranks.size() != 8) return fen;
        auto expand = [](const std::string& r) {
            std::string out;
            for (char c : r) {
                // One dot for each empty square makes the string index equal the file: "R3K2R"
                // becomes "R...K..R".
                if (c >= '1' && c <= '8') out.append(size_t(c - '0'), '.');
                else out += c;
            }
            return out;
        };
        rank8 = expand(ranks[0]);
        rank1 = expand(ranks[7]);
        if (rank1.size() != 8 || rank8.size() != 8) return fen;
    }
    std::string rights;
    for (char c : fields[2]) {
        const bool white = c == 'K' || c == 'Q';
        // Other letters, such as rights already given as files, pass through.
        if (c != 'K' && c != 'Q' && c != 'k' && c != 'q') {
            rights += c;
            continue;
        }
        const std::string& rank = white ? rank1 : rank8;
        const char king = white ? 'K' : 'k', rook = white ? 'R' : 'r';
        const int k = int(rank.find(king));
        // A failed find becomes -1 in the int; without a king on the back rank the right is
        // dropped.
        if (k < 0) continue;
        int file = -1;
        if (c == 'K' || c == 'k') {
            // The search runs from the edge towards the king and stops at the first rook, the
            // outermost. For ".R..K.R." K becomes "G" and, from the other edge, Q becomes "B".
            for (int f = 7; f > k && file < 0; f--)
                if (rank[size_t(f)] == rook) file = f;
        } else {
            for (int f = 0; f < k && file < 0; f++)
                if (rank[size_t(f)] == rook) file = f;
        }
        if (file >= 0) rights += char((white ? 'A' : 'a') + file);
    }
    // If every right was dropped, a dash keeps the field in place; an empty one would shift those
    // after it.
    fields[2] = rights.empty() ? "-" : rights;
    std::string out;
    for (const auto& f : fields) out += (out.empty() ? "" : " ") + f;
    return out;
}

// A missing or empty variant counts as standard chess. The copy is taken by value because it is
// lowercased for the comparison.
bool known_variant(std::string v) {
    for (auto& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v.empty() || v == "standard" || v == "chess" || v == "chess960" || v == "chess 960" ||
           v == "fischerandom" || v == "fischer random" || v == "960" || v == "frc" || v == "from position";
}

// A move waits here until its game ends, because only then is the result known. Key and side are
// those before the move was made.
struct PlayedMove {
    uint64_t key;
    int code;  // -1: a rook promotion
    int side;
};

// One game as it is read.
struct Game {
    std::map<std::string, std::string> tags;
    bool started = false;   // the start position is set up
    // Once false, later moves are ignored, but those already taken still enter the tally.
    bool usable = true;     // moves are still being taken
    bool hasContent = false;  // moves or variations: a tag after them begins the next game
    std::vector<PlayedMove> moves;
    std::string endResult;
};

// A single pass over the text: run tells the elements apart by their first character, play follows
// the main line on the engine's global board, and finish_game moves the collected moves into the
// tally. As there is one board, a game must be finished before the next is set up.
class PgnReader {
public:
    PgnReader(const std::string& text, const std::string& name, const BuildOptions& options, BookTally& tally,
              BuildSummary& summary)
        : s_(text), name_(name), options_(options), tally_(tally), summary_(summary) {}

    bool run(std::string& error) {
        if (s_.compare(0, 3, "\xef\xbb\xbf") == 0) i_ = 3;  // a UTF-8 byte order mark
        int depth = 0;  // variation nesting
        int variationLine = 0;
        while (true) {
            skip_space();
            if (i_ >= s_.size()) break;
            const char c = s_[i_];
            if (c == '%' && at_line_start()) {
                skip_to_eol();
            } else if (c == '[' && depth == 0) {
                // A new tag section also ends a game that has no result token. Consecutive tags do
                // not, since neither flag is set until movetext appears.
                if (game_.started || game_.hasContent) finish_game();
                if (!read_tag(error)) return false;
            } else if (c == '{') {
                const int opened = line_;
                // Brace comments do not nest: the first closing brace ends them.
                const size_t close = s_.find('}', i_);
                if (close == std::string::npos) return fail(error, opened, "comment '{' is never closed");
                advance_to(close + 1);
            } else if (c == ';') {
                skip_to_eol();
            } else if (c == '(') {
                // The line of the outermost parenthesis is kept for the error at the end of the
                // text.
                if (depth++ == 0) variationLine = line_;
                i_++;
                game_.hasContent = true;
            } else if (c == ')') {
                if (depth == 0) return fail(error, line_, "')' without a variation to close");
                depth--;
                i_++;
            } else if (c == '$') {
                size_t j = i_ + 1;
                while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) j++;
                if (j == i_ + 1) return fail(error, line_, "'$' without a glyph number");
                i_ = j;
            } else {
                // Taken before reading, so an error names the line where the token begins.
                const int at = line_;
                std::string token = read_token();
                if (!token_in_movetext(token, depth, at, error)) return false;
            }
        }
        if (depth != 0) return fail(error, variationLine, "variation '(' is never closed");
        // The last game may lack a result token, and one of tags alone still counts as a game.
        if (game_.started || game_.hasContent || !game_.tags.empty()) finish_game();
        return true;
    }

private:
    bool token_in_movetext(std::string token, int depth, int line, std::string& error) {
        // Move numbers: "12.", "12...", and "12.e4" written together.
        size_t k = 0;
        while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) k++;
        // Digits are removed only when a dot follows, so "1-0", "0-0" and "0000" stay whole.
        // "12...Nf6" becomes "Nf6", and "12." leaves nothing.
        if (k > 0 && k < token.size() && token[k] == '.') {
            while (k < token.size() && token[k] == '.') k++;
            token = token.substr(k);
            if (token.empty()) return true;
        }
        if (token.find_first_not_of('.') == std::string::npos) return true;  // "..."
        if (is_result(token)) {
            // A result inside a variation belongs to the side line and must not end the game.
            if (depth == 0) {
                game_.endResult = token;
                finish_game();
            }
            return true;
        }
        if (is_null_move(token)) {
            game_.hasContent = true;
            // Testing usable first means a game is counted under one reason for its cut, not again
            // for a later null move.
            if (depth == 0 && game_.usable) {
                game_.usable = false;
                summary_.nullMoveGames++;
            }
            return true;
        }
        San san;
        // The move is tried before the annotation, and text that is neither stops the whole file.
        // Moves in variations must pass this test of shape too, although they are never played.
        if (!parse_san(token, san)) {
            if (is_annotation(token)) return true;
            return fail(error, line, "'" + token + "' is not a move");
        }
        game_.hasContent = true;
        if (depth > 0) return true;  // side lines are not the game
        play(san);
        return true;
    }

    void play(const San& san) {
        // The board is set up at the first main-line move, when the tags are complete. The usable
        // test has to follow, since start_game may reject the game.
        if (!game_.started) start_game();
        if (!game_.usable) return;
        // Reaching the ply limit is a normal end and adds to no skip counter.
        if (int(game_.moves.size()) >= options_.plies) {
            game_.usable = false;
            return;
        }
        const Move m = resolve_san(san);
        if (!m) {
            game_.usable = false;
            summary_.illegalGames++;
            return;
        }
        // This must come before make_move, which changes the position: the key and side have to
        // describe the board on which the move was chosen.
        game_.moves.push_back({HashKey & BOOK_KEY_MASK, book_move_code(m), Side});
        make_move(m);
    }

    void start_game() {
        game_.started = true;
        const auto variant = game_.tags.find("Variant");
        // The variant is checked before the FEN, so a game of another variant is not also counted
        // for its position.
        if (variant != game_.tags.end() && !known_variant(variant->second)) {
            game_.usable = false;
            summary_.badVariant++;
            return;
        }
        const auto fen = game_.tags.find("FEN");
        if (fen == game_.tags.end()) {
            set_fen(START_FEN);
        } else if (!try_set_fen(castling_as_files(fen->second).c_str())) {
            game_.usable = false;
            summary_.badFen++;
        }
        // The walk through each game starts at the bottom of PlyStack, where resolve_san builds
        // its list.
        Ply = 0;
    }

    void finish_game() {
        // A game without main-line moves was never set up; doing it now lets a bad variant or FEN
        // still be counted.
        if (!game_.started) start_game();
        summary_.games++;
        std::string result = game_.endResult;
        // A valid Result tag takes precedence over the token that ended the movetext.
        if (const auto t = game_.tags.find("Result"); t != game_.tags.end() && is_result(t->second)) result = t->second;
        // Anything but a decisive result gives -1, so "*" or no result at all is tallied as a
        // draw.
        const int winner = result == "1-0" ? WHITE : result == "0-1" ? BLACK : -1;
        for (const PlayedMove& pm : game_.moves) {
            // The filter looks at who made the move, so one game can supply moves for one side
            // only.
            if (!(options_.sides & (pm.side == WHITE ? BUILD_SIDE_WHITE : BUILD_SIDE_BLACK))) continue;
            if (pm.code < 0) {
                summary_.rookPromotions++;
                continue;
            }
            MoveTally& t = tally_[pm.key][uint16_t(pm.code)];
            t.games++;
            if (winner == pm.side) t.wins++;
            else if (winner < 0) t.draws++;
        }
        // A fresh Game clears tags, flags and moves; otherwise a FEN would carry over to the next
        // game.
        game_ = Game();
    }

    bool read_tag(std::string& error) {
        const int at = line_;
        i_++;  // '['
        skip_space_in_line();
        const size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) i_++;
        const std::string name = s_.substr(start, i_ - start);
        skip_space_in_line();
        if (name.empty() || i_ >= s_.size() || s_[i_] != '"') return fail(error, at, "malformed tag pair");
        i_++;
        std::string value;
        // A value may not run past its line, so a missing quote is reported where it happened and
        // no line needs counting here.
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\n') {
            // A backslash is dropped only before a quote or another backslash; elsewhere it is
            // part of the value.
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && (s_[i_ + 1] == '"' || s_[i_ + 1] == '\\')) i_++;
            value += s_[i_++];
        }
        if (i_ >= s_.size() || s_[i_] != '"') return fail(error, at, "tag value is not closed");
        i_++;
        skip_space_in_line();
        if (i_ >= s_.size() || s_[i_] != ']') return fail(error, at, "tag pair is not closed");
        i_++;
        // A repeated tag overwrites the earlier value.
        game_.tags[name] = value;
        return true;
    }

    std::string read_token() {
        const size_t start = i_;
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) && !std::strchr("{}();[]$", s_[i_]))
            i_++;
        // At least one character is always consumed, without which run would stay on the same spot
        // forever.
        if (i_ == start) i_++;  // a lone '}' or ']'
        return s_.substr(start, i_ - start);
    }

    // Returns false so that callers can report and leave in one statement.
    bool fail(std::string& error, int line, const std::string& what) {
        error = name_ + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool at_line_start() const { return i_ == 0 || s_[i_ - 1] == '\n'; }
    void skip_space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
            if (s_[i_] == '\n') line_++;
            i_++;
        }
    }
    void skip_space_in_line() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) i_++;
    }
    void skip_to_eol() {
        const size_t nl = s_.find('\n', i_);
        // The newline itself is left for skip_space, which counts it.
        i_ = nl == std::string::npos ? s_.size() : nl;
    }
    // Used for stretches that may span lines, so that later errors still name the right one.
    void advance_to(size_t end) {
        for (; i_ < end; i_++)
            if (s_[i_] == '\n') line_++;
    }

    const std::string& s_;
    const std::string& name_;
    const BuildOptions& options_;
    BookTally& tally_;
    BuildSummary& summary_;
    size_t i_ = 0;
    int line_ = 1;
    Game game_;
};

}  // namespace

// On failure the games finished before the error are already in the tally and the summary.
bool read_pgn(const std::string& text, const std::string& name, const BuildOptions& options, BookTally& tally,
              BuildSummary& summary, std::string& error) {
    return PgnReader(text, name, options, tally, summary).run(error);
}

}  // namespace vornaxel
