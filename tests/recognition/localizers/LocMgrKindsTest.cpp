// The per-kind managers: what each kind keeps of what it is given and what it hands to the page score.

#include "recognition/localizers/LocMgrKinds.h"

#include "CRecordingHandOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

using Lines = std::vector<std::string>;

// Nine accidentals are offered so that the count and the rectangle both show the ninth was left
// out: the first eight end at 178, the ninth would stretch the union to 188.
TEST(LocMgrKindsTest, KeySignaturesKeepAtMostEightAccidentals) {
    std::vector<TRleRect> parts;
    for (int k = 0; k < 9; ++k)
        parts.push_back({static_cast<std::int16_t>(100 + 10 * k), 50, static_cast<std::int16_t>(108 + 10 * k), 70});
    CLocMgrKeySign keys;
    keys.AddKeySignature(0, true, 9, parts);
    keys.AddKeySignature(0, false, 0, parts);
    // A count below the number of rectangles given uses only the leading ones: 2 of the nine give
    // the union 100 to 118 expected at the hand-over.
    keys.AddKeySignature(1, false, 2, parts);
    EXPECT_EQ(keys.KeySign(0).partCount, 8);
    EXPECT_EQ(keys.KeySign(0).rect.right, 178);  // the union of the eight kept
    EXPECT_EQ(keys.KeySign(1).partCount, 0);
    EXPECT_EQ(keys.KeySign(1).rect.right, 108);  // no accidentals: the first rectangle
    test::CRecordingHandOver builder;
    // One call walks every stave held: a stave is selected once, before its first object, so both
    // signatures of stave 0 follow a single stave line. The flag passed as true arrives as 32,
    // false as 128.
    keys.MakeScoreObjects(builder, 0);
    EXPECT_EQ(builder.lines, (Lines{"stave 0 0", "key 100,50,178,70 32 8", "key 100,50,108,70 128 0", "stave 0 1",
                                    "key 100,50,118,70 128 2"}));
}

TEST(LocMgrKindsTest, ChordSymbolsKeepTheirReadingAndAreNeverHandedOver) {
    CGuitarChordData chord;
    chord.root = 5;
    chord.SetKind("m7");
    chord.strings[5] = 0x13;
    CLocMgrGuitarChord chords;
    chords.AddChordSymbol(2, {100, 20, 160, 50}, chord);
    chord.root = 1;  // the record was copied
    ASSERT_EQ(chords.GetCount(), 1);
    EXPECT_EQ(chords.ChordSymbol(0).stave, 2);
    EXPECT_EQ(chords.ChordSymbol(0).chord.root, 5);
    EXPECT_EQ(chords.ChordSymbol(0).chord.GetKind(), "m7");
    EXPECT_EQ(chords.ChordSymbol(0).chord.strings[5], 0x13);
    test::CRecordingHandOver builder;
    // The stave is still selected, so the recorder holds that one line and no chord.
    chords.MakeScoreObjects(builder, 0);
    EXPECT_EQ(builder.lines, (Lines{"stave 0 2"}));
}

TEST(LocMgrKindsTest, TimeSignaturePartsJoinOnlyTheSameSignature) {
    CLocMgrTimeSign times;
    times.AddSignature(false, 0, {10, 10, 20, 30}, 3, 4);  // an empty manager starts a record anyway
    times.AddSignature(false, 1, {10, 110, 20, 130}, 3, 4);
    times.AddSignature(false, 2, {10, 210, 20, 230}, 2, 4);  // different values: dropped
    times.AddSignature(true, 2, {400, 210, 410, 230}, 0, 2);
    ASSERT_EQ(times.GetCount(), 2);
    EXPECT_EQ(times.TimeSign(0).parts.size(), 2u);
    // The joined part on stave 1 stretches the box from 30 to 130; had the dropped 2/4 part been
    // taken in, the bottom would be 230.
    EXPECT_EQ(times.TimeSign(0).rect.bottom, 130);
    // These match the values of the newest record and join it across staves. With the part it
    // already holds, 151 are offered, so the check reaches the cap only while kMaxParts is no more
    // than 151.
    for (int k = 0; k < 150; ++k)
        times.AddSignature(false, 3, {500, 10, 510, 20}, 0, 2);
    EXPECT_EQ(times.TimeSign(1).parts.size(), static_cast<std::size_t>(TLocTimeSignData::kMaxParts));
}

