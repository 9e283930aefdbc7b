// The MIDI views' arithmetic without windows: the snap grid, pixels and ticks, zoom and the dragged dividers,
// the overview's note boxes in their rows and bars with tied notes as one chain, and the paging and track rules
// of its commands.

#include "app/shell/MidiViewGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "midi/CMidiNote.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;

TEST(MidiViewGeometryTest, SnapStepsFollowTheCommandAndTheDivision) {
    CMidiTestModel model(1);
    ASSERT_EQ(model.Midi().GetDivision(), 120);
    const struct {
        int command;
        std::int32_t step;
    } steps[] = {{22401, 1},   {22402, 480}, {22403, 240}, {22404, 60}, {22405, 40},
                 {22406, 120}, {22407, 30},  {22408, 20},  {22409, 15}, {22410, 10}};
    for (const auto& c : steps) {
        EXPECT_EQ(model.Midi().SetSnapCommand(c.command), c.step) << c.command;
        EXPECT_EQ(MidiSnapTicks(&model.Midi()), c.step) << c.command;
    }
}

TEST(MidiViewGeometryTest, SnapRoundsToTheGridOrKeepsANearerAlternative) {
    const struct {
        std::int32_t position;
        std::int32_t alternative;
        std::int32_t expected;
    } cases[] = {{89, 0, 60}, {90, 0, 60}, {91, 0, 120}, {91, 100, 100}, {30, 0, 0}, {31, 0, 60}, {120, 0, 120}};
    for (const auto& c : cases)
        EXPECT_EQ(SnapToGrid(c.position, c.alternative, 60), c.expected) << c.position << " / " << c.alternative;

    CMidiTestModel model(1);
    model.Midi().SetSnapCommand(22401);  // No snap
    for (const std::int32_t tick : {0, 1, 59, 61, 12345})
        EXPECT_EQ(MidiSnap(&model.Midi(), tick, 0), tick);
    // A view without a model: step 1, every position unchanged.
    EXPECT_EQ(MidiSnapTicks(nullptr), 1);
    EXPECT_EQ(MidiSnap(nullptr, 91, 0), 91);
}

TEST(MidiViewGeometryTest, TicksMapToPixelsAndDividersSetTheScales) {
    CMidiViewScales scales;
    EXPECT_EQ(scales.TickToX(480) - scales.TickToX(0), 84);
    EXPECT_EQ(scales.TickToX(0), 50);
    EXPECT_EQ(scales.XToTick(50 + 84), 480);
    EXPECT_EQ(scales.UnitToY(256), 20 + 64);
    EXPECT_EQ(scales.YToUnit(20 + 64), 256);
    // The first bar's header divider dragged from 84 to 168 pixels: sx doubles.
    scales.DragBarDivider(480, 480, 84);
    EXPECT_DOUBLE_EQ(scales.Sx(), 0.35);
    // The first row's divider dragged down by its own height: sy doubles.
    scales.DragRowDivider(0, 256, 64);
    EXPECT_DOUBLE_EQ(scales.Sy(), 0.5);
    // Margins never below 5 pixels; scales clamped.
    scales.SetHeaderHeight(3);
    EXPECT_EQ(scales.HeaderHeight(), 5);
    scales.SetLabelWidth(-10);
    EXPECT_EQ(scales.LabelWidth(), 5);
    scales.SetSx(1000);
    EXPECT_DOUBLE_EQ(scales.Sx(), 400);
    scales.SetSy(0.001);
    EXPECT_DOUBLE_EQ(scales.Sy(), 0.1);
}

