/*
 * Exercises the model object that owns the parts: its defaults, clamped settings, snap grids, play
 * range, measure count and object ids. Some tests use a bare model with no document and no parts,
 * where ids and times come back as 0 and text as empty. Others take a ready model with systems, or
 * attach a document that supplies the id counter and records the hints sent while a part is
 * removed.
 */
#include "midi/CMidi.h"

#include <gtest/gtest.h>

#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestDocument;
using test::CMidiTestModel;

TEST(CMidiTest, ANewModelHasItsDefaults) {
    CMidi midi;
    EXPECT_EQ(midi.GetDivision(), 120);
    EXPECT_EQ(midi.GetFileFormat(), 1);
    EXPECT_EQ(midi.GetSnapCommand(), 22404);
    EXPECT_EQ(midi.GetSnapGrid(), 1);
    EXPECT_EQ(midi.GetPortVolumeLeft(0), 0xFFFFu);
    EXPECT_EQ(midi.GetPartCount(), 0);
    // Without a document there is no counter to draw from, so the id is 0.
    EXPECT_EQ(midi.NewObjectId(), 0);
    EXPECT_EQ(midi.FormatTime(10), "");
    EXPECT_EQ(midi.ParseTime("1:1:0"), 0);
    EXPECT_EQ(midi.GetMeasureCount(), 0);
}

TEST(CMidiTest, SettingsAreClampedToTheirRanges) {
    CMidi midi;
    midi.SetTransposition(-30);
    EXPECT_EQ(midi.GetTransposition(), -24);
    midi.SetTransposition(25);
    EXPECT_EQ(midi.GetTransposition(), 24);
    // Both port getters answer 0 outside ports 0..31, and the setters ignore such ports.
    for (int port : {-1, 32, 1000}) {
        EXPECT_EQ(midi.GetPortVolumeLeft(port), 0u) << port;
        EXPECT_EQ(midi.GetPortVolumeRight(port), 0u) << port;
        midi.SetPortVolumeLeft(5, port);
        midi.SetPortVolumeRight(5, port);
    }
    midi.SetPortVolumeLeft(0x1234, 31);
    // Volumes stop at 16 bits: the value is cut to 0xFFFF, not masked to 0x5678.
    midi.SetPortVolumeRight(0x12345678, 31);
    EXPECT_EQ(midi.GetPortVolumeLeft(31), 0x1234u);
    EXPECT_EQ(midi.GetPortVolumeRight(31), 0xFFFFu);
}

TEST(CMidiTest, SnapCommandsChooseTheirGrids) {
    CMidi midi;
    const std::pair<int, std::int32_t> grids[] = {{22401, 1},  {22402, 480}, {22403, 240}, {22404, 60},
                                                  {22405, 40}, {22406, 120}, {22407, 30},  {22408, 20},
                                                  {22409, 15}, {22410, 10},  {1, 3}};
    // At division 120 a quarter is 120 ticks, so 22406 gives a quarter and 22402 a whole 4/4 bar
    // of 480.
    for (const auto& [command, grid] : grids) {
        midi.SetSnap(command);
        EXPECT_EQ(midi.GetSnapGrid(), grid) << command;
    }
    // At the finest division no grid drops below one tick.
    ASSERT_TRUE(midi.SetDivision(1));
    for (int command = 22401; command <= 22411; ++command) {
        midi.SetSnap(command);
        EXPECT_GE(midi.GetSnapGrid(), 1) << command;
    }
}

TEST(CMidiTest, PlayRangeIsOrderedAndClampedIntoThePiece) {
    CMidiTestModel model(4);
    CMidi& midi = model.Midi();
    EXPECT_EQ(midi.GetPlayRangeStartTime(), 0);
    // With no range set, the end lies one tick past the last bar: 4 * 480 + 1.
    EXPECT_EQ(midi.GetPlayRangeEndTime(), 1921);
    // The bars arrive reversed, so they are swapped to 2..5 and the end is held to the last bar,
    // index 3. The end bar is included, which gives 2 * 480 = 960 up to 4 * 480 = 1920.
    midi.SetPlayRange(5, 2, false, false);
    EXPECT_EQ(midi.GetPlayRangeStartTime(), 960);
    EXPECT_EQ(midi.GetPlayRangeEndTime(), 1920);
    midi.SetPlayRange(-4, 0, false, true);
    EXPECT_EQ(midi.GetPlayRangeStartTime(), 0);
    EXPECT_EQ(midi.GetPlayRangeEndTime(), 480);
}

TEST(CMidiTest, MeasureCountCountsAPartialLastBar) {
    CMidiTestModel model(2);
    EXPECT_EQ(model.Midi().GetMeasureCount(), 2);
    // A second part a few ticks longer makes the piece end inside a third bar of the first part's grid.
    CMidiPart* longer = model.Midi().AddPart(1);
    for (int i = 0; i < 3; ++i)
        longer->AppendSystem(true);
    // A 128th at division 120 is 480 / 128, cut down to 3 ticks, so this part ends at 960 + 3 =
    // 963.
    ASSERT_TRUE(longer->GetSystem(2)->SetTimeSignature({1, 128, 24, 8}));
    EXPECT_EQ(model.Midi().GetEndTime(), 963);
    EXPECT_EQ(model.Midi().GetMeasureCount(), 3);
}

TEST(CMidiTest, IdsComeFromTheDocumentsCounterAndHintsNameParts) {
    CMidiTestDocument document;
    document.m_counter = 41;
    CMidi midi;
    midi.SetDocument(&document);
    CMidiPart* part = midi.AddPart(0);
    // The counter is raised before it is handed out: 41 becomes 42 for the part, then 43 for the
    // conductor track made along with it.
    EXPECT_EQ(part->GetId(), 42);
    EXPECT_EQ(part->GetConductorTrack()->GetId(), 43);
    EXPECT_EQ(document.m_counter, 43);
    // The id is copied now because the part no longer exists after RemovePart.
    const std::int32_t id = part->GetId();
    document.m_hints.clear();
    document.m_hintObjects.clear();
    midi.RemovePart(part);
    ASSERT_EQ(document.m_hints.size(), 2u);
    EXPECT_EQ(document.m_hints[0].code, kMidiHintPartRemoving);
    EXPECT_EQ(document.m_hints[1].code, kMidiHintPartRemoved);
    EXPECT_EQ(document.m_hints[1].objectId, id);
    // Both name the part, which is deleted only after the views were told.
    EXPECT_EQ(document.m_hintObjects, (std::vector<const void*>{part, part}));
    EXPECT_EQ(midi.FindPartById(id), nullptr);
    // 480 ticks at 120 per quarter are four quarters of 500000 microseconds, or 2000 ms. A
    // division of 0 yields 0 in the next check instead of dividing by it.
    EXPECT_EQ(midi.TicksToMilliseconds(120, 480, 500000), 2000);
    EXPECT_EQ(midi.TicksToMilliseconds(0, 480, 500000), 0);
}

}  // namespace
}  // namespace corv
