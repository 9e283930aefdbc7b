// CScoreBuilder: page scores from drawn system tables (staves added at the top or bottom, measures in use,
// barlines near the ends, padded short staves, margins, staff positions) and from every corpus page through the
// page recognizer, checked against the engraved bar counts and barline kinds and saved and loaded back.

#include "recognition/driver/CScoreBuilder.h"

#include "TestPages.h"
#include "base/ScoreKinds.h"
#include "imaging/CGear.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CRecogSession.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace corv {
namespace {

using test::kLetterWidth;
using test::LetterPage;
using test::Lines;

struct CBuilderFixture {
    explicit CBuilderFixture(bool atBottom) : builder(score, atBottom) { builder.AddPart(); }
    void Page(const TSystemTable& table, int dpi = 300) {
        builder.BeginPage("", 1, LetterPage(), dpi);
        builder.BuildSystems(table);
        builder.EndPage();
    }
    CSystemManager& Manager() { return *builder.Part()->GetSystemManager(); }

    CScore score;
    CScoreBuilder builder;
};

std::vector<bool> Shown(const CSystem& system) {
    std::vector<bool> shown;
    for (const CMeasure* measure : system.GetMeasures())
        shown.push_back(measure->IsShown());
    return shown;
}

TEST(CScoreBuilderTest, StavesAreAddedWhereThePreferenceSaysAndTheRightMeasuresAreInUse) {
    const struct {
        bool atBottom;
        int oldStaffAt;              // where the staff of the first page lands among three
        std::vector<bool> twoInUse;  // measures in use of a later line of two staves
    } cases[] = {
        {true, 0, {true, true, false}},
        {false, 2, {false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atBottom ? "at bottom" : "at top");
        CBuilderFixture f(c.atBottom);
        f.Page(Lines({1}));
        const CStaff* first = f.Manager().GetStaff(0);
        f.Page(Lines({3, 2}));
        ASSERT_EQ(f.Manager().GetStaffCount(), 3);
        EXPECT_EQ(f.Manager().IndexOfStaff(first), c.oldStaffAt);
        ASSERT_EQ(f.Manager().GetSystemCount(), 3);
        EXPECT_EQ(Shown(*f.Manager().GetSystem(1)), (std::vector<bool>{true, true, true}));
        EXPECT_EQ(Shown(*f.Manager().GetSystem(2)), c.twoInUse);
        // The first page's system has a measure for the new staves, not in use.
        const std::vector<bool> one = Shown(*f.Manager().GetSystem(0));
        EXPECT_EQ(std::count(one.begin(), one.end(), true), 1);
        EXPECT_TRUE(test::CheckScoreGrid(*f.builder.Part()).empty());
    }
}

TEST(CScoreBuilderTest, BarlinesNearTheEndsSplitNothingAndOthersSplitTheLine) {
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({2}));
    CSystem* line = f.builder.LineSystems()[0];
    const std::int32_t width = line->GetNominalWidth();
    ASSERT_EQ(width, 2000 * 9144 / 300);
    // Half the first stave's height is 40 pixels.
    EXPECT_EQ(f.builder.AddMeasure(0, 30), line->GetStartBarline());
    EXPECT_EQ(f.builder.AddMeasure(0, 1970), line->GetEndBarline());
    EXPECT_EQ(f.Manager().GetSystemCount(), 1);
    CBarlineChunk* middle = f.builder.AddMeasure(0, 1000);
    ASSERT_EQ(f.Manager().GetSystemCount(), 2);
    EXPECT_EQ(middle, f.Manager().GetSystem(1)->GetStartBarline());
    EXPECT_EQ(line->GetNominalWidth() + f.Manager().GetSystem(1)->GetNominalWidth(), width);
    // A barline further right finds the second bar.
    f.builder.AddMeasure(0, 1500);
    ASSERT_EQ(f.Manager().GetSystemCount(), 3);
    EXPECT_EQ(f.Manager().GetSystem(1)->GetNominalWidth(), 500 * 9144 / 300);
    const CMeasure* left = f.Manager().GetSystem(0)->GetMeasure(0);
    const CMeasure* right = f.Manager().GetSystem(1)->GetMeasure(0);
    EXPECT_EQ(left->GetSourceImageRect().right, right->GetSourceImageRect().left);
    EXPECT_EQ(left->GetParam(2), right->GetParam(2)) << "staff space copied";
    EXPECT_TRUE(right->IsShown());
    EXPECT_EQ(f.builder.AddMeasure(1, 100), nullptr) << "no such line";
    f.builder.EndPage();
    EXPECT_TRUE(test::CheckScoreGrid(*f.builder.Part()).empty());
}

TEST(CScoreBuilderTest, StaveRectanglesStaffSpacesAndPositions) {
    CBuilderFixture f(true);
    TSystemTable table = Lines({2});
    // The second stave has two lines 20 pixels apart.
    for (TStaveSample& sample : table.entries[1].samples)
        sample.lineCount = 2;
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(table);
    const TPageStave& five = f.builder.PageSystems()[0].staves[0];
    const TPageStave& two = f.builder.PageSystems()[0].staves[1];
    EXPECT_EQ(five.bottom - five.top, 80);
    EXPECT_EQ(two.bottom - two.top, 80) << "as tall as a five-line stave of its spacing";
    EXPECT_EQ(two.top, 500 - 30);

    const int middle = (five.top + five.bottom) / 2;
    EXPECT_EQ(five.StavePitchEntry(middle), 0x800400);
    EXPECT_EQ(five.StavePitchEntry(middle - 20), 0x800400 + 512);
    EXPECT_EQ(five.StavePitchEntry(middle + 10), 0x800400 - 256);
    TPageStave one = five;
    one.lineCount = 1;
    EXPECT_EQ(one.StavePitchEntry(middle - 20), 0x800400 + 512);
    TPageStave flat = five;
    flat.bottom = flat.top;
    EXPECT_EQ(flat.StavePitchEntry(0), 0x800400) << "no division by a zero height";

    const CSystem& system = *f.builder.LineSystems()[0];
    EXPECT_EQ(system.GetMeasure(0)->GetParam(2), 20 * 9144 / 300);
    EXPECT_EQ(system.GetMeasure(1)->GetVisibleLineCount(), 2);
    EXPECT_EQ(system.GetMeasure(0)->GetSourceImageRect().page, 0);
    // Vertical spaces: the gap of 190 pixels between the staves (the two-line one padded) is shared.
    EXPECT_EQ(system.GetMeasure(0)->GetParam(1), 190 * 9144 / 300 / 2);
    EXPECT_EQ(system.GetMeasure(1)->GetParam(0), 190 * 9144 / 300 / 2);
}

TEST(CScoreBuilderTest, MarginsOfThePage) {
    CBuilderFixture f(true);
    TSystemTable table = Lines({1, 1});
    // Lines one inch and one and a half inches from the left edge at 300 dpi.
    table.entries[1] = test::StaveEntry(450, 2300, 500);
    f.builder.BeginPage("scan.tif", 1, LetterPage(), 300);
    f.builder.BuildSystems(table);
    f.builder.EndPage();
    const TPageMargins& margins = f.builder.PageFormat().GetMargins();
    EXPECT_EQ(margins.left, 9144);
    EXPECT_EQ(f.builder.LineSystems()[0]->GetSpacingParam(1), 0);
    EXPECT_EQ(f.builder.LineSystems()[1]->GetSpacingParam(1), 4572);
    EXPECT_EQ(f.builder.LineSystems()[0]->GetSpacingParam(3), 2286 - 9144);
    // Both lines end at x 2300: the right margin is what lies beyond.
    EXPECT_EQ(margins.right, kLetterWidth - 9144 - 2000 * 9144 / 300 - 1);
    // The top stave begins 200 pixels down, less than three quarters of an inch: all of it is the top margin.
    EXPECT_EQ(margins.top, 200 * 9144 / 300);
    EXPECT_EQ(f.builder.LineSystems()[0]->GetMeasure(0)->GetParam(0), 0);
    EXPECT_GE(margins.bottom, 0);
    EXPECT_EQ(f.builder.Part()->GetPageTemplates().GetPages().size(), 1u);
    std::string path;
    int page = -1;
    EXPECT_TRUE(f.builder.Part()->GetPageImages().GetEntry(0, path, page));
    EXPECT_EQ(path, "scan.tif");
    EXPECT_EQ(f.builder.Totals().systems, 2);
    EXPECT_EQ(f.builder.Totals().smallestStaves, 1);
    EXPECT_EQ(f.builder.Totals().smallestCount, 2);
}

TEST(CScoreBuilderTest, APageWithoutResolutionIsMeasuredAt300Dpi) {
    CBuilderFixture f(true);
    f.Page(Lines({1}), 0);
    EXPECT_EQ(f.builder.LineSystems()[0]->GetNominalWidth(), 2000 * 9144 / 300);
}

// Cursors move over the page's lines and staves, and fall back to nothing where the page has no such place.
TEST(CScoreBuilderTest, CursorsWalkTheLinesAndStavesOfThePage) {
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({2, 3}));
    CScoreBuilder& b = f.builder;
    EXPECT_EQ(b.GetSystemCount(), 2);
    ASSERT_TRUE(b.SelectStave(0, 3));
    EXPECT_EQ(b.GetCursorStave(0), 1);
    EXPECT_EQ(b.GetCursorStaveIndex(0), 3);
    EXPECT_EQ(b.GetStavesInCursorSystem(0), 3);
    EXPECT_EQ(b.GetCursorStaveRecord(0), &b.PageSystems()[1].staves[1]);
    EXPECT_TRUE(b.NextStave(0, -1));
    EXPECT_EQ(b.GetCursorStaveIndex(0), 2);
    b.CopyCursor(1, 0);
    EXPECT_TRUE(b.NextStave(1, CScoreBuilder::kNextOne));
    EXPECT_TRUE(b.NextStave(1, CScoreBuilder::kNextOne));
    EXPECT_EQ(b.GetCursorStaveIndex(1), 4);
    EXPECT_FALSE(b.NextStave(1, CScoreBuilder::kNextOne)) << "past the line's last stave";
    EXPECT_EQ(b.GetCursorStave(1), -1);
    EXPECT_EQ(b.GetStavesInCursorSystem(1), 3) << "the system stays";
    EXPECT_FALSE(b.NextSystem(1, CScoreBuilder::kNextOne));
    EXPECT_EQ(b.GetCursorSystemRecord(1), nullptr) << "the cursor is reset";
    EXPECT_TRUE(b.NextSystem(1, 0));
    EXPECT_EQ(b.GetCursorStave(1), -1);
    EXPECT_TRUE(b.NextStave(1, 1));
    EXPECT_EQ(b.GetCursorStaveIndex(1), 1);
    EXPECT_FALSE(b.SelectStave(0, 5));
    EXPECT_EQ(b.GetCursorStaveRecord(0), nullptr);
    EXPECT_FALSE(b.SelectStave(CScoreBuilder::kCursorCount, 0)) << "no fifth cursor";
    b.ResetCursor(1);
    EXPECT_EQ(b.GetCursorSystemRecord(1), nullptr);
}

