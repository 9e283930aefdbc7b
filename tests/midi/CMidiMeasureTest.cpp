#include "midi/CMidiMeasure.h"

#include <gtest/gtest.h>

#include <string>

#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestDocument;
using test::CMidiTestModel;
using test::CTestChannelEvent;

// The measure's list as one text: status (and meta type) per event.
std::string Kinds(const CMidiMeasure& measure) {
    std::string text;
    for (const CMidiTrackEvent* event : measure.GetEvents()) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(event->GetOffset()) + ':' + std::to_string(event->GetStatusByte());
        if (event->GetStatusByte() == kMidiMeta)
            text += '/' + std::to_string(event->GetSubType());
    }
    return text;
}

TEST(CMidiMeasureTest, EventsAtOneOffsetTakeTheirPlaceWhateverTheOrderOfArrival) {
    CMidiTestModel model(1);
    CMidiMeasure& measure = model.Measure(0);
    measure.RemoveAllEvents(true);

    auto* end = new CMidiMetaEvent(1, kMetaEndOfTrack);
    end->SetOffsets(240, 240);
    auto* on = new CMidiNote(2, 60, 100, 240, -1);
    auto* program = new CTestChannelEvent(3, kMidiProgramChange);
    program->SetOffsets(240, 240);
    // A note ending at 240: its end event is the note-off there.
    auto* off = new CMidiNote(4, 62, 100, 0, 240);
    auto* early = new CTestChannelEvent(5, kMidiControlChange, 7, 1);
    early->SetOffsets(10, 10);
    for (CMidiTrackEvent* event :
         {static_cast<CMidiTrackEvent*>(end), static_cast<CMidiTrackEvent*>(on), static_cast<CMidiTrackEvent*>(program),
          static_cast<CMidiTrackEvent*>(off), static_cast<CMidiTrackEvent*>(early)})
        ASSERT_TRUE(measure.AddEvent(event));

    EXPECT_EQ(Kinds(measure), "0:144 10:176 240:128 240:192 240:144 240:255/47");
    // An event already in a measure is refused rather than listed twice.
    EXPECT_FALSE(measure.AddEvent(on));
    EXPECT_EQ(measure.GetEventCount(), 6);
    EXPECT_EQ(measure.FindEvent(3), program);
    EXPECT_EQ(measure.FindLastOfKindBefore(240, kMidiControlChange, 7), early);
    EXPECT_EQ(measure.FindFirstOfKindAtOrAfter(0, kMidiMeta, kMetaEndOfTrack), end);

    // Re-placing after an anchor that is not in the list sends the event to the end.
    CMidiNote stranger(99, kMidiNoteOn);
    early->SetOffsets(500, 500);
    measure.RepositionEvent(early, &stranger);
    EXPECT_EQ(measure.GetEvents().back(), early);
    measure.RepositionEvent(early, nullptr);
    EXPECT_EQ(Kinds(measure), "0:144 240:128 240:192 240:144 240:255/47 500:176");

    EXPECT_TRUE(measure.RemoveEvent(program, true));
    EXPECT_FALSE(measure.RemoveEvent(&stranger, false));
    EXPECT_EQ(Kinds(measure), "0:144 240:128 240:144 240:255/47 500:176");
}

