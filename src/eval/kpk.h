// King and pawn against king, scored exactly from a bitbase set up at start-up.
#pragma once
#include <cstdint>

namespace vornaxel {

// One bit per normalised position (pawn White's, on files a..d); set = the pawn side wins.
constexpr int KPK_BITBASE_SIZE = 24576;
extern uint8_t KpkBitbase[KPK_BITBASE_SIZE];

// The bitbase as the build computed it, compiled into the program (the bytes
// of a kpk.bin file).
extern const uint8_t KpkBuiltin[KPK_BITBASE_SIZE];

// Reads the bitbase from one file; false when it cannot be opened or does not
// hold exactly KPK_BITBASE_SIZE bytes, and KpkBitbase is then left as it was.
bool kpk_load_file(const char* path);

enum class KpkSource { WorkingDirectory, EngineFolder, BuiltIn };

// Takes "kpk.bin" from the working directory, else from one of the engine's
// folders (data_file_paths), else the built-in table: a file that is missing or of the wrong size counts
// as none, so the engine always has its bitbase.
KpkSource kpk_load();

// 0x88 squares of the normalised position: K the pawn side's king, P its pawn
// (ranks 2..7, files a..d), k the other king; t 0 when the pawn side is to move.
int kpk_probe(int K, int P, int k, int t);

// The score of the current position (one pawn on the board) for the side to move.
int eval_kpk();

}  // namespace vornaxel