// The symbols a page's localizers hand over become score objects in the measure of their stave at their x.
TEST(CScoreBuilderTest, HandedOverSymbolsBecomeScoreObjectsInTheirMeasures) {
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({2, 2}));
    CScoreBuilder& b = f.builder;
    ISymbolHandOver& handOver = b;
    CSystem& first = *b.LineSystems()[0];
    CSystem& second = *b.LineSystems()[1];
    const auto clefAt = [](const CMeasure& measure) {
        return static_cast<const CClefChunk*>(measure.FindFirstChunkOfKind(kClefKind));
    };

    // A clef at the start of a bar sits at its start and pushes its content right; one marked inside the bar
    // keeps its place.
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.AddClef(0, {310, 190, 340, 290}, CClefChunk::kTreble);
    const CClefChunk* clef = clefAt(*first.GetMeasure(0));
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetClefKind(), CClefChunk::kTreble);
    EXPECT_EQ(clef->GetPosition(), 0);
    EXPECT_EQ(first.GetLeftInset(), 310 * 9144 / 300 - 300 * 9144 / 300 + 30 * 9144 / 300)
        << "to the clef's right edge";
    handOver.AddClef(0, {1300, 190, 1330, 290}, CClefChunk::kBass | 0x80);
    const auto* inside = static_cast<const CClefChunk*>(first.GetMeasure(0)->FindLastChunkOfKind(kClefKind));
    ASSERT_NE(inside, clef);
    EXPECT_EQ(inside->GetClefKind(), CClefChunk::kBass);
    EXPECT_GT(inside->GetPosition(), 0x3800);
    EXPECT_LT(inside->GetPosition(), 0x4400);

    // One key per measure: the second signature read there is dropped.
    ASSERT_TRUE(handOver.SelectStave(0, 1));
    handOver.AddKeySignature(0, {350, 480, 400, 590}, CKeySignatureChunk::kFlats, 3);
    handOver.AddKeySignature(0, {360, 480, 380, 590}, CKeySignatureChunk::kSharps, 1);
    const CKeySignatureChunk* key = first.GetMeasure(1)->GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(first.GetMeasure(1)->OwnsKeySignature());
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetKeyKind(), CKeySignatureChunk::kFlats);

    // A time signature near the line's start governs its system; one at the line's right end announces the
    // next line and is dropped.
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.AddTimeSignature(0, {420, 200, 440, 280}, 3, 4);
    ASSERT_TRUE(first.OwnsTimeSignature());
    EXPECT_EQ(first.GetTimeSignature()->GetNumerator(), 3);
    EXPECT_EQ(first.GetTimeSignature()->GetDenominator(), 4);
    ASSERT_TRUE(handOver.SelectStave(0, 2));
    handOver.AddTimeSignature(0, {2250, 800, 2270, 880}, 2, 4);
    EXPECT_FALSE(second.OwnsTimeSignature());

    // Jumps go on the nearer barline; a "to coda" read beside a coda sign replaces it, a coda beside a
    // "to coda" adds nothing.
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.AddJump(0, {2200, 150, 2230, 190}, CJumpChunk::kCoda);
    handOver.AddJump(0, {2200, 150, 2230, 190}, CJumpChunk::kToCoda);
    handOver.AddJump(0, {2200, 150, 2230, 190}, CJumpChunk::kCoda);
    ASSERT_EQ(first.GetEndBarline()->GetJumps().size(), 1u);
    EXPECT_EQ(first.GetEndBarline()->GetJumps()[0]->GetJumpType(), CJumpChunk::kToCoda);
    ASSERT_TRUE(handOver.SelectStave(0, 2));
    handOver.AddJump(0, {320, 750, 350, 790}, CJumpChunk::kSegno);
    EXPECT_TRUE(second.GetStartBarline()->HasJump(CJumpChunk::kSegno));

    handOver.SetMultiMeasureRest(0, {1200, 790, 1400, 810}, 12);
    EXPECT_EQ(second.GetMultiRestCount(), 12);

    // A measure repeat asked only for an empty measure leaves a measure with a clef alone.
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.SetMeasureRepeat(0, {1000, 200, 1040, 280}, 1);
    EXPECT_FALSE(first.GetMeasure(0)->IsRepeatLast());
    handOver.SetMeasureRepeat(0, {1000, 200, 1040, 280}, 0);
    EXPECT_TRUE(first.GetMeasure(0)->IsRepeatLast());
    ASSERT_TRUE(handOver.SelectStave(0, 3));
    handOver.SetMeasureRepeat(0, {1000, 1100, 1040, 1180}, 1);
    EXPECT_TRUE(second.GetMeasure(1)->IsRepeatLast());

    // A grace note: a grace event with an eighth's stem and one note on the step given.
    handOver.AddGraceNote(0, {800, 1130, 812, 1150}, 128 + 4);
    const auto* event =
        static_cast<const CVerticalEventChunk*>(second.GetMeasure(1)->FindFirstChunkOfKind(kVerticalEventKind));
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->IsGrace());
    const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(stem, nullptr);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    EXPECT_EQ(stem->GetNotes()[0]->GetPitch(), pitchword::Make(pitchword::kMiddleLine, pitchword::kOwnStaff));

    // A stave the page does not have takes nothing.
    EXPECT_FALSE(handOver.SelectStave(0, 4));
    handOver.AddClef(0, {310, 190, 340, 290}, CClefChunk::kAlto);
    handOver.AddJump(0, {320, 750, 350, 790}, CJumpChunk::kCoda);
    EXPECT_EQ(clefAt(*second.GetMeasure(0)), nullptr);
    EXPECT_FALSE(second.GetStartBarline()->HasJump(CJumpChunk::kCoda));

    b.EndPage();
    EXPECT_TRUE(test::CheckScoreGrid(*b.Part()).empty());
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(*b.Part())));
}

// A chord diagram read off the page becomes a guitar chord in the bar under its middle, carrying the record read
// and standing on its last fret line; a stave the page does not have takes none.
TEST(CScoreBuilderTest, AChordDiagramBecomesAGuitarChordInItsBar) {
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({1}));
    CScoreBuilder& b = f.builder;
    ISymbolHandOver& handOver = b;
    CGuitarChordData chord;
    chord.size = 0x45;
    chord.strings = {0x12, 0x10, 0x11, 0x5080};
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.AddGuitarChord(0, {1000, 100, 1080, 180}, chord);
    const CMeasure& measure = *b.LineSystems()[0]->GetMeasure(0);
    const auto guitarChords = [&measure] {
        std::vector<const CGuitarChordChunk*> found;
        for (const CMeasureChunk* chunk : measure.GetChunks())
            if (const auto* guitar = dynamic_cast<const CGuitarChordChunk*>(chunk))
                found.push_back(guitar);
        return found;
    };
    ASSERT_EQ(guitarChords().size(), 1u);
    const CGuitarChordChunk* symbol = guitarChords()[0];
    EXPECT_EQ(symbol->GetChord(), chord);
    EXPECT_TRUE(symbol->GetChord().GetKind().empty());
    EXPECT_GT(symbol->GetPosition(), 0);
    EXPECT_EQ(symbol->GetPitch() & CMeasureSimplePosChunk::kOwnStaff, CMeasureSimplePosChunk::kOwnStaff);
    EXPECT_FALSE(handOver.SelectStave(0, 1));
    handOver.AddGuitarChord(0, {1200, 100, 1280, 180}, chord);
    EXPECT_EQ(guitarChords().size(), 1u);
    b.EndPage();
    EXPECT_TRUE(test::CheckScoreGrid(*b.Part()).empty());
}

