/*
 * Turns FEN text into the global board state and back, copies that state to and from a
 * PositionRecord, and rebuilds the root entry of PlyStack from it. A FEN is parsed in two stages:
 * placement and side go into a scratch board and are checked there, then the globals are filled
 * and the castling, en passant and counter fields are read against the new board. The order
 * matters, because piece lists come before king lookups, and rights and en passant before the hash
 * keys. Squares are numbered rank * 16 + file, so a1 is 0, a8 is 112 and h8 is 119.
 */
#include "board/position.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/tables.h"
#include "eval/evaltables.h"

namespace vornaxel {

// Reason for the last rejected FEN, pointing at a string literal. An accepted FEN does not clear
// it, so it has meaning only after a false return.
const char* FenError = "";
int FullMoveNumber = 1;

// Gives the square number, or -1 when the first two characters are not a square: "e4" is 4 + 3 *
// 16 = 52. Text after them is ignored, and an empty string fails on its terminator before text[1]
// is read.
int parse_square(const char* text) {
    if (text[0] < 'a' || text[0] > 'h') return -1;
    if (text[1] < '1' || text[1] > '8') return -1;
    return (text[0] - 'a') + (text[1] - '1') * 16;
}

namespace {

// Black codes are the white ones plus 8. The result 0 means no piece, which parse_placement relies
// on to reject the character. The letters table in position_to_fen must keep the same numbering.
int piece_from_letter(char c) {
    switch (c) {
        case 'P': return 1;
        case 'N': return 2;
        case 'B': return 3;
        case 'R': return 4;
        case 'Q': return 5;
        case 'K': return 6;
        case 'p': return 9;
        case 'n': return 10;
        case 'b': return 11;
        case 'r': return 12;
        case 'q': return 13;
        case 'k': return 14;
        default: return 0;
    }
}

// The cast matters: isspace is undefined for a negative char, which a non-ASCII byte can be.
const char* skip_space(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    return p;
}

// The placement field into a scratch board; the engine's board is only touched
// once the whole field and the side are known to be sound.
struct Placement {
    uint8_t squares[128];
    int side;
};

// Returns false so that a check can record its reason and leave in one statement.
bool fail(const char* reason) {
    FenError = reason;
    return false;
}

// Walks from a8 towards h1 and then reads the side letter. On success p is left just past that
// letter, ready for the castling field.
bool parse_placement(const char*& p, Placement& out) {
    for (auto& sq : out.squares) sq = EMPTY;
    int cursor = 112;
    while (cursor >= 0) {
        char c = *p++;
        if (c == '\0') return fail("the FEN ends inside the placement");
        if (c >= '0' && c <= '9') {
            cursor += c - '0';
            if ((cursor & 0xf) > 8) return fail("a rank of the FEN has more than eight squares");
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            cursor = -1;
        } else if (c == '/') {
            // Back to file a, then one rank down. After a full top rank the cursor is 120, and 120
            // - (8 + 16) = 96, which is a7. A slash after the first rank makes it negative and
            // ends the loop.
            cursor -= (cursor & 0xf) + 16;
        } else if (int code = piece_from_letter(c)) {
            // A ninth piece on the top rank would go to 120, one past h8.
            if (!on_board(cursor)) return fail("a rank of the FEN has more than eight squares");
            out.squares[cursor] = uint8_t(code);
            cursor += 1;
        } else {
            return fail("the FEN placement holds a character that is no piece");
        }
    }
    p = skip_space(p);
    char side = char(std::tolower(static_cast<unsigned char>(*p)));
    if (side == 'w') out.side = WHITE;
    else if (side == 'b') out.side = BLACK;
    else return fail("the FEN has no side to move");
    p++;
    return true;
}

// A position the engine can hold and search: one king a side, at most sixteen
// men and eight pawns a side (the piece and pawn lists have no more room), no
// pawn on the first or last rank.
bool placement_is_playable(const Placement& pl) {
    // Works on the scratch board alone, so a refusal here leaves the engine's position as it was.
    int kings[2] = {0, 0}, pawns[2] = {0, 0}, men[2] = {0, 0};
    for (int s = 0; s < 120; s++) {
        if (!on_board(s)) continue;
        int code = pl.squares[s];
        if (code == EMPTY) continue;
        men[colour_of(code)]++;
        if (type_of(code) == KING) kings[colour_of(code)]++;
        if (type_of(code) == PAWN) {
            pawns[colour_of(code)]++;
            if (rank_of(s) == 0 || rank_of(s) == 7) return fail("a pawn stands on the first or last rank");
        }
    }
    if (kings[WHITE] != 1 || kings[BLACK] != 1) return fail("each side needs exactly one king");
    if (pawns[WHITE] > 8 || pawns[BLACK] > 8) return fail("a side has more than eight pawns");
    if (men[WHITE] > 16 || men[BLACK] > 16) return fail("a side has more than sixteen men");
    return true;
}

// X-FEN: K and Q name the outermost rook on that side of the king, wherever
// king and rooks stand; -1 when there is none.
int outermost_rook_file(int colour, bool king_side) {
    // Colour 0 is white, so base is a1 for white and a8 for black. A king off its home rank gives
    // -1 at once.
    const int base = 112 * colour, king = file_of(king_square(colour)), rook = piece_code(colour, ROOK);
    if (rank_of(king_square(colour)) != 7 * colour) return -1;
    if (king_side) {
        // Scanning from the edge towards the king makes the first rook found the outermost one.
        for (int f = 7; f > king; f--)
            if (BoardSq[base + f] == rook) return f;
    } else {
        for (int f = 0; f < king; f++)
            if (BoardSq[base + f] == rook) return f;
    }
    return -1;
}

// CastleLost has a set bit for each right that is gone: 1 and 2 for white's king and queen side, 4
// and 8 for black's. It starts at 15 and letters flip their bits, so "KQkq" gives 0, while "-"
// matches no branch and leaves 15. The king and rook files are shared by both colours, so a later
// letter overwrites what an earlier one set.
void read_castling(const char*& p, bool chess960) {
    CastleLost = 15;
    for (; *p && !std::isspace(static_cast<unsigned char>(*p)); p++) {
        char c = *p;
        if (chess960 && (c == 'K' || c == 'k' || c == 'Q' || c == 'q')) {
            const int colour = c == 'K' || c == 'Q' ? WHITE : BLACK;
            const bool king_side = c == 'K' || c == 'k';
            const int f = outermost_rook_file(colour, king_side);
            if (f < 0) continue;  // no rook there: no right
            CastleKingFile = file_of(king_square(colour));
            if (king_side) KingRookFile = f;
            else QueenRookFile = f;
            // For black the shift is 2, which turns 1 and 2 into 4 and 8.
            CastleLost ^= (king_side ? 1 : 2) << (2 * colour);
        } else if (c == 'K' || c == 'k') {
            CastleLost ^= c == 'K' ? 1 : 4;
            CastleKingFile = 4;
            KingRookFile = 7;
        } else if (c == 'Q' || c == 'q') {
            CastleLost ^= c == 'Q' ? 2 : 8;
            CastleKingFile = 4;
            QueenRookFile = 0;
        } else if (c >= 'A' && c <= 'H') {
            int f = c - 'A';
            CastleKingFile = file_of(king_square(WHITE));
            // A file letter does not name a wing, so its place relative to the king decides: with
            // the king on e, 'H' is 7 > 4 and gives the king side.
            if (f > CastleKingFile) {
                CastleLost ^= 1;
                KingRookFile = f;
            } else {
                CastleLost ^= 2;
                QueenRookFile = f;
            }
        } else if (c >= 'a' && c <= 'h') {
            int f = c - 'a';
            CastleKingFile = file_of(king_square(BLACK));
            if (f > CastleKingFile) {
                CastleLost ^= 4;
                KingRookFile = f;
            } else {
                CastleLost ^= 8;
                QueenRookFile = f;
            }
        }
    }
}

// A right whose king or rook is not on its start square could never be played
// soundly: drop it, as if the piece had moved.
void drop_impossible_rights() {
    // Runs after the whole castling field is read, since the shared files are final only then. If
    // the two kings stand on different files, the side whose king is not on CastleKingFile loses
    // both rights here. The bits are set with OR, so a right already lost stays lost.
    for (int c = 0; c < 2; c++) {
        const int base = 112 * c;
        const int king = piece_code(c, KING), rook = piece_code(c, ROOK);
        const bool king_home = BoardSq[base + CastleKingFile] == king;
        if (!king_home || BoardSq[base + KingRookFile] != rook || KingRookFile <= CastleKingFile)
            CastleLost |= 1 << (2 * c);
        if (!king_home || BoardSq[base + QueenRookFile] != rook || QueenRookFile >= CastleKingFile)
            CastleLost |= 2 << (2 * c);
    }
}

// An en-passant square is kept only where the double step could just have
// been made: behind a pawn of the side that moved, with its start square empty.
bool ep_square_plausible(int ep) {
    // With black to move, e3 passes when it is empty, a white pawn stands on e4 and e2 is empty.
    // Rank 5 counts from 0 as seen by the side to move.
    if (!on_board(ep) || RelativeRank[Side][ep] != 5 || BoardSq[ep] != EMPTY) return false;
    return BoardSq[ep + PawnPush[XSide]] == piece_code(XSide, PAWN) && BoardSq[ep - PawnPush[XSide]] == EMPTY;
}

void read_remaining_fields(const char* p) {
    p = skip_space(p);
    // Defaults come first, so a FEN that stops early still gets defined values: no en passant, no
    // reversible plies, move 1. Square 0 can mean "none" because a1 is never an en passant square.
    EpSquare = 0;
    Rule50 = 0;
    FullMoveNumber = 1;
    if (!*p) return;
    if (*p != '-') {
        int ep = parse_square(p);
        EpSquare = ep != -1 && ep_square_plausible(ep) ? ep : 0;
    }
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
    p = skip_space(p);
    if (!std::isdigit(static_cast<unsigned char>(*p))) return;
    long v = std::strtol(p, nullptr, 10);
    // The cap keeps the value within int. It also covers a number too long for long, for which
    // strtol returns LONG_MAX.
    Rule50 = v > 1000000 ? 1000000 : int(v);
    while (std::isdigit(static_cast<unsigned char>(*p))) p++;
    p = skip_space(p);
    if (std::isdigit(static_cast<unsigned char>(*p))) {
        v = std::strtol(p, nullptr, 10);
        FullMoveNumber = v < 1 ? 1 : v > 1000000 ? 1000000 : int(v);
    }
}

}  // namespace

// Returns false with the reason in FenError, or true with keys, root entry and GamePly set up for
// the new position.
bool try_set_fen(const char* text, bool chess960) {
    const char* p = text;
    Placement pl;
    if (!parse_placement(p, pl) || !placement_is_playable(pl)) {
        return false;
    }
    // Keep what is needed to fall back to the previous position.
    uint8_t saved_board[sizeof BoardArea];
    PieceLink saved_pieces[256];
    std::memcpy(saved_board, BoardArea, sizeof BoardArea);
    std::memcpy(saved_pieces, Pieces, sizeof Pieces);
    // XSide needs no copy: it is the other colour, Side ^ 1.
    const int saved_side = Side;

    clear_board();
    for (int s = 0; s < 120; s++)
        if (on_board(s)) BoardSq[s] = pl.squares[s];
    Side = pl.side;
    XSide = pl.side ^ 1;
    build_piece_lists();
    // Needs the new piece lists and side. The later fields are read only after this test, so the
    // rollback below does not deal with them.
    if (is_attacked(king_square(XSide), Side)) {
        // The side that just moved is in check: no game reaches this position.
        FenError = "the side not to move is in check";
        std::memcpy(BoardArea, saved_board, sizeof BoardArea);
        std::memcpy(Pieces, saved_pieces, sizeof Pieces);
        Side = saved_side;
        XSide = saved_side ^ 1;
        return false;
    }
    p = skip_space(p);
    read_castling(p, chess960);
    drop_impossible_rights();
    read_remaining_fields(p);
    // The key functions take no arguments and work from the globals, so board, side, rights and en
    // passant square must be final by now.
    HashKey = compute_hash_key();
    PawnKey = compute_pawn_key();
    reset_root_state();
    GamePly = 0;
    return true;
}

bool set_fen(const char* text, bool chess960) {
    if (try_set_fen(text, chess960)) return true;
    std::printf("Error!\n");
    return false;
}

// The list starts at the king, and starting from its successor leaves the king out of the sum.
// Entries of 120 and above are links that hold no piece, hence the test before BoardSq is read.
int material_sum(int colour) {
    int sum = 0;
    for (int s = Pieces[king_square(colour)].next; s != LIST_END; s = Pieces[s].next)
        if (s < 120) sum += PieceValue[BoardSq[s]];
    return sum;
}

// Unlike material_sum, this starts at the king itself, so the king's square value counts.
int psq_sum(int colour) {
    int sum = 0;
    for (int s = king_square(colour); s != LIST_END; s = Pieces[s].next)
        if (s < 120) sum += Psq[BoardSq[s]][s];
    return sum;
}

// The pawns follow their list head directly. The first index of 120 or more ends the run, so a
// side without pawns gives 0.
int pawn_count(int colour) {
    int n = 0;
    for (int s = Pieces[list_head(piece_code(colour, PAWN))].next; s < 120; s = Pieces[s].next) n++;
    return n;
}

void clear_history() { std::memset(History, 0, sizeof History); }

// Does the root reset and also moves SearchGeneration on, which reset_root_position leaves alone.
void reset_root_state() {
    reset_root_position();
    SearchGeneration++;
}

// Recomputes the sums from the piece lists, so board, lists and both sides must be set beforehand.
// The move stack is allocated before root.moves takes its address.
void reset_root_position() {
    move_stack_alloc();
    PlyRecord& root = PlyStack[0];
    root.moves = MoveStack;
    Ply = 0;
    NodeCount = 0;
    for (int c = 0; c < 2; c++) {
        root.material[c] = material_sum(c);
        root.psq[c] = psq_sum(c);
        root.pawnCount[c] = pawn_count(c);
    }
    // Seen from the side to move: 500 + 20 against 400 + 30 gives 90, and -90 if the other side
    // were to move.
    root.balance = root.material[Side] + root.psq[Side] - root.material[XSide] - root.psq[XSide];
    clear_history();
    root.checkers = find_checkers(root.checkerSq);
}

// Ply and PlyStack are not recorded; restoring sets Ply to 0 and leaves the root entry as it is.
void save_position(PositionRecord& r) {
    std::memcpy(r.boardArea, BoardArea, sizeof r.boardArea);
    std::memcpy(r.pieces, Pieces, sizeof r.pieces);
    r.epSquare = EpSquare;
    r.castleLost = CastleLost;
    r.rule50 = Rule50;
    r.side = Side;
    r.xside = XSide;
    r.hashKey = HashKey;
    r.pawnKey = PawnKey;
    std::memcpy(r.keyHistory, KeyHistory, sizeof r.keyHistory);
    r.gamePly = GamePly;
    r.castleKingFile = CastleKingFile;
    r.kingRookFile = KingRookFile;
    r.queenRookFile = QueenRookFile;
    r.fullMoveNumber = FullMoveNumber;
}

// Leaves the castling files and FullMoveNumber untouched; restore_position adds those.
void restore_thread_position(const PositionRecord& r) {
    std::memcpy(BoardArea, r.boardArea, sizeof r.boardArea);
    // The record holds the bytes of BoardArea, not the pointer into it. Square 0 sits at offset
    // 64, so slightly negative indices still fall inside the array.
    BoardSq = BoardArea + 64;
    std::memcpy(Pieces, r.pieces, sizeof r.pieces);
    EpSquare = r.epSquare;
    CastleLost = r.castleLost;
    Rule50 = r.rule50;
    Side = r.side;
    XSide = r.xside;
    HashKey = r.hashKey;
    PawnKey = r.pawnKey;
    std::memcpy(KeyHistory, r.keyHistory, sizeof r.keyHistory);
    GamePly = r.gamePly;
    Ply = 0;
}

void restore_position(const PositionRecord& r) {
    restore_thread_position(r);
    CastleKingFile = r.castleKingFile;
    KingRookFile = r.kingRookFile;
    QueenRookFile = r.queenRookFile;
    FullMoveNumber = r.fullMoveNumber;
}

void position_to_fen(char* out, int size, bool chess960) {
    static constexpr char letters[] = " PNBRQK  pnbrqk";
    // The longest text built here is 64 squares, 7 slashes, 3 characters around the side and 4
    // rights, plus the terminator: 79 bytes.
    char fen[128];
    int n = 0;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int code = BoardSq[rank * 16 + file];
            if (code == EMPTY) {
                empty++;
                continue;
            }
            // A run of empty squares is written when a piece or the end of the rank closes it: a
            // lone pawn on e4 gives "4P3".
            if (empty) fen[n++] = char('0' + empty);
            empty = 0;
            fen[n++] = letters[code];
        }
        if (empty) fen[n++] = char('0' + empty);
        if (rank) fen[n++] = '/';
    }
    fen[n++] = ' ';
    fen[n++] = Side == WHITE ? 'w' : 'b';
    fen[n++] = ' ';
    // K and Q are enough only for king e, rooks h and a. Otherwise file letters are written, which
    // read_castling accepts with or without chess960.
    const bool files = chess960 || CastleKingFile != 4 || KingRookFile != 7 || QueenRookFile != 0;
    const int start = n;
    if (!(CastleLost & 1)) fen[n++] = files ? char('A' + KingRookFile) : 'K';
    if (!(CastleLost & 2)) fen[n++] = files ? char('A' + QueenRookFile) : 'Q';
    if (!(CastleLost & 4)) fen[n++] = files ? char('a' + KingRookFile) : 'k';
    if (!(CastleLost & 8)) fen[n++] = files ? char('a' + QueenRookFile) : 'q';
    if (n == start) fen[n++] = '-';
    fen[n] = '\0';
    char ep[3] = "-";
    if (EpSquare) {
        ep[0] = char('a' + file_of(EpSquare));
        ep[1] = char('1' + rank_of(EpSquare));
    }
    // Output longer than size is cut off, and still terminated when size is above 0.
    std::snprintf(out, size_t(size), "%s %s %d %d", fen, ep, Rule50, FullMoveNumber);
}

}  // namespace vornaxel
