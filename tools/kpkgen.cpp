// kpkgen: computes the king-and-pawn-against-king bitbase and writes kpk.bin,
// and with a second path the same bytes as the C++ source of the engine's
// built-in table (the build compiles that into the engine).
//
// Usage: kpkgen <output path> [<C++ source path>]
//
// The position is always seen with the pawn belonging to White on files a..d.
// Bit i of the output (byte i >> 3, bit i & 7) is set when White wins, with
//   i = t + 2 * (k + 64 * (K + 64 * (4 * (rank(P) - 1) + file(P))))
// where K is White's king, k Black's king (both 0..63, rank * 8 + file),
// P the pawn and t 0 with White to move, 1 with Black to move.
//
// The generator keeps its own tiny board logic so that it builds before, and
// independently of, the engine. Because the pawn only ever moves forward, the
// positions with the pawn on one square depend only on themselves and on
// positions with the pawn further up; each pawn square is therefore solved to
// a fixed point in turn, from the seventh rank down.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vornaxel::kpkgen {

constexpr int PAWN_SQUARES = 24;
constexpr int POSITIONS = PAWN_SQUARES * 64 * 64 * 2;
constexpr int FILE_SIZE = POSITIONS / 8;
static_assert(FILE_SIZE == 24576);

enum class Promoted { Queen, Rook };

int rank_of(int s) { return s >> 3; }
int file_of(int s) { return s & 7; }
int iabs(int x) { return x < 0 ? -x : x; }

int distance(int a, int b) {
    int dr = iabs(rank_of(a) - rank_of(b));
    int df = iabs(file_of(a) - file_of(b));
    return dr > df ? dr : df;
}

bool adjacent(int a, int b) { return a != b && distance(a, b) == 1; }

// A white pawn on p attacks the two squares diagonally in front of it.
bool pawn_attacks(int p, int s) {
    return rank_of(s) == rank_of(p) + 1 && iabs(file_of(s) - file_of(p)) == 1;
}

// Does a rook or queen on x attack s, with b the only other blocking piece?
// The defending king is never a blocker: it is either the target or the piece
// that is stepping away along the line.
bool slider_attacks(Promoted type, int x, int s, int b) {
    if (x == s) return false;
    int dr = rank_of(s) - rank_of(x);
    int df = file_of(s) - file_of(x);
    bool straight = dr == 0 || df == 0;
    bool diagonal = iabs(dr) == iabs(df);
    if (!(straight || (type == Promoted::Queen && diagonal))) return false;
    int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
    for (int y = x + step; y != s; y += step)
        if (y == b) return false;
    return true;
}

// King steps from every square, terminated by -1.
int KingSteps[64][9];

void init_king_steps() {
    for (int s = 0; s < 64; s++) {
        int n = 0;
        for (int t = 0; t < 64; t++)
            if (adjacent(s, t)) KingSteps[s][n++] = t;
        KingSteps[s][n] = -1;
    }
}

// The new piece stands on x, White's king on wk, Black's king on bk, Black to
// move. King and queen (or rook) against king is won unless Black takes the new
// piece at once or is stalemated; a mate right away is of course a win.
bool promotion_wins(Promoted type, int wk, int x, int bk) {
    if (adjacent(bk, x) && !adjacent(wk, x)) return false;
    bool check = slider_attacks(type, x, bk, wk);
    for (int i = 0; KingSteps[bk][i] >= 0; i++) {
        int to = KingSteps[bk][i];
        if (to == x || to == wk) continue;  // x is protected here, or it was taken above
        if (adjacent(to, wk) || slider_attacks(type, x, to, wk)) continue;
        return true;  // Black has a move and the piece is safe: a plain win
    }
    return check;
}

int pawn_square(int p) { return (p / 4 + 1) * 8 + p % 4; }

int index_of(int p, int wk, int bk, int t) { return t + 2 * (bk + 64 * (wk + 64 * p)); }

uint8_t Win[POSITIONS];

