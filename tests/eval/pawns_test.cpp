#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/position.h"
#include "uci/main.h"

namespace vornaxel {
namespace {

int sq(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

std::vector<int> squares(const char* names) {
    std::vector<int> out;
    for (const char* p = names; *p; p += p[2] ? 3 : 2) out.push_back(sq(p));
    return out;
}

// A 0-terminated square list of the entry, as a vector.
std::vector<int> list_of(const uint8_t (&list)[8]) {
    std::vector<int> out;
    for (int i = 0; i < 8 && list[i] != 0; i++) out.push_back(list[i]);
    return out;
}

class PawnStructure : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_tables();
        if (PawnTable == nullptr) pawn_table_alloc();
    }
    static const PawnEntry& entry_for(const char* fen) {
        set_fen(fen);
        return *evaluate_pawns();
    }
};

TEST_F(PawnStructure, StartPosition) {
    const PawnEntry& pe = entry_for(START_FEN);
    EXPECT_EQ(pe.key, PawnKey);
    for (int c = WHITE; c <= BLACK; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(pe.pawnScore[c], 70);
        EXPECT_EQ(pe.kingsideStorm[c], -88);
        EXPECT_EQ(pe.queensideStorm[c], -77);
        EXPECT_EQ(pe.halfOpenFiles[c], 0);
        EXPECT_EQ(pe.space[c], 0);
        EXPECT_TRUE(list_of(pe.passers[c]).empty());
        EXPECT_TRUE(list_of(pe.outposts[c]).empty());
    }
    EXPECT_EQ(pe.centreType, 6);
}

struct StructureCase {
    const char* name;
    const char* fen;
    int scoreWhite, scoreBlack;
    const char* passersWhite;  // squares in pawn-list order, e.g. "e2 e3"
    const char* outpostsWhite;
    const char* outpostsBlack;
};

// Scores are sums of the per-pawn terms; the comments name the terms.
const StructureCase StructureCases[] = {
    // isolated -20, passed
    {"lone passer", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", -20, 0, "e5", "", ""},
    // d6 watches e6: no longer passed; each side isolated -20
    {"passer stopped by neighbour file", "4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", -20, -20, "", "", ""},
    // a4 isolated -4, one weak pawn costs nothing
    {"isolated rook pawn", "4k3/8/8/8/P7/8/8/4K3 w - - 0 1", -4, 0, "a4", "", ""},
    // e3 doubled -20, both isolated -40, three weak marks -10; both count as passed
    {"doubled front pawn only", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -70, 0, "e3 e2", "", ""},
    // doubled e3 -20, e3 protected by d2 +10, d2 protected by e2 (side by side) +10
    {"doubled but supported", "4k3/8/8/8/8/4P3/3PP3/4K3 w - - 0 1", 0, 0, "e3 e2 d2", "", ""},
    // d3 backward -20 (d4 guarded by e5), c4 protected by d3 +10; d4 a hole for Black,
    // e4 a hole for White in front of the isolated e5 (-20)
    {"backward pawn and holes", "4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", -10, -20, "c4", "e4", "d4"},
    // d2 can advance to d3 beside c3: not backward; c3 protected by d2 +10
    {"not backward, support ahead", "4k3/8/4p3/8/8/2P5/3P4/4K3 w - - 0 1", 10, -20, "c3", "", ""},
    // d3 guarded by e4 before d2 reaches support: backward -20, c3 +10; holes d3 and e3
    {"backward, guard first", "4k3/8/8/8/4p3/2P5/3P4/4K3 w - - 0 1", -10, -20, "c3", "e3", "d3"},
    // e4 candidate (one sentry, file free, d4 beside) +20/2, d4 protected +10; the hole d5
    // is not an outpost because d4 can still chase a piece away; d6 isolated -20
    {"candidate", "4k3/8/3p4/8/3PP3/8/8/4K3 w - - 0 1", 20, -20, "", "", ""},
    // Two sentries (d6, f6) on e6: e4 is no candidate; d4 +10. Black: isolated d6 -20 and
    // f6 -14, two weak marks -3, d6 protected (own pawn two files over) +10; f5 a hole
    {"two sentries", "4k3/8/3p1p2/8/3PP3/8/8/4K3 w - - 0 1", 10, -27, "", "f5", ""},
    // 13 weak marks use the last WeakPawnPenalty entry (60): isolated 4*3 + 14*3 + 20*2,
    // doubled 4*2 + 14*2 + 20, protected (own pawn two files over) a2 a3 a4 c2 c3 +50
    {"many weak pawns", "4k3/8/8/8/P1P5/P1P1P3/P1P1P3/4K3 w - - 0 1", -160, 0,
     "a4 a3 a2 c4 c3 c2 e3 e2", "", ""},
};

class PawnStructureCases : public PawnStructure, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(PawnStructureCases, ScoresListsAndHoles) {
    const StructureCase& c = GetParam();
    const PawnEntry& pe = entry_for(c.fen);
    EXPECT_EQ(pe.pawnScore[WHITE], c.scoreWhite);
    EXPECT_EQ(pe.pawnScore[BLACK], c.scoreBlack);
    // The pawn-list order is the piece lists' business; compare as sets.
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(list_of(pe.passers[WHITE])), sorted(squares(c.passersWhite)));
    EXPECT_EQ(list_of(pe.outposts[WHITE]), squares(c.outpostsWhite));
    EXPECT_EQ(list_of(pe.outposts[BLACK]), squares(c.outpostsBlack));
}

INSTANTIATE_TEST_SUITE_P(Cases, PawnStructureCases, ::testing::ValuesIn(StructureCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(PawnStructure, PassersFollowPawnListOrder) {
    const PawnEntry& pe = entry_for("4k3/8/8/8/P1P5/P1P1P3/P1P1P3/4K3 w - - 0 1");
    std::vector<int> listed;
    for (int s = Pieces[list_head(piece_code(WHITE, PAWN))].next; s < 120; s = Pieces[s].next)
        listed.push_back(s);
    EXPECT_EQ(list_of(pe.passers[WHITE]), listed);
}

TEST_F(PawnStructure, Storms) {
    struct Case {
        const char* fen;
        int kingside[2], queenside[2];
    };
    const Case cases[] = {
        // No pawns: only the open-file bonuses.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {80, 80}, {70, 70}},
        // g5 runs into a lone h7: 18 -> 18/2 + 2*18 = 45, plus open h and f files.
        // h7 (as h2 for Black, -18) meets the lone g5: doubled to -36, plus open g and f.
        {"4k3/7p/8/6P1/8/8/8/4K3 w - - 0 1", {95, 14}, {70, 70}},
        // Five advanced pawns against a supported pair: 22 + 46 + 36 + 31 + 27 = 162,
        // more than a byte holds. Black: g7 -31, h7 -27, open f-file +20.
        {"4k3/6pp/5PPP/6PP/8/8/8/4K3 w - - 0 1", {162, -38}, {70, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const PawnEntry& pe = entry_for(c.fen);
        for (int col = WHITE; col <= BLACK; col++) {
            EXPECT_EQ(pe.kingsideStorm[col], c.kingside[col]);
            EXPECT_EQ(pe.queensideStorm[col], c.queenside[col]);
        }
    }
}

TEST_F(PawnStructure, Space) {
    struct Case {
        const char* fen;
        int white, black;
    };
    const Case cases[] = {
        // c5 2 + 1 (protected by d4), d4 and e4 4 + 4 each (side by side).
        {"4k3/8/8/2P5/3PP3/8/8/4K3 w - - 0 1", 19, 0},
        // 26 before the cap.
        {"4k3/8/8/8/2PPPP2/3P4/8/4K3 w - - 0 1", 24, 0},
        // A black pawn on d5 stands on White's d4 of the table.
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const PawnEntry& pe = entry_for(c.fen);
        EXPECT_EQ(pe.space[WHITE], c.white);
        EXPECT_EQ(pe.space[BLACK], c.black);
    }
}

TEST_F(PawnStructure, CentreType) {
    struct Case {
        const char* fen;
        int type;
    };
    const Case cases[] = {
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", 1},                    // one centre pawn
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},                      // none
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 2},                   // half open
        {"4k3/3p4/3P4/8/8/8/4P3/4K3 w - - 0 1", 4},                // lock on d7 with three
        {"4k3/4p3/8/3p4/3P4/8/4P3/4K3 w - - 0 1", 4},              // d-file locked
        {"4k3/3p4/8/4p3/4P3/8/3P4/4K3 w - - 0 1", 4},              // e-file locked
        {"4k3/8/8/3p4/3Pp3/4P3/8/4K3 w - - 0 1", 3},               // both locked
        {"4k3/8/8/4p3/3P4/8/8/4K3 w - - 0 1", 5},                  // d4 against e5
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 5},                  // e4 against d5
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(entry_for(c.fen).centreType, c.type);
    }
}

TEST_F(PawnStructure, PawnlessPositionNeverReadsAnUnwrittenSlot) {
    pawn_table_alloc();  // every slot zero, so slot 0 carries key 0
    const PawnEntry& pe = entry_for("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(PawnKey, 0u);
    for (int c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(pe.halfOpenFiles[c], 0xFF);
        EXPECT_EQ(pe.kingsideStorm[c], 80);
        EXPECT_EQ(pe.queensideStorm[c], 70);
        EXPECT_EQ(pe.pawnScore[c], 0);
        EXPECT_EQ(pe.passers[c][0], 0);
    }
    EXPECT_EQ(pe.centreType, 1);
}

TEST_F(PawnStructure, TableKeepsEntriesByFullKey) {
    ASSERT_NE(PawnTable, nullptr);
    set_fen(START_FEN);
    PawnEntry* first = evaluate_pawns();
    ASSERT_GE(first, PawnTable);
    ASSERT_LT(first, PawnTable + PawnTableSize);
    EXPECT_EQ(first, &PawnTable[PawnKey & 0xFFFF]);

    // A hit returns the stored entry without recomputing it.
    first->pawnScore[WHITE] = 1234;
    EXPECT_EQ(evaluate_pawns()->pawnScore[WHITE], 1234);

    // Same slot, different key: the slot is rebuilt.
    first->key ^= uint64_t(1) << 40;
    PawnEntry* again = evaluate_pawns();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->key, PawnKey);
    EXPECT_EQ(again->pawnScore[WHITE], 70);
}

TEST_F(PawnStructure, WorksWithoutTable) {
    pawn_table_free();
    EXPECT_EQ(PawnTable, nullptr);
    const PawnEntry& pe = entry_for(START_FEN);
    EXPECT_EQ(pe.pawnScore[BLACK], 70);
    EXPECT_EQ(pe.centreType, 6);
    pawn_table_alloc();
    ASSERT_NE(PawnTable, nullptr);
    EXPECT_EQ(PawnTableSize, PAWN_TABLE_SLOTS);
}

}  // namespace
}  // namespace vornaxel
