// The page's final passes that settle the stems against the signs beside them: a rest's strokes taken for a
// stem's flags are trimmed off, a down-bow lying on a beam goes, and a key signature read off a chord's
// accidentals is dropped.

#include "VerifierPage.h"
#include "recognition/localizers/CRestRecognizer.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// An up stem at x 300 .. 302 from row 150 to its head at rows 255 .. 265, with `flags` flags over rows 150 .. 190
// right of it (a down stem: head at the top, the flags over rows 250 .. 290).
CLocStem FlaggedStem(int flags, bool down = false) {
    CLocStem stem;
    if (down) {
        stem.AppendNote(130, {290, 145, 302, 155});
        stem.StemRect = {290, 145, 292, 290};
        stem.StrokeRect = {290, 250, 304, 290};
    } else {
        stem.AppendNote(130, {290, 255, 302, 265});
        stem.StemRect = {300, 150, 302, 265};
        stem.StrokeRect = {300, 150, 314, 190};
    }
    stem.Direction = down ? 1 : 0;
    stem.HeadAdded = 0;
    stem.StrokeCount = flags;
    stem.ComputeNoteRects();
    stem.UpdateBounds(false);
    return stem;
}

TEST(FinalPassesTest, ARestTrimsTheFlagsItShares) {
    const struct {
        const char* name;
        int flags;
        bool down;
        TRect32 rest;
        int flagsLeft;
        int strokeTop;  // of the flag rectangle left, when flags are left
        int strokeBottom;
    } cases[] = {
        {"a rest over every flag", 2, false, {306, 140, 320, 200}, 0, 0, 0},
        {"a rest over the lower of two flags", 2, false, {306, 170, 320, 210}, 1, 150, 170},
        {"a rest over the lower third of three flags", 3, false, {306, 178, 320, 210}, 2, 150, 178},
        {"a rest just under the flags", 2, false, {306, 190, 320, 230}, 2, 150, 190},
        {"a rest right of the flags", 2, false, {314, 150, 330, 190}, 2, 150, 190},
        {"a rest over the upper flag of a down stem", 2, true, {294, 240, 310, 270}, 1, 270, 290},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = FlaggedStem(c.flags, c.down);
        const TRect32 before = stem.StrokeRect;
        stem.TrimAgainstRest(c.rest);
        EXPECT_EQ(stem.StrokeCount, c.flagsLeft);
        if (c.flagsLeft == 0) {
            EXPECT_TRUE(IsRectEmpty32(stem.StrokeRect));
            EXPECT_EQ(stem.BoundsRect.right, 302) << "the bounds no longer reach over the flags";
        } else {
            EXPECT_EQ(stem.StrokeRect.top, c.strokeTop);
            EXPECT_EQ(stem.StrokeRect.bottom, c.strokeBottom);
            EXPECT_EQ(stem.StrokeRect.left, before.left);
        }
    }
    CLocStem plain = FlaggedStem(0);
    plain.TrimAgainstRest({296, 140, 320, 200});
    EXPECT_EQ(plain.StrokeCount, 0);
}

