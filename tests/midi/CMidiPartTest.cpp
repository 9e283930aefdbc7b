/*
 * Checks how a MIDI part converts between position texts and absolute ticks, numbers its tracks,
 * queues pending measures and is split by channel. Each test builds a small model in memory from a
 * system count and a track count, changes it through the part, a system or the whole model, and
 * reads the result back. Bar and beat count from 1 in texts but from 0 in calls that take numbers.
 * At division 120 a 4/4 bar is 480 ticks, which is the base of the expected values.
 */
#include "midi/CMidiPart.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;

TEST(CMidiPartTest, TextsAndTicksConvertBothWays) {
    CMidiTestModel model(4);  // four 4/4 bars at division 120
    const CMidiPart& part = model.Part();
    struct TCase {
        const char* text;
        std::int32_t tick;
    };
    // With 120 ticks a beat, 2:3:0010 is 480 + 2 * 120 + 10 = 730, and 4:4:0119 is 3 * 480 + 3 *
    // 120 + 119 = 1919, the last tick of the fourth bar.
    const TCase cases[] = {
        {"1:1:0000", 0}, {"1:2:0000", 120}, {"1:4:0119", 479}, {"2:1:0000", 480}, {"2:3:0010", 730}, {"4:4:0119", 1919},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(part.ParseTime(c.text), c.tick) << c.text;
        EXPECT_EQ(part.FormatTime(c.tick), c.text) << c.tick;
    }
    // Beyond the last bar the last bar's length goes on.
    EXPECT_EQ(part.ParseTime("6:1:0000"), 2400);
    // The four bars end at 1920; 2400 is 5 * 480, so the sixth bar starts there.
    EXPECT_EQ(part.FormatTime(2400), "6:1:0000");
    // A beat past the numerator carries into the next bar; a missing tick reads as 0.
    EXPECT_EQ(part.PositionToTime(0, 4, 0), part.PositionToTime(1, 0, 0));
    EXPECT_EQ(part.ParseTime("2:1"), 480);
    // Texts that name no position.
    for (const char* bad : {"", "abc", "0:1:0", "1:0:0", "1", ":1:0", "99999999999:1:0"})
        EXPECT_EQ(part.ParseTime(bad), -1) << bad;
    // Positions far beyond the piece are clamped, not walked bar by bar.
    EXPECT_EQ(part.PositionToTime(INT_MAX, INT_MAX, INT_MAX), INT_MAX);
    // A negative bar gives 0, while a text without a position gives -1, so a caller of ParseTime
    // has to test for -1 before using the tick.
    EXPECT_EQ(part.PositionToTime(-1, 0, 0), 0);
}

TEST(CMidiPartTest, TicksDisplayShowsAndReadsPlainNumbers) {
    CMidiTestModel model(2);
    // The setting belongs to the whole model, and the part obeys it both when it formats and when
    // it parses.
    model.Midi().SetTimeDisplay(MidiTimeDisplay::Ticks);
    const CMidiPart& part = model.Part();
    EXPECT_EQ(part.FormatTime(730), "730");
    // Counted from 0, bar 1, beat 2, tick 10 is 480 + 240 + 10.
    EXPECT_EQ(part.FormatPosition(1, 2, 10), "730");
    EXPECT_EQ(part.ParseTime("730"), 730);
    EXPECT_EQ(part.ParseTime("12x"), 12);
    EXPECT_EQ(part.ParseTime("0"), 0);
    // Trailing text is accepted after 12 but not after 0: a zero counts here only when it stands
    // alone.
    EXPECT_EQ(part.ParseTime("0x"), -1);
    EXPECT_EQ(part.ParseTime("x"), -1);
    EXPECT_EQ(part.ParseTime("-5"), -1);
}

TEST(CMidiPartTest, PositionsFollowSystemsOfEveryLengthAndBarCount) {
    CMidiTestModel model(3);
    CMidiPart& part = model.Part();
    // 3/4, then two bars of 4/4 in one system (a multi-measure rest), then 4/4.
    ASSERT_TRUE(model.System(0).SetTimeSignature({3, 4, 24, 8}));
    ASSERT_TRUE(model.System(1).SetTimeSignature({4, 4, 24, 8}));
    // The system keeps one time signature but now spans two bars, so its length becomes 2 * 480 =
    // 960 and the system behind it starts later.
    model.System(1).SetMeasureCount(2);
    EXPECT_EQ(model.System(1).GetStartTick(), 360);
    EXPECT_EQ(model.System(2).GetStartTick(), 360 + 960);
    EXPECT_EQ(part.GetEndTime(), 360 + 960 + 480);
    EXPECT_EQ(part.ParseTime("2:1:0000"), 360);
    // Bar 3 is the second bar inside the two-bar system, at 360 + 480 = 840, a tick where no
    // system starts.
    EXPECT_EQ(part.ParseTime("3:1:0000"), 840);
    EXPECT_EQ(part.ParseTime("4:2:0005"), 1320 + 125);
    EXPECT_EQ(part.FormatTime(840 + 130), "3:2:0010");
    // This number counts bars, not systems, and counts from 0: one bar and two bars lie before, so
    // the third system gives 3, the bar that texts call 4.
    EXPECT_EQ(part.GetFirstMeasureNumber(&model.System(2)), 3);
    EXPECT_EQ(model.Midi().GetMeasureCount(), 4);
}

