// The MIDI editor dialogs' rules without windows: the play range and its refusals, selection by time range and
// tracks with its snapped steps, the system dialog's list indexes and tempo range, the track dialog's buttons,
// the percentages, and the typing check and scroll steps their number edits share.

#include "app/shell/MidiDialogValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "midi/CMidiNote.h"
#include "midi/CMidiTempo.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;

// The same text is judged twice, and the answers may differ: IsAcceptableCountText looks at it
// while it is being typed, CommitCountText gives the number that is stored afterwards. An empty
// box passes while typing, so it can be cleared for a new number, yet it commits nothing. "0" is
// refused while typing but commits as 1, "12a" commits its leading 12, and "a12" has no leading
// digits to commit.
TEST(MidiDialogValuesTest, NumberTextsAreCheckedAsTyped) {
    const struct {
        const char* text;
        bool typing;
        std::optional<int> committed;
    } cases[] = {
        {"", true, std::nullopt},    {"0", false, 1},    {"000", false, 1},
        {"250", true, 250},          {"12a", false, 12}, {"a12", false, std::nullopt},
        {"-5", false, std::nullopt}, {"007", true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsAcceptableCountText(c.text), c.typing);
        EXPECT_EQ(CommitCountText(c.text), c.committed);
    }
}

// The stepped value is held inside the range, so a page down from 195 gives 200 rather than 205
// and a line up from 0 stays at 0. Only the Thumb row uses the last argument: it returns that 77
// and ignores the old value 50.
TEST(MidiDialogValuesTest, ScrollBarsStepByOneAndTenInsideTheirRange) {
    const struct {
        EScrollStep step;
        int value;
        int expected;
    } cases[] = {{EScrollStep::LineUp, 100, 99},    {EScrollStep::LineDown, 100, 101}, {EScrollStep::PageUp, 100, 90},
                 {EScrollStep::PageDown, 100, 110}, {EScrollStep::PageDown, 195, 200}, {EScrollStep::LineUp, 0, 0},
                 {EScrollStep::Top, 50, 0},         {EScrollStep::Bottom, 50, 200},    {EScrollStep::Thumb, 50, 77}};
    for (const auto& c : cases)
        EXPECT_EQ(ScrollStepValue(c.step, c.value, 0, 200, 77), c.expected)
            << static_cast<int>(c.step) << " " << c.value;
}

// Measures count from 1 and both ends belong to the range, so 1 to 12 is the whole piece. Apply
// checks the range itself and returns false for one that IsValid refuses.
TEST(MidiDialogValuesTest, PlayRangeShowsTheWholePieceAndRefusesAReversedRange) {
    CMidiTestModel model(12);
    ASSERT_EQ(model.Midi().GetMeasureCount(), 12);
    TMidiPlayRange range = TMidiPlayRange::FromModel(model.Midi());
    EXPECT_EQ(range.from, 1);
    EXPECT_EQ(range.to, 12);
    range.from = 3;
    range.to = 2;
    EXPECT_FALSE(range.IsValid());
    EXPECT_FALSE(range.Apply(model.Midi()));
    // With from still at 3 the range is in order now; it fails only because 13 lies past the last
    // of the 12 measures.
    range.to = 13;
    EXPECT_FALSE(range.IsValid());
    range.from = 3;
    range.to = 5;
    range.loop = true;
    ASSERT_TRUE(range.Apply(model.Midi()));
    EXPECT_FALSE(model.Midi().IsWholePiece());
    EXPECT_TRUE(model.Midi().IsLoop());
    // Reading a second range back from the model shows that Apply stored 3 to 5 there and not just
    // in the struct.
    const TMidiPlayRange reopened = TMidiPlayRange::FromModel(model.Midi());
    EXPECT_EQ(reopened.from, 3);
    EXPECT_EQ(reopened.to, 5);
    // Naming the first and last measure by number is enough to make the model a whole piece again;
    // no separate flag is set here.
    range.from = 1;
    range.to = 12;
    ASSERT_TRUE(range.Apply(model.Midi()));
    EXPECT_TRUE(model.Midi().IsWholePiece());
}

