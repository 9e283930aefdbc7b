// The articulation marks of a chord play through their note groups in the MIDI twin: accents raise the
// played velocity, staccato and tenuto change the performed length (a tenuto crossing the bar line becomes a
// tie chain, and is cut in the track's last bar), and the ornaments divide the highest note. Notated values
// stay, regenerating reuses the notes made before, and a mark taken off deletes what its group made.

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "midi/CMidiArticulationGroups.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiFermata.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiVelocityAsMod.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreMidiFixture.h"

namespace corv {
namespace {

using test::kC4;
using test::kE4;
using test::kG4;

// (offset, key, duration, velocity) of a played note.
using TPlayed = std::tuple<std::int32_t, int, std::int32_t, int>;

class ArticulationGroupsTest : public test::CScoreMidiFixture {
protected:
    void UseDivision(std::int32_t division) {
        ASSERT_TRUE(m_midi.SetDivision(division));
        m_twins.BuildFromScore(&m_doc.m_score);
    }
    // Gives the chord the marks; the chord's vertical event tells the twin.
    static void Mark(CStemChunk& chord, std::vector<std::pair<int, std::uint8_t>> bytes) {
        CStemArticulations record = chord.GetArticulations();
        for (const auto& [byte, value] : bytes)
            record.bytes[static_cast<std::size_t>(byte)] = value;
        chord.SetArticulations(record);
    }
    // The written note of the head and the notes played in its place, in order.
    static std::vector<TPlayed> Played(const CNoteChunk& head) {
        std::vector<TPlayed> played;
        for (const CMidiNote* note = TwinOf(head); note; note = note->GetAddedNext())
            played.emplace_back(note->GetTime(), note->GetKey(), note->GetDuration(), note->GetVelocity());
        return played;
    }
    static std::vector<std::int32_t> AddedIds(const CNoteChunk& head) {
        std::vector<std::int32_t> ids;
        for (const CMidiNote* note = TwinOf(head)->GetAddedNext(); note; note = note->GetAddedNext())
            ids.push_back(note->GetId());
        return ids;
    }
    void Regenerate(int bar) {
        MidiBar(bar).MarkPending(false);
        MidiBar(bar).GetTrack()->FlushPartUpdates(true);
    }
};

TEST_F(ArticulationGroupsTest, StaccatoAndTenutoChangeThePerformedLengthOnly) {
    UseDivision(480);
    CStemChunk* staccato = AddChord(0, {kC4});
    AddChord(0, {kC4});
    AddChord(0, {kC4});
    CStemChunk* tenuto = AddChord(0, {kE4});
    Mark(*staccato, {{CStemArticulations::kStaccato, 1}, {CStemArticulations::kStaccatoLength, 50}});
    const CMidiNote& shortened = *TwinOf(*staccato->GetNotes()[0]);
    EXPECT_EQ(shortened.GetDuration(), 240);
    EXPECT_EQ(shortened.GetNotatedDuration(), 480) << "the written length stays";

    // 480 + 30 percent = 624 from beat four: 480 up to the bar line, 144 tied over into the next bar.
    Mark(*tenuto, {{CStemArticulations::kTenuto, 1}, {CStemArticulations::kTenutoExtension, 30}});
    const CMidiNote& lengthened = *TwinOf(*tenuto->GetNotes()[0]);
    ASSERT_NE(lengthened.GetTieNext(), nullptr);
    EXPECT_EQ(lengthened.GetDuration(), 480);
    EXPECT_EQ(lengthened.GetTieNext()->GetMidiMeasure(), &MidiBar(1));
    EXPECT_EQ(lengthened.GetTieNext()->GetDuration(), 144);
    EXPECT_FALSE(lengthened.GetTieNext()->IsIncluded(kModeNotated)) << "the continuation is performance only";

    // In the track's last bar there is nothing to continue into.
    for (int i = 0; i < 3; ++i)
        AddChord(2, {kC4});
    CStemChunk* last = AddChord(2, {kG4});
    Mark(*last, {{CStemArticulations::kTenuto, 1}, {CStemArticulations::kTenutoExtension, 30}});
    EXPECT_EQ(TwinOf(*last->GetNotes()[0])->GetDuration(), 480);
    EXPECT_EQ(TwinOf(*last->GetNotes()[0])->GetTieNext(), nullptr);

    // Switched off by the top bit of the length byte, and taken off altogether.
    Mark(*staccato, {{CStemArticulations::kStaccatoLength, 0x80 | 50}});
    EXPECT_EQ(shortened.GetDuration(), 480);
    Mark(*tenuto, {{CStemArticulations::kTenuto, 0}});
    EXPECT_EQ(lengthened.GetTieNext(), nullptr) << "the continuation went with the mark";
    EXPECT_EQ(lengthened.GetDuration(), 480);
}

TEST_F(ArticulationGroupsTest, AccentsRaiseThePlayedVelocityFromTheScoreNote) {
    struct TCase {
        const char* name;
        int byte;
        std::uint8_t value;
        std::uint8_t strength;
        std::int32_t velocity;
        int played;
    };
    const TCase cases[] = {
        {"accent 25", CStemArticulations::kAccent, 1, 25, 80, 100},
        {"soft accent 25", CStemArticulations::kSoftAccent, 1, 25, 80, 100},
        {"accent switched off", CStemArticulations::kAccent, 1, 0x80 | 25, 80, 80},
        {"sforzando with the top bit", CStemArticulations::kSforzato, 2, 0x80 | 25, 80, 104},
        {"sforzato over the top", CStemArticulations::kSforzato, 1, 25, 110, 127},
    };
    int bar = 0;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        CStemChunk* chord = AddChord(bar, {kC4});
        bar = (bar + 1) % 3;
        chord->GetNotes()[0]->SetVelocity(test.velocity);
        Mark(*chord, {{test.byte, test.value}, {CStemArticulations::kAccentStrength, test.strength}});
        const CMidiNote& note = *TwinOf(*chord->GetNotes()[0]);
        EXPECT_EQ(note.GetVelocity(), test.played);
        EXPECT_EQ(note.GetWrittenVelocity(), test.velocity);
    }
}

TEST_F(ArticulationGroupsTest, OrnamentsDivideTheHighestNote) {
    UseDivision(480);
    // Quarters of 480 ticks at 0, 480, 960 and 1440.
    CStemChunk* mordent = AddChord(0, {kC4, kE4});
    CStemChunk* lower = AddChord(0, {kE4});
    CStemChunk* turn = AddChord(0, {kE4});
    CStemChunk* tremolo = AddChord(0, {kG4});
    Mark(*mordent, {{CStemArticulations::kMordent, 1}});
    Mark(*lower, {{CStemArticulations::kInvertedMordent, 1}});
    Mark(*turn, {{CStemArticulations::kTurn, 1}});
    Mark(*tremolo, {{CStemArticulations::kTremoloStrokes, 3}});
    const int v = CNoteBaseChunk::kDefaultVelocity;

    EXPECT_EQ(Played(*mordent->GetNotes()[1]),
              (std::vector<TPlayed>{{0, 64, 60, v}, {60, 65, 60, v}, {120, 64, 360, v}}));
    EXPECT_EQ(Played(*mordent->GetNotes()[0]), (std::vector<TPlayed>{{0, 60, 480, v}})) << "only the top note";
    EXPECT_EQ(Played(*lower->GetNotes()[0]),
              (std::vector<TPlayed>{{480, 64, 60, v}, {540, 62, 60, v}, {600, 64, 360, v}}));
    EXPECT_EQ(Played(*turn->GetNotes()[0]),
              (std::vector<TPlayed>{
                  {960, 64, 96, v}, {1056, 62, 96, v}, {1152, 64, 96, v}, {1248, 65, 96, v}, {1344, 64, 96, v}}));
    // Three strokes at division 480: a repeat every 60 ticks, each 40 long.
    std::vector<TPlayed> repeats;
    for (std::int32_t start = 1440; start < 1920; start += 60)
        repeats.emplace_back(start, 67, 40, v);
    EXPECT_EQ(Played(*tremolo->GetNotes()[0]), repeats);
    EXPECT_EQ(TwinOf(*tremolo->GetNotes()[0])->GetNotatedDuration(), 480);

    // Regenerating keeps the notes made before, with their ids.
    const std::vector<std::int32_t> ids = AddedIds(*tremolo->GetNotes()[0]);
    Regenerate(0);
    Regenerate(0);
    EXPECT_EQ(AddedIds(*tremolo->GetNotes()[0]), ids);
    EXPECT_EQ(Played(*tremolo->GetNotes()[0]), repeats);

    // The mark taken off deletes what its group made.
    const int before = MidiBar(0).GetEventCount();
    Mark(*tremolo, {{CStemArticulations::kTremoloStrokes, 0}});
    EXPECT_EQ(Played(*tremolo->GetNotes()[0]), (std::vector<TPlayed>{{1440, 67, 480, v}}));
    EXPECT_EQ(MidiBar(0).GetEventCount(), before - 2 * 7) << "seven notes with their note-offs";
}

TEST_F(ArticulationGroupsTest, AMordentDividesATenutoNoteContinuedOverTheBarLine) {
    UseDivision(480);
    AddChord(0, {kC4});
    AddChord(0, {kC4});
    CStemChunk* chord = AddChord(0, {kC4, kG4}, CDurationChunk::kHalf);
    AddChord(1, {kC4});
    const int v = CNoteBaseChunk::kDefaultVelocity;
    // 960 + 30 percent from beat three: 960 in the bar and 288 tied over; the mordent divides the 960.
    const auto expect = [&] {
        EXPECT_EQ(Played(*chord->GetNotes()[1]),
                  (std::vector<TPlayed>{{960, 67, 120, v}, {1080, 69, 120, v}, {1200, 67, 720, v}}));
        const CMidiNote* last = TwinOf(*chord->GetNotes()[1])->GetAddedNext()->GetAddedNext();
        ASSERT_NE(last->GetTieNext(), nullptr);
        EXPECT_EQ(last->GetTieNext()->GetDuration(), 288);
        ASSERT_NE(TwinOf(*chord->GetNotes()[0])->GetTieNext(), nullptr);
        EXPECT_EQ(TwinOf(*chord->GetNotes()[0])->GetTieNext()->GetDuration(), 288);
    };
    Mark(*chord, {{CStemArticulations::kTenuto, 1}, {CStemArticulations::kMordent, 1}});
    {
        SCOPED_TRACE("kept");
        expect();
    }
    m_twins.BuildFromScore(&m_doc.m_score);
    {
        SCOPED_TRACE("built afresh");
        expect();
    }
    Regenerate(1);
    Regenerate(0);
    {
        SCOPED_TRACE("regenerated");
        expect();
    }
}

TEST_F(ArticulationGroupsTest, OrnamentsTooShortOrTooFastLeaveTheNoteAlone) {
    struct TCase {
        const char* name;
        std::int32_t division;
        int code;
        int byte;
        std::uint8_t value;
        std::int32_t length;
    };
    // A sixty-fourth lasts division / 16 ticks, a hundred-twenty-eighth division / 32.
    const TCase cases[] = {
        {"mordent of 7 ticks", 112, 8, CStemArticulations::kMordent, 1, 7},
        {"turn of 4 ticks", 128, 9, CStemArticulations::kTurn, 1, 4},
        {"tremolo faster than a tick", 480, CDurationChunk::kQuarter, CStemArticulations::kTremoloStrokes, 9, 480},
        {"tremolo beyond any shift", 480, CDurationChunk::kQuarter, CStemArticulations::kTremoloStrokes, 127, 480},
    };
    int bar = 0;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        UseDivision(test.division);
        CStemChunk* chord = AddChord(bar++ % 3, {kC4}, test.code);
        Mark(*chord, {{test.byte, test.value}});
        EXPECT_EQ(Played(*chord->GetNotes()[0]).size(), 1u);
        EXPECT_EQ(TwinOf(*chord->GetNotes()[0])->GetDuration(), test.length);
    }
}