TEST(CScoreBuilderTest, StavesTakeTheirConnectionsFromTheStaveLinks) {
    const struct {
        const char* name;
        int pair[2];
        int stroke[2];
        int curve[2];
        std::uint32_t flags[2];
    } cases[] = {
        {"apart", {0, 0}, {0, 0}, {0, 0}, {0x7, 0x7}},
        {"barlines through, a brace",
         {kLinkBelow, kLinkAbove},
         {0, 0},
         {kLinkBelow, kLinkAbove},
         {0x3 | 0x100 | 0x200, 0x5 | 0x100 | 0x400}},
        {"a bracket, barlines apart", {0, 0}, {kLinkBelow, kLinkAbove}, {0, 0}, {0x7 | 0x10 | 0x20, 0x7 | 0x10 | 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilderFixture f(true);
        TSystemTable table = Lines({2});
        for (int i = 0; i < 2; ++i) {
            table.entries[i].pairFlags = c.pair[i];
            table.entries[i].strokeLinks = c.stroke[i];
            table.entries[i].curveLinks[0] = c.curve[i];
        }
        f.Page(table);
        EXPECT_EQ(f.Manager().GetStaff(0)->GetGrouping(), c.flags[0]);
        EXPECT_EQ(f.Manager().GetStaff(1)->GetGrouping(), c.flags[1]);
    }
}

// Rests take the staff step their shape says: hanging and standing rests by their bottom, the others by their
// middle (moved one step further out off the middle lines); a rest far off the staff is dropped. On the drawn
// stave a step is 10 pixels and the middle line lies at y 240.
TEST(CScoreBuilderTest, RestsChordsAndNotesOfTheNoteFamily) {
    const struct {
        const char* name;
        int code;
        int top, bottom;
        std::int32_t step;  // 0: dropped
    } rests[] = {
        {"whole rest hanging from the middle line", 2, 230, 240, 0x8004},
        {"eighth rest one step below the second line", 5, 260, 280, 0x8000},
        {"quarter rest on the middle line", 4, 225, 255, 0x8004},
        {"whole rest 19 steps above the top line", 2, 0, 10, 0x8008 + 19},
        {"whole rest 25 steps above the top line", 2, -60, -50, 0},
    };
    for (const auto& r : rests) {
        SCOPED_TRACE(r.name);
        CBuilderFixture f(true);
        f.builder.BeginPage("", 1, LetterPage(), 300);
        f.builder.BuildSystems(Lines({1}));
        ASSERT_TRUE(f.builder.SelectStave(0, 0));
        const CRestChunk* rest = f.builder.AddRest(0, 1000, r.code, 0, {990, r.top, 1010, r.bottom});
        if (r.step == 0) {
            EXPECT_EQ(rest, nullptr);
            EXPECT_FALSE(f.builder.LineSystems()[0]->GetMeasure(0)->HasChunkOfKind(kVerticalEventKind));
            continue;
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetBasePitch(), pitchword::Make(r.step, pitchword::kOwnStaff));
        EXPECT_EQ(rest->GetDurationCode(), r.code);
    }

    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({1}));
    EXPECT_EQ(f.builder.AddNote(4, 0, 0), nullptr) << "no stem yet";
    ASSERT_TRUE(f.builder.SelectStave(0, 0));
    CStemChunk* stem = f.builder.MakeStemEvent(0, 1300, CDurationChunk::kQuarter, 1, false);
    ASSERT_NE(stem, nullptr);
    const CNoteChunk* sharp = f.builder.AddNote(132, 128, 0);
    const CNoteChunk* plain = f.builder.AddNote(130, 7, 0);
    // The cross-staff side counts page staves downwards: -1 is the stave above, +1 the stave below.
    const CNoteChunk* above = f.builder.AddNote(126, 0, -1);
    const CNoteChunk* below = f.builder.AddNote(140, 0, 1);
    ASSERT_TRUE(sharp && plain && above && below);
    EXPECT_EQ(sharp->GetPitch(), pitchword::Make(0x8004, pitchword::kOwnStaff));
    EXPECT_EQ(sharp->GetAccidental(), 128);
    EXPECT_EQ(plain->GetAccidental(), 0) << "not an accidental code";
    EXPECT_EQ(above->GetPitch(), pitchword::Make(0x7FFE, pitchword::kStaffAbove));
    EXPECT_EQ(below->GetPitch(), pitchword::Make(0x800C, pitchword::kStaffBelow));
    EXPECT_EQ(stem->GetNotes().size(), 4u);
    // From the middle line up to 60 pixels above it: six steps of 256.
    EXPECT_TRUE(f.builder.SetStemLength(0, *stem, true, {1300, 180, 1302, 240}));
    EXPECT_EQ(stem->GetStoredStemLength(), 6 * 256);
    EXPECT_TRUE(f.builder.SetStemLength(0, *stem, false, {1300, 180, 1302, 240}));
    EXPECT_EQ(stem->GetStoredStemLength(), -6 * 256);
    EXPECT_EQ(f.builder.MakeStemEvent(0, 1300, 12, 0, false), nullptr) << "no such duration";
    f.builder.BeginPage("", 2, LetterPage(), 300);
    EXPECT_EQ(f.builder.AddNote(4, 0, 0), nullptr) << "a new page starts without a stem";
}

// Every object of a part, with the pieces its markings laid out, and whether no two share an id.
std::vector<CScoreObject*> PartObjects(CPart& part) {
    std::vector<CScoreObject*> objects;
    part.CollectLeafObjects(objects);
    return objects;
}

bool IdsAreDistinct(const std::vector<CScoreObject*>& objects) {
    std::vector<TObjectId> ids;
    for (const CScoreObject* object : objects)
        ids.push_back(object->GetId());
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

template <typename T>
std::vector<const T*> Markings(const CPart& part) {
    std::vector<const T*> found;
    for (const CStaff* staff : part.GetSystemManager()->GetStaves())
        for (const CLongChunkData* data : staff->GetSpanningData())
            if (const auto* marking = dynamic_cast<const T*>(data))
                found.push_back(marking);
    return found;
}

// Hands a beam over three eighth stems of the drawn stave at x, x + 200 and x + 400, a pedal line under them
// from x - 100 to x + 700 with one inner step at x + 250, a pedal-down mark and a forte at x - 100 and a
// hairpin opening from x to x + 400 below the stave and a slur from x to x + 400 arching above the stave's
// middle, a triplet over the first two stems and a tie below the notes from the first stem to the second, as the
// localizers do.
void HandOverMarkings(CScoreBuilder& b, int x0) {
    ISymbolHandOver& handOver = b;
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    const int beam = handOver.AddBeam(0, 180, 170);
    ASSERT_GE(beam, 0);
    for (int x : {x0, x0 + 200, x0 + 400}) {
        const int stem = handOver.AddStemEvent(0, x, CDurationChunk::kEighth, 0, true);
        ASSERT_GE(stem, 0);
        handOver.AddNote(0, stem, 130, -1, 0, {x - 20, 265, x, 275});
        handOver.SetStemLength(0, stem, true, {x, 180, x + 2, 270});
        handOver.SetStemBeam(0, stem, beam);
    }
    handOver.AddLongPedal(0, {x0 - 100, 300, x0 + 700, 330}, {x0 + 250});
    handOver.AddPedal(0, {x0 - 100, 340, x0 - 60, 360}, 1);
    handOver.AddDynamic(0, {x0 - 100, 290, x0 - 70, 310}, 4);
    handOver.AddHairpin(0, {x0, 290, x0 + 400, 310}, true);
    handOver.AddSlur(0, x0, 250, x0 + 400, 250, x0 + 200, 200, false);
    handOver.AddTuplet(0, {x0 - 10, 150, x0 + 210, 170}, 3);
    EXPECT_TRUE(handOver.AddTie(0, x0 + 5, 280, x0 + 175, 280, true, 278, 290));
}

// The marks a hand-over of HandOverMarkings leaves in the part: pedal marks, dynamics, hairpins (with the
// kinds and staff positions it gave them).
struct TMarks {
    std::vector<std::int32_t> pedals;
    std::vector<std::int32_t> dynamics;
    std::vector<std::int32_t> hairpins;
    std::vector<std::array<ArcPoint, 4>> slurs;
    std::vector<std::size_t> tupletMembers;
    std::vector<std::int32_t> ties;  // the tied pitch, plus one below the notes
};

TMarks MarksOf(const CPart& part) {
    TMarks marks;
    for (const CSystem* system : part.GetSystemManager()->GetSystems())
        for (const CMeasure* measure : system->GetMeasures())
            for (const CMeasureChunk* chunk : measure->GetChunks())
                if (const auto* mark = dynamic_cast<const CSimpleMeasureChunk*>(chunk))
                    (mark->GetKind() == kPedalKind ? marks.pedals : marks.dynamics)
                        .push_back(static_cast<std::int32_t>(mark->GetPitch()) + mark->GetSymbolNumber());
    for (const CHairpinChunkData* hairpin : Markings<CHairpinChunkData>(part))
        marks.hairpins.push_back(hairpin->GetBasePitch() + hairpin->GetSubtype());
    for (const CSlurChunkData* slur : Markings<CSlurChunkData>(part))
        marks.slurs.push_back(slur->GetPoints());
    for (const CTupletChunkData* tuplet : Markings<CTupletChunkData>(part))
        if (tuplet->GetActualCount() == 3 && tuplet->GetNormalCount() == 2)
            marks.tupletMembers.push_back(tuplet->GetMembers().size());
    for (const CTieChunkData* tie : Markings<CTieChunkData>(part))
        if (tie->NotesAtSamePosition() && tie->GetStartNote()->GetStem() != tie->GetEndNote()->GetStem())
            marks.ties.push_back(tie->GetStartNote()->GetPitch() + (tie->GetBelow() ? 1 : 0));
    return marks;
}

// Pitch and kind of each mark, as MarksOf sums them: a pedal down at row 350 (11 steps below the middle line),
// a forte (4) at row 300 and an opening hairpin (1) at row 300 (6 steps below).
void ExpectMarks(const TMarks& marks, std::size_t pages) {
    const std::int32_t row300 = 0x8000000 | (0x800400 - 6 * 256);
    EXPECT_EQ(marks.pedals, std::vector<std::int32_t>(pages, (0x8000000 | (0x800400 - 11 * 256)) + 1));
    EXPECT_EQ(marks.dynamics, std::vector<std::int32_t>(pages, row300 + 4));
    EXPECT_EQ(marks.hairpins, std::vector<std::int32_t>(pages, row300 + CDynamicsChunkData::kCrescendo));
    // The slur's ends at row 250 (one step below the middle line), its arc up to row 200 (four steps above it),
    // its controls a third of the way in from each end.
    ASSERT_EQ(marks.slurs.size(), pages);
    const std::int32_t row250 = 0x800400 - 256;
    for (const auto& points : marks.slurs) {
        EXPECT_EQ(points[0].y, 0x8000000 | row250);
        EXPECT_EQ(points[3].y, 0x8000000 | row250);
        EXPECT_EQ(points[1], (ArcPoint{200 / 3 * 9144 / 300, 5 * 256}));
        EXPECT_EQ(points[2], (ArcPoint{200 / 3 * 9144 / 300, 5 * 256}));
        EXPECT_FALSE(points[1].y < 0) << "above the notes";
    }
    EXPECT_EQ(marks.tupletMembers, std::vector<std::size_t>(pages, 2u)) << "a triplet over two stems";
    EXPECT_EQ(marks.ties, std::vector<std::int32_t>(pages, pitchword::Make(0x8002, pitchword::kOwnStaff) + 1));
}

// A tie joins the notes of the rows of its ends of the chords nearest its start on the left and nearest its end on
// the right within three quarters of the stave height, looking on past the point only when none is that near; on
// the drawn stave a quarter of the stave height is 20 pixels and a step 10. Chords at x 900 and 1000 hold
// steps 130 and 134, the one at 1100 step 130 only; a barline stands at x 1200, a chord of step 130 at 1300.
TEST(CScoreBuilderTest, TiesJoinTwoNotesOfOnePitch) {
    const struct {
        const char* name;
        int startX, startY, endX, endY;
        int arcTop, arcBottom;
        int startChord, endChord;  // x of the tied chords; 0: no tie
    } cases[] = {
        {"neighbours at the lower note", 905, 265, 975, 265, 262, 275, 900, 1000},
        {"neighbours at the upper note", 905, 225, 975, 225, 218, 230, 900, 1000},
        {"over a barline", 1105, 265, 1275, 265, 262, 275, 1100, 1300},
        {"from a whole note's head, 55 pixels right of its chord", 955, 265, 985, 265, 262, 275, 900, 1000},
        {"ending 55 pixels before its chord", 905, 265, 945, 265, 262, 275, 900, 1000},
        {"different pitches", 1005, 225, 1075, 225, 218, 230, 0, 0},
        {"ends 70 pixels apart in height", 905, 225, 975, 295, 218, 300, 0, 0},
        {"an arc 110 pixels tall", 905, 265, 975, 265, 160, 270, 0, 0},
        {"both ends at one chord", 905, 265, 915, 265, 262, 275, 0, 0},
        {"no chord right of the start", 1520, 265, 1600, 265, 262, 275, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilderFixture f(true);
        f.builder.BeginPage("", 1, LetterPage(), 300);
        f.builder.BuildSystems(Lines({1}));
        f.builder.AddMeasure(0, 900);  // a barline at page x 1200
        ISymbolHandOver& handOver = f.builder;
        ASSERT_TRUE(handOver.SelectStave(0, 0));
        std::map<int, const CStemChunk*> chords;
        for (int x : {900, 1000, 1100, 1300}) {
            chords[x] = f.builder.MakeStemEvent(0, x, CDurationChunk::kQuarter, 0, false);
            f.builder.AddNote(130, 0, 0);
            if (x != 1100)
                f.builder.AddNote(134, 0, 0);
        }
        const bool made = handOver.AddTie(0, c.startX, c.startY, c.endX, c.endY, true, c.arcTop, c.arcBottom);
        const auto ties = Markings<CTieChunkData>(*f.builder.Part());
        if (c.startChord == 0) {
            EXPECT_FALSE(made);
            EXPECT_TRUE(ties.empty());
            continue;
        }
        EXPECT_TRUE(made);
        ASSERT_EQ(ties.size(), 1u);
        EXPECT_EQ(ties[0]->GetStartNote()->GetStem(), chords[c.startChord]);
        EXPECT_EQ(ties[0]->GetEndNote()->GetStem(), chords[c.endChord]);
        EXPECT_TRUE(ties[0]->NotesAtSamePosition());
        EXPECT_TRUE(ties[0]->GetBelow());
        // A note already tied on that side takes no second tie.
        EXPECT_FALSE(handOver.AddTie(0, c.startX, c.startY, c.endX, c.endY, true, c.arcTop, c.arcBottom));
        EXPECT_EQ(Markings<CTieChunkData>(*f.builder.Part()).size(), 1u);
    }
}

// A tuplet covers the events between its edges within one bar: the bar holding more of it. It is dropped for
// a count no ratio has, for a count other than 3 while tuplets are limited to triplets, and over no event; a
// rectangle turned upside down puts its bracket on the middle line.
TEST(CScoreBuilderTest, TupletsCoverTheEventsOfOneBar) {
    const struct {
        const char* name;
        int left, right;  // page x
        int number;
        bool triplets;             // limited to triplets
        std::vector<int> members;  // x of the stems it covers; empty: no tuplet
    } cases[] = {
        {"a triplet in the first bar", 880, 1120, 3, false, {900, 1000, 1100}},
        {"more of it in the second bar", 1080, 1520, 3, false, {1300, 1400, 1500}},
        {"more of it in the first bar", 880, 1320, 3, false, {900, 1000, 1100}},
        {"a quintuplet", 880, 1120, 5, false, {900, 1000, 1100}},
        {"a quintuplet limited to triplets", 880, 1120, 5, true, {}},
        {"no ratio for eleven", 880, 1120, 11, false, {}},
        {"no event between its edges", 1140, 1190, 3, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilderFixture f(true);
        f.builder.BeginPage("", 1, LetterPage(), 300);
        f.builder.BuildSystems(Lines({1}));
        f.builder.AddMeasure(0, 900);  // a barline at page x 1200
        f.builder.SetLimitToTriplets(c.triplets);
        ISymbolHandOver& handOver = f.builder;
        ASSERT_TRUE(handOver.SelectStave(0, 0));
        std::map<int, const CDurationChunk*> stems;
        for (int x : {900, 1000, 1100, 1300, 1400, 1500}) {
            stems[x] = f.builder.MakeStemEvent(0, x, CDurationChunk::kEighth, 0, false);
            f.builder.AddNote(130, 0, 0);
        }
        handOver.AddTuplet(0, {c.left, 150, c.right, 170}, c.number);
        const auto tuplets = Markings<CTupletChunkData>(*f.builder.Part());
        if (c.members.empty()) {
            EXPECT_TRUE(tuplets.empty());
            continue;
        }
        ASSERT_EQ(tuplets.size(), 1u);
        EXPECT_EQ(tuplets[0]->GetActualCount(), c.number);
        EXPECT_EQ(tuplets[0]->GetStartAnchor()->GetMeasure(), tuplets[0]->GetEndAnchor()->GetMeasure());
        std::vector<const CDurationChunk*> expected;
        for (int x : c.members)
            expected.push_back(stems[x]);
        EXPECT_EQ(std::vector<const CDurationChunk*>(tuplets[0]->GetMembers().begin(), tuplets[0]->GetMembers().end()),
                  expected);
    }

    // Upside down: the bracket on the middle line.
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({1}));
    ISymbolHandOver& handOver = f.builder;
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    for (int x : {900, 1000, 1100})
        handOver.AddStemEvent(0, x, CDurationChunk::kEighth, 0, true);
    handOver.AddTuplet(0, {880, 170, 1120, 150}, 3);
    const auto tuplets = Markings<CTupletChunkData>(*f.builder.Part());
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->GetPosition(0), 0x8800000);
    EXPECT_EQ(tuplets[0]->GetPosition(1), 0x8800000);
    EXPECT_TRUE(IdsAreDistinct(PartObjects(*f.builder.Part())));
}

// A beam handed over becomes the stave's beam over its stems, its edge where the page shows it; a pedal line
// gets a step at both ends and at every inner x. Their pieces take ids the builder never gives, so every object
// of the page score has an id of its own.
TEST(CScoreBuilderTest, BeamsAndPedalLinesBecomeMarkingsWithIdsOfTheirOwn) {
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({1}));
    f.builder.AddMeasure(0, 900);  // a barline at page x 1200, between the second and the third stem
    HandOverMarkings(f.builder, 900);
    if (HasFatalFailure())
        return;
    CPart& part = *f.builder.Part();
    const auto beams = Markings<CBeamChunkData>(part);
    ASSERT_EQ(beams.size(), 1u);
    ASSERT_EQ(beams[0]->GetStems().size(), 3u);
    EXPECT_TRUE(beams[0]->SpansMeasures());
    // Rows 180 and 170: 6 and 7 steps above the middle line, on the own staff.
    EXPECT_EQ(beams[0]->GetBeginPosition(), 0x8000000 | (0x800400 + 6 * 256));
    EXPECT_EQ(beams[0]->GetEndPosition(), 0x8000000 | (0x800400 + 7 * 256));
    EXPECT_EQ(beams[0]->GetPieces().size(), 2u) << "one piece per bar";
    for (const CDurationChunk* stem : beams[0]->GetStems())
        EXPECT_EQ(stem->GetBeam(), beams[0]);

    const auto lines = Markings<CLongPedalChunkData>(part);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetSubtype(), CLongPedalChunkData::kNotched);
    ASSERT_EQ(lines[0]->GetSteps().size(), 3u);
    EXPECT_LT(lines[0]->GetSteps()[0]->GetPosition(), lines[0]->GetSteps()[1]->GetPosition());
    // Hooks from row 330 (9 steps below the middle line) up to row 300 (6 below).
    EXPECT_EQ(lines[0]->GetBasePitch(), 0x8000000 | (0x800400 - 9 * 256));
    EXPECT_EQ(lines[0]->GetProperty0(), 3 * 256);
    EXPECT_FALSE(lines[0]->GetPieces().empty());

    ExpectMarks(MarksOf(part), 1);
    const auto hairpins = Markings<CHairpinChunkData>(part);
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_NE(hairpins[0]->GetStartAnchor()->GetMeasure(), hairpins[0]->GetEndAnchor()->GetMeasure())
        << "from the first bar into the second";

    EXPECT_TRUE(IdsAreDistinct(PartObjects(part)));
    EXPECT_TRUE(test::CheckScoreGrid(part).empty());
    // Saved and loaded back, the markings are there with their members.
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(part)));
    CPart& loaded = static_cast<CPart&>(holder.GetPart(0)->GetPartObject());
    ASSERT_EQ(Markings<CBeamChunkData>(loaded).size(), 1u);
    EXPECT_EQ(Markings<CBeamChunkData>(loaded)[0]->GetStems().size(), 3u);
    ASSERT_EQ(Markings<CLongPedalChunkData>(loaded).size(), 1u);
    EXPECT_EQ(Markings<CLongPedalChunkData>(loaded)[0]->GetSteps().size(), 3u);
    ExpectMarks(MarksOf(loaded), 1);
}