TEST(MidiViewGeometryTest, ZoomClicksChangeTheScalesTheRegionAllows) {
    const CSize client{800, 600};
    const struct {
        const char* where;
        CPoint at;
        double sx;
        double sy;
    } cases[] = {
        {"grid", {300, 300}, 0.175 * 1.5, 0.25 * 1.5},
        {"header band", {300, 10}, 0.175 * 1.5, 0.25},
        {"label column", {20, 300}, 0.175, 0.25 * 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        CMidiViewScales scales;
        scales.ZoomClick(1.5, c.at, client);
        EXPECT_DOUBLE_EQ(scales.Sx(), c.sx);
        EXPECT_DOUBLE_EQ(scales.Sy(), c.sy);
        scales.ZoomClick(1 / 1.5, c.at, client);
        EXPECT_NEAR(scales.Sx(), 0.175, 1e-12);
        EXPECT_NEAR(scales.Sy(), 0.25, 1e-12);
    }
    // A band of 5 x 5 pixels is a click; a larger one fills the grid area.
    EXPECT_FALSE(CMidiViewScales::IsZoomBand({100, 100, 105, 105}));
    EXPECT_FALSE(CMidiViewScales::IsZoomBand({100, 100, 300, 105}));
    EXPECT_TRUE(CMidiViewScales::IsZoomBand({100, 100, 106, 106}));
    CMidiViewScales scales;
    scales.ZoomToBand({50, 20, 50 + 375, 20 + 290}, client);  // a quarter of the grid area each way
    EXPECT_NEAR(scales.Sx(), 0.175 * 2, 1e-9);
    EXPECT_NEAR(scales.Sy(), 0.25 * 2, 1e-9);
    // The band's left edge (tick 0) stays at the grid's left edge.
    EXPECT_EQ(scales.Scroll().x, 0);
}

TEST(MidiViewGeometryTest, PitchFramesAndNoteBoxesStayInTheirRow) {
    const TMidiPitchFrame frame = MidiPitchFrame(60, 64);
    EXPECT_EQ(frame.low, 58);
    EXPECT_EQ(frame.high, 74);
    EXPECT_EQ(frame.span, 16);
    EXPECT_EQ(MidiNoteBoxUnits(60, frame), std::make_pair(208, 240));

    const TMidiPitchFrame wide = MidiPitchFrame(0, 127);
    EXPECT_EQ(wide.span, 136);
    for (int key = 0; key <= 127; ++key) {
        SCOPED_TRACE(key);
        const auto [top, bottom] = MidiNoteBoxUnits(key, wide);
        EXPECT_GE(top, 0);
        EXPECT_LE(bottom, 256);
        EXPECT_GE(bottom - top, 6);
        const int q = key - wide.low;
        const int plainTop = 256 - static_cast<int>((q + 1) * 256.0 / 136);
        const int plainBottom = 256 - static_cast<int>((q - 1) * 256.0 / 136);
        if (plainTop - 3 >= 0 && plainBottom + 3 <= 256) {
            EXPECT_EQ(top, plainTop - 3);
            EXPECT_EQ(bottom, plainBottom + 3);
        }
    }
}

CMidiNote* AddNote(CMidiTestModel& model, std::int32_t tick, std::int32_t length, int key) {
    auto* note = new CMidiNote(model.Midi().NewObjectId(), key, 80, 0, 1);
    model.Measure(0).AddEvent(note);
    EXPECT_TRUE(model.Track().MoveNote(note, tick, length));
    // Notated as played, as a file's notes are.
    for (CMidiNote* n = note; n; n = n->GetTieNext())
        n->SetOffsets(n->GetOffset(), n->GetOffset()), n->SetNotatedDuration(n->GetDuration());
    return note;
}

TEST(MidiViewGeometryTest, EveryNoteIsDrawnInItsOwnBar) {
    CMidiTestModel model(1);
    model.System(0).SetMeasureCount(2);  // one system of two 4/4 bars
    CMidiNote* second = AddNote(model, 600, 120, 62);
    AddNote(model, 0, 120, 60);
    CMidiOverviewModel overview;
    overview.Rebuild(&model.Part(), 1, false);
    EXPECT_EQ(overview.FirstRow(), 1);
    ASSERT_EQ(overview.RowCount(), 2);
    ASSERT_EQ(overview.Row(1).size(), 2u);
    const CMidiMeasureRect& first = *overview.Row(1)[0];
    const CMidiMeasureRect& bar2 = *overview.Row(1)[1];
    EXPECT_EQ(first.Rect(), (CRect{0, 0, 480, 256}));
    EXPECT_EQ(bar2.Rect(), (CRect{480, 0, 960, 256}));
    ASSERT_EQ(first.Notes().size(), 1u);
    ASSERT_EQ(bar2.Notes().size(), 1u);
    EXPECT_EQ(bar2.Notes()[0]->GetNote(), second);
    EXPECT_EQ(bar2.Notes()[0]->Rect().left, 120);
    EXPECT_EQ(overview.FindRect(second), bar2.Notes()[0].get());
    EXPECT_EQ(overview.HitTest({600, bar2.Notes()[0]->Rect().top + 1}), bar2.Notes()[0].get());
    EXPECT_EQ(overview.HitTest({300, 128}), nullptr);
    // The conductor row shown: the track moves one row down.
    overview.Rebuild(&model.Part(), 1, true);
    EXPECT_EQ(overview.RowTop(1), 256);
    EXPECT_EQ(overview.Row(1)[0]->Rect().top, 256);
}

// A file's notes carry played lengths only: in notated placement they show what they play.
TEST(MidiViewGeometryTest, ANoteWithoutANotatedLengthShowsItsPlayedOne) {
    CMidiTestModel model(1);
    auto* note = new CMidiNote(model.Midi().NewObjectId(), 60, 80, 0, 1);
    model.Measure(0).AddEvent(note);
    ASSERT_TRUE(model.Track().MoveNote(note, 120, 90));
    note->SetNotatedDuration(0);
    CMidiOverviewModel overview;
    overview.Rebuild(&model.Part(), 1, false);
    const CMidiRect* rect = overview.FindRect(note);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->Rect().left, 120);
    EXPECT_EQ(rect->Rect().right, 210);
}