class MidiSelectionValuesTest : public testing::Test {
protected:
    // The ticks display lets the tests type plain numbers such as "95", and the grid of eighths
    // makes the snapped positions multiples of 60.
    MidiSelectionValuesTest() {
        m_model.Midi().SetSnapCommand(22404);  // eighths: 60 ticks
        m_model.Midi().SetTimeDisplay(MidiTimeDisplay::Ticks);
    }
    CMidiTestModel& model() { return m_model; }
    CMidiTestModel m_model{4, 2};
};

TEST_F(MidiSelectionValuesTest, WholeRangeSetsBothEndsAndClearingItDeselectsEveryTrack) {
    CMidiSelectionValues values(model().Midi(), model().Midi().GetSnapGrid());
    ASSERT_EQ(values.Tracks().size(), 3u);  // the conductor and two tracks
    // An end that has not been chosen yet is -1 and shows as an empty text, not as a number.
    EXPECT_EQ(values.From(), -1);
    EXPECT_EQ(values.FormatPosition(values.From()), "");
    values.ClickWholeRange(true);
    EXPECT_EQ(values.From(), 0);
    EXPECT_EQ(values.To(), model().Midi().GetEndTime());
    EXPECT_TRUE(values.AllTracks());
    // Clearing the box does not restore an earlier range: it collapses To onto From and takes
    // every track out, the conductor's entry included.
    values.ClickWholeRange(false);
    EXPECT_EQ(values.To(), values.From());
    for (const bool selected : values.TrackSelected())
        EXPECT_FALSE(selected);
    EXPECT_FALSE(values.WholeRange());
}

TEST_F(MidiSelectionValuesTest, TypedPositionsParseOrAreTakenBackAndStepsLandOnTheGrid) {
    CMidiSelectionValues values(model().Midi(), model().Midi().GetSnapGrid());
    EXPECT_FALSE(values.TypeFrom("x"));
    EXPECT_EQ(values.From(), -1);
    values.LeaveFrom("95");  // snapped to the eighths' grid
    EXPECT_EQ(values.From(), 120);
    // A step moves by one grid line of 60: up from 120 to 180, then twice down to 60.
    values.StepFrom(true);
    EXPECT_EQ(values.From(), 180);
    values.StepFrom(false);
    values.StepFrom(false);
    EXPECT_EQ(values.From(), 60);
    EXPECT_GE(values.To(), values.From());  // the other end follows
    values.LeaveTo("100000");               // clamped to the model's end
    EXPECT_EQ(values.To(), values.RangeMax());
    // Leaving "to" before "from" pulls "from" along.
    values.LeaveTo("0");
    EXPECT_EQ(values.From(), 0);
}

TEST_F(MidiSelectionValuesTest, OkSelectsTheChosenTracksInTheRange) {
    // The note goes into track 2, the one that stays chosen, so Apply finds an event to select
    // there. The pointer is kept to ask the note itself afterwards.
    auto* note = new CMidiNote(model().Midi().NewObjectId(), 60, 80, 0, 120);
    model().Measure(1, 2).AddEvent(note);
    CMidiSelectionValues values(model().Midi(), 60);
    values.ClickWholeRange(true);
    // This has to follow ClickWholeRange(true), which selects every track and would put track 1
    // back in.
    values.SetTrackSelected(1, false);  // the first user track out
    values.Apply();
    EXPECT_FALSE(model().Track(1).HasSelection());
    EXPECT_TRUE(model().Track(2).HasSelection());
    EXPECT_TRUE(note->IsSelected());
}

