/*
 * Scores king and pawn against king from a table of win bits. kpk_load must fill the table first,
 * since a zeroed one reads as all draws. eval_kpk then normalises the position, and kpk_probe
 * fetches its bit.
 */
#include "eval/kpk.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "platform/datafile.h"

namespace vornaxel {

uint8_t KpkBitbase[KPK_BITBASE_SIZE];

bool kpk_load_file(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // A short file would otherwise read as a run of wins, so the size must be exact.
    std::array<uint8_t, KPK_BITBASE_SIZE> bytes;
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    bool exact = got == bytes.size() && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!exact) return false;
    std::memcpy(KpkBitbase, bytes.data(), bytes.size());
    return true;
}

KpkSource kpk_load() {
    const std::vector<std::string> paths = data_file_paths("kpk.bin");
    // Index 0 must be the working directory's path, as the reported source depends on it.
    for (size_t i = 0; i < paths.size(); i++)
        if (kpk_load_file(paths[i].c_str())) return i == 0 ? KpkSource::WorkingDirectory : KpkSource::EngineFolder;
    std::memcpy(KpkBitbase, KpkBuiltin, sizeof KpkBitbase);
    return KpkSource::BuiltIn;
}

int kpk_probe(int K, int P, int k, int t) {
    // Ranks 2 to 7 and files a to d give 0..23: d4 is 4 * 2 + 3 = 11.
    int pawn = 4 * (rank_of(P) - 1) + file_of(P);
    int i = t + 2 * (square64(k) + 64 * (square64(K) + 64 * pawn));
    return (KpkBitbase[i >> 3] >> (i & 7)) & 1;
}

int eval_kpk() {
    int K, P, k, t;
    if (PlyStack[Ply].pawnCount[WHITE] > 0) {
        K = king_square(WHITE);
        P = Pieces[list_head(piece_code(WHITE, PAWN))].next;
        k = king_square(BLACK);
        t = Side;
    } else {
        // XOR 112 flips ranks, so Black's pawn also moves up the board.
        K = king_square(BLACK) ^ 112;
        P = Pieces[list_head(piece_code(BLACK, PAWN))].next ^ 112;
        k = king_square(WHITE) ^ 112;
        t = Side ^ 1;
    }
    if (file_of(P) > 3) {
        K ^= 7;
        P ^= 7;
        k ^= 7;
    }
    if (!kpk_probe(K, P, k, t)) return 0;
    // The rank term favours advancing the pawn among won positions.
    int v = 5344 + rank_of(P);
    return t == 0 ? v : -v;
}

}  // namespace vornaxel
