/*
 * Checks that a MIDI model mirrors the grid of a score, with parts, systems, staves and measures
 * linked to their counterparts in both directions. The tests change the score through its own
 * classes, and CheckTwins then walks both sides and lists what no longer matches. Track 0 of a
 * MIDI part is the conductor and has no staff, so staff s belongs to track s + 1, and measure
 * slots in a system are shifted the same way. Other tests cover the play order taken from marked
 * measures, attaching a model through the score, and either side being destroyed before the other.
 */
#include "midi/CMidiScoreTwins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/CMidiPlayOrder.h"
#include "midi/MidiTestModel.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CRepeatStructure.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

using test::CMidiTestDocument;
using testing::IsEmpty;

// Every way the MIDI grid can fail to be the score grid's twin, one line each.
std::vector<std::string> CheckTwins(const CScore& score, const CMidi& midi) {
    std::vector<std::string> problems;
    // Problems are collected instead of ending the walk, so one failed check shows the whole
    // damage.
    auto fail = [&problems](const std::string& what) { problems.push_back(what); };
    if (midi.GetScore() != &score || score.GetMidiObject() != &midi)
        fail("model and score not linked both ways");
    if (midi.GetPartCount() != score.GetPartCount())
        fail("part counts differ");
    // A difference in counts is already noted above; the loop covers only the indexes both sides
    // have, so the lookups stay in range.
    for (int p = 0; p < score.GetPartCount() && p < midi.GetPartCount(); ++p) {
        const auto* part = static_cast<const CPart*>(score.GetPart(p));
        const CMidiPart* midiPart = midi.GetPart(p);
        const std::string at = "part " + std::to_string(p);
        if (midiPart->GetScorePart() != part || part->GetMidiObject() != midiPart)
            fail(at + " not twinned");
        const CSystemManager& manager = *part->GetSystemManager();
        // The conductor is left out of this count, because no staff stands for it.
        if (midiPart->GetTrackCount(true) != manager.GetStaffCount())
            fail(at + ": " + std::to_string(midiPart->GetTrackCount(true)) + " tracks for " +
                 std::to_string(manager.GetStaffCount()) + " staves");
        if (midiPart->GetSystemCount() != manager.GetSystemCount())
            fail(at + ": system counts differ");
        for (int k = 0; k < manager.GetSystemCount() && k < midiPart->GetSystemCount(); ++k) {
            const CSystem* system = manager.GetSystem(k);
            const CMidiSystem* midiSystem = midiPart->GetSystem(k);
            const std::string atSystem = at + " system " + std::to_string(k);
            if (midiSystem->GetScoreSystem() != system || system->GetMidiObject() != midiSystem)
                fail(atSystem + " not twinned");
            // Here the conductor does count: a system has one slot for each track, conductor
            // included.
            if (midiSystem->GetMeasureCountOfTracks() != midiPart->GetTrackCount(false))
                fail(atSystem + ": slot count differs from the track count");
            // This holds only for grids with one 4/4 bar in each system at division 120, as these
            // tests use: system 2 has to start at 960. A system that came or went without moving
            // those behind it shows up here.
            if (midiSystem->GetStartTick() != k * 480)
                fail(atSystem + ": starts at " + std::to_string(midiSystem->GetStartTick()));
            const CMidiMeasure* conductor = midiSystem->GetMeasure(0);
            if (!conductor || conductor->GetTrack() != midiPart->GetConductorTrack())
                fail(atSystem + ": no conductor measure");
            for (int s = 0; s < manager.GetStaffCount(); ++s) {
                const CStaff* staff = manager.GetStaff(s);
                const CMidiTrack* track = midiPart->GetTrack(s + 1);
                const std::string atStaff = atSystem + " staff " + std::to_string(s);
                if (!track || track->GetStaff() != staff || staff->GetMidiTrack() != track) {
                    fail(atStaff + ": track not twinned");
                    // The measure checks below call into the track, so a missing or wrong one ends
                    // this staff's turn.
                    continue;
                }
                const CMeasure* measure = staff->GetMeasure(k);
                const CMidiMeasure* midiMeasure = midiSystem->GetMeasure(s + 1);
                // A MIDI measure is required even where the staff has none; it must then point to
                // no score measure, and there is no link back to test.
                if (!midiMeasure || midiMeasure->GetMeasure() != measure ||
                    (measure && measure->GetMidiObject() != midiMeasure))
                    fail(atStaff + ": measure not twinned");
                else if (midiMeasure->GetTrack() != track || midiMeasure->GetSystem() != midiSystem ||
                         track->GetMeasure(k) != midiMeasure)
                    fail(atStaff + ": measure out of place");
            }
        }
    }
    return problems;
}