TEST(MidiViewGeometryTest, ATieOverTheBarLineIsOneBoxThatHighlightsAsOne) {
    CMidiTestModel model(2);
    CMidiNote* note = AddNote(model, 420, 120, 60);
    ASSERT_NE(note->GetTieNext(), nullptr);
    CMidiOverviewModel overview;
    overview.Rebuild(&model.Part(), 1, false);
    CMidiRect* head = overview.FindRect(note);
    CMidiRect* tail = overview.FindRect(note->GetTieNext());
    ASSERT_NE(head, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(head->GetNext(), tail);
    EXPECT_EQ(tail->GetPrevious(), head);
    EXPECT_EQ(head->ChainArea().left, 420);
    EXPECT_EQ(tail->ChainArea().right, 540);
    tail->Highlight(true);
    EXPECT_EQ(head->GetHighlight(), 1);
    EXPECT_EQ(tail->GetHighlight(), 1);
    head->Highlight(false);
    head->Highlight(false);  // never below 0
    EXPECT_EQ(head->GetHighlight(), 0);
    EXPECT_EQ(tail->GetHighlight(), 0);
    // Rebuilding drops the old boxes without leaving links to them.
    overview.Rebuild(&model.Part(), 1, false);
    EXPECT_EQ(overview.NoteRectCount(), 2);
    overview.Clear();
    EXPECT_EQ(overview.NoteRectCount(), 0);
}

TEST(MidiViewGeometryTest, PagingRunsThroughNoPartAtEitherEnd) {
    EXPECT_EQ(MidiNextPartIndex(-1, 3), 0);
    EXPECT_EQ(MidiNextPartIndex(1, 3), 2);
    EXPECT_EQ(MidiNextPartIndex(2, 3), -1);
    EXPECT_EQ(MidiNextPartIndex(MidiNextPartIndex(2, 3), 3), 0);
    EXPECT_EQ(MidiPreviousPartIndex(0, 3), -1);
    EXPECT_EQ(MidiPreviousPartIndex(-1, 3), 2);
    EXPECT_EQ(MidiNextPartIndex(-1, 0), -1);
}

TEST(MidiViewGeometryTest, DeleteTrackNeedsExactlyOneSelectedTrack) {
    CMidiTestModel model(1, 3);
    EXPECT_EQ(MidiSingleSelectedTrack(model.Part(), 1), -1);
    model.Track(2).SelectAll(true);
    EXPECT_EQ(MidiSingleSelectedTrack(model.Part(), 1), 2);
    EXPECT_TRUE(MidiCanDeleteTrack(model.Part(), 2));
    model.Track(3).SelectAll(true);
    EXPECT_EQ(MidiSingleSelectedTrack(model.Part(), 1), -1);
    // The conductor track of a plain MIDI part stays.
    EXPECT_FALSE(MidiCanDeleteTrack(model.Part(), 0));
}

}  // namespace
}  // namespace corv