TEST(CMidiPartTest, TracksAreNumberedAcrossPartsAndTheViewsTold) {
    CMidiTestModel model(2, 2);
    CMidi& midi = model.Midi();
    CMidiPart* second = midi.AddPart(1);
    ASSERT_NE(second, nullptr);
    // The first part has a conductor and two tracks with the global numbers 0 to 2, so the second
    // part begins at 3.
    EXPECT_EQ(second->GetFirstGlobalTrackNumber(), 3);
    model.Document().m_hints.clear();
    model.Document().m_hintObjects.clear();

    auto track = std::make_unique<CMidiTrack>(midi.NewObjectId(), &model.Part(), false);
    // The id is read before the pointer moves into the part, because the local unique_ptr is null
    // afterwards.
    const std::int32_t id = track->GetId();
    CMidiTrack* inserted = model.Part().InsertTrack(1, std::move(track));
    EXPECT_EQ(inserted->GetSlotIndex(), 1);
    // Tracks behind the insertion point move up one slot, and the numbers of the following part
    // move with them, from 3 to 4.
    EXPECT_EQ(model.Part().GetTrack(3)->GetSlotIndex(), 3);
    EXPECT_EQ(second->GetFirstGlobalTrackNumber(), 4);
    EXPECT_EQ(second->GetConductorTrack()->GetGlobalIndex(), 4);
    // Every system got a slot for the new track, before the old ones.
    EXPECT_EQ(model.System(0).GetMeasureCountOfTracks(), 4);
    // Inserting a track makes the slot but no measure, so code that walks the slots has to expect
    // null.
    EXPECT_EQ(model.System(0).GetMeasure(1), nullptr);
    ASSERT_EQ(model.Document().m_hints.size(), 1u);
    EXPECT_EQ(model.Document().m_hints[0].code, kMidiHintTrackInserted);
    EXPECT_EQ(model.Document().m_hints[0].objectId, id);
    EXPECT_EQ(model.Document().m_hintObjects[0], inserted);

    // Walking the tracks of every part in order.
    int walked = 0;
    for (CMidiTrack* t = midi.GetNextTrack(nullptr); t; t = midi.GetNextTrack(t))
        ++walked;
    // The first part now has a conductor and three tracks, the second only its conductor: 4 + 1 =
    // 5.
    EXPECT_EQ(walked, 5);
    EXPECT_EQ(midi.GetPreviousTrack(nullptr), second->GetConductorTrack());

    model.Document().m_hints.clear();
    model.Document().m_hintObjects.clear();
    // Ownership comes back to the caller. The track is announced once before and once after it
    // leaves, and both hints carry its pointer, which is still valid because the returned
    // unique_ptr keeps it alive.
    std::unique_ptr<CMidiTrack> taken = model.Part().TakeTrack(inserted);
    ASSERT_EQ(taken.get(), inserted);
    ASSERT_EQ(model.Document().m_hints.size(), 2u);
    EXPECT_EQ(model.Document().m_hints[0].code, kMidiHintTrackRemoving);
    EXPECT_EQ(model.Document().m_hints[1].code, kMidiHintTrackRemoved);
    EXPECT_EQ(model.Document().m_hints[1].objectId, id);
    EXPECT_EQ(model.Document().m_hintObjects, (std::vector<const void*>{inserted, inserted}));
    EXPECT_EQ(second->GetFirstGlobalTrackNumber(), 3);
    EXPECT_EQ(model.Part().TakeTrack(inserted), nullptr);
}

TEST(CMidiPartTest, PendingMeasuresQueueBySystemThenHighestTrackFirst) {
    CMidiTestModel model(2, 2);
    CMidiPart& part = model.Part();
    part.AddPending(&model.Measure(1, 1));
    part.AddPending(&model.Measure(0, 1));
    part.AddPending(&model.Measure(0, 2));
    // This measure is queued already, so four calls leave three entries.
    part.AddPending(&model.Measure(0, 1));
    ASSERT_EQ(part.GetPending().size(), 3u);
    EXPECT_EQ(part.GetPending()[0], &model.Measure(0, 2));
    EXPECT_EQ(part.GetPending()[1], &model.Measure(0, 1));
    EXPECT_EQ(part.GetPending()[2], &model.Measure(1, 1));
    part.FlushPendingUpdates(false);
    EXPECT_TRUE(part.GetPending().empty());
}