// Keeps a score with one part of two staves and three systems, and a model built from it that goes
// on following it.
class CMidiScoreTwinsTest : public testing::Test {
protected:
    CMidiScoreTwinsTest() {
        m_score->SetDocument(&m_scoreDocument);
        m_scoreDocument.m_counter = 1000;
        // The part has to be in the score before BuildFromScore, and the model needs its document
        // by then, because the objects made there take their ids through it.
        m_score->AddPart(test::MakeGridPart(2, 3));
        m_midi.SetDocument(&m_document);
        m_twins.BuildFromScore(m_score.get());
    }
    CSystemManager& Manager() { return *static_cast<CPart*>(m_score->GetPart(0))->GetSystemManager(); }

    // The order of these members matters. The MIDI document is given the address of the score
    // document's counter and the twins refer to the model, so each has to be declared after what
    // it uses. They are destroyed in reverse: twins, model, score, then the documents.
    test::CTestScoreDocument m_scoreDocument;
    CMidiTestDocument m_document{&m_scoreDocument.m_counter};
    std::unique_ptr<CScore> m_score = std::make_unique<CScore>();
    CMidi m_midi;
    CMidiScoreTwins m_twins{m_midi};
};

TEST_F(CMidiScoreTwinsTest, TheGridIsTwinnedWhenBuilt) {
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty());
    // The model's objects take their ids from the score document's counter, after the score's own.
    EXPECT_GT(m_midi.GetPart(0)->GetId(), 1000);
    EXPECT_GE(m_scoreDocument.m_counter, m_midi.GetPart(0)->GetSystem(2)->GetMeasure(2)->GetId());
    // The last measure is made after its part, and ids from the shared counter grow, so it has the
    // greater one.
    EXPECT_GT(m_midi.GetPart(0)->GetSystem(2)->GetMeasure(2)->GetId(), m_midi.GetPart(0)->GetId());
    EXPECT_EQ(m_midi.GetPart(0)->GetTrackCount(true), 2);
    EXPECT_EQ(m_midi.GetPart(0)->GetSystemCount(), 3);
    EXPECT_NE(m_midi.GetPart(0)->GetConductorTrack()->GetEndOfTrack(), nullptr);
}

TEST_F(CMidiScoreTwinsTest, TwinsFollowStavesSystemsMeasuresAndParts) {
    CSystemManager& manager = Manager();
    CStaff* staff = manager.CreateStaff(manager.NewId(), CStaff::kNormal, 0);
    // The staff comes first and its measures in a second call, so the model has to follow both
    // steps to end up with a full track.
    manager.CreateMeasuresForStaff(staff->GetIndex());
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after a staff came";

    // Index 1 puts the system in the middle, so those behind it move up one place and their start
    // ticks by 480.
    CSystem* system = manager.CreateSystemAt(1, 10000);
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after a system came";

    CMeasure* a = manager.GetStaff(0)->GetMeasure(0);
    CMeasure* b = manager.GetStaff(1)->GetMeasure(2);
    manager.SwapMeasures(manager.GetStaff(0), 0, manager.GetStaff(1), 2);
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after two measures swapped";
    // CheckTwins compares what stands at each place; these two lines check that each measure kept
    // a twin pointing back to it after changing staff and system.
    EXPECT_EQ(a->GetMidiObject()->GetScoreObject(), a);
    EXPECT_EQ(b->GetMidiObject()->GetScoreObject(), b);

    // The manager gives the system up without freeing it, so it is deleted here.
    manager.RemoveSystem(system, true, nullptr);
    delete system;
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after a system went";

    manager.RemoveStaff(staff);
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after a staff went";

    m_score->AddPart(test::MakeGridPart(1, 2));
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after a part came";
    // With the extra staff gone, the first part has a conductor and two tracks, numbers 0 to 2.
    EXPECT_EQ(m_midi.GetPart(1)->GetFirstGlobalTrackNumber(), 3);
    // The manager reference belongs to the part removed here and isn't used after this.
    m_score->RemovePartAt(0);
    EXPECT_THAT(CheckTwins(*m_score, m_midi), IsEmpty()) << "after a part went";

    // CheckTwins doesn't look at port volumes, so they are read back directly.
    m_score->SetPortVolumes(3, 0x100, 0x200);
    EXPECT_EQ(m_midi.GetPortVolumeLeft(3), 0x100u);
    EXPECT_EQ(m_midi.GetPortVolumeRight(3), 0x200u);
}