// The indexes are list positions, not values. Numerator index 5 means 6 (index plus 1),
// denominator index 3 means 8 (2 to the power of 3), and key index 4 means -3 (index minus 7),
// which makes index 7 the key without sharps or flats.
TEST(MidiDialogValuesTest, SystemIndexesGiveTheSignatureKeyAndATempoRange) {
    TMidiSystemValues values;
    values.numeratorIndex = 5;
    values.denominatorIndex = 3;
    values.keyIndex = 4;
    EXPECT_EQ(values.Numerator(), 6);
    EXPECT_EQ(values.Denominator(), 8);
    EXPECT_EQ(values.Key(), -3);  // three flats
    EXPECT_FALSE(IsAcceptableCountText("0"));
    EXPECT_FALSE(values.LeaveTempo("x"));
    ASSERT_TRUE(values.LeaveTempo("250"));
    EXPECT_EQ(values.tempoMin, 20);
    EXPECT_EQ(values.tempoMax, 300);
    // A tempo above the range is not cut to 300: it is taken as typed and the upper end moves up
    // to 400 with it.
    ASSERT_TRUE(values.LeaveTempo("400"));
    EXPECT_EQ(values.tempo, 400);
    EXPECT_EQ(values.tempoMax, 400);

    CMidiTestModel model(1);
    // The tempo has to be in the model before FromSystem reads it for the 120 expected below.
    model.Midi().EnsureDefaultTempo();
    const TMidiSystemValues opened = TMidiSystemValues::FromSystem(model.System(0));
    EXPECT_EQ(opened.Numerator(), 4);
    EXPECT_EQ(opened.Denominator(), 4);
    EXPECT_EQ(opened.tempo, 120);
    EXPECT_EQ(opened.keyIndex, 7);
}

// The piano roll button depends on the kind of track, the new track button on the file format: a
// format 0 MIDI file holds a single track, so none can be added.
TEST(MidiDialogValuesTest, TrackButtonsAndPercentages) {
    CMidiTestModel model(1, 1);
    EXPECT_FALSE(MidiTrackDialogButtons(*model.Part().GetConductorTrack()).pianoRoll);
    EXPECT_TRUE(MidiTrackDialogButtons(model.Track(1)).pianoRoll);
    EXPECT_TRUE(MidiTrackDialogButtons(model.Track(1)).newTrack);
    model.Midi().SetFileFormat(0);
    EXPECT_FALSE(MidiTrackDialogButtons(model.Track(1)).newTrack);

    TMidiVelocityDurationValues percent;
    EXPECT_FALSE(percent.ChangesAnything());
    percent.ScrollVelocity(EScrollStep::Top);
    EXPECT_EQ(percent.velocityPercent, 1);  // 0 is stored as 1
    // The page step counts from the stored 1, not from the 0 that Top asked for, so the result is
    // 11 and not 10.
    percent.ScrollVelocity(EScrollStep::PageDown);
    EXPECT_EQ(percent.velocityPercent, 11);
    // Leaving the edit with 350 raises the scroll maximum along with the value, and the refused
    // "abc" after it leaves the percentage at 350.
    ASSERT_TRUE(percent.LeaveDuration("350"));
    EXPECT_EQ(percent.durationMax, 350);
    EXPECT_FALSE(percent.LeaveDuration("abc"));
    EXPECT_EQ(percent.durationPercent, 350);
    EXPECT_TRUE(percent.ChangesAnything());
}

