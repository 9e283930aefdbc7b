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
    range.to = 13;
    EXPECT_FALSE(range.IsValid());
    range.from = 3;
    range.to = 5;
    range.loop = true;
    ASSERT_TRUE(range.Apply(model.Midi()));
    EXPECT_FALSE(model.Midi().IsWholePiece());
    EXPECT_TRUE(model.Midi().IsLoop());
    const TMidiPlayRange reopened = TMidiPlayRange::FromModel(model.Midi());
    EXPECT_EQ(reopened.from, 3);
    EXPECT_EQ(reopened.to, 5);
    range.from = 1;
    range.to = 12;
    ASSERT_TRUE(range.Apply(model.Midi()));
    EXPECT_TRUE(model.Midi().IsWholePiece());
}

class MidiSelectionValuesTest : public testing::Test {
protected:
    MidiSelectionValuesTest() {
        m_model.Midi().SetSnap(22404);  // eighths: 60 ticks
        m_model.Midi().SetTimeDisplay(MidiTimeDisplay::Ticks);
    }
    CMidiTestModel& model() { return m_model; }
    CMidiTestModel m_model{4, 2};
};

TEST_F(MidiSelectionValuesTest, WholeRangeSetsBothEndsAndClearingItDeselectsEveryTrack) {
    CMidiSelectionValues values(model().Midi(), model().Midi().GetSnapGrid());
    ASSERT_EQ(values.Tracks().size(), 3u);  // the conductor and two tracks
    EXPECT_EQ(values.From(), -1);
    EXPECT_EQ(values.FormatPosition(values.From()), "");
    values.ClickWholeRange(true);
    EXPECT_EQ(values.From(), 0);
    EXPECT_EQ(values.To(), model().Midi().GetEndTime());
    EXPECT_TRUE(values.AllTracks());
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
    auto* note = new CMidiNote(model().Midi().NewObjectId(), 60, 80, 0, 120);
    model().Measure(1, 2).AddEvent(note);
    CMidiSelectionValues values(model().Midi(), 60);
    values.ClickWholeRange(true);
    values.SetTrackSelected(1, false);  // the first user track out
    values.Apply();
    EXPECT_FALSE(model().Track(1).HasSelection());
    EXPECT_TRUE(model().Track(2).HasSelection());
    EXPECT_TRUE(note->IsSelected());
}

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
    ASSERT_TRUE(values.LeaveTempo("400"));
    EXPECT_EQ(values.tempo, 400);
    EXPECT_EQ(values.tempoMax, 400);

    CMidiTestModel model(1);
    model.Midi().EnsureDefaultTempo();
    const TMidiSystemValues opened = TMidiSystemValues::FromSystem(model.System(0));
    EXPECT_EQ(opened.Numerator(), 4);
    EXPECT_EQ(opened.Denominator(), 4);
    EXPECT_EQ(opened.tempo, 120);
    EXPECT_EQ(opened.keyIndex, 7);
}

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
    percent.ScrollVelocity(EScrollStep::PageDown);
    EXPECT_EQ(percent.velocityPercent, 11);
    ASSERT_TRUE(percent.LeaveDuration("350"));
    EXPECT_EQ(percent.durationMax, 350);
    EXPECT_FALSE(percent.LeaveDuration("abc"));
    EXPECT_EQ(percent.durationPercent, 350);
    EXPECT_TRUE(percent.ChangesAnything());
}

}  // namespace
}  // namespace corv
