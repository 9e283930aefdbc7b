// The spanning markings play through their note groups in the MIDI twin: a slur overlaps its notes, a trill
// alternates with the note above, a glissando runs the semitones between its notes, a two-note tremolo
// alternates its chords, a crescendo ramps velocities and an accelerando writes tempo steps. The markings hand
// their notes over through their twin interface, as the score does when chords join them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "midi/CMidiControlEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSpanGroups.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/ScoreMidiFixture.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"

namespace corv {
namespace {

using test::kC4;
using test::kE4;
using test::kG4;

// (tick, key, duration) of a played note.
using TPlayed = std::tuple<std::int32_t, int, std::int32_t>;

class SpanGroupsTest : public test::CScoreMidiFixture {
protected:
    void UseDivision(std::int32_t division) {
        ASSERT_TRUE(m_midi.SetDivision(division));
        m_twins.BuildFromScore(&m_doc.m_score);
    }
    // The marking's group, handed the first notes of the chords as the score hands over covered notes.
    CMidiSpanTwinLink& Link(CLongChunkData& span, const std::vector<CStemChunk*>& chords) {
        CMidiNoteGroup* group = MakeMidiSpanGroup(span, m_midi);
        EXPECT_NE(group, nullptr);
        auto& link = *dynamic_cast<CMidiSpanTwinLink*>(span.GetMidiObject());
        for (CStemChunk* chord : chords)
            link.AddNote(chord->GetNotes()[0]->GetMidiObject());
        link.Refresh();
        return link;
    }
    static std::vector<TPlayed> Played(const CNoteChunk& head) {
        std::vector<TPlayed> played;
        for (const CMidiNote* note = TwinOf(head); note; note = note->GetAddedNext())
            played.emplace_back(note->GetTime(), note->GetKey(), note->GetDuration());
        return played;
    }
    static const CNoteChunk& Head(const CStemChunk* chord) { return *chord->GetNotes()[0]; }
};

TEST_F(SpanGroupsTest, ASlurOverlapsItsNotesUpToItsEnd) {
    UseDivision(480);
    const std::vector<CStemChunk*> chords = {AddChord(0, {kC4}), AddChord(0, {kE4}), AddChord(0, {kG4})};
    CSlurChunkData slur(900);
    CMidiSpanTwinLink& link = Link(slur, chords);
    EXPECT_EQ(TwinOf(Head(chords[0]))->GetDuration(), 600) << "25 percent by default";
    EXPECT_EQ(TwinOf(Head(chords[1]))->GetDuration(), 600);
    EXPECT_EQ(TwinOf(Head(chords[2]))->GetDuration(), 480) << "the last note ends the slur";
    EXPECT_EQ(TwinOf(Head(chords[1]))->GetNotatedDuration(), 480);

    slur.SetExtendDuration(25, false);
    EXPECT_EQ(TwinOf(Head(chords[0]))->GetDuration(), 480) << "the extension switched off";
    slur.SetExtendDuration(50, true);
    EXPECT_EQ(TwinOf(Head(chords[0]))->GetDuration(), 720);
    // A note taken out plays as written again.
    link.RemoveNote(TwinOf(Head(chords[0])));
    EXPECT_EQ(TwinOf(Head(chords[0]))->GetDuration(), 480);
}

TEST_F(SpanGroupsTest, ASlurCrossingTheBarLineTiesOverAndItsContinuationGoesWithTheNote) {
    UseDivision(480);
    for (int i = 0; i < 3; ++i)
        AddChord(0, {kC4});
    const std::vector<CStemChunk*> chords = {AddChord(0, {kE4}), AddChord(1, {kG4}, CDurationChunk::kHalf)};
    CSlurChunkData slur(900);
    CMidiSpanTwinLink& link = Link(slur, chords);
    const CMidiNote& crossing = *TwinOf(Head(chords[0]));
    ASSERT_NE(crossing.GetTieNext(), nullptr);
    EXPECT_EQ(crossing.GetTieNext()->GetDuration(), 120);
    EXPECT_EQ(crossing.GetTieNext()->GetMidiMeasure(), &MidiBar(1));
    const int before = MidiBar(1).GetEventCount();
    link.RemoveNote(TwinOf(Head(chords[0])));
    EXPECT_EQ(crossing.GetTieNext(), nullptr);
    EXPECT_EQ(MidiBar(1).GetEventCount(), before - 2) << "the continuation and its note-off";
}

TEST_F(SpanGroupsTest, ATrillAlternatesWithTheNoteAboveAndASpeedOfZeroLeavesTheNote) {
    UseDivision(480);
    CStemChunk* chord = AddChord(0, {kE4});
    CTrillChunkData trill(900);
    Link(trill, {chord});
    // Speed 5 at division 480: x = 3, notes of 80.
    EXPECT_EQ(
        Played(Head(chord)),
        (std::vector<TPlayed>{{0, 64, 80}, {80, 65, 80}, {160, 64, 80}, {240, 65, 80}, {320, 64, 80}, {400, 65, 80}}));
    std::vector<std::int32_t> ids;
    for (const CMidiNote* note = TwinOf(Head(chord))->GetAddedNext(); note; note = note->GetAddedNext())
        ids.push_back(note->GetId());
    trill.SetValue(5);
    std::vector<std::int32_t> again;
    for (const CMidiNote* note = TwinOf(Head(chord))->GetAddedNext(); note; note = note->GetAddedNext())
        again.push_back(note->GetId());
    EXPECT_EQ(again, ids) << "regenerating reuses the notes";

    // A mordent added after the trill is silenced: the note plays the trill only.
    const std::vector<TPlayed> trilled = Played(Head(chord));
    CStemArticulations mordent;
    mordent.bytes[CStemArticulations::kMordent] = 1;
    chord->SetArticulations(mordent);
    m_midi.FlushAllPendingUpdates(true);
    EXPECT_EQ(Played(Head(chord)), trilled);
    chord->SetArticulations({});

    trill.SetValue(0);
    EXPECT_EQ(Played(Head(chord)), (std::vector<TPlayed>{{0, 64, 480}})) << "no division by zero";
}

TEST_F(SpanGroupsTest, AGlissandoRunsTheSemitonesBetweenItsNotes) {
    // Division 400: a quarter C4 at 0 and a half G4 after it end at 1200.
    UseDivision(400);
    CStemChunk* from = AddChord(0, {kC4});
    CStemChunk* to = AddChord(0, {kG4}, CDurationChunk::kHalf);
    CGlissChunkData gliss(900);
    gliss.AddNote(*from->GetNotes()[0]);
    gliss.AddNote(*to->GetNotes()[0]);
    RefreshMidiSpanGroup(gliss, m_midi);
    m_midi.FlushAllPendingUpdates(true);
    std::vector<TPlayed> run;
    for (int key = 60; key < 67; ++key)
        run.emplace_back(150 * (key - 60), key, 150);
    EXPECT_EQ(Played(Head(from)), run);
    EXPECT_EQ(Played(Head(to)), (std::vector<TPlayed>{{1050, 67, 150}})) << "the end note keeps its end";
    EXPECT_EQ(TwinOf(Head(to))->GetNotatedOffset(), 400);

    // A glissando beginning on the end note leaves it the second half of its 800 ticks: the first run then
    // divides 0..800 into steps of 100.
    CStemChunk* high = AddChord(0, {kC4 + 12}, CDurationChunk::kHalf);
    CGlissChunkData onward(902);
    onward.AddNote(*to->GetNotes()[0]);
    onward.AddNote(*high->GetNotes()[0]);
    RefreshMidiSpanGroup(onward, m_midi);
    m_midi.FlushAllPendingUpdates(true);
    run.clear();
    for (int key = 60; key < 67; ++key)
        run.emplace_back(100 * (key - 60), key, 100);
    EXPECT_EQ(Played(Head(from)), run);
    EXPECT_EQ(std::get<0>(Played(Head(to)).front()), 700) << "the end note starts after the shorter run";

    // A semitone is no glissando.
    CStemChunk* e = AddChord(1, {kE4});
    CStemChunk* f = AddChord(1, {kE4 + 1});
    CGlissChunkData semitone(901);
    semitone.AddNote(*e->GetNotes()[0]);
    semitone.AddNote(*f->GetNotes()[0]);
    RefreshMidiSpanGroup(semitone, m_midi);
    m_midi.FlushAllPendingUpdates(true);
    EXPECT_EQ(Played(Head(e)), (std::vector<TPlayed>{{1600, 64, 400}}));
    EXPECT_EQ(Played(Head(f)), (std::vector<TPlayed>{{2000, 65, 400}}));
}

// A single-note tremolo and a glissando on one note, made through the score's undoable edits in either order
// (the parameter: whether the tremolo comes first). The glissando plays both times; the tremolo only when the
// note had it first.
class TremoloAndGlissandoTest : public SpanGroupsTest, public testing::WithParamInterface<bool> {
protected:
    void Tremolo(CStemChunk& chord) {
        CStemArticulations strokes;
        strokes.bytes[CStemArticulations::kTremoloStrokes] = 3;
        m_doc.m_recorder.Begin(kEditStep);
        EXPECT_TRUE(chord.SetArticulationsWithUndo(&m_doc.m_recorder, strokes));
        EXPECT_TRUE(m_doc.m_recorder.End());
    }
    // Every note the bar plays, in time order.
    std::vector<TPlayed> BarPlays(int bar) {
        m_midi.FlushAllPendingUpdates(true);
        std::vector<TPlayed> played;
        for (const CMidiNote* note : NotesOf(MidiBar(bar)))
            played.emplace_back(note->GetTime(), note->GetKey(), note->GetDuration());
        std::sort(played.begin(), played.end());
        return played;
    }
};

TEST_P(TremoloAndGlissandoTest, TheGlissandoAlwaysPlaysAndTheTremoloOnlyWhenItCameFirst) {
    const bool tremoloFirst = GetParam();
    // Division 400: the quarter C4 and the half G4 after it end at 1200, a run of 150 ticks a key.
    UseDivision(400);
    CStemChunk* from = AddChord(0, {kC4});
    CStemChunk* to = AddChord(0, {kG4}, CDurationChunk::kHalf);
    if (tremoloFirst)
        Tremolo(*from);
    Glissando(*from->GetNotes()[0], *to->GetNotes()[0]);
    if (!tremoloFirst)
        Tremolo(*from);

    // Three strokes at division 400: a period of 50 and notes of 33, inside the run's first 150 ticks.
    std::vector<TPlayed> run;
    for (int key = 61; key < 67; ++key)
        run.emplace_back(150 * (key - 60), key, 150);
    run.emplace_back(1050, 67, 150);
    std::vector<TPlayed> expected = tremoloFirst ? std::vector<TPlayed>{{0, 60, 33}, {50, 60, 33}, {100, 60, 33}}
                                                 : std::vector<TPlayed>{{0, 60, 150}};
    expected.insert(expected.end(), run.begin(), run.end());
    EXPECT_EQ(BarPlays(0), expected);

    // Undoing the later mark leaves the earlier one playing alone.
    ASSERT_TRUE(m_doc.m_history.Undo());
    expected.clear();
    if (tremoloFirst) {
        for (int at = 0; at <= 350; at += 50)
            expected.emplace_back(at, 60, 33);
        expected.emplace_back(400, 67, 800);
    } else {
        expected.emplace_back(0, 60, 150);
        expected.insert(expected.end(), run.begin(), run.end());
    }
    EXPECT_EQ(BarPlays(0), expected);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TremoloAndGlissandoTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& order) {
                             return order.param ? "TremoloFirst" : "GlissandoFirst";
                         });

TEST_F(SpanGroupsTest, ATwoNoteTremoloAlternatesItsChords) {
    UseDivision(480);
    // Two halves, each of which counts as a quarter in the tremolo.
    CLongTremoloChunkData tremolo(900);
    CStemChunk* first = AddChord(0, {kC4}, CDurationChunk::kHalf);
    tremolo.AddChunk(*first);
    CStemChunk* second = AddChord(0, {kG4}, CDurationChunk::kHalf);
    tremolo.AddChunk(*second);
    tremolo.SetBeamCount(1);
    m_twins.BuildFromScore(&m_doc.m_score);
    RefreshMidiSpanGroup(tremolo, m_midi);
    m_midi.FlushAllPendingUpdates(true);
    // A period of 240, each note 160 long.
    EXPECT_EQ(Played(Head(first)), (std::vector<TPlayed>{{0, 60, 160}, {240, 67, 160}, {480, 60, 160}}));
    EXPECT_EQ(Played(Head(second)), (std::vector<TPlayed>{{720, 67, 160}}));

    tremolo.SetBeamCount(127);
    MidiBar(0).MarkPending(true);
    m_midi.FlushAllPendingUpdates(true);
    EXPECT_EQ(Played(Head(first)), (std::vector<TPlayed>{{0, 60, 480}})) << "no undefined shift";
    EXPECT_EQ(Played(Head(second)), (std::vector<TPlayed>{{480, 67, 480}}));
}

TEST_F(SpanGroupsTest, ACrescendoRampsTheVelocities) {
    UseDivision(480);
    const std::vector<CStemChunk*> chords = {AddChord(0, {kC4}), AddChord(0, {kC4}), AddChord(0, {kC4}),
                                             AddChord(0, {kC4})};
    CHairpinChunkData hairpin(900);
    Link(hairpin, chords);
    std::vector<int> velocities;
    for (const CStemChunk* chord : chords)
        velocities.push_back(TwinOf(Head(chord))->GetVelocity());
    EXPECT_EQ(velocities, (std::vector<int>{50, 68, 86, 105}));
    EXPECT_EQ(TwinOf(Head(chords[1]))->GetWrittenVelocity(), CNoteBaseChunk::kDefaultVelocity);

    CStemChunk* alone = AddChord(1, {kC4});
    CCrescendoChunkData word(901);
    Link(word, {alone});
    EXPECT_EQ(TwinOf(Head(alone))->GetVelocity(), 50) << "one note plays the begin velocity";
}

TEST_F(SpanGroupsTest, AnAccelerandoStepsTheTempoAndRestoresItAtItsEnd) {
    // Division 1200: a bar of 4800 ticks under the default 120 beats per minute.
    UseDivision(1200);
    const std::vector<CStemChunk*> chords = {AddChord(0, {kC4}), AddChord(0, {kC4}), AddChord(0, {kC4}),
                                             AddChord(0, {kC4})};
    // The span is the events' written time: the last chord's staccato halves its played note, not the span.
    CStemArticulations staccato;
    staccato.bytes[CStemArticulations::kStaccato] = 1;
    chords.back()->SetArticulations(staccato);
    m_twins.BuildFromScore(&m_doc.m_score);
    ASSERT_EQ(TwinOf(Head(chords.back()))->GetDuration(), 600);
    // The marking covers the chords' events, which hand their notes to its group.
    CAccelerandoChunkData accelerando(900);
    ASSERT_NE(MakeMidiSpanGroup(accelerando, m_midi), nullptr);
    for (CStemChunk* chord : chords)
        accelerando.AddAssociated(*chord->GetVerticalEvent());
    dynamic_cast<CMidiSpanTwinLink*>(accelerando.GetMidiObject())->Refresh();
    std::vector<std::pair<std::int32_t, std::int32_t>> tempos;
    const CMidiTrack& conductor = *MidiBar(0).GetTrack()->GetPart()->GetTrack(0);
    for (const CMidiTrackEvent* event = conductor.GetMeasure(0)->GetEvents().front(); event;
         event = conductor.GetNextEvent(event)) {
        if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event); tempo && tempo->GetOwnerGroup())
            tempos.emplace_back(tempo->GetTime(), tempo->GetBpm());
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
    for (int k = 1; k <= 9; ++k)
        expected.emplace_back(480 * k, 120 + 60 * 480 * k / 4320);
    expected.emplace_back(4800, 120);
    EXPECT_EQ(tempos, expected);
    EXPECT_EQ(expected[0].second, 126);
    EXPECT_EQ(expected[8].second, 180);
}