// Nothing here calls a sort: each barline is put in its place as it is added, so the order can be
// read back at once.
TEST(LocMgrKindsTest, BarlinesGoInOrderOfStaveAndLeftEdge) {
    CLocMgrBarline barlines;
    barlines.AddBarline(1, {300, 0, 304, 10});
    barlines.AddBarline(0, {500, 0, 504, 10});
    barlines.AddBarline(1, {100, 0, 104, 10});
    barlines.AddBarline(1, {300, 0, 306, 10});  // same stave and left: in front of the held one
    barlines.AddBarline(0, {20, 0, 24, 10});
    // The right edge is part of the text because the two barlines at left 300 on stave 1 differ
    // only there, 304 against 306.
    Lines order;
    for (int i = 0; i < barlines.GetCount(); ++i)
        order.push_back(std::to_string(barlines.GetData(i).stave) + ":" +
                        std::to_string(barlines.GetData(i).rect.left) + "-" +
                        std::to_string(barlines.GetData(i).rect.right));
    EXPECT_EQ(order, (Lines{"0:20-24", "0:500-504", "1:100-104", "1:300-306", "1:300-304"}));
}

// One recorder collects the output of all the managers, so the expected list follows the order of
// the MakeScoreObjects calls below.
TEST(LocMgrKindsTest, EachKindBecomesItsScoreObject) {
    test::CRecordingHandOver builder;
    CLocMgrJumps jumps;
    // The jump at 30 is added before the one at 20 and is handed over first: this kind keeps the
    // order of adding, not of position.
    jumps.AddCharData(0, {30, 0, 40, 10}, 'S');
    jumps.AddCharData(0, {20, 0, 25, 10}, 'C');
    jumps.AddCharData(0, {10, 0, 15, 10}, '0');  // not a jump: nothing made
    jumps.MakeScoreObjects(builder, 0);
    CLocMgrClef clefs;
    clefs.AddData(0, {5, 0, 9, 10}, 0x81);
    clefs.MakeScoreObjects(builder, 0);
    CLocMgrMultiMeasureRests rests;
    rests.AddData(1, {1, 2, 3, 4}, 12);
    rests.MakeScoreObjects(builder, 0);
    CLocMgrGraceNotes graces;
    graces.AddData(1, {1, 2, 3, 4}, 7);
    graces.MakeScoreObjects(builder, 0);
    CLocMgrMeasureRepeat repeats;
    // Only the low byte of the value reaches the score: 0x102 arrives as 2.
    repeats.AddData(2, {10, 0, 20, 5}, 0x102);
    repeats.AddData(2, {40, 0, 50, 5}, 1);
    repeats.Sort();  // does nothing for this kind; the hand-over sorts anyway
    EXPECT_EQ(repeats.GetData(0).rect.left, 10);
    // The hand-over runs from right to left, so the repeat at 40 comes before the one at 10.
    repeats.MakeScoreObjects(builder, 0);
    CLocMgrLongPedal pedals;
    // The score object receives the three step positions, which the recorder writes as their
    // number, 3.
    pedals.AddLongPedal(3, {0, 0, 90, 9}, {10, 40, 80});
    pedals.MakeScoreObjects(builder, 0);
    CLocMgrTrash trash;
    trash.AddTrash(-1, {10, 10, 20, 20});
    // The stored box is larger than the one given: right and bottom each move out by 3, from 20 to
    // 23.
    EXPECT_EQ(trash.GetData(0).rect.right, 23);
    EXPECT_EQ(trash.GetData(0).rect.bottom, 23);
    trash.MakeScoreObjects(builder, 0);  // selects the stave and makes nothing
    EXPECT_EQ(builder.lines,
              (Lines{"stave 0 0", "jump 30,0,40,10 6", "jump 20,0,25,10 8", "stave 0 0", "clef 5,0,9,10 129",
                     "stave 0 1", "multirest 1,2,3,4 12", "stave 0 1", "grace 1,2,3,4 7", "stave 0 2",
                     "repeat 40,0,50,5 1", "repeat 10,0,20,5 2", "stave 0 3", "pedal 0,0,90,9 3", "stave 0 -1"}));
}

}  // namespace
}  // namespace corv
