#include "eval/pieces.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/tables.h"
#include "eval/evaltables.h"

namespace vornaxel {

namespace {

// Squares named by the terms below.
constexpr int SQ_A1 = 0, SQ_B1 = 1, SQ_C1 = 2, SQ_D1 = 3, SQ_G1 = 6, SQ_H1 = 7;
constexpr int SQ_A2 = 16, SQ_B2 = 17, SQ_C2 = 18, SQ_F2 = 21, SQ_G2 = 22, SQ_H2 = 23;
constexpr int SQ_B3 = 33, SQ_C3 = 34, SQ_D3 = 35, SQ_E3 = 36, SQ_F3 = 37, SQ_G3 = 38;
constexpr int SQ_B6 = 81, SQ_C6 = 82, SQ_D6 = 83, SQ_E6 = 84, SQ_F6 = 85, SQ_G6 = 86;
constexpr int SQ_A7 = 96, SQ_B7 = 97, SQ_C7 = 98, SQ_F7 = 101, SQ_G7 = 102, SQ_H7 = 103;
constexpr int SQ_A8 = 112, SQ_B8 = 113, SQ_G8 = 118, SQ_H8 = 119;

// Counts beyond a table's end (possible only with promoted extra pieces) read its last entry.
template <typename Table>
constexpr int capped(const Table& table, int index) {
    return table[index < int(table.size()) ? index : int(table.size()) - 1];
}

// Squares a knight reaches count one by one; a negative total (own pawns all
// around) counts as no mobility at all.
inline int knight_mobility(int c, int s) {
    const int8_t* value = MobilityCount[c].data();
    int n = 0;
    for (int j = 0; j < 8; j++) n += value[BoardSq[s + PieceDeltas[KNIGHT][j]]];
    return n < 1 ? 0 : n;
}

// A slider counts every empty square of a ray and then the square that ends it.
inline int slider_mobility(int c, int s, const int8_t* steps, int stepCount) {
    const int8_t* value = MobilityCount[c].data();
    int n = 0;
    for (int j = 0; j < stepCount; j++) {
        int d = steps[j];
        int y = s + d;
        while (BoardSq[y] == EMPTY) {
            n++;
            y += d;
        }
        n += value[BoardSq[y]];
    }
    return n < 1 ? 0 : n;
}

inline int shelter_at(int c, int k) {
    int d = PawnPush[c];
    auto weight = [c](int s) { return shelter_weight(c, BoardSq[s]); };
    return weight(k + 2 * d - 1) / 2 + weight(k + 2 * d + 1) / 2 + weight(k + 2 * d) / 2 +
           weight(k + d - 1) + weight(k + d + 1) + weight(k + d);
}

inline bool holds(int s, int code) { return BoardSq[s] == code; }

// Whether a piece of colour c other than its king attacks y.
bool defended(int c, int y) {
    for (int z = Pieces[list_head(piece_code(c, QUEEN))].next; z != LIST_END; z = Pieces[z].next) {
        if (z >= 120) continue;
        int q = BoardSq[z];
        DeltaEntry e = DeltaTable[z - y];
        if (!(e.kinds & KindBit[q])) continue;
        if (!SliderKind[q]) return true;
        int x = z + e.step;
        while (x != y && BoardSq[x] == EMPTY) x += e.step;
        if (x == y) return true;
    }
    return false;
}

void knight_terms(EvalTerms& t, int c, int s) {
    const int own = piece_code(c, PAWN);
    t.KnightCount[c]++;
    if (RelativeRank[c][s] == 0) t.DevPoints[c] += 2;
    // A knight in front of its own d- or e-pawn blocks the centre.
    if ((c == WHITE ? (s == SQ_D3 || s == SQ_E3) : (s == SQ_D6 || s == SQ_E6)) &&
        holds(s - PawnPush[c], own))
        t.PosMg[c] -= 45;
    int n = knight_mobility(c, s);
    t.MobMg[c] += KnightMobility[n];
    t.MobEg[c] += KnightMobility[n];
    if (n <= 2 && Psq[piece_code(c, KNIGHT)][s] < 10) t.BadPieces[c]++;
}

void bishop_terms(EvalTerms& t, int c, int s) {
    const int own = piece_code(c, PAWN), foe = piece_code(c ^ 1, PAWN);
    t.BishopCount[c]++;
    t.BishopColours[c] |= SquareColour[s];
    int n = slider_mobility(c, s, PieceDeltas[BISHOP], 4);
    t.MobMg[c] += BishopMobility[n];
    t.MobEg[c] += BishopMobility[n];
    if (n <= 2) t.BadPieces[c]++;
    if (RelativeRank[c][s] == 0) t.DevPoints[c] += n <= 2 ? 2 : 1;
    if ((c == WHITE ? (s == SQ_D3 || s == SQ_E3) : (s == SQ_D6 || s == SQ_E6)) &&
        holds(s - PawnPush[c], own))
        t.PosMg[c] -= 45;

    // A bishop that took the rook's pawn and is about to be shut in by the
    // knight's pawn, with no safe way back out.
    bool trapped = false;
    if (c == WHITE) {
        if (s == SQ_A7 && holds(SQ_B6, foe))
            trapped = holds(SQ_C7, foe) || (see(SQ_A7, SQ_B6) < 0 && see(SQ_A7, SQ_B8) < 0);
        else if (s == SQ_H7 && holds(SQ_G6, foe))
            trapped = holds(SQ_F7, foe) || (see(SQ_H7, SQ_G6) < 0 && see(SQ_H7, SQ_G8) < 0);
    } else {
        if (s == SQ_A2 && holds(SQ_B3, foe))
            trapped = holds(SQ_C2, foe) || (see(SQ_A2, SQ_B3) < 0 && see(SQ_A2, SQ_B1) < 0);
        else if (s == SQ_H2 && holds(SQ_G3, foe))
            trapped = holds(SQ_F2, foe) || (see(SQ_H2, SQ_G3) < 0 && see(SQ_H2, SQ_G1) < 0);
    }
    if (trapped) t.PosBoth[c] -= 300;

    // Chess960 start squares can put a bishop in the corner behind its own
    // fianchetto pawn.
    if (Chess960Mode) {
        int pawnSq = -1, front = 0, side = 0;
        if (c == WHITE) {
            if (s == SQ_A1) pawnSq = SQ_B2, front = SQ_B3, side = SQ_C3;
            else if (s == SQ_H1) pawnSq = SQ_G2, front = SQ_G3, side = SQ_F3;
        } else {
            if (s == SQ_A8) pawnSq = SQ_B7, front = SQ_B6, side = SQ_C6;
            else if (s == SQ_H8) pawnSq = SQ_G7, front = SQ_G6, side = SQ_F6;
        }
        if (pawnSq >= 0 && holds(pawnSq, own)) {
            if (BoardSq[front] != EMPTY) t.PosBoth[c] -= 200;
            else if (holds(side, own)) t.PosBoth[c] -= 100;
            else t.PosBoth[c] -= 50;
        }
    }
}

void rook_terms(EvalTerms& t, int c, int s, int halfOpen) {
    t.RookCount[c]++;
    int n = slider_mobility(c, s, PieceDeltas[ROOK], 4);
    t.MobMg[c] += RookMobilityMg[n];
    t.MobEg[c] += RookMobilityEg[n];
    const bool openFile = halfOpen & FileBit[file_of(s)];
    if (n <= 3 && !openFile) t.BadPieces[c]++;
    if (RelativeRank[c][s] >= 6) t.SeventhCount[c] += 2;
    if (openFile) {
        t.PosBoth[c] += 30;
        return;
    }
    if (n > 4) return;

    // A rook shut in on the wing by its own uncastled king.
    const int k = king_square(c);
    if (!Chess960Mode) {
        const int b = 112 * c;
        if ((s == b + 7 && (k == b + 6 || k == b + 5)) || (s == b + 6 && k == b + 5) ||
            (s == b && (k == b + 1 || k == b + 2)) || (s == b + 1 && k == b + 2))
            t.PosBoth[c] -= 180;
        return;
    }
    if (RelativeRank[c][k] != 0 && rank_of(k) != rank_of(s)) return;
    const int kf = file_of(k), rf = file_of(s);
    bool wing = false;
    if (kf >= 4 && rf > kf) wing = (halfOpen & (0xFF << (kf + 1)) & 0xFF) == 0;
    else if (kf <= 3 && rf < kf) wing = (halfOpen & ((1 << kf) - 1)) == 0;
    if (!wing) return;
    const int own = piece_code(c, PAWN);
    int x = s + PawnPush[c];
    while (BoardSq[x] != OUTSIDE && BoardSq[x] != own) x += PawnPush[c];
    if (BoardSq[x] != own) return;
    t.DevPoints[c]++;
    const int penalty = 180 - 16 * n;
    const int bothLost = 3 << (2 * c);
    t.PosBoth[c] -= (CastleLost & bothLost) == bothLost ? penalty : penalty / 2;
}

void queen_terms(EvalTerms& t, int c, int s) {
    t.QueenCount[c]++;
    if (RelativeRank[c][s] >= 6) t.SeventhCount[c]++;
    int n = slider_mobility(c, s, PieceDeltas[QUEEN], 8);
    t.MobMg[c] += QueenMobilityMg[n];
    t.MobEg[c] += QueenMobilityEg[n];
}

void outpost_terms(EvalTerms& t, const PawnEntry* pe, int c) {
    const int o = c ^ 1, dir = PawnPush[c];
    for (int i = 0; i < 8 && pe->outposts[c][i] != 0; i++) {
        const int s = pe->outposts[c][i];
        const int code = BoardSq[s];
        if (code != piece_code(c, KNIGHT) && code != piece_code(c, BISHOP)) continue;
        int v = OutpostBonus[c][s];
        if (code == piece_code(c, KNIGHT)) v *= 2;
        int x = s - dir;
        while (BoardSq[x] == EMPTY) x -= dir;
        if (BoardSq[x] == piece_code(c, ROOK)) v += v / 4;
        // Worth more when no enemy minor piece can ever challenge the square.
        if (t.KnightCount[o] == 0 && !(SquareColour[s] & t.BishopColours[o]))
            v *= t.BishopCount[o] > 0 ? 3 : 2;
        t.PosBoth[c] += v;
    }
}

void passer_terms(EvalTerms& t, const PawnEntry* pe, int c) {
    const int o = c ^ 1, dir = PawnPush[c];
    const int own = piece_code(c, PAWN);
    const int ownRook = piece_code(c, ROOK), foeRook = piece_code(o, ROOK);
    const int foeKing = piece_code(o, KING), foeKnight = piece_code(o, KNIGHT),
              foeBishop = piece_code(o, BISHOP);
    const int kw = king_square(WHITE), kb = king_square(BLACK);
    const int ko = king_square(o);
    auto guards = [=](int code) { return code == foeKing || code == foeKnight || code == foeBishop; };

    for (int i = 0; i < 8 && pe->passers[c][i] != 0; i++) {
        const int s = pe->passers[c][i];
        const int r = RelativeRank[c][s];
        const int base = PassedPawnBase[r];
        const int f = s + dir;

        int v = base;
        if (colour_of(BoardSq[f]) == o) {
            v /= 2;
        } else if (r >= 5 && BoardSq[f] == EMPTY && t.QueenCount[o] == 0 && see(s, f) == 0) {
            if (c == Side) v += r == 6 ? 200 : 40;
            else v += r == 6 ? 100 : 16;
        }

        if (holds(s - 1, own) || holds(s + 1, own)) {
            v += base;
        } else {
            for (int x : {s - dir - 1, s - dir + 1}) {
                if (!holds(x, own)) continue;
                v += guards(BoardSq[f]) || guards(BoardSq[x + dir]) ? base / 2 : base;
            }
        }

        if (std::abs(file_of(ko) - file_of(s)) <= 1 && (rank_of(ko) - rank_of(s)) * dir >= 0)
            v -= base / 4;

        int x = s - dir;
        while (BoardSq[x] == EMPTY) x -= dir;
        if (BoardSq[x] == ownRook) v += base / 4;
        else if (BoardSq[x] == foeRook) v -= base / 4;

        if (t.QueenCount[o] == 0 && t.RookCount[o] == 0 && t.BishopCount[o] == 0 &&
            t.KnightCount[o] == 1)
            v += v / 2;

        t.Passed[c] += v;

        // The square rule against a bare king, with every piece in the pawn's
        // path costing a tempo.
        if (t.npm[o] == 0) {
            const int q = file_of(s) + 112 * o;
            int d = Distance[s - q] - Distance[ko - q] + (o == Side ? 1 : 0);
            if (d < 0) {
                int m = 7 - r;
                for (int y = f; BoardSq[y] != OUTSIDE; y += dir)
                    if (BoardSq[y] != EMPTY) {
                        m++;
                        d++;
                    }
                if (d < 0) {
                    t.UnstoppableCount[c]++;
                    if (m < t.PromoteDistance[c]) t.PromoteDistance[c] = m;
                }
            }
        }

        if (c == WHITE) {
            t.KingProximity[WHITE] += 2 * PawnProximity[kw - s];
            t.KingProximity[BLACK] += 2 * PawnProximity[kb - s];
        } else {
            t.KingProximity[WHITE] += 2 * PawnProximity[s - kw];
            t.KingProximity[BLACK] += 2 * PawnProximity[s - kb];
        }
    }
}

}  // namespace

void reset_terms(EvalTerms& t) {
    t = EvalTerms{};
    t.PromoteDistance[WHITE] = t.PromoteDistance[BLACK] = 9;
    const PlyRecord& rec = PlyStack[Ply];
    for (int c = 0; c < 2; c++) t.npm[c] = rec.material[c] - 256 * rec.pawnCount[c];
    t.phase = t.npm[WHITE] + t.npm[BLACK];
}

void eval_shelter(EvalTerms& t) {
    for (int c = 0; c < 2; c++) {
        const int k = king_square(c);
        t.Shelter[c] = shelter_at(c, k);
        t.ShelterShort[c] = CastleLost & (1 << (2 * c)) ? t.Shelter[c] : shelter_at(c, SQ_G1 + 112 * c);
        t.ShelterLong[c] = CastleLost & (2 << (2 * c)) ? t.Shelter[c] : shelter_at(c, SQ_C1 + 112 * c);
        if (t.phase < 11000) {
            int sum = 0;
            for (int p = Pieces[list_head(piece_code(WHITE, PAWN))].next; p < 120; p = Pieces[p].next)
                sum += PawnProximity[k - p];
            for (int p = Pieces[list_head(piece_code(BLACK, PAWN))].next; p < 120; p = Pieces[p].next)
                sum += PawnProximity[p - k];
            t.KingProximity[c] = sum / 2;
        }
    }
}

void eval_pieces(EvalTerms& t, const PawnEntry* pe) {
    for (int c = 0; c < 2; c++) {
        for (int s = Pieces[list_head(piece_code(c, KNIGHT))].next; s < 120; s = Pieces[s].next)
            knight_terms(t, c, s);
        for (int s = Pieces[list_head(piece_code(c, BISHOP))].next; s < 120; s = Pieces[s].next)
            bishop_terms(t, c, s);
        for (int s = Pieces[list_head(piece_code(c, ROOK))].next; s < 120; s = Pieces[s].next)
            rook_terms(t, c, s, pe->halfOpenFiles[c]);
        for (int s = Pieces[list_head(piece_code(c, QUEEN))].next; s < 120; s = Pieces[s].next)
            queen_terms(t, c, s);

        t.Development[c] = capped(DevelopmentPenalty, t.DevPoints[c]);
        // The queen out early while the minor pieces still sleep.
        if (t.DevPoints[c] >= 4 && t.QueenCount[c] > 0 && !holds(SQ_D1 + 112 * c, piece_code(c, QUEEN)))
            t.PosMg[c] -= 50;
    }
}

void eval_second_pass(EvalTerms& t, const PawnEntry* pe) {
    for (int c = 0; c < 2; c++) {
        const int o = c ^ 1;
        const int kc = king_square(c), ko = king_square(o);

        int v = capped(SeventhRankBonus, t.SeventhCount[c]);
        t.PosMg[c] += v;
        if (RelativeRank[o][ko] == 0) t.PosEg[c] += v;

        t.PosMg[c] -= capped(BadPiecePenalty, t.BadPieces[c]);

        if (t.BishopColours[c] == 3) {
            v = BishopPairBonus[pe->centreType & 7];
            if (t.KnightCount[o] == 0 && t.BishopCount[o] == 0) v += 30;
            t.PosMg[c] += v;
            t.PosEg[c] += v;
        }

        const int pawns = PlyStack[Ply].pawnCount[c];
        v = 16 * t.KnightCount[c] * (pawns - 6) + 32 * t.RookCount[c] * (5 - pawns);
        t.PosMg[c] += v;
        t.PosEg[c] += v;
        if (t.RookCount[c] > 0) {
            v = 16 * (2 - 2 * t.RookCount[c] - t.QueenCount[c]);
            t.PosMg[c] += v;
            t.PosEg[c] += v;
        }

        if (t.phase > 6832) {
            t.KingSafety[c] = king_danger(c, t.Shelter[c], pe->halfOpenFiles[o]);
            if (file_of(kc) >= 5 && file_of(ko) <= 3) t.Storm[c] = pe->queensideStorm[c];
            else if (file_of(kc) <= 3 && file_of(ko) >= 5) t.Storm[c] = pe->kingsideStorm[c];
            const int space = (t.npm[c] - 4668) * pe->space[c] / 256;
            t.Space[c] = space > 0 ? space : 0;
        }

        outpost_terms(t, pe, c);
        passer_terms(t, pe, c);
    }
}

int king_danger(int c, int shelter, int foeHalfOpen) {
    const int a = c ^ 1;
    const int queenHead = list_head(piece_code(a, QUEEN));
    if (Pieces[queenHead].next >= 120) return 0;
    const int k = king_square(c);
    int count = 0, types = 0, near = 0, loose = 0;

    // The attacker's chain from its queens runs queens, rooks, bishops, knights, pawns.
    for (int p = Pieces[queenHead].next; p != LIST_END; p = Pieces[p].next) {
        if (p >= 120) continue;
        const int code = BoardSq[p];
        const bool slider = SliderKind[code] != 0;
        int hit = 0;
        for (int m = AttackStepMask[code][p - k + 128]; m; m = StepRecords[code][m].next) {
            const int d = StepRecords[code][m].step;
            for (int y = p + d; BoardSq[y] != OUTSIDE; y += d) {
                if (Distance[y - k] == 1) {
                    near++;
                    if (!defended(c, y)) loose++;
                }
                hit |= KingZone[c][y - k + 128];
                if (!slider || BoardSq[y] != EMPTY) break;
            }
        }
        switch (type_of(code)) {
            case QUEEN:
            case ROOK:
                if (hit || ((foeHalfOpen & FileBit[file_of(p)]) && std::abs(file_of(p) - file_of(k)) <= 1)) {
                    count++;
                    types |= type_of(code) == QUEEN ? 16 : 8;
                }
                break;
            case BISHOP:
                if (hit) count++, types |= 4;
                break;
            case KNIGHT:
                if (hit) count++, types |= 2;
                break;
            default:
                if (hit) types |= 1;
                break;
        }
    }

    int i = KingSquareDanger[c][k] + 2 * AttackerDanger[types][count < 7 ? count : 7] + 3 * near +
            3 * loose - shelter / 2;
    if (i < 0) i = 0;
    const PlyRecord& rec = PlyStack[Ply];
    const int npmA = rec.material[a] - 256 * rec.pawnCount[a];
    return -((npmA * capped(DangerScale, i)) / 4096);
}

}  // namespace vornaxel
