// The key reader's tables and decisions: the position sequences per clef kind (none for the kinds that read no
// key), the rows of staff positions on and off the stave, and the choice between a sharps row and a flats row.
// The reader itself is measured on engraved pages (KeySignatureRecognitionTest).

#include "recognition/notes/KeySignatures.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

// The positions count half spaces upwards, 128 being the bottom line and 136 the top one, so 137
// in a sequence is the space above the stave and 127 the space below it.
TEST(KeySignaturesTest, SequencesByClefKind) {
    ASSERT_NE(KeySequenceOf(1), nullptr);
    EXPECT_EQ(KeySequenceOf(1)->sharps, (std::array<int, 7>{136, 133, 137, 134, 131, 135, 132}));
    // Pointers are compared here, not contents: kinds 7 and 1 must share one table entry, as must
    // 8 and 2.
    EXPECT_EQ(KeySequenceOf(7), KeySequenceOf(1));
    EXPECT_EQ(KeySequenceOf(8), KeySequenceOf(2));
    EXPECT_EQ(KeySequenceOf(2)->flats, (std::array<int, 7>{130, 133, 129, 132, 128, 131, 127}));
    // Kind 1 ends its flats at 129, two positions above the 127 where kind 2 ends.
    EXPECT_EQ(KeySequenceOf(1)->flats[6], 129);
    EXPECT_EQ(KeySequenceOf(4)->sharps[4], 137);
    EXPECT_FALSE(KeySequenceOf(1)->octaveRetries);
    EXPECT_FALSE(KeySequenceOf(2)->octaveRetries);
    EXPECT_TRUE(KeySequenceOf(4)->octaveRetries);
    // A null sequence is how a kind that reads no key is told apart.
    for (int kind : {0, 6, 9, 10})
        EXPECT_EQ(KeySequenceOf(kind), nullptr) << kind;
}

// One position is half the line spacing, here 5 rows: 132 is four above the bottom line, so 140 -
// 4 * 5 = 120. Positions off the stave continue at the same step, as 126 at row 150 shows.
TEST(KeySignaturesTest, RowsOfStaffPositions) {
    TStaveLines lines;
    lines.lineCount = 5;
    for (int k = 0; k < 5; ++k)
        lines.y[k] = 100 + 10 * k;  // top line 100, bottom line 140
    const struct {
        int position, row;
    } cases[] = {
        {136, 100}, {135, 105}, {132, 120}, {128, 140}, {137, 95}, {138, 90}, {127, 145}, {126, 150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowOfPosition(lines, c.position), c.row) << c.position;
}

// The result holds the kind in its high byte (0x100 sharps, 0x200 flats) and the number of
// accidentals in the low one. An empty row must drop out before left edges are compared: in "flats
// only" the sharps' edge of 0 lies left of 100, yet the flats stay.
TEST(KeySignaturesTest, OneRowSurvivesWhenBothRead) {
    // With both rows read, the flats win once the sharps start at least this far right of them:
    // 104 - 100 = 4 does, 103 - 100 = 3 does not. Equal edges go to the sharps.
    const int unit = 4;
    const struct {
        const char* name;
        int sharps, flats, sharpLeft, flatLeft, key;
    } cases[] = {
        {"sharps only", 3, 0, 100, 0, 0x103},
        {"flats only", 0, 2, 0, 100, 0x202},
        {"neither", 0, 0, 0, 0, 0},
        {"sharps start left of the flats: the sharps, though fewer", 1, 4, 100, 100, 0x101},
        {"three sharps a unit right of two flats: the flats", 3, 2, 104, 100, 0x202},
        {"three sharps just under a unit right: the sharps", 3, 2, 103, 100, 0x103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseKeyRow(c.sharps, c.flats, c.sharpLeft, c.flatLeft, unit), c.key);
    }
}

// Naturals must account for every accidental that goes: all four flats before a change to sharps,
// but only 3 - 1 = 2 when three sharps become one. A key of -2 means cancelled to none, unlike 0,
// which comes with no change.
TEST(KeySignaturesTest, KeyChangesAtABarline) {
    const struct {
        const char* name;
        int inForce, naturals, read;
        bool changed;
        int key;
    } cases[] = {
        {"four naturals before two sharps in four flats", 0x204, 4, 0x102, true, 0x102},
        {"three naturals before two sharps in four flats: too few", 0x204, 3, 0x102, false, 0},
        {"two naturals alone in two sharps: no key", 0x102, 2, 0, true, -2},
        {"one natural alone in two sharps: not all cancelled", 0x102, 1, 0, false, 0},
        {"two naturals before one sharp in three sharps", 0x103, 2, 0x101, true, 0x101},
        {"same kind, fewer accidentals, no naturals: no change", 0x103, 0, 0x101, false, 0},
        {"same kind, more accidentals: a change", 0x101, 0, 0x103, true, 0x103},
        {"one flat to three flats", 0x201, 0, 0x203, true, 0x203},
        {"no key in force, two sharps", 0, 0, 0x102, true, 0x102},
        {"after a change to no key, one flat", -2, 0, 0x201, true, 0x201},
        {"another kind without naturals: no change", 0x102, 0, 0x203, false, 0},
        {"nothing read", 0x102, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TKeyChange change = DecideKeyChange(c.inForce, c.naturals, c.read);
        EXPECT_EQ(change.changed, c.changed);
        EXPECT_EQ(change.key, c.key);
    }
}

TEST(KeySignaturesTest, AClefKindWithoutSequenceReadsNothing) {
    test::CTestBitmap bitmap(400, 300);
    test::DrawStave(bitmap, 10, 390, 100);
    const CRleImage image = test::BuildImage(bitmap);
    const TStaveEntry entry = test::StaveEntry(10, 390, 100);
    std::vector<int> buffer;
    const TKeyReader reader{image, 4, entry, buffer};
    for (int kind : {6, 9}) {
        TKeyBoxes boxes{};
        SetRect16(boxes[0], 20, 100, 40, 180);
        EXPECT_EQ(CPageRecognizer::ReadKeySignature(reader, true, kind, boxes), 0);
        // The page holds no accidentals, so a result of 0 alone would not prove that the search
        // was skipped; the untouched buffer does.
        EXPECT_TRUE(buffer.empty()) << "kind " << kind << " searched";
    }
}

}  // namespace
}  // namespace corv