// Searching on from an event of the list skips the events of other kinds, either way; an event that is not in
// the list finds nothing, and neither does a meta kind in a measure that holds no meta event.
TEST(CMidiMeasureTest, SearchesOfAKindGoOnFromTheGivenEventEitherWay) {
    CMidiTestModel model(1);
    CMidiMeasure& measure = model.Measure(0);
    measure.RemoveAllEvents(true);
    CMidiNote stranger(99, kMidiNoteOn);
    EXPECT_EQ(measure.FindNextOfKind(nullptr, kMidiMeta, kMetaKeySignature), nullptr);

    CMidiTrackEvent* events[4] = {};
    const int kinds[4] = {kMetaKeySignature, kMetaTempo, kMetaKeySignature, kMetaTempo};
    for (int i = 0; i < 4; ++i) {
        events[i] = new CMidiMetaEvent(i + 1, kinds[i]);
        events[i]->SetOffsets(10 * i, 10 * i);
        ASSERT_TRUE(measure.AddEvent(events[i]));
    }

    struct TCase {
        const char* what;
        bool forward;
        const CMidiTrackEvent* from;
        int kind;
        const CMidiTrackEvent* found;
    };
    const TCase cases[] = {
        {"first of its kind", true, nullptr, kMetaTempo, events[1]},
        {"last of its kind", false, nullptr, kMetaKeySignature, events[2]},
        {"on past another kind", true, events[0], kMetaKeySignature, events[2]},
        {"back past another kind", false, events[3], kMetaTempo, events[1]},
        {"the start event itself is not found again", true, events[1], kMetaTempo, events[3]},
        {"none after the last", true, events[2], kMetaKeySignature, nullptr},
        {"back to the first", false, events[1], kMetaKeySignature, events[0]},
        {"none before the start", false, events[0], kMetaKeySignature, nullptr},
        {"a stranger finds nothing forward", true, &stranger, kMetaTempo, nullptr},
        {"a stranger finds nothing back", false, &stranger, kMetaTempo, nullptr},
    };
    for (const TCase& test : cases) {
        const CMidiTrackEvent* found = test.forward ? measure.FindNextOfKind(test.from, kMidiMeta, test.kind)
                                                    : measure.FindPreviousOfKind(test.from, kMidiMeta, test.kind);
        EXPECT_EQ(found, test.found) << test.what;
    }
}

TEST(CMidiMeasureTest, KeyRangeStopsAtTheFirstFollowingNoteWithoutLength) {
    CMidiTestModel model(1);
    CMidiMeasure& measure = model.Measure(0);
    measure.AddEvent(new CMidiNote(1, 60, 90, 0, 120));
    measure.AddEvent(new CMidiNote(2, 72, 90, 120, 0));
    measure.AddEvent(new CMidiNote(3, 40, 90, 240, 120));
    measure.UpdateKeyRange();
    EXPECT_EQ(measure.GetLowestKey(), 60);
    EXPECT_EQ(measure.GetHighestKey(), 60);
}

TEST(CMidiMeasureTest, RangeSelectionFiltersChannelEventsByTheMask) {
    CMidiTestModel model(2);
    CMidiTestDocument& document = model.Document();
    CMidiInstrument* channel2 = document.m_instruments.CreateInstrument();
    channel2->SetChannel(2);
    CMidiInstrument* channel5 = document.m_instruments.CreateInstrument();
    channel5->SetChannel(5);
    CMidiTrack& track = model.Track();
    auto* a = new CMidiNote(1, 60, 90, 0, 10);
    a->SetInstrument(channel2);
    auto* b = new CMidiNote(2, 62, 90, 100, 10);
    b->SetInstrument(channel5);
    auto* c = new CMidiNote(3, 64, 90, 10, 10);
    c->SetInstrument(channel2);
    model.Measure(0).AddEvent(a);
    model.Measure(0).AddEvent(b);
    model.Measure(1).AddEvent(c);

    // Ticks 50 .. 490 on channel 2: only the note of the second bar.
    model.Midi().SelectRange(50, 490, 1u << 2);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    EXPECT_TRUE(track.IsSelected());

    // A start at or after the end clears the range: everything on the mask's channels is selected.
    model.Midi().DeselectAll(true);
    model.Midi().SelectRange(5000, 6000, 1u << 5);
    EXPECT_EQ(model.Part().GetRangeStart(), -1);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());

    b->TakeSelection();
    EXPECT_TRUE(b->IsCopyMarked());
    b->Deselect();
    b->TakeSelection();
    EXPECT_FALSE(b->IsCopyMarked());
}

}  // namespace
}  // namespace corv