bool legal(int p, int wk, int bk, int t) {
    int ps = pawn_square(p);
    if (wk == ps || bk == ps || wk == bk || adjacent(wk, bk)) return false;
    return t == 1 || !pawn_attacks(ps, bk);
}

bool white_wins(int p, int wk, int bk) {
    int ps = pawn_square(p);
    for (int i = 0; KingSteps[wk][i] >= 0; i++) {
        int to = KingSteps[wk][i];
        if (to == ps || to == bk || adjacent(to, bk)) continue;
        if (Win[index_of(p, to, bk, 1)]) return true;
    }
    int ahead = ps + 8;
    if (ahead == wk || ahead == bk) return false;
    if (rank_of(ps) == 6)
        return promotion_wins(Promoted::Queen, wk, ahead, bk) ||
               promotion_wins(Promoted::Rook, wk, ahead, bk);
    if (Win[index_of(p + 4, wk, bk, 1)]) return true;
    int twoAhead = ps + 16;
    return rank_of(ps) == 1 && twoAhead != wk && twoAhead != bk &&
           Win[index_of(p + 8, wk, bk, 1)];
}

bool black_loses(int p, int wk, int bk) {
    int ps = pawn_square(p);
    int moves = 0;
    for (int i = 0; KingSteps[bk][i] >= 0; i++) {
        int to = KingSteps[bk][i];
        if (to == wk || adjacent(to, wk) || pawn_attacks(ps, to)) continue;
        if (to == ps) return false;  // the pawn falls
        if (!Win[index_of(p, wk, to, 0)]) return false;
        moves++;
    }
    return moves > 0 || pawn_attacks(ps, bk);  // no move: mate or stalemate
}

void solve() {
    init_king_steps();
    std::memset(Win, 0, sizeof Win);
    for (int p = PAWN_SQUARES - 1; p >= 0; p--) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int wk = 0; wk < 64; wk++)
                for (int bk = 0; bk < 64; bk++)
                    for (int t = 0; t < 2; t++) {
                        int i = index_of(p, wk, bk, t);
                        if (Win[i] || !legal(p, wk, bk, t)) continue;
                        if (t == 0 ? white_wins(p, wk, bk) : black_loses(p, wk, bk)) {
                            Win[i] = 1;
                            changed = true;
                        }
                    }
        }
    }
}

void pack(uint8_t* bytes) {
    for (int i = 0; i < POSITIONS; i++)
        if (Win[i]) bytes[i >> 3] |= uint8_t(1 << (i & 7));
}

bool write_bitbase(const char* path, const uint8_t* bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes, 1, FILE_SIZE, f) == size_t(FILE_SIZE);
    return std::fclose(f) == 0 && ok;
}

// The same bytes as the definition of the engine's built-in table (eval/kpk.h
// declares it with its size, so a table of another size does not compile),
// sixteen to a line.
bool write_source(const char* path, const uint8_t* bytes) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "// Made by the build (tools/kpkgen); not part of the sources.\n"
                    "#include \"eval/kpk.h\"\n\n"
                    "namespace vornaxel {\n\n"
                    "extern const uint8_t KpkBuiltin[%d] = {\n",
                 FILE_SIZE);
    for (int i = 0; i < FILE_SIZE; i++)
        std::fprintf(f, "%s0x%02x,%s", i % 16 == 0 ? "    " : "", bytes[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(f, "};\n\n}  // namespace vornaxel\n");
    bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

}  // namespace vornaxel::kpkgen

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: kpkgen <output path> [<C++ source path>]\n");
        return 2;
    }
    vornaxel::kpkgen::solve();
    static uint8_t bytes[vornaxel::kpkgen::FILE_SIZE] = {};
    vornaxel::kpkgen::pack(bytes);
    for (int i = 1; i < argc; i++) {
        bool ok = i == 1 ? vornaxel::kpkgen::write_bitbase(argv[i], bytes)
                         : vornaxel::kpkgen::write_source(argv[i], bytes);
        if (!ok) {
            std::fprintf(stderr, "kpkgen: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
