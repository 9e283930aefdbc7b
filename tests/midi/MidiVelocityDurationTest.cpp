// Scaling the velocities and durations of the selected notes: values kept in 1..127 and at least one tick, a
// tie chain scaled once as a whole, unselected notes left alone, one undo step that gives the model back, and on
// a score's twin the score following the change with its bytes back after undo.

#include "midi/MidiVelocityDuration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiQuantizer.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "midi/ScoreMidiFixture.h"
#include "support/CUndoPropertyHarness.h"

namespace corv {
namespace {

using test::CMidiTestModel;

TEST(MidiVelocityDurationTest, ValuesAreScaledAndKeptInTheirRanges) {
    const struct {
        int velocity;
        double factor;
        int expected;
    } velocities[] = {{80, 0.5, 40}, {100, 2.0, 127}, {1, 0.5, 1}, {3, 0.1, 1}, {64, 1.0, 64}, {90, 1.25, 113}};
    for (const auto& c : velocities)
        EXPECT_EQ(ScaledVelocity(c.velocity, c.factor), c.expected) << c.velocity << " x " << c.factor;
    const struct {
        std::int32_t duration;
        double factor;
        std::int32_t expected;
    } durations[] = {{120, 0.5, 60}, {120, 2.0, 240}, {1, 0.01, 1}, {3, 0.1, 1}, {480, 1.5, 720}};
    for (const auto& c : durations)
        EXPECT_EQ(ScaledDuration(c.duration, c.factor), c.expected) << c.duration << " x " << c.factor;
}

class MidiVelocityDurationModelTest : public testing::Test {
protected:
    MidiVelocityDurationModelTest() : m_document(m_model.Midi()) { m_history.SetDocument(&m_document); }

    CMidiNote* AddNote(std::int32_t tick, std::int32_t length, int key, int velocity) {
        auto* note = new CMidiNote(m_model.Midi().NewObjectId(), key, velocity, 0, 1);
        m_model.Measure(0).AddEvent(note);
        EXPECT_TRUE(m_model.Track().MoveNote(note, tick, length));
        return note;
    }

    CMidiTestModel m_model{3};
    test::CMidiEditDocument m_document;
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_document, &m_history, m_model.Document().GetIdCounter()};
};

TEST_F(MidiVelocityDurationModelTest, SelectedNotesChangeInOneStepThatUndoGivesBack) {
    CMidiNote* loud = AddNote(0, 120, 60, 100);
    CMidiNote* tied = AddNote(420, 120, 64, 40);  // 60 ticks in each of the first two bars
    CMidiNote* left = AddNote(240, 120, 67, 90);  // not selected
    loud->Select();
    tied->Select();
    const std::string before = test::DumpModel(m_model.Midi());

    ASSERT_TRUE(ScalePartVelocitiesDurations(&m_recorder, m_model.Part(), 1.5, 0.5));
    EXPECT_EQ(loud->GetVelocity(), 50);
    EXPECT_EQ(ChainLengthFrom(*loud), 180);
    EXPECT_EQ(tied->GetVelocity(), 20);
    ASSERT_NE(tied->GetTieNext(), nullptr);
    EXPECT_EQ(tied->GetTieNext()->GetVelocity(), 20);  // the chain carries the head's velocity
    EXPECT_EQ(ChainLengthFrom(*tied), 180);            // the chain as a whole: 120 and a half
    EXPECT_EQ(left->GetVelocity(), 90);
    EXPECT_EQ(ChainLengthFrom(*left), 120);
    EXPECT_EQ(m_history.GetUndoCount(), 1);
    const std::string after = test::DumpModel(m_model.Midi());

    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(test::DumpModel(m_model.Midi()), before)
        << test::FirstDifference(test::DumpModel(m_model.Midi()), before);
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(test::DumpModel(m_model.Midi()), after);
}

TEST_F(MidiVelocityDurationModelTest, LongerNotesReachPastTheLastBarAndNothingSelectedChangesNothing) {
    CMidiNote* note = AddNote(2 * 480, 480, 60, 80);  // the whole third bar
    // Nothing selected, or both factors 1: no step is recorded.
    ASSERT_TRUE(ScalePartVelocitiesDurations(&m_recorder, m_model.Part(), 2.0, 2.0));
    note->Select();
    ASSERT_TRUE(ScalePartVelocitiesDurations(&m_recorder, m_model.Part(), 1.0, 1.0));
    EXPECT_EQ(m_history.GetUndoCount(), 0);
    const int systems = m_model.Part().GetSystemCount();

    ASSERT_TRUE(ScalePartVelocitiesDurations(&m_recorder, m_model.Part(), 2.0, 1.0));
    EXPECT_EQ(ChainLengthFrom(*note), 960);
    EXPECT_GT(m_model.Part().GetSystemCount(), systems);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(ChainLengthFrom(*note), 480);
    EXPECT_EQ(m_model.Part().GetSystemCount(), systems);
}

// On a score's twin the score follows: the head stores the new velocity and one undo gives the score's bytes.
class MidiVelocityDurationScoreTest : public test::CScoreMidiFixture {};

TEST_F(MidiVelocityDurationScoreTest, TheScoreFollowsAndUndoGivesItsBytesBack) {
    AddChord(0, {test::kC4, test::kG4});
    AddChord(0, {test::kE4}, CDurationChunk::kHalf);
    m_twins.BuildFromScore(&m_doc.m_score);
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : MidiBar(0).GetEvents())
        if (auto* note = dynamic_cast<CMidiNote*>(event))
            notes.push_back(note);
    ASSERT_EQ(notes.size(), 3u);
    std::vector<int> velocities;
    for (CMidiNote* note : notes) {
        note->Select();
        velocities.push_back(note->GetVelocity());
    }
    CMidiPart& part = *MidiBar(0).GetTrack()->GetPart();
    ASSERT_TRUE(ScalePartVelocitiesDurations(&m_doc.m_recorder, part, 1.0, 0.5));
    EXPECT_EQ(m_doc.m_history.GetUndoCount(), 1);
    EXPECT_NE(test::SnapshotScore(m_doc.m_score), before);
    std::vector<int> scaled;
    for (CMidiTrackEvent* event : MidiBar(0).GetEvents())
        if (auto* note = dynamic_cast<CMidiNote*>(event))
            scaled.push_back(note->GetVelocity());
    ASSERT_EQ(scaled.size(), velocities.size());
    for (std::size_t i = 0; i < scaled.size(); ++i)
        EXPECT_EQ(scaled[i], ScaledVelocity(velocities[i], 0.5));
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
}

}  // namespace
}  // namespace corv