// The order the systems play in: with no measure marked, the score's order through its repeats; with marked
// measures, the first run of systems that hold one, each once, whichever staff carries the mark. The writer
// and the player take it through the play order of the part. A pure MIDI part has none.
TEST_F(CMidiScoreTwinsTest, MarkedMeasuresPlayTheirFirstRunOfSystemsOnly) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> marked;  // (staff, system)
        // System indexes in playing order. In the last row systems 0 and 2 are marked but 1 is
        // not, so the run is just system 0 and the mark on 2 has no effect.
        std::vector<int> played;
    } cases[] = {
        {"none marked", {}, {0, 1, 2}},
        {"one", {{1, 1}}, {1}},
        {"a run on two staves", {{0, 1}, {1, 2}}, {1, 2}},
        {"the run ends at the first unmarked system", {{0, 0}, {0, 2}}, {0}},
    };
    CSystemManager& manager = Manager();
    CMidiPart& part = *m_midi.GetPart(0);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one grid, so marks left by the row before are cleared first.
        for (CStaff* staff : manager.GetStaves()) {
            for (CMeasure* measure : staff->GetMeasures())
                measure->DeselectMeasure();
        }
        for (const auto& [staff, system] : row.marked)
            manager.GetStaff(staff)->GetMeasure(system)->SelectMeasure();
        const std::unique_ptr<CRepeatStructure> order = part.BuildRepeatStructure();
        ASSERT_NE(order, nullptr);
        std::vector<int> systems;
        for (const PlaybackOrderEntry& entry : order->GetEntries()) {
            EXPECT_EQ(entry.system, manager.GetSystem(entry.systemIndex));
            systems.push_back(entry.systemIndex);
        }
        EXPECT_EQ(systems, row.played);
        // The repeat structure names score systems, this one MIDI systems. Twins have the same
        // index, so one list of expected indexes serves both.
        const std::unique_ptr<CMidiPlayOrder> played = CMidiPlayOrder::FromPart(part);
        ASSERT_NE(played, nullptr);
        ASSERT_EQ(played->GetCount(), static_cast<int>(row.played.size()));
        for (int entry = 0; entry < played->GetCount(); ++entry)
            EXPECT_EQ(played->GetSystem(entry), part.GetSystem(row.played[static_cast<std::size_t>(entry)]));
    }
    // The MIDI part is owned by the model and outlives the score, so the reference stays valid,
    // while the manager is gone with its part.
    m_score.reset();
    EXPECT_EQ(part.BuildRepeatStructure(), nullptr) << "a pure MIDI part";
}

// The score's own way to its twin: attaching a model has it built from the score and following it; the same
// model attached again is left as it is; a model that goes leaves the score without a twin.
TEST(CScoreAttachMidiTest, AnAttachedModelIsBuiltFollowsTheScoreAndIsForgottenWhenItGoes) {
    test::CTestScoreDocument scoreDocument;
    scoreDocument.m_counter = 1000;
    CScore score;
    score.SetDocument(&scoreDocument);
    score.AddPart(test::MakeGridPart(2, 3));
    // Set before there is a model, so attaching has to carry over values that already exist, not
    // just follow later changes.
    score.SetPortVolumes(5, 0x10, 0x20);
    CMidiTestDocument document{&scoreDocument.m_counter};
    auto midi = std::make_unique<CMidi>();
    midi->SetDocument(&document);
    EXPECT_EQ(score.GetMidi(), nullptr);

    score.AttachMidi(midi.get(), true);
    EXPECT_EQ(score.GetMidi(), midi.get());
    EXPECT_THAT(CheckTwins(score, *midi), IsEmpty());
    EXPECT_EQ(midi->GetPortVolumeLeft(5), 0x10u);
    EXPECT_EQ(midi->GetPortVolumeRight(5), 0x20u);
    // Kept to tell reuse from rebuilding: a second build would put a new part here.
    const CMidiPart* built = midi->GetPart(0);
    score.AttachMidi(midi.get(), true);
    EXPECT_EQ(midi->GetPart(0), built) << "attached again, nothing is built anew";

    score.AddPart(test::MakeGridPart(1, 2));
    EXPECT_THAT(CheckTwins(score, *midi), IsEmpty()) << "after a part came";

    // The model goes while the score lives on. Adding a part afterwards would reach into the
    // destroyed model if the score still held on to it.
    midi.reset();
    EXPECT_EQ(score.GetMidi(), nullptr);
    score.AddPart(test::MakeGridPart(1, 1));
    EXPECT_EQ(score.GetPartCount(), 3);
}

TEST_F(CMidiScoreTwinsTest, TheModelOutlivesItsScore) {
    m_score.reset();
    EXPECT_EQ(m_midi.GetScore(), nullptr);
    EXPECT_EQ(m_midi.GetPart(0)->GetScorePart(), nullptr);
    // The twins stay as a pure MIDI grid that works on its own.
    EXPECT_EQ(m_midi.GetPart(0)->GetSystemCount(), 3);
    // 730 is 480 + 2 * 120 + 10, so the bar lengths still come out right with no score behind the
    // model.
    EXPECT_EQ(m_midi.FormatTime(730), "2:3:0010");
}

}  // namespace
}  // namespace corv