// A beam whose stems never reach two is no beam; a stem linked to a second beam leaves the first, and a beam
// left with one stem goes; a pedal line of a cursor on no stave, or of no width, is dropped.
TEST(CScoreBuilderTest, BeamsNeedTwoStemsAndPedalLinesABar) {
    CBuilderFixture f(true);
    f.builder.BeginPage("", 1, LetterPage(), 300);
    f.builder.BuildSystems(Lines({1}));
    ISymbolHandOver& handOver = f.builder;
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    EXPECT_EQ(handOver.AddBeam(1, 180, 180), -1) << "a cursor on no stave";
    const int lonely = handOver.AddBeam(0, 180, 180);
    const int a = handOver.AddStemEvent(0, 900, CDurationChunk::kEighth, 0, true);
    handOver.SetStemBeam(0, a, lonely);
    EXPECT_TRUE(Markings<CBeamChunkData>(*f.builder.Part()).empty());

    const int first = handOver.AddBeam(0, 180, 180);
    const int b = handOver.AddStemEvent(0, 1000, CDurationChunk::kEighth, 0, true);
    handOver.SetStemBeam(0, a, first);
    handOver.SetStemBeam(0, b, first);
    handOver.SetStemBeam(0, b, 99);
    handOver.SetStemBeam(0, 99, first);
    ASSERT_EQ(Markings<CBeamChunkData>(*f.builder.Part()).size(), 1u);
    const int second = handOver.AddBeam(0, 180, 180);
    const int c = handOver.AddStemEvent(0, 1100, CDurationChunk::kEighth, 0, true);
    handOver.SetStemBeam(0, c, second);
    handOver.SetStemBeam(0, b, second);
    const auto beams = Markings<CBeamChunkData>(*f.builder.Part());
    ASSERT_EQ(beams.size(), 1u) << "the first beam, left with one stem, is gone";
    ASSERT_EQ(beams[0]->GetStems().size(), 2u);
    EXPECT_EQ(beams[0]->GetStems()[0]->GetBeam(), beams[0]);

    handOver.AddLongPedal(1, {900, 300, 1400, 330}, {});
    handOver.AddLongPedal(0, {900, 300, 900, 330}, {});
    EXPECT_TRUE(Markings<CLongPedalChunkData>(*f.builder.Part()).empty());
    EXPECT_TRUE(IdsAreDistinct(PartObjects(*f.builder.Part())));
}

