// Playback styles: the randomizer's shifts and velocity changes stay inside their bounds for every number
// the source can give, a negative start is reflected and a start beyond the system changes nothing; swing
// plays beamed pairs of eighths long-short, leaves tied, tuplet and unpaired eighths alone, and continues a
// pair over the bar line as a tie chain; styles groups order and count their styles.

#include "midi/CMidiStyles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreMidiFixture.h"
#include "spans/BeamInsertion.h"
#include "symbols/ITuplet.h"

namespace corv {
namespace {

using test::kC4;
using test::kE4;

// Hands out the numbers given, then the middle of the range; counts what it was asked.
struct TFixedSource {
    std::deque<int> numbers;
    int draws = 0;
    TMidiRandomSource Source() {
        return [this] {
            ++draws;
            if (numbers.empty())
                return 16384;
            const int number = numbers.front();
            numbers.pop_front();
            return number;
        };
    }
};

TEST(PlaybackStylesTest, TheRandomizerMovesStartAndVelocityWithinItsBounds) {
    struct TCase {
        const char* name;
        std::int32_t offset;
        int velocity;
        int r1;
        int r2;
        std::int32_t playedOffset;
        int playedVelocity;
    };
    // Maximum shift 5 ticks, maximum velocity change 15 per cent (19 steps); a system of 480 ticks.
    const TCase cases[] = {
        {"the lowest number shifts by -5", 100, 100, 0, 16384, 95, 100},
        {"the highest number shifts by 4 only", 100, 100, 32767, 16384, 104, 100},
        {"a negative start is reflected", 2, 100, 1638, 16384, 2, 100},
        {"the loudest change is 19", 100, 120, 16384, 32767, 100, 127},
        {"and the softest -19", 100, 100, 16384, 0, 100, 81},
        {"a start beyond the system keeps start and velocity", 478, 100, 32767, 0, 478, 100},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        test::CMidiTestModel model(1);
        auto* note = new CMidiNote(model.Midi().NewObjectId(), 60, test.velocity, test.offset, 10);
        ASSERT_TRUE(model.Measure(0).AddEvent(note));
        TFixedSource source{{test.r1, test.r2}};
        CMidiRandomStyle style(5, 15, source.Source());
        style.Humanize(*note);
        EXPECT_EQ(note->GetOffset(), test.playedOffset);
        EXPECT_EQ(note->GetVelocity(), test.playedVelocity);
        EXPECT_EQ(note->GetNotatedOffset(), test.offset);
        EXPECT_EQ(note->GetWrittenVelocity(), test.velocity);
        EXPECT_EQ(source.draws, 2) << "both numbers are drawn for every note";
    }

    // Every number the source can give keeps the shift within -5..4 and the change within 19.
    test::CMidiTestModel model(1);
    auto* note = new CMidiNote(model.Midi().NewObjectId(), 60, 64, 240, 10);
    ASSERT_TRUE(model.Measure(0).AddEvent(note));
    TFixedSource source;
    CMidiRandomStyle style(5, 15, source.Source());
    for (int number = 0; number <= kMidiRandomMax; number += 7) {
        note->SetOffsets(240, 240);
        note->SetVelocities(64, 64);
        source.numbers = {number, number};
        style.Humanize(*note);
        EXPECT_GE(note->GetOffset(), 235);
        EXPECT_LE(note->GetOffset(), 244);
        EXPECT_LE(std::abs(note->GetVelocity() - 64), 19);
    }
}

TEST(PlaybackStylesTest, StylesGroupsOrderAndCountTheirStyles) {
    CMidiStylesGroup group;
    TFixedSource source;
    group.AddStyle(new CMidiRandomStyle(5, 15, source.Source()));
    group.AddStyle(new CStyleSwing);
    ASSERT_EQ(group.GetStyles().size(), 2u);
    EXPECT_EQ(group.GetStyles()[0]->GetKind(), CMidiNoteGroup::kSwingKind) << "swing before the randomizer";
    EXPECT_EQ(group.GetStyles()[1]->GetKind(), CMidiNoteGroup::kRandomKind);
    group.RemoveStyle(CMidiNoteGroup::kSwingKind);
    ASSERT_EQ(group.GetStyles().size(), 1u);
    EXPECT_EQ(group.GetStyles()[0]->GetKind(), CMidiNoteGroup::kRandomKind);

    // The root passes a style to its part and the user track (the conductor track takes none); the root
    // letting go keeps it alive for them.
    test::CMidiTestModel model(1);
    auto* swing = new CStyleSwing;
    model.Midi().AddStyle(swing);
    EXPECT_EQ(swing->GetRefCount(), 3);
    EXPECT_EQ(model.Track().GetStyles().FindStyle(CMidiNoteGroup::kSwingKind), swing);
    EXPECT_EQ(model.Part().GetConductorTrack()->GetStyles().FindStyle(CMidiNoteGroup::kSwingKind), nullptr);
    model.Midi().GetStyles().RemoveStyle(CMidiNoteGroup::kSwingKind);
    EXPECT_EQ(swing->GetRefCount(), 2);
    EXPECT_EQ(model.Track().GetStyles().FindStyle(CMidiNoteGroup::kSwingKind), swing);
    model.Part().AppendTrack(std::make_unique<CMidiTrack>(model.Midi().NewObjectId(), &model.Part(), false));
    EXPECT_EQ(model.Track(2).GetStyles().FindStyle(CMidiNoteGroup::kSwingKind), swing) << "a new track takes them";
    model.Midi().RemoveStyle(CMidiNoteGroup::kSwingKind);
    EXPECT_EQ(model.Track().GetStyles().FindStyle(CMidiNoteGroup::kSwingKind), nullptr);
}

// A tuplet of as many notes as it replaces: membership without a change of length.
class CPlainTuplet : public ITuplet {
public:
    std::int32_t GetActualCount() const override { return 1; }
    std::int32_t GetNormalCount() const override { return 1; }
    void AddMember(CDurationChunk& /*chunk*/) override {}
    void RemoveMember(CDurationChunk& /*chunk*/) override {}
};

class SwingTest : public test::CScoreMidiFixture {
protected:
    SwingTest() {
        EXPECT_TRUE(m_midi.SetDivision(240));
        m_twins.BuildFromScore(&m_doc.m_score);
    }
    CStemChunk* Eighth(int bar, std::int32_t pitch = kC4) { return AddChord(bar, {pitch}, CDurationChunk::kEighth); }
    void Beam(std::vector<CDurationChunk*> stems) { ASSERT_NE(InsertBeamWithUndo(Staff(), stems, nullptr), nullptr); }
    void Swing() { m_midi.AddStyle(new CStyleSwing); }
    // (time, duration) of the chord's note.
    static std::pair<std::int32_t, std::int32_t> Played(const CStemChunk& chord) {
        const CMidiNote* note = TwinOf(*chord.GetNotes()[0]);
        return {note->GetTime(), note->GetDuration()};
    }
    using TPlayed = std::pair<std::int32_t, std::int32_t>;
};

TEST_F(SwingTest, ABeamedPairOfEighthsPlaysLongShort) {
    // Eighths of 120 ticks at division 240: 160 + 80, the second 40 late; a third eighth stays.
    CStemChunk* a = Eighth(0);
    CStemChunk* b = Eighth(0);
    CStemChunk* c = Eighth(0);
    Beam({a, b, c});
    Swing();
    EXPECT_EQ(Played(*a), (TPlayed{0, 160}));
    EXPECT_EQ(Played(*b), (TPlayed{160, 80}));
    EXPECT_EQ(Played(*c), (TPlayed{240, 120}));
    EXPECT_EQ(TwinOf(*a->GetNotes()[0])->GetNotatedDuration(), 120);
    EXPECT_EQ(TwinOf(*b->GetNotes()[0])->GetNotatedOffset(), 120);

    m_midi.RemoveStyle(CMidiNoteGroup::kSwingKind);
    EXPECT_EQ(Played(*a), (TPlayed{0, 120}));
    EXPECT_EQ(Played(*b), (TPlayed{120, 120}));
}

TEST_F(SwingTest, TiedTupletAndUnpairedEighthsStayAsWritten) {
    // Bar 0: a tied pair. Bar 1: a pair with a tuplet member, then two eighths in different beams.
    CStemChunk* tiedA = Eighth(0);
    CStemChunk* tiedB = Eighth(0);
    Beam({tiedA, tiedB});
    Tie(*tiedA->GetNotes()[0], *tiedB->GetNotes()[0]);
    CStemChunk* tupletA = Eighth(1);
    CStemChunk* tupletB = Eighth(1);
    CStemChunk* lone1 = Eighth(1);
    CStemChunk* other1 = Eighth(1, kE4);
    CStemChunk* other2 = Eighth(1, kE4);
    CStemChunk* lone2 = Eighth(1);
    Beam({tupletA, tupletB});
    Beam({lone1, other1});
    Beam({other2, lone2});
    CPlainTuplet tuplet;
    tupletB->AddTuplet(tuplet);
    Retime(0);
    Retime(1);
    Bar(0).ReportChanged();
    Bar(1).ReportChanged();
    Swing();
    EXPECT_EQ(Played(*tiedB), (TPlayed{120, 120}));
    const std::int32_t bar1 = MidiBar(1).GetStartTick();
    EXPECT_EQ(Played(*tupletB), (TPlayed{bar1 + 120, 120}));
    // lone1 and other1 swing as a pair; other2 and lone2 as the next one; none of them pairs across beams.
    EXPECT_EQ(Played(*lone1), (TPlayed{bar1 + 240, 160}));
    EXPECT_EQ(Played(*other2), (TPlayed{bar1 + 480, 160}));
    tupletB->RemoveTuplet(tuplet);
}

TEST_F(SwingTest, APairOverTheBarLineBecomesATieChain) {
    for (int i = 0; i < 7; ++i)
        AddChord(0, {kE4}, CDurationChunk::kEighth);
    CStemChunk* last = Eighth(0);
    CStemChunk* first = Eighth(1);
    CBeamChunkData* beam = InsertBeamWithUndo(Staff(), std::vector<CDurationChunk*>{last, first}, nullptr);
    ASSERT_NE(beam, nullptr);
    Swing();
    const CMidiNote& note = *TwinOf(*last->GetNotes()[0]);
    EXPECT_EQ(note.GetDuration(), 120);
    ASSERT_NE(note.GetTieNext(), nullptr);
    EXPECT_EQ(note.GetTieNext()->GetMidiMeasure(), &MidiBar(1));
    EXPECT_EQ(note.GetTieNext()->GetDuration(), 40);
    EXPECT_EQ(Played(*first), (TPlayed{MidiBar(1).GetStartTick() + 40, 80}));
}

}  // namespace
}  // namespace corv