TEST_F(ArticulationGroupsTest, AFermataSlowsTheTempoForItsChordAndRestoresIt) {
    // 120 beats per minute by default; the fermata's strength 50 halves it for the second quarter.
    AddChord(0, {kC4});
    CStemChunk* held = AddChord(0, {kE4});
    AddChord(0, {kC4});
    held->SetParam(CDurationChunk::kParamFermata, -1);
    held->SetParam(CDurationChunk::kParamFermataTempo, 50);
    ASSERT_EQ(held->GetMarkTwins().size(), 1u);
    const auto* fermata = dynamic_cast<const CMidiFermata*>(held->GetMarkTwins()[0]);
    ASSERT_NE(fermata, nullptr);
    EXPECT_EQ(held->GetFermataPeer(), fermata) << "the chord hands out its peer typed";
    EXPECT_EQ(held->GetVelocityMod(), nullptr);
    ASSERT_NE(fermata->GetStartTempo(), nullptr);
    ASSERT_NE(fermata->GetRestoreTempo(), nullptr);
    EXPECT_EQ(fermata->GetStartTempo()->GetTime(), 120);
    EXPECT_EQ(fermata->GetStartTempo()->GetBpm(), 60);
    EXPECT_EQ(fermata->GetRestoreTempo()->GetTime(), 240);
    EXPECT_EQ(fermata->GetRestoreTempo()->GetTempo(), 500000);
    EXPECT_FALSE(fermata->GetStartTempo()->IsIncluded(kModeNotated)) << "the written tempo stays";

    // Regenerating finds the tempo of before the fermata again, not its own.
    Regenerate(0);
    EXPECT_EQ(fermata->GetStartTempo()->GetBpm(), 60);

    // A strength with its top bit set writes nothing; the fermata taken off deletes its group.
    const int conductorEvents = MidiBar(0).GetSystem()->GetMeasure(0)->GetEventCount();
    held->SetParam(CDurationChunk::kParamFermataTempo, -50);
    EXPECT_EQ(fermata->GetStartTempo(), nullptr);
    EXPECT_EQ(fermata->GetRestoreTempo(), nullptr);
    EXPECT_EQ(MidiBar(0).GetSystem()->GetMeasure(0)->GetEventCount(), conductorEvents - 2);
    held->SetParam(CDurationChunk::kParamFermata, 0);
    EXPECT_TRUE(held->GetMarkTwins().empty());
    EXPECT_EQ(held->GetFermataPeer(), nullptr);
}

