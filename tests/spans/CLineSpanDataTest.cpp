// Octave lines and trills collect the chords under them at every rebuild: the chords of their voice slot (or all
// four) from the start anchor up to the end anchor, each keeping the line in its own list. An octave line moves
// the octave its chords sound in; a trill hands the MIDI notes of its chords to its twin.

#include "spans/CLineSpanData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ChordGridFixture.h"
#include "model/CLongChunkEnd.h"
#include "model/CMidiSyncObject.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/INoteGroupTwin.h"
#include "symbols/CRestChunk.h"

namespace corv {
namespace {

// Keeps the MIDI notes a trill hands it, and counts the measures it is told about.
class CNoteListTwin : public INoteGroupTwin {
public:
    void AddNote(void* note) override { notes.push_back(note); }
    void RemoveNote(void* note) override { notes.erase(std::remove(notes.begin(), notes.end(), note), notes.end()); }
    void ClearNotes() override { notes.clear(); }
    void RefreshMeasure(void*) override { ++measures; }
    void Refresh() override { ++refreshes; }
    std::vector<void*> notes;
    int measures = 0;
    int refreshes = 0;
};

// A note's stand-in MIDI partner.
class CMidiNoteStandIn : public CMidiSyncObject {};

class CLineSpanDataTest : public test::CChordGridTest {
protected:
    // A new vertical event at the position of the bar.
    CVerticalEventChunk& Event(int bar, std::int32_t position) {
        auto* event = new CVerticalEventChunk(NextId());
        event->SetPosition(position);
        event->AttachToMeasure(Bar(bar));
        return *event;
    }
    // A chord of one note in voice slot `slot` of the event.
    CStemChunk* ChordIn(CVerticalEventChunk& event, int slot) {
        auto chord = std::make_unique<CStemChunk>(NextId(), CDurationChunk::kQuarter, 0);
        chord->AddNewNote(NextId(), test::OwnStep(2));
        EXPECT_TRUE(event.AddDurationChunk(*chord, slot));
        return chord.release();
    }
    // Gives the line to the staff with its anchors at the two places, in bars sorted as the editor leaves them.
    template <class TLine>
    TLine* Line(int fromBar, std::int32_t from, int toBar, std::int32_t to, int voice = -1) {
        auto* line = new TLine(NextId());
        line->SetVoice(voice);
        line->SetStaff(&Staff());
        for (const auto& [kind, bar, position] :
             {std::tuple{line->GetStartKind(), fromBar, from}, {line->GetEndKind(), toBar, to}}) {
            auto* anchor = new CLongChunkEnd(kind, NextId());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(Bar(bar));
            line->AttachAnchor(*anchor);
            Bar(bar).SortChunks();
        }
        line->RebuildPieces();
        return line;
    }
    static std::vector<CStemChunk*> Chords(std::initializer_list<CStemChunk*> chords) { return chords; }
};

TEST_F(CLineSpanDataTest, TheChordsOfTheVoiceBetweenTheAnchorsAreMembers) {
    CStemChunk* before = ChordIn(Event(0, 0x0800), 0);
    CVerticalEventChunk& first = Event(0, 0x1000);
    CStemChunk* firstLow = ChordIn(first, 0);
    CStemChunk* firstHigh = ChordIn(first, 2);
    CVerticalEventChunk& second = Event(0, 0x3000);
    CStemChunk* secondLow = ChordIn(second, 0);
    int restSlot = 2;
    ASSERT_TRUE(second.AddDurationChunk(*new CRestChunk(NextId()), restSlot));
    CStemChunk* nextBar = ChordIn(Event(1, 0x1000), 2);
    CStemChunk* atEnd = ChordIn(Event(1, 0x4000), 0);
    CStemChunk* after = ChordIn(Event(1, 0x5000), 0);

    const struct {
        const char* name;
        int voice;
        std::vector<CStemChunk*> members;
    } cases[] = {
        {"all voices", -1, {firstLow, firstHigh, secondLow, nextBar, atEnd}},
        {"voice 2 only", 2, {firstHigh, nextBar}},
        {"an empty voice", 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The end anchor comes after the chord at its place, as an anchor put down after the chord does.
        auto* line = Line<CAll8ChunkData>(0, 0x0C00, 1, 0x4000, c.voice);
        EXPECT_EQ(line->GetAssociatedStems(), c.members);
        EXPECT_EQ(line->GetFirstMember(), c.members.empty() ? nullptr : c.members.front());
        EXPECT_EQ(line->GetLastMember(), c.members.empty() ? nullptr : c.members.back());
        for (CStemChunk* chord : {before, firstLow, firstHigh, secondLow, nextBar, atEnd, after}) {
            const bool member = std::find(c.members.begin(), c.members.end(), chord) != c.members.end();
            EXPECT_EQ(chord->GetCoveringLines().size(), member ? 1U : 0U);
        }
        line->DeleteMarking();
        for (CStemChunk* chord : c.members)
            EXPECT_TRUE(chord->GetCoveringLines().empty()) << "a deleted line leaves no chord pointing at it";
    }
}

TEST_F(CLineSpanDataTest, OctaveLinesOverAChordAddUpAndFollowItsMembership) {
    CStemChunk* chord = ChordIn(Event(1, 0x2000), 0);
    auto* alta = Line<CAll8ChunkData>(0, 0x1000, 2, 0x1000);
    auto* second = Line<CAll8ChunkData>(1, 0x1000, 1, 0x3000);
    EXPECT_EQ(chord->GetOctaveShift(), 2) << "two alta lines";
    second->SetSubtype(CAll8ChunkData::kOttavaBassa);
    EXPECT_EQ(chord->GetOctaveShift(), 0) << "an alta and a bassa cancel";
    alta->SetSubtype(CAll8ChunkData::kOttavaBassa);
    EXPECT_EQ(chord->GetOctaveShift(), -2);

    // A trill over the chord moves no octave.
    Line<CTrillChunkData>(1, 0x1000, 1, 0x3000);
    EXPECT_EQ(chord->GetCoveringLines().size(), 3U);
    EXPECT_EQ(chord->GetOctaveShift(), -2);

    // The end anchor moves before the chord: the next rebuild lets it go.
    second->GetEndAnchor()->SetPosition(0x1800);
    Bar(1).SortChunks();
    Staff().RebuildSpanningMarkings();
    EXPECT_TRUE(second->GetAssociatedStems().empty());
    EXPECT_EQ(chord->GetOctaveShift(), -1);

    // A line set to another voice lets the chord go at once.
    alta->SetVoice(1);
    alta->RefreshAfterVoiceChange();
    EXPECT_EQ(chord->GetOctaveShift(), 0);
}

TEST_F(CLineSpanDataTest, ATrillHandsTheNotesOfItsChordsToItsTwin) {
    CStemChunk* covered = ChordIn(Event(0, 0x2000), 1);
    covered->AddNewNote(NextId(), test::OwnStep(5));
    CStemChunk* otherVoice = ChordIn(Event(0, 0x3000), 0);
    std::vector<std::unique_ptr<CMidiNoteStandIn>> midiNotes;
    for (CStemChunk* chord : {covered, otherVoice}) {
        for (CNoteChunk* note : chord->GetNotes()) {
            midiNotes.push_back(std::make_unique<CMidiNoteStandIn>());
            note->SetMidiObject(midiNotes.back().get());
        }
    }
    CNoteListTwin twin;
    auto* trill = new CTrillChunkData(NextId());
    trill->SetMidiObject(&twin);
    trill->SetVoice(1);
    trill->SetStaff(&Staff());
    for (const auto& [kind, position] : {std::pair{trill->GetStartKind(), 0x1000}, {trill->GetEndKind(), 0x6000}}) {
        auto* anchor = new CLongChunkEnd(kind, NextId());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(Bar(0));
        trill->AttachAnchor(*anchor);
    }
    Bar(0).SortChunks();
    Staff().RebuildSpanningMarkings();
    EXPECT_EQ(trill->GetAssociatedStems(), Chords({covered}));
    const std::vector<void*> coveredNotes = {covered->GetNotes()[0]->GetMidiObject(),
                                             covered->GetNotes()[1]->GetMidiObject()};
    EXPECT_EQ(twin.notes, coveredNotes) << "the notes of the voice-1 chord, lowest first";
    EXPECT_GT(twin.measures, 0);

    // A rebuild gives the twin the same notes again, not twice.
    Staff().RebuildSpanningMarkings();
    EXPECT_EQ(twin.notes, coveredNotes);
    twin.notes.clear();
    trill->RefillMidiTwin();
    EXPECT_EQ(twin.notes, coveredNotes);
    EXPECT_EQ(twin.refreshes, 1);

    // A chord that goes away leaves the trill and takes its notes out of the twin.
    covered->GetVerticalEvent()->RemoveDurationChunk(*covered);
    delete covered;
    EXPECT_TRUE(trill->GetAssociatedStems().empty());
    EXPECT_TRUE(twin.notes.empty());
    twin.Unlink();
}

}  // namespace
}  // namespace corv