// Paste Special on a part of 4/4 bars with 120 ticks a quarter (480 a bar).
TEST(MidiPasteValuesTest, APositionIsWrittenAndReadBackInEitherTimeDisplay) {
    CMidiTestModel model(6, 2);
    ASSERT_EQ(model.Midi().GetDivision(), 120);
    // Bars and beats count from 1, ticks within a beat from 0 with four digits. Tick 479 is three
    // beats of 120 plus 119, so "1:4:0119"; tick 1000 is two bars of 480 plus 40, so "3:1:0040".
    const struct {
        MidiTimeDisplay display;
        std::int32_t tick;
        const char* text;
    } cases[] = {
        {MidiTimeDisplay::MeasureBeatTick, 0, "1:1:0000"},
        {MidiTimeDisplay::MeasureBeatTick, 1, "1:1:0001"},
        {MidiTimeDisplay::MeasureBeatTick, 479, "1:4:0119"},
        {MidiTimeDisplay::MeasureBeatTick, 480, "2:1:0000"},
        {MidiTimeDisplay::MeasureBeatTick, 1000, "3:1:0040"},
        {MidiTimeDisplay::Ticks, 0, "0"},
        {MidiTimeDisplay::Ticks, 1000, "1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model.Midi().SetTimeDisplay(c.display);
        CMidiPasteValues values(model.Part(), c.tick, 1, 0);
        EXPECT_EQ(values.PositionText(), c.text);
        // The start position 7 appears in none of the cases, so a matching position can only come
        // from the parsed text.
        CMidiPasteValues typed(model.Part(), 7, 1, 0);
        ASSERT_TRUE(typed.TypePosition(c.text));
        EXPECT_EQ(typed.Position(), c.tick);
    }
    // Typing and leaving both refuse these texts, and a refusal keeps the old position 480 instead
    // of falling back to 0.
    for (const char* wrong : {"", "x", "-4", "3:", "a:1:0000"}) {
        SCOPED_TRACE(wrong);
        model.Midi().SetTimeDisplay(MidiTimeDisplay::MeasureBeatTick);
        CMidiPasteValues values(model.Part(), 480, 1, 0);
        EXPECT_FALSE(values.TypePosition(wrong));
        EXPECT_FALSE(values.LeavePosition(wrong));
        EXPECT_EQ(values.Position(), 480);
    }
}

TEST(MidiPasteValuesTest, LeavingAndSteppingSnapToTheViewsGridKeepingTheFirstPositionWhenNearer) {
    CMidiTestModel model(6, 2);
    model.Midi().SetTimeDisplay(MidiTimeDisplay::Ticks);
    const struct {
        std::int32_t snap;  // 0: not opened by a MIDI view
        const char* typed;
        std::int32_t left;
        bool up;
        std::int32_t stepped;
    } cases[] = {
        {60, "1000", 1020, true, 1080},  // 1000 lies 40 past the grid: the next line
        {60, "105", 100, true, 180},     // the first position 100 is nearer than the grid's 120
        {60, "110", 120, false, 60},     // as near as the grid: the grid
        {60, "20", 0, false, 0},         // never below 0
        {0, "1001", 1001, true, 1121},   // without a view: no snap, a quarter a step
        {0, "50", 50, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CMidiPasteValues values(model.Part(), 100, 1, c.snap);
        ASSERT_TRUE(values.TypePosition(c.typed));
        ASSERT_TRUE(values.LeavePosition(c.typed));
        EXPECT_EQ(values.Position(), c.left);
        values.StepPosition(c.up);
        EXPECT_EQ(values.Position(), c.stepped);
    }
}

// A zero is refused here and the old count stays, whereas CommitCountText turns it into 1. A
// number that is too large is still taken, but cut to 100.
TEST(MidiPasteValuesTest, TheCountTakesNonZeroDigitsAndItsSpinStaysInsideOneToAHundred) {
    CMidiTestModel model(2, 2);
    CMidiPasteValues values(model.Part(), 0, 1, 0);
    EXPECT_EQ(values.Count(), 1);
    EXPECT_EQ(values.Mode(), CMidiPasteValues::kModeReplace);
    EXPECT_EQ(values.Option(), 0);
    for (const char* wrong : {"", "0", "00", "2x", "-3"}) {
        EXPECT_FALSE(CMidiPasteValues::IsAcceptableCount(wrong)) << wrong;
        EXPECT_FALSE(values.LeaveCount(wrong)) << wrong;
    }
    EXPECT_EQ(values.Count(), 1);
    values.StepCount(false);
    EXPECT_EQ(values.Count(), 1);
    ASSERT_TRUE(values.LeaveCount("007"));
    EXPECT_EQ(values.Count(), 7);
    ASSERT_TRUE(values.LeaveCount("100"));
    values.StepCount(true);
    EXPECT_EQ(values.Count(), 100);
    ASSERT_TRUE(values.LeaveCount("5000"));
    EXPECT_EQ(values.Count(), 100);
}

TEST(MidiPasteValuesTest, TheTrackListHoldsThePartsTracksAndTheChoiceStaysInsideIt) {
    CMidiTestModel model(2, 2);
    CMidiPasteValues values(model.Part(), 0, 9, 0);
    ASSERT_EQ(values.TrackCaptions().size(), 3u);  // the conductor and two tracks
    EXPECT_EQ(values.Track(), 2) << "a track past the last is the last";
    values.SetTrack(1);
    // Unlike the constructor, which cuts 9 to the last track, SetTrack ignores an index past the
    // end and keeps track 1.
    values.SetTrack(3);
    EXPECT_EQ(values.Track(), 1);
    values.SetMode(7);
    EXPECT_EQ(values.Mode(), CMidiPasteValues::kModeNewTracks);
}

}  // namespace
}  // namespace corv