TEST(CMidiPartTest, ANewPartHasOnlyItsConductorTrack) {
    CMidiTestModel model(0, 0);
    const CMidiPart& part = model.Part();
    // The argument true leaves the conductor out of the count.
    EXPECT_EQ(part.GetTrackCount(false), 1);
    EXPECT_EQ(part.GetTrackCount(true), 0);
    EXPECT_TRUE(part.GetConductorTrack()->IsConductor());
    EXPECT_EQ(part.GetEndTime(), 0);
    EXPECT_EQ(part.FindSystemAt(0, false), nullptr);
    // With no system to give a bar length, tick 100 still formats as the first position.
    EXPECT_EQ(part.FormatTime(100), "1:1:0000");
}

// A format-0 file leaves every event on the conductor track; splitting gives each channel in use a track,
// in channel order, and leaves the tempo behind.
TEST(CMidiPartTest, SplittingByChannelGivesEachChannelATrackInChannelOrder) {
    CMidiTestModel model(2, 0);
    CMidi& midi = model.Midi();
    midi.SetFileFormat(0);
    CInstrumentList& instruments = model.Document().m_instruments;
    // The drums are created and used first but have the higher channel, so creation order and
    // channel order differ and only sorting by channel puts the piano on track 1.
    CMidiInstrument* drums = instruments.CreateInstrument();
    drums->SetChannel(10);
    CMidiInstrument* piano = instruments.CreateInstrument();
    piano->SetChannel(1);
    CMidiMeasure& first = model.Measure(0, 0);
    auto* drum = new CMidiNote(midi.NewObjectId(), 36, 100, 0, 60);
    drum->SetInstrument(drums);
    first.AddEvent(drum);
    auto* held = new CMidiNote(midi.NewObjectId(), 60, 90, 240, 480);  // tied over into the second bar
    held->SetInstrument(piano);
    first.AddEvent(held);
    // The note starts at 240, so 240 ticks fit into the first bar and the other 240 become a tied
    // note in the second; the chain ends at 720.
    model.Track(0).ApplyNoteDuration(held, 480);
    auto* tempo = new CMidiMetaEvent(midi.NewObjectId(), kMetaTempo);
    first.AddEvent(tempo);
    const std::int32_t drumId = drum->GetId();

    midi.ConvertToFormat1(true);

    EXPECT_EQ(midi.GetFileFormat(), 1);
    CMidiPart& part = model.Part();
    ASSERT_EQ(part.GetTrackCount(false), 3);
    EXPECT_EQ(held->GetTrack(), part.GetTrack(1));
    // The continuation has to move with its head, or one chain would lie on two tracks.
    EXPECT_EQ(held->GetTieNext()->GetTrack(), part.GetTrack(1));
    EXPECT_EQ(held->GetChainEndEvent()->GetTime(), 720);
    EXPECT_EQ(drum->GetTrack(), part.GetTrack(2));
    EXPECT_EQ(tempo->GetTrack(), part.GetTrack(0));
    EXPECT_EQ(part.FindEventById(drumId), drum);
    EXPECT_EQ(part.GetTrack(2)->GetNoteInstrumentUseCount(drums), 1);
    // Use counts follow the notes: the conductor track drops to 0 and the new drum track has 1.
    EXPECT_EQ(part.GetTrack(0)->GetInstrumentUseCount(drums), 0);
    ASSERT_NE(part.GetTrack(1)->GetEndOfTrack(), nullptr);
    // The new track ends with the piece, at 2 * 480, and not with its last note at 720.
    EXPECT_EQ(part.GetTrack(1)->GetEndOfTrack()->GetTime(), 960);
    // A format-1 model is left as it is.
    midi.ConvertToFormat1(true);
    EXPECT_EQ(part.GetTrackCount(false), 3);
}

TEST(CMidiPartTest, ConductorEventsMoveBetweenSystems) {
    CMidiTestModel model(2, 1);
    auto* tempo = new CMidiMetaEvent(model.Midi().NewObjectId(), kMetaTempo);
    model.Measure(0, 0).AddEvent(tempo);
    // The event object itself moves, so the pointer stays usable and only its measure changes.
    model.System(0).MoveConductorEventsTo(model.System(1));
    EXPECT_EQ(tempo->GetMidiMeasure(), &model.Measure(1, 0));
    EXPECT_EQ(model.Measure(0, 0).GetEventCount(), 0);
}

}  // namespace
}  // namespace corv