// The run's next page, begun as page `number` of a letter-size scan at 300 dpi.
CScoreBuilder& BeginRunPage(CRecogResults& results, int number) {
    CScoreBuilder& b = *results.NewPage(true, false).builder;
    b.BeginPage("", number, LetterPage(), 300);
    return b;
}

// Merges the run's pages into `score`: the merged part's systems, null when the merge fails.
const CSystemManager* MergedSystems(CRecogResults& results, CScore& score) {
    std::int32_t counter = 0;
    if (!results.MergeAll(score, counter, true))
        return nullptr;
    return static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
}

// The merge carries a page's symbols into the document: clefs, chords with their notes, rests, keys, times.
TEST(CScoreBuilderTest, APageScoresSymbolsReachTheMergedScore) {
    CRecogResults results;
    for (int page = 0; page < 2; ++page) {
        CScoreBuilder& b = BeginRunPage(results, page + 1);
        b.BuildSystems(Lines({1}));
        ASSERT_TRUE(b.SelectStave(0, 0));
        b.AddClef(0, {310, 190, 340, 290}, CClefChunk::kBass);
        b.AddKeySignature(0, {350, 200, 380, 280}, CKeySignatureChunk::kSharps, 2);
        b.AddTimeSignature(0, {400, 200, 420, 280}, 6, 8);
        ASSERT_NE(b.MakeStemEvent(0, 1000, CDurationChunk::kEighth, 0, true), nullptr);
        b.AddNote(128, 0, 0);
        b.AddNote(130, 32, 0);
        ASSERT_NE(b.AddRest(0, 1500, CDurationChunk::kQuarter, 0, {1490, 225, 1510, 255}), nullptr);
        HandOverMarkings(b, 1050);
        if (HasFatalFailure())
            return;
        b.EndPage();
    }
    CScore score;
    const CSystemManager* systems = MergedSystems(results, score);
    ASSERT_NE(systems, nullptr);
    ASSERT_EQ(systems->GetSystemCount(), 2);
    for (const CSystem* system : systems->GetSystems()) {
        const CMeasure& measure = *system->GetMeasure(0);
        EXPECT_TRUE(system->OwnsTimeSignature());
        EXPECT_EQ(system->GetTimeSignature()->GetNumerator(), 6);
        EXPECT_GT(system->GetLeftInset(), 0);
        EXPECT_EQ(static_cast<const CClefChunk*>(measure.FindFirstChunkOfKind(kClefKind))->GetClefKind(),
                  CClefChunk::kBass);
        ASSERT_TRUE(measure.OwnsKeySignature());
        EXPECT_EQ(measure.GetKeySignature()->GetCount(), 2);
        const auto* chordEvent =
            static_cast<const CVerticalEventChunk*>(measure.FindFirstChunkOfKind(kVerticalEventKind));
        ASSERT_NE(chordEvent, nullptr);
        const auto* chord = dynamic_cast<const CStemChunk*>(chordEvent->GetVoiceChunk(0));
        ASSERT_NE(chord, nullptr);
        ASSERT_EQ(chord->GetNotes().size(), 2u);
        EXPECT_EQ(chord->GetNotes()[1]->GetAccidental(), 32);
        const auto* restEvent =
            static_cast<const CVerticalEventChunk*>(measure.FindLastChunkOfKind(kVerticalEventKind));
        ASSERT_NE(restEvent, chordEvent);
        const auto* rest = dynamic_cast<const CRestChunk*>(restEvent->GetVoiceChunk(0));
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetBasePitch(), pitchword::Make(0x8004, pitchword::kOwnStaff));
    }
    CPart& merged = static_cast<CPart&>(score.GetPart(0)->GetPartObject());
    EXPECT_TRUE(test::CheckScoreGrid(merged).empty());
    // Each page's beam and pedal line, over the copies of their stems and steps (between the chord and the rest).
    const auto beams = Markings<CBeamChunkData>(merged);
    ASSERT_EQ(beams.size(), 2u);
    for (const CBeamChunkData* beam : beams) {
        ASSERT_EQ(beam->GetStems().size(), 3u);
        EXPECT_EQ(beam->GetBeginPosition(), 0x8000000 | (0x800400 + 6 * 256));
        for (const CDurationChunk* stem : beam->GetStems())
            EXPECT_EQ(stem->GetBeam(), beam);
    }
    EXPECT_NE(beams[0]->GetStems()[0]->GetVerticalEvent()->GetMeasure(),
              beams[1]->GetStems()[0]->GetVerticalEvent()->GetMeasure());
    const auto lines = Markings<CLongPedalChunkData>(merged);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetSteps().size(), 3u);
    EXPECT_EQ(lines[1]->GetProperty0(), 3 * 256);
    ExpectMarks(MarksOf(merged), 2);
    EXPECT_TRUE(IdsAreDistinct(PartObjects(merged)));
    // The merged part counts on above every id it holds, for the pieces its markings make later.
    TObjectId highest = 0;
    for (const CScoreObject* object : PartObjects(merged))
        highest = std::max(highest, object->GetId());
    EXPECT_GE(static_cast<TObjectId>(*merged.GetIdCounter()), highest);
}

// An arpeggio through both staves of a line: one on each stave's chord, the lower linked under the upper, its
// limits the steps of its rectangle's rows (on each drawn stave the middle line lies 40 pixels below its top and a
// step is 10 pixels). The merge gives each page's chain to the copies of its chords, still linked.
TEST(CScoreBuilderTest, ArpeggiosChainAcrossStavesAndReachTheMergedScore) {
    CRecogResults results;
    for (int page = 0; page < 2; ++page) {
        CScoreBuilder& b = BeginRunPage(results, page + 1);
        b.BuildSystems(Lines({2}));
        CArpeggioChunk* previous = nullptr;
        for (int stave = 0; stave < 2; ++stave) {
            ASSERT_TRUE(b.SelectStave(0, stave));
            CStemChunk* chord = b.MakeStemEvent(0, 1000, CDurationChunk::kQuarter, 0, false);
            ASSERT_NE(chord, nullptr);
            b.AddNote(130, 0, 0);
            CVerticalEventChunk& event = *chord->GetVerticalEvent();
            const int top = 200 + 300 * stave;
            CArpeggioChunk* arpeggio = b.AddArpeggio(0, event, {960, top + 10, 970, top + 70}, previous);
            ASSERT_NE(arpeggio, nullptr);
            EXPECT_EQ(event.GetArpeggio(), arpeggio);
            EXPECT_EQ(arpeggio->GetHighest(), 0x8007);
            EXPECT_EQ(arpeggio->GetLowest(), 0x8001);
            EXPECT_EQ(arpeggio->GetUpper(), previous);
            EXPECT_TRUE(arpeggio->CoversStep(0x8002));
            EXPECT_EQ(b.AddArpeggio(0, event, {960, top, 970, top + 80}, nullptr), nullptr) << "one per event";
            previous = arpeggio;
        }
        EXPECT_NE(previous->GetTop()->GetLower(), nullptr);
        b.EndPage();
    }
    CScore score;
    const CSystemManager* systems = MergedSystems(results, score);
    ASSERT_NE(systems, nullptr);
    ASSERT_EQ(systems->GetSystemCount(), 2);
    for (const CSystem* system : systems->GetSystems()) {
        std::vector<CArpeggioChunk*> arpeggios;
        for (const CMeasure* measure : system->GetMeasures())
            if (const auto* event =
                    static_cast<const CVerticalEventChunk*>(measure->FindFirstChunkOfKind(kVerticalEventKind)))
                arpeggios.push_back(event->GetArpeggio());
        ASSERT_EQ(arpeggios.size(), 2u);
        ASSERT_TRUE(arpeggios[0] && arpeggios[1]);
        EXPECT_EQ(arpeggios[0]->GetLower(), arpeggios[1]);
        EXPECT_EQ(arpeggios[1]->GetUpper(), arpeggios[0]);
        EXPECT_EQ(arpeggios[1]->GetHighest(), 0x8007);
        EXPECT_EQ(arpeggios[1]->GetLowest(), 0x8001);
    }
}