TEST_F(SpanGroupsTest, TrillsAndGlissandiAnswerTheGroupThatPlaysThem) {
    CStemChunk* from = AddChord(0, {kC4});
    CStemChunk* to = AddChord(0, {kG4});
    CGlissChunkData* gliss = Glissando(*from->GetNotes()[0], *to->GetNotes()[0]);
    auto* trill = dynamic_cast<CTrillChunkData*>(Marking(MakeKind("tri-"), 0, 1, 1, 1));
    ASSERT_TRUE(gliss && trill);
    ASSERT_NE(gliss->GetMidiGlissando(), nullptr);
    ASSERT_NE(trill->GetMidiTrill(), nullptr);
    EXPECT_EQ(&gliss->GetMidiGlissando()->GetLink(), gliss->GetMidiObject());
    EXPECT_EQ(&trill->GetMidiTrill()->GetLink(), trill->GetMidiObject());
    const CTrillChunkData unplayed(900);
    EXPECT_EQ(unplayed.GetMidiTrill(), nullptr);
}

TEST_F(SpanGroupsTest, AHairpinsVelocitiesFollowItsValuesUndoAndRefillsOfItsBar) {
    UseDivision(480);
    const std::vector<CStemChunk*> chords = {AddChord(1, {kC4}), AddChord(1, {kC4}), AddChord(1, {kC4})};
    auto* hairpin =
        dynamic_cast<CHairpinChunkData*>(Marking(MakeKind("dyn-"), CDynamicsChunkData::kCrescendo, 1, 1, 3));
    ASSERT_NE(hairpin, nullptr);
    const auto velocities = [&] {
        std::vector<int> played;
        for (const CStemChunk* chord : chords)
            played.push_back(TwinOf(Head(chord))->GetVelocity());
        return played;
    };
    const std::vector<int> before = velocities();
    ASSERT_EQ(before.front(), hairpin->GetBeginVelocity());
    ASSERT_TRUE(hairpin->SetBeginEndVelocityWithUndo(&m_doc.m_recorder, 30, 110));
    EXPECT_EQ(velocities(), (std::vector<int>{30, 70, 110}));
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(velocities(), before);

    // Pedal steps that come into the bar refill it: the hairpin plays it again.
    m_doc.m_recorder.Begin(kEditStep);
    EXPECT_NE(CLongPedalChunkData::CreateLongPedalWithUndo(m_doc.m_recorder, CLongPedalChunkData::kPlain, Bar(1), 0x800,
                                                           Bar(1), 0x3800),
              nullptr);
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_EQ(velocities(), before);
}