// The pass over the page: eighth and sixteenth rests trim the stems whose heads end less than half the stave's
// height (40 pixels) left of them; quarter rests and stems farther off or right of the rest are left alone. A
// sixteenth rest trims, but the marks it lies on stay: only an eighth rest explains marks 0 and 7.
TEST(FinalPassesTest, EighthAndSixteenthRestsTrimTheStemsJustLeftOfThem) {
    const struct {
        const char* name;
        int kind;
        int restLeft;
        int flagsLeft;
        bool marksKept;
    } cases[] = {
        {"an eighth rest beside the head", CRestRecognizer::kEighth, 306, 0, false},
        {"a sixteenth rest beside the head", CRestRecognizer::kSixteenth, 306, 0, true},
        {"a quarter rest", CRestRecognizer::kQuarter, 306, 2, true},
        {"an eighth rest more than half the stave's height off", CRestRecognizer::kEighth, 345, 2, false},
        {"an eighth rest whose left edge lies before the heads' right edge", CRestRecognizer::kEighth, 301, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.Build();
        CStemTable& table = page.localizer.GetStemTable(0);
        table.Params().staveHeight = 80;
        CLocStem stem = FlaggedStem(2);
        stem.MarkFlags = kMarkUpBow | kMarkMarcatoBelow;
        stem.MarkRects[0] = {c.restLeft + 2, 150, c.restLeft + 8, 156};
        stem.MarkRects[7] = {c.restLeft + 2, 170, c.restLeft + 8, 176};
        table.InsertAt(0, stem);
        // The flag rectangle reaches under every rest: widen it so that it does.
        table.GetStem(0).StrokeRect.right = 400;
        page.localizer.Rests().AddRest(0, {c.restLeft, 140, c.restLeft + 14, 200}, c.kind);
        page.localizer.TrimStemsAtRests();
        page.localizer.ArbitrateMarks();
        EXPECT_EQ(table.GetStem(0).StrokeCount, c.flagsLeft);
        EXPECT_EQ(table.GetStem(0).MarkFlags != 0, c.marksKept) << table.GetStem(0).MarkFlags;
    }
}

// A down-bow mark lying on a beam is the beam: the mark goes. One clear of it stays.
TEST(FinalPassesTest, ADownBowOnABeamIsTheBeam) {
    const struct {
        const char* name;
        TRect32 mark;
        bool kept;
    } cases[] = {
        {"on the beam's line", {320, 146, 330, 152}, false},
        {"touching the beam's end", {380, 140, 390, 150}, false},
        {"above the beam", {320, 120, 330, 130}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.Build();
        TBeamLine line;
        line.found = 1;
        line.x0 = 300;
        line.y0 = 150;
        line.x1 = 380;
        line.y1 = 140;
        page.localizer.Beams().AddBeamPage(line, 0, 0, 0);
        CLocStem stem = FlaggedStem(0);
        stem.MarkFlags = kMarkDownBow;
        stem.MarkRects[MarkSlot(kMarkDownBow)] = c.mark;
        page.localizer.GetStemTable(0).InsertAt(0, stem);
        TRect32 probe = c.mark;
        EXPECT_EQ(page.localizer.FindBeamCovering(probe), !c.kept);
        page.localizer.ArbitrateMarks();
        EXPECT_EQ(page.localizer.GetStemTable(0).GetStem(0).MarkFlags == kMarkDownBow, c.kept);
    }
}

// A chord at x 300 with heads at rows 230 .. 240 and 250 .. 260 (12 pixels wide), with a sharp before each whose
// right edge is `sharpsRight` (0: no accidentals).
CLocStem ChordWithSharps(int sharpsRight) {
    CLocStem stem;
    stem.AppendNote(132, {290, 230, 302, 240});
    stem.AppendNote(130, {290, 250, 302, 260});
    stem.StemRect = {300, 170, 302, 260};
    stem.HeadAdded = 0;
    if (sharpsRight > 0) {
        stem.GetNote(0).accidentalKind = 128;
        stem.GetNote(0).accidental = {sharpsRight - 9, 222, sharpsRight, 246};
        stem.GetNote(1).accidentalKind = 128;
        stem.GetNote(1).accidental = {sharpsRight - 9, 242, sharpsRight, 266};
    }
    stem.ComputeNoteRects();
    stem.UpdateBounds(false);
    return stem;
}

TEST(FinalPassesTest, AKeyOverAChordIsItsAccidentalsOrDropsTheHeadsItHolds) {
    const struct {
        const char* name;
        int sharpsRight;
        TRect32 key;
        bool answer;
        int flag;
        int headsLeft;
        bool valid;
    } cases[] = {
        {"the key read off the chord's sharps", 289, {280, 222, 289, 266}, true, 1, 2, true},
        {"the key over the upper sharp only", 289, {279, 220, 290, 244}, true, 1, 2, true},
        {"a key left of the sharps it touches", 289, {260, 222, 282, 266}, false, 0, 2, true},
        {"a key whose sharp the search took for the heads' (two head widths off)",
         266,
         {257, 222, 266, 266},
         false,
         0,
         2,
         true},
        {"a key holding the upper head", 0, {270, 200, 303, 245}, true, 0, 1, true},
        {"a key holding both heads", 0, {270, 200, 303, 270}, true, 0, 0, false},
        {"a key meeting a head it does not hold", 0, {270, 200, 296, 245}, false, 0, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = ChordWithSharps(c.sharpsRight);
        stem.Valid = 1;
        int flag = -1;
        EXPECT_EQ(stem.DropNotesInside(c.key, flag), c.answer);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(stem.NoteCount, c.headsLeft);
        EXPECT_EQ(stem.Valid != 0, c.valid);
    }
}

// The pass over the page, keys right to left: a key read off a chord's accidentals goes, the next key is still
// examined, and a key whose rectangle meets no stem stays.
TEST(FinalPassesTest, KeysReadOffAChordsAccidentalsAreDropped) {
    test::CVerifierPage page;
    page.Build();
    CStemTable& table = page.localizer.GetStemTable(0);
    table.InsertAt(0, ChordWithSharps(289));
    CLocMgrKeySign& keys = page.localizer.KeySigns();
    const TRleRect sharps[] = {{280, 222, 289, 266}};
    const TRleRect alone[] = {{100, 200, 110, 230}};
    const TRleRect right[] = {{400, 200, 410, 230}};
    keys.AddKeySignature(0, false, 1, alone);
    keys.AddKeySignature(0, false, 1, sharps);
    keys.AddKeySignature(0, false, 1, right);
    keys.Sort();
    page.localizer.DropKeySignaturesOnChords();
    ASSERT_EQ(keys.GetCount(), 2);
    EXPECT_EQ(keys.GetData(0).rect.left, 400);
    EXPECT_EQ(keys.GetData(1).rect.left, 100);
    EXPECT_EQ(table.GetStem(0).NoteCount, 2) << "the chord keeps its heads";

    // On a page without stems every key stays.
    test::CVerifierPage bare;
    bare.Build();
    bare.localizer.KeySigns().AddKeySignature(0, false, 1, sharps);
    bare.localizer.DropKeySignaturesOnChords();
    EXPECT_EQ(bare.localizer.KeySigns().GetCount(), 1);
}

}  // namespace
}  // namespace corv