// Two lines of one stave: on the first (rows 200 to 280) a chord of step 130 at x 900 and, past a barline at
// x 1200, one at 1300; on the second (rows 500 to 580) chords of step 130 at 400 and 700. Step 130 lies on row
// 260 of the first stave and 560 of the second.
struct CHalfTiePage {
    explicit CHalfTiePage(CScoreBuilder& b) : builder(b) {
        b.BeginPage("", 1, LetterPage(), 300);
        b.BuildSystems(Lines({1, 1}));
        b.AddMeasure(0, 900);
        for (const auto& [stave, x] : {std::pair{0, 900}, {0, 1300}, {1, 400}, {1, 700}}) {
            EXPECT_TRUE(b.SelectStave(0, stave));
            chords[{stave, x}] = b.MakeStemEvent(0, x, CDurationChunk::kQuarter, 0, false);
            b.AddNote(130, 0, 0);
        }
    }
    CScoreBuilder& builder;
    std::map<std::pair<int, int>, const CStemChunk*> chords;
};

// A tie whose other half lies across a line break holds one note: a start note alone when nothing follows it in
// a bar that ends its line, an end note alone when nothing precedes it in a bar that starts its line.
TEST(CScoreBuilderTest, TiesWithOneEndOnThePageHoldTheNoteAtTheLineBreak) {
    const struct {
        const char* name;
        int stave;
        int startX, endX;
        int startChord, endChord;  // x of the note held at each end; 0 none; both 0: no tie
    } cases[] = {
        {"leaving the end of a line", 0, 1305, 1400, 1300, 0},
        {"coming into the start of a line", 1, 320, 395, 0, 400},
        {"leaving a bar that does not end its line", 0, 905, 1000, 0, 0},
        {"coming into a bar that does not start its line", 0, 1230, 1295, 0, 0},
        {"coming into a line after an earlier chord", 1, 600, 695, 0, 0},
        {"two notes of one line", 1, 405, 695, 400, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilderFixture f(true);
        CHalfTiePage page(f.builder);
        ISymbolHandOver& handOver = f.builder;
        ASSERT_TRUE(handOver.SelectStave(0, c.stave));
        const int row = 260 + 300 * c.stave + 5;
        const bool made = handOver.AddTie(0, c.startX, row, c.endX, row, false, row - 10, row);
        const auto ties = Markings<CTieChunkData>(*f.builder.Part());
        if (c.startChord == 0 && c.endChord == 0) {
            EXPECT_FALSE(made);
            EXPECT_TRUE(ties.empty());
            continue;
        }
        EXPECT_TRUE(made);
        ASSERT_EQ(ties.size(), 1u);
        const auto stemOf = [](const CNoteChunk* note) { return note ? note->GetStem() : nullptr; };
        const CStemChunk* startChord = c.startChord ? page.chords[std::pair{c.stave, c.startChord}] : nullptr;
        const CStemChunk* endChord = c.endChord ? page.chords[std::pair{c.stave, c.endChord}] : nullptr;
        EXPECT_EQ(stemOf(ties[0]->GetStartNote()), startChord);
        EXPECT_EQ(stemOf(ties[0]->GetEndNote()), endChord);
        EXPECT_FALSE(ties[0]->GetBelow());
    }
}

// The merge joins the half leaving one page's last line to the half coming into the next page's first line, and
// drops a half whose other half never came; the joined tie is saved and loaded back.
TEST(CScoreBuilderTest, TieHalvesAcrossPagesBecomeOneTieInTheMergedScore) {
    CRecogResults results;
    for (int p = 0; p < 2; ++p) {
        CScoreBuilder& b = *results.NewPage(true, false).builder;
        CHalfTiePage page(b);
        // Each page's last chord leaves a half for the next page, which only the first page has.
        ASSERT_TRUE(b.SelectStave(0, 1));
        EXPECT_TRUE(b.AddTie(0, 705, 565, 800, 565, true, 560, 575));
        if (p == 0) {
            // Into the first page's second line, with no half leaving the line before it.
            EXPECT_TRUE(b.AddTie(0, 320, 565, 395, 565, true, 560, 575));
        } else {
            // Into the second page's first chord.
            ASSERT_TRUE(b.SelectStave(0, 0));
            EXPECT_TRUE(b.AddTie(0, 820, 265, 895, 265, true, 260, 275));
        }
        b.EndPage();
    }
    CScore score;
    ASSERT_NE(MergedSystems(results, score), nullptr);
    CPart& merged = static_cast<CPart&>(score.GetPart(0)->GetPartObject());
    const auto ties = Markings<CTieChunkData>(merged);
    ASSERT_EQ(ties.size(), 1u);
    ASSERT_TRUE(ties[0]->GetStartNote() && ties[0]->GetEndNote());
    EXPECT_TRUE(ties[0]->NotesAtSamePosition());
    EXPECT_TRUE(ties[0]->GetBelow());
    const CSystemManager& manager = *merged.GetSystemManager();
    const CMeasure* start = MeasureOfChunk(ties[0]->GetStartNote()->GetStem()->GetVerticalEvent());
    const CMeasure* end = MeasureOfChunk(ties[0]->GetEndNote()->GetStem()->GetVerticalEvent());
    EXPECT_EQ(manager.IndexOfSystem(start->GetSystem()), 2) << "the first page's last bar";
    EXPECT_EQ(manager.IndexOfSystem(end->GetSystem()), 3) << "the second page's first bar";
    EXPECT_TRUE(IdsAreDistinct(PartObjects(merged)));
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(merged)));
    EXPECT_EQ(Markings<CTieChunkData>(static_cast<CPart&>(holder.GetPart(0)->GetPartObject())).size(), 1u);
}

// An arc becomes a tie when it can, else a slur when slurs are allowed; the kind says which.
TEST(CScoreBuilderTest, ArcsBecomeTiesOrSlurs) {
    constexpr int kUnchanged = -7;
    const struct {
        const char* name;
        int stave;
        int startX, endX;
        bool slursAllowed;
        bool made;
        int kind;
    } cases[] = {
        {"two chords of one pitch", 0, 905, 1295, true, true, ISymbolHandOver::kArcKindTie},
        {"no chord at its ends, slurs allowed", 0, 1500, 1900, true, true, ISymbolHandOver::kArcKindSlur},
        {"no chord at its ends, no slurs", 0, 1500, 1900, false, false, kUnchanged},
        {"no stave, slurs allowed", 2, 1500, 1900, true, false, kUnchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilderFixture f(true);
        CHalfTiePage page(f.builder);
        ISymbolHandOver& handOver = f.builder;
        EXPECT_EQ(handOver.SelectStave(0, c.stave), c.stave < 2);
        int kind = kUnchanged;
        EXPECT_EQ(handOver.AddArc(0, c.startX, 265, c.endX, 265, (c.startX + c.endX) / 2, false, 240, 265,
                                  c.slursAllowed, kind),
                  c.made);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(Markings<CTieChunkData>(*f.builder.Part()).size(), c.kind == ISymbolHandOver::kArcKindTie ? 1u : 0u);
        EXPECT_EQ(Markings<CSlurChunkData>(*f.builder.Part()).size(),
                  c.kind == ISymbolHandOver::kArcKindSlur ? 1u : 0u);
    }
}

// An octave line is an "8va" above the middle line and an "8vb" below it, anchored in the bars at its two edges.
// Endings mark the barlines nearest their edges, unread numbers as 255. Both reach the merged score.
TEST(CScoreBuilderTest, OctaveLinesAndEndingsReachTheMergedScore) {
    CRecogResults results;
    CScoreBuilder& b = BeginRunPage(results, 1);
    b.BuildSystems(Lines({1, 1}));
    b.AddMeasure(0, 900);  // a barline at x 1200 on the first line
    ISymbolHandOver& handOver = b;
    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.AddOctaveLine(0, {800, 150, 1500, 170});
    ASSERT_TRUE(handOver.SelectStave(0, 1));
    handOver.AddOctaveLine(0, {400, 620, 900, 640});
    EXPECT_FALSE(handOver.SelectStave(0, 2));
    handOver.AddOctaveLine(0, {400, 620, 900, 640});
    const auto lines = Markings<CAll8ChunkData>(*b.Part());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetSubtype(), CAll8ChunkData::kOttavaAlta);
    EXPECT_EQ(lines[0]->GetBasePitch(), 0x8000000 | (0x800400 + 8 * 256)) << "row 160: 8 steps above the middle line";
    EXPECT_NE(lines[0]->GetStartAnchor()->GetMeasure(), lines[0]->GetEndAnchor()->GetMeasure());
    EXPECT_EQ(lines[1]->GetSubtype(), CAll8ChunkData::kOttavaBassa);

    ASSERT_TRUE(handOver.SelectStave(0, 0));
    handOver.AddEnding(0, {1250, 150, 2250, 170}, true, true, 2);  // from the barline at 1200 to the line's end
    handOver.AddEnding(0, {700, 150, 1150, 170}, true, false, 0);  // from the line's start
    ASSERT_TRUE(handOver.SelectStave(0, 1));
    handOver.AddEnding(0, {1500, 450, 2250, 470}, false, true, 1);
    const CSystemManager& page = *b.Part()->GetSystemManager();
    ASSERT_EQ(page.GetSystemCount(), 3);
    EXPECT_EQ(page.GetSystem(0)->GetStartBarline()->GetEndingNumbers(), 255u);
    EXPECT_EQ(page.GetSystem(1)->GetStartBarline()->GetEndingNumbers(), 2u);
    EXPECT_TRUE(page.GetSystem(1)->GetEndBarline()->IsEndingEnd());
    EXPECT_TRUE(page.GetSystem(2)->GetEndBarline()->IsEndingEnd());
    EXPECT_FALSE(handOver.SelectStave(0, 2));
    handOver.AddEnding(0, {500, 450, 900, 470}, true, true, 4);
    EXPECT_EQ(page.GetSystem(2)->GetStartBarline()->GetEndingNumbers(), 0u) << "no stave, no ending";
    b.EndPage();

    CScore score;
    const CSystemManager* merged = MergedSystems(results, score);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetSystemCount(), 3);
    EXPECT_EQ(merged->GetSystem(0)->GetStartBarline()->GetEndingNumbers(), 255u);
    EXPECT_EQ(merged->GetSystem(1)->GetStartBarline()->GetEndingNumbers(), 2u);
    EXPECT_TRUE(merged->GetSystem(1)->GetEndBarline()->IsEndingEnd());
    EXPECT_TRUE(merged->GetSystem(2)->GetEndBarline()->IsEndingEnd());
    const auto copies = Markings<CAll8ChunkData>(static_cast<CPart&>(score.GetPart(0)->GetPartObject()));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->GetSubtype(), CAll8ChunkData::kOttavaAlta);
    EXPECT_EQ(copies[0]->GetBasePitch(), lines[0]->GetBasePitch());
    EXPECT_EQ(copies[1]->GetSubtype(), CAll8ChunkData::kOttavaBassa);
}