// The values of the controller events the MIDI twin plays for one pedal step, lowest first.
std::vector<std::int32_t> PedalEventsOf(const CMidiMeasure& bar, const CLongPedalStepChunk& step) {
    std::vector<std::int32_t> values;
    for (const CMidiTrackEvent* event : bar.GetEvents()) {
        const auto* control = dynamic_cast<const CMidiControlEvent*>(event);
        if (control && control->GetControlSource() == static_cast<const IControlChange*>(&step))
            values.push_back(control->GetValue());
    }
    std::sort(values.begin(), values.end());
    return values;
}

TEST_F(SpanGroupsTest, PedalStepsSendTheEventsOfTheirPlaceInTheLineAsStepsJoinAndLeave) {
    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    CLongPedalChunkData* line = CLongPedalChunkData::CreateLongPedalWithUndo(recorder, CLongPedalChunkData::kNotched,
                                                                             Bar(0), 0x1000, Bar(1), 0x1000);
    ASSERT_TRUE(recorder.End());
    ASSERT_TRUE(line && line->GetSteps().size() == 2);
    CLongPedalStepChunk* first = line->GetSteps()[0];
    CLongPedalStepChunk* last = line->GetSteps()[1];
    // Per voice: the first step releases and presses, an inner one releases twice and presses, the last releases.
    const std::vector<std::int32_t> press = {0, 0, 0, 0, 127, 127, 127, 127};
    const std::vector<std::int32_t> change = {0, 0, 0, 0, 0, 0, 0, 0, 127, 127, 127, 127};
    const std::vector<std::int32_t> release = {0, 0, 0, 0};
    EXPECT_EQ(PedalEventsOf(MidiBar(0), *first), press);
    EXPECT_EQ(PedalEventsOf(MidiBar(1), *last), release);

    // A step after the last one: the old last step now changes the pedal, the new one releases it.
    recorder.Begin(kEditStep);
    CLongPedalStepChunk* end = line->CreateStepWithUndo(recorder, Bar(2), 0x2000);
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(PedalEventsOf(MidiBar(1), *last), change);
    EXPECT_EQ(PedalEventsOf(MidiBar(2), *end), release);

    // The middle step leaves the line: it stays in its bar and sends nothing.
    recorder.Begin(kEditStep);
    ASSERT_TRUE(line->DeassociateWithUndo(&recorder, *last));
    ASSERT_TRUE(recorder.End());
    EXPECT_TRUE(PedalEventsOf(MidiBar(1), *last).empty());
    EXPECT_EQ(PedalEventsOf(MidiBar(0), *first), press);
    EXPECT_EQ(PedalEventsOf(MidiBar(2), *end), release);

    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(PedalEventsOf(MidiBar(1), *last), change);
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(PedalEventsOf(MidiBar(1), *last), release);
}

}  // namespace
}  // namespace corv