TEST_F(ArticulationGroupsTest, AChordSendsItsLoudnessAsModulationWhileTheModelAsksForIt) {
    m_midi.SetVelocityAsModulation(true);
    UseDivision(480);
    AddChord(0, {kC4});
    CStemChunk* chord = AddChord(0, {kC4, kG4});
    chord->GetNotes()[0]->SetVelocityWithUndo(nullptr, 64);
    chord->GetNotes()[1]->SetVelocityWithUndo(nullptr, 96);
    const auto modulation = [this](int bar) {
        std::vector<std::pair<std::int32_t, int>> found;
        for (const CMidiTrackEvent* event : MidiBar(bar).GetEvents()) {
            if (const auto* control = dynamic_cast<const CMidiControlEvent*>(event))
                found.emplace_back(control->GetTime(), control->GetController() == 1 ? control->GetValue() : -1);
        }
        return found;
    };
    // The average 80 in fourteen bits: 80 x 16383 / 128.
    const std::vector<std::pair<std::int32_t, int>> expected = {{0, CNoteBaseChunk::kDefaultVelocity * 0x3FFF / 128},
                                                                {480, 10239}};
    EXPECT_EQ(modulation(0), expected);
    m_twins.BuildFromScore(&m_doc.m_score);
    EXPECT_EQ(modulation(0), expected) << "built afresh";

    // The chord holds its velocity peer; let go, the peer's controller goes with it, and the chord's update makes
    // a new one. A note hands out its MIDI twin typed.
    EXPECT_EQ(chord->GetNotes()[1]->GetMidiNote(), TwinOf(*chord->GetNotes()[1]));
    ASSERT_NE(chord->GetVelocityMod(), nullptr);
    EXPECT_EQ(chord->GetFermataPeer(), nullptr);
    chord->SetFermataPeer(chord->GetVelocityMod());
    EXPECT_EQ(chord->GetFermataPeer(), nullptr) << "a velocity peer is no fermata";
    chord->RemoveVelocityMod();
    EXPECT_EQ(chord->GetVelocityMod(), nullptr);
    chord->UpdateVelocityMod();
    ASSERT_NE(chord->GetVelocityMod(), nullptr);
    EXPECT_EQ(modulation(0), expected) << "one controller per chord after the update";

    m_midi.SetVelocityAsModulation(false);
    m_twins.BuildFromScore(&m_doc.m_score);
    EXPECT_TRUE(modulation(0).empty());
}

}  // namespace
}  // namespace corv