// An ossia found above the second stave of a line, from x 1000 to 1600 over the bars split at 1200 and 1800,
// becomes a page stave of its own and an ossia staff above that stave's staff, shown in the first two bars with
// an ossia span between its ends; the staves are numbered again in page order and spaced around the ossia where
// it shows.
TEST(CScoreBuilderTest, OssiaStavesJoinThePageAndThePart) {
    CBuilderFixture f(true);
    CScoreBuilder& b = f.builder;
    b.BeginPage("", 1, LetterPage(), 300);
    TSystemTable table = Lines({2});
    b.BuildSystems(table);
    b.AddMeasure(0, 900);
    b.AddMeasure(0, 1500);
    CStaff* lower = f.Manager().GetStaff(1);
    // The ossia pass puts its entry right before the stave it sits on.
    TStaveEntry ossia = test::StaveEntry(1000, 1600, 380);
    ossia.ossia = 1;
    table.entries[2] = table.entries[1];
    table.entries[1] = ossia;
    table.count = 3;
    b.AddOssiaStaves(table);

    ASSERT_EQ(f.Manager().GetStaffCount(), 3);
    const CStaff* staff = f.Manager().GetStaff(1);
    EXPECT_EQ(staff->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_EQ(f.Manager().GetStaff(2), lower);
    ASSERT_EQ(f.Manager().GetSystemCount(), 3);
    EXPECT_EQ(Shown(*f.Manager().GetSystem(0)), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Shown(*f.Manager().GetSystem(1)), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Shown(*f.Manager().GetSystem(2)), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(f.Manager().GetSystem(0)->GetMeasure(1)->GetParam(2), 80 * 9144 / 300 / 4);
    const auto spans = Markings<COssiaChunkData>(*b.Part());
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0]->GetStartAnchor()->GetMeasure(), f.Manager().GetSystem(0)->GetMeasure(1));
    EXPECT_EQ(spans[0]->GetEndAnchor()->GetMeasure(), f.Manager().GetSystem(1)->GetMeasure(1));

    ASSERT_TRUE(b.SelectStave(0, 1));
    EXPECT_TRUE(b.GetCursorStaveRecord(0)->ossia);
    EXPECT_EQ(b.GetCursorStaveIndex(0), 1);
    ASSERT_TRUE(b.SelectStave(0, 2));
    EXPECT_EQ(b.GetCursorStaveIndex(0), 2);
    std::int32_t inner = 0;
    EXPECT_EQ(b.GetMeasureAtX(0, 2000 * 9144 / 300, inner), f.Manager().GetSystem(2)->GetMeasure(2));
    // The lower stave's space above: half its gap to the ossia where the ossia shows, else half its gap to the
    // stave above.
    EXPECT_EQ(f.Manager().GetSystem(0)->GetMeasure(2)->GetParam(0), 40 * 9144 / 300 / 2);
    EXPECT_EQ(f.Manager().GetSystem(2)->GetMeasure(2)->GetParam(0), 220 * 9144 / 300 / 2);

    // A clef past the middle of an ossia's bar changes the clef there.
    ISymbolHandOver& handOver = b;
    ASSERT_TRUE(handOver.SelectStave(0, 1));
    handOver.AddClef(0, {1100, 380, 1130, 460}, CClefChunk::kTreble);
    const auto* clef =
        static_cast<const CClefChunk*>(f.Manager().GetSystem(0)->GetMeasure(1)->FindFirstChunkOfKind(kClefKind));
    ASSERT_NE(clef, nullptr);
    EXPECT_GT(clef->GetPosition(), 0x4000);
    EXPECT_EQ(clef->GetClefKind(), CClefChunk::kTreble);

    b.EndPage();
    EXPECT_TRUE(test::CheckScoreGrid(*b.Part()).empty());
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(*b.Part())));
    EXPECT_EQ(Markings<COssiaChunkData>(static_cast<CPart&>(holder.GetPart(0)->GetPartObject())).size(), 1u);
}

// Three pages of one line of two staves (two on the last), each line split into two bars: the first page without
// an ossia, the second with one over the first bar of its lower stave, the third with one over the first bar of
// each lower stave. The merge gives the part one ossia staff above the lower staff, shown where the pages show
// an ossia: the ossias of the later pages share the staff the second page brought, and the bars of the main
// staves stay on their staves. The merged part saves and loads back with the same grid.
TEST(CScoreBuilderTest, TheOssiasOfSeveralPagesShareTheOssiaStaffOfTheirStaff) {
    CRecogResults results;
    const std::vector<std::vector<int>> pages = {{2}, {2}, {2, 2}};
    for (std::size_t page = 0; page < pages.size(); ++page) {
        CScoreBuilder& b = BeginRunPage(results, static_cast<int>(page) + 1);
        TSystemTable table = Lines(pages[page]);
        b.BuildSystems(table);
        for (int line = 0; line < static_cast<int>(pages[page].size()); ++line)
            b.AddMeasure(line, 900);  // a barline at x 1200
        if (page > 0) {
            // The ossia pass puts each ossia's entry right before the stave it sits on: the lower stave of each
            // line, 120 pixels above it.
            TSystemTable withOssias;
            for (int i = 0; i < table.count; ++i) {
                if (i % 2 == 1) {
                    TStaveEntry ossia = test::StaveEntry(400, 1100, table.entries[i].samples[0].y[0] - 120);
                    ossia.ossia = 1;
                    withOssias.entries[withOssias.count++] = ossia;
                }
                withOssias.entries[withOssias.count++] = table.entries[i];
            }
            b.AddOssiaStaves(withOssias);
        }
        b.EndPage();
    }
    CScore score;
    const CSystemManager* merged = MergedSystems(results, score);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetStaffCount(), 3);
    EXPECT_FALSE(merged->GetStaff(0)->IsOssia());
    EXPECT_EQ(merged->GetStaff(1)->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_FALSE(merged->GetStaff(2)->IsOssia());
    ASSERT_EQ(merged->GetSystemCount(), 8);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        const bool ossia = s == 2 || s == 4 || s == 6;
        EXPECT_EQ(Shown(*merged->GetSystem(s)), (std::vector<bool>{true, ossia, true}));
    }
    CPart& part = static_cast<CPart&>(score.GetPart(0)->GetPartObject());
    const auto spans = Markings<COssiaChunkData>(part);
    EXPECT_EQ(spans.size(), 3u);
    for (const COssiaChunkData* span : spans)
        EXPECT_EQ(span->GetStaff(), merged->GetStaff(1));
    EXPECT_TRUE(test::CheckScoreGrid(part).empty());
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(part)));
    EXPECT_EQ(test::DumpScoreGrid(static_cast<CPart&>(holder.GetPart(0)->GetPartObject())), test::DumpScoreGrid(part));
}

// Two voices read in one time column, as on a two-voice stave: an upward stem right of its head and a downward
// stem left of a head below it, the heads in one column. The heads keep where they were read through the merge
// (on the second page: the part's second page image), so the finishing pass joins the two chords into one
// event; chords a bar apart stay in events of their own.
TEST(CScoreBuilderTest, HeadsKeepTheirSourceImagesSoVoicesInOneColumnShareAnEvent) {
    CRecogResults results;
    for (int page = 0; page < 2; ++page) {
        CScoreBuilder& b = BeginRunPage(results, page + 1);
        b.BuildSystems(Lines({1}));
        ISymbolHandOver& handOver = b;
        ASSERT_TRUE(handOver.SelectStave(0, 0));
        const int up = handOver.AddStemEvent(0, 979, CDurationChunk::kQuarter, 0, true);
        const int down = handOver.AddStemEvent(0, 981, CDurationChunk::kHalf, 0, false);
        const int later = handOver.AddStemEvent(0, 1279, CDurationChunk::kQuarter, 0, true);
        ASSERT_TRUE(up >= 0 && down >= 0 && later >= 0);
        handOver.AddNote(0, up, 134, 0, 0, {980, 235, 1000, 245});
        handOver.AddNote(0, down, 128, 0, 0, {981, 265, 1001, 275});
        handOver.AddNote(0, down, 126, 0, 0, {982, 275, 1002, 285});
        handOver.AddNote(0, later, 130, 0, 0, {1280, 255, 1300, 265});
        b.EndPage();
    }
    CScore score;
    const CSystemManager* merged = MergedSystems(results, score);
    ASSERT_NE(merged, nullptr);
    score.FinishRecognition(1);
    ASSERT_EQ(merged->GetSystemCount(), 2);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        std::vector<const CVerticalEventChunk*> events;
        for (const CMeasureChunk* chunk : merged->GetSystem(page)->GetMeasure(0)->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                events.push_back(event);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0]->CountVoices(true), 2) << "the two voices of the column";
        EXPECT_EQ(events[1]->CountVoices(true), 1);
        const int image = merged->GetSystem(page)->GetMeasure(0)->GetSourceImageRect().page;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const auto* chord = dynamic_cast<const CStemChunk*>(events[0]->GetVoiceChunk(slot));
            if (!chord)
                continue;
            for (const CNoteChunk* note : chord->GetNotes()) {
                EXPECT_EQ(note->GetSourceImageRect().page, image) << "the bar's page image";
                EXPECT_TRUE(note->GetSourceImageRect().left >= 980 && note->GetSourceImageRect().left <= 982);
            }
            const SourceImageRect& column = chord->GetSourceImageRect();
            EXPECT_EQ(column.page, image);
            if (chord->GetNotes().size() == 2) {
                EXPECT_EQ(std::make_tuple(column.left, column.top, column.right, column.bottom),
                          std::make_tuple(981, 265, 1002, 285))
                    << "the chord's image spans its heads";
            }
        }
    }
}

// A page's first barline is where two pages meet: the barline read at a page's start (a repeat opening its first
// bar, the first ending) is the merged part's barline there, also on the first page, whose bars take the place of
// the empty bar a new part starts with.
TEST(CScoreBuilderTest, TheBarlineReadAtAPagesStartStandsWhereThePagesMeet) {
    const struct {
        const char* name;
        int page;  // the page whose start barline is read as a left repeat opening the first ending
    } cases[] = {{"first page", 0}, {"second page", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecogResults results;
        for (int page = 0; page < 2; ++page) {
            CScoreBuilder& b = BeginRunPage(results, page + 1);
            b.BuildSystems(Lines({1}));
            b.AddMeasure(0, 1000);
            if (page == c.page) {
                CBarlineChunk& start = *b.Part()->GetSystemManager()->GetSystem(0)->GetStartBarline();
                start.SetParam(0, CBarlineChunk::kLeftRepeat);
                start.SetEndingNumbers(1);
            }
            b.EndPage();
        }
        CScore score;
        const CSystemManager* merged = MergedSystems(results, score);
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(merged->GetSystemCount(), 4);
        for (int system = 0; system < 4; ++system) {
            SCOPED_TRACE(system);
            const CBarlineChunk& start = *merged->GetSystem(system)->GetStartBarline();
            const bool read = system == 2 * c.page;
            EXPECT_EQ(start.GetBarlineKind(), read ? CBarlineChunk::kLeftRepeat : CBarlineChunk::kPlain);
            EXPECT_EQ(start.GetEndingNumbers(), read ? 1u : 0u);
        }
        EXPECT_EQ(merged->GetSystem(0)->GetStartBarline()->GetLeftSystem(), nullptr);
        CPart& part = static_cast<CPart&>(score.GetPart(0)->GetPartObject());
        EXPECT_TRUE(test::CheckScoreGrid(part).empty());
        CScore holder;
        EXPECT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(part)));
    }
}

// A merged score is finished as a whole: each page's bar holding only a courtesy key joins the bar before it (the
// key goes on to the next page's first bar), the second page's clef that repeats the first's goes, and an ending
// whose numbers were not read becomes the first ending.
TEST(CScoreBuilderTest, TheFinishedScoreLosesCourtesyBarsAndRepeatedClefs) {
    CRecogResults results;
    for (int p = 0; p < 2; ++p) {
        CScoreBuilder& b = BeginRunPage(results, p + 1);
        b.BuildSystems(Lines({1}));
        b.AddMeasure(0, 1600);  // a barline at x 1900
        ASSERT_TRUE(b.SelectStave(0, 0));
        b.AddClef(0, {310, 190, 340, 290}, CClefChunk::kBass);
        ASSERT_NE(b.MakeStemEvent(0, 1000, CDurationChunk::kQuarter, 0, false), nullptr);
        b.AddNote(130, 0, 0);
        b.AddKeySignature(0, {2000, 200, 2030, 280}, CKeySignatureChunk::kSharps, 1);
        if (p == 1)
            b.AddEnding(0, {400, 150, 1000, 170}, true, false, 0);
        b.EndPage();
    }
    CScore score;
    const CSystemManager* merged = MergedSystems(results, score);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetSystemCount(), 4);
    EXPECT_EQ(merged->GetSystem(2)->GetStartBarline()->GetEndingNumbers(), 255u);
    score.FinishRecognition(0);

    ASSERT_EQ(merged->GetSystemCount(), 3);
    int clefs = 0;
    for (const CSystem* system : merged->GetSystems())
        clefs += system->GetMeasure(0)->HasChunkOfKind(kClefKind) ? 1 : 0;
    EXPECT_EQ(clefs, 1);
    EXPECT_TRUE(merged->GetSystem(1)->GetMeasure(0)->OwnsKeySignature()) << "the first page's courtesy key";
    EXPECT_EQ(merged->GetSystem(1)->GetStartBarline()->GetEndingNumbers(), 1u);
    CPart& part = static_cast<CPart&>(score.GetPart(0)->GetPartObject());
    EXPECT_TRUE(test::CheckScoreGrid(part).empty());
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(part)));
}

// Every corpus page becomes a page score whose bar count per line is the engraved one; double, final and
// repeat barlines keep their kinds; the score saves and loads back with the same grid.
TEST(CScoreBuilderTest, CorpusPagesBecomePageScores) {
    const char* pages[] = {"melody-200", "melody-300", "melody-600",  "piano-300",   "choir-300",
                           "dense-300",  "ragged-300", "repeats-300", "repeats-200", "melody-300-rot1"};
    int linesRight = 0;
    int lines = 0;
    for (const char* name : pages) {
        SCOPED_TRACE(name);
        CGear gear;
        ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr), kGearOk);
        const test::TCorpusTruth truth = test::LoadCorpusTruth(name);
        test::CContinueQuestions questions;
        CRecogSession session(questions, 8.27, 11.69);
        TRecogItem item{&gear, {}, 1};
        TRecogPageJob job;
        job.item = &item;
        ASSERT_TRUE(session.PreparePage(job));
        CScore score;
        CScoreBuilder builder(score, true);
        builder.AddPart();
        CPageRecognizer recognizer;
        recognizer.SetScoreBuilder(&builder, name, 1);
        ASSERT_EQ(session.RecognizeJob(job, recognizer), PageResult::Recognised);
        const CSystemManager& manager = *builder.Part()->GetSystemManager();
        const int perLine = truth.stavesPerSystem;
        ASSERT_EQ(static_cast<int>(builder.LineSystems().size()) * perLine, static_cast<int>(truth.staves.size()));
        std::string kinds;
        for (std::size_t l = 0; l < builder.LineSystems().size(); ++l) {
            const CSystem* end = l + 1 < builder.LineSystems().size() ? builder.LineSystems()[l + 1] : nullptr;
            int bars = 0;
            for (const CSystem* s = builder.LineSystems()[l]; s && s != end; s = s->GetNext()) {
                ++bars;
                kinds += std::to_string(s->GetEndBarline()->GetBarlineKind());
            }
            kinds += "|";
            ++lines;
            linesRight += bars == truth.staves[l * static_cast<std::size_t>(perLine)].bars;
            EXPECT_EQ(bars, truth.staves[l * static_cast<std::size_t>(perLine)].bars) << "line " << l;
        }
        std::printf("%-16s systems %2d staves %d bar kinds %s\n", name, manager.GetSystemCount(),
                    manager.GetStaffCount(), kinds.c_str());
        EXPECT_EQ(manager.GetNonOssiaStaffCount(), perLine);
        EXPECT_TRUE(test::CheckScoreGrid(*builder.Part()).empty());
        const TPageMargins& margins = builder.PageFormat().GetMargins();
        EXPECT_GT(margins.left, 0);
        EXPECT_GE(margins.top, 0);
        if (std::string(name).rfind("repeats", 0) == 0) {
            bool repeat = false;
            for (const CSystem* s : manager.GetSystems())
                repeat |= s->GetEndBarline()->GetBarlineKind() >= CBarlineChunk::kLeftRepeat;
            EXPECT_TRUE(repeat) << "repeat barlines keep their kind";
        }
        // Saved and loaded back, the part has the same grid.
        CScore holder;
        ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(*builder.Part())));
        ASSERT_EQ(holder.GetPartCount(), 1);
        EXPECT_EQ(test::DumpScoreGrid(static_cast<CPart&>(holder.GetPart(0)->GetPartObject())),
                  test::DumpScoreGrid(*builder.Part()));
    }
    std::printf("lines with the engraved bar count: %d of %d\n", linesRight, lines);
}

}  // namespace
}  // namespace corv
