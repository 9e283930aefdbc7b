// Inserting and deleting whole parts with undo through the score: a part full of content emptied and deleted
// comes back byte for byte with undo and goes again with redo, the MIDI twin's listeners hear of every part that
// comes and goes, and a part deleted without an undo history simply goes. Also the score's copy and its default
// tempo in quarter notes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScoreChangeListener.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

// Counts what the change channel reports about parts, staves and systems.
class CStructureListener : public IScoreChangeListener {
public:
    // The counts are never reset, so a check sees the sum of everything reported since the
    // listener joined the channel.
    int partsAdded = 0;
    int partsRemoved = 0;
    int stavesRemoved = 0;
    int systemsRemoved = 0;

    // Events with an empty body are not counted, so staves and systems that undo brings back leave
    // no mark here. Only their removal and the parts themselves do.
    void StaffAdded(CStaff&) override {}
    void StaffRemoved(CStaff&) override { ++stavesRemoved; }
    void SystemAdded(CSystem&) override {}
    void SystemRemoved(CSystem&) override { ++systemsRemoved; }
    void MeasureAttached(CMeasure&) override {}
    void MeasuresSwapped(CMeasure&, CMeasure&) override {}
    void ChunkAttached(CMeasureChunk&, IChunkMeasure&) override {}
    void ChunkDetached(CMeasureChunk&, IChunkMeasure&) override {}
    void PartAdded(IScorePart&) override { ++partsAdded; }
    void PartRemoved(IScorePart&) override { ++partsRemoved; }
    void DrumTrackPartChanged(IScorePart*) override {}
    void PortVolumesChanged(int, std::uint32_t, std::uint32_t) override {}
};

// Equal inputs give an empty string, so a test compares the result with "" and a failure prints
// one offset and the two sizes instead of two long byte dumps. For example {1, 2, 3} against {1,
// 2} gives "bytes differ at offset 2 of 3 / 2".
std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    std::size_t at = 0;
    // Both length checks come before the indexing, so the walk stops at the end of the shorter
    // input.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // Both ends must be reached together: an input that is only the beginning of the other counts
    // as different.
    if (at == expected.size() && at == actual.size())
        return "";
    return "bytes differ at offset " + std::to_string(at) + " of " + std::to_string(expected.size()) + " / " +
           std::to_string(actual.size());
}

TEST(PartStructureEditsTest, AFullPartDeletedComesBackWithUndoAndGoesAgainWithRedo) {
    for (const bool withSignatures : {false, true}) {
        SCOPED_TRACE(withSignatures ? "with signatures" : "without signatures");
        TScoreUndoFixture fixture(withSignatures);
        CScore& score = fixture.document.m_score;
        COperationRecorder& recorder = fixture.document.m_recorder;
        // With a null recorder the name is set outside any step. It is in place before the
        // snapshot, so undo has to bring it back with the rest.
        fixture.part->SetNameWithUndo(nullptr, "Violin");
        fixture.part->SetParam(0, 1);
        fixture.part->SetParam(3, 250);
        // The new part at index 0 moves the fixture's part to index 1, so undo must return the
        // deleted part to second place and not merely to the front.
        ASSERT_NE(score.InsertPartWithUndo(&recorder, 0), nullptr);
        ASSERT_EQ(score.GetPartCount(), 2);
        // The listener joins after the insertion above, so that part is not in its counts.
        CStructureListener listener;
        score.GetChangeChannel().AddListener(listener);
        const std::vector<std::uint8_t> before = SnapshotScore(score);

        ASSERT_TRUE(score.DeletePartWithUndo(*fixture.part, &recorder));
        ASSERT_EQ(score.GetPartCount(), 1);
        EXPECT_EQ(listener.partsRemoved, 1);
        // One staff and one system bring no removal event of their own, as they leave with the
        // part. Three staves and four systems therefore give two and three events.
        EXPECT_EQ(listener.stavesRemoved, TScoreUndoFixture::kStaves - 1);
        EXPECT_EQ(listener.systemsRemoved, TScoreUndoFixture::kSystems - 1);
        const std::vector<std::uint8_t> after = SnapshotScore(score);

        ASSERT_TRUE(fixture.document.m_history.Undo());
        EXPECT_EQ(FirstDifference(before, SnapshotScore(score)), "");
        EXPECT_EQ(listener.partsAdded, 1);
        ASSERT_EQ(score.GetPartCount(), 2);
        // The part is fetched again by its index, because fixture.part was set before the
        // deletion. The cast to a reference throws if the object is no CPart.
        const auto& back = dynamic_cast<const CPart&>(score.GetPart(1)->GetPartObject());
        EXPECT_TRUE(CheckScoreGrid(back).empty());
        ASSERT_TRUE(fixture.document.m_history.Redo());
        EXPECT_EQ(FirstDifference(after, SnapshotScore(score)), "");
        // A second undo after the redo shows that the step can be played more than once in each
        // direction with the same bytes.
        ASSERT_TRUE(fixture.document.m_history.Undo());
        EXPECT_EQ(FirstDifference(before, SnapshotScore(score)), "");
        score.GetChangeChannel().RemoveListener(listener);
    }
}

TEST(PartStructureEditsTest, AnInsertedPartTakesItsIndexAndUndoTakesItOut) {
    TScoreUndoFixture fixture;
    CScore& score = fixture.document.m_score;
    const std::vector<std::uint8_t> before = SnapshotScore(score);
    CStructureListener listener;
    score.GetChangeChannel().AddListener(listener);
    // The counter is only compared for a change; by how much one insertion moves it is left open.
    const std::int32_t changes = score.GetChangeCounter();
    // The fixture starts with one part, so index 1 is the place just behind the last one.
    CPart* inserted = score.InsertPartWithUndo(&fixture.document.m_recorder, 1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(score.GetPartIndex(inserted), 1);
    EXPECT_EQ(listener.partsAdded, 1);
    EXPECT_NE(score.GetChangeCounter(), changes);
    EXPECT_EQ(inserted->GetSystemManager()->GetStaffCount(), 1);
    EXPECT_EQ(inserted->GetSystemManager()->GetSystemCount(), 1);
    EXPECT_GE(inserted->GetPageCount(), 1);
    // With two parts the places 0 to 2 are valid, so 3 is refused with a null result. The undo
    // that follows must still take out the part inserted above, which shows that the refused call
    // left no step of its own in the history.
    EXPECT_EQ(score.InsertPartWithUndo(&fixture.document.m_recorder, 3), nullptr);
    ASSERT_TRUE(fixture.document.m_history.Undo());
    EXPECT_EQ(listener.partsRemoved, 1);
    EXPECT_EQ(FirstDifference(before, SnapshotScore(score)), "");
    score.GetChangeChannel().RemoveListener(listener);
}

TEST(PartStructureEditsTest, WithoutAnUndoHistoryThePartSimplyGoes) {
    TScoreUndoFixture fixture;
    CScore& score = fixture.document.m_score;
    CPart* other = score.InsertPartWithUndo(&fixture.document.m_recorder, 1);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(score.DeletePartWithUndo(*fixture.part, nullptr));
    ASSERT_EQ(score.GetPartCount(), 1);
    // The remaining part is still the same object, now moved from index 1 to 0. The part's own
    // index must agree with its place in the score.
    EXPECT_EQ(score.GetPart(0), other);
    EXPECT_EQ(other->GetPartIndex(), 0);
}

TEST(PartStructureEditsTest, AClonedScoreCopiesItsPartsUnderFreshIdsWithTheHeaderValues) {
    TScoreUndoFixture fixture(true);
    CScore& score = fixture.document.m_score;
    score.SetComposer("Anon");
    score.SetDefaultTempo({3, true, 72});
    score.SetParam(0, true);
    // A second part makes the two clones below differ: two parts when all are copied, one when a
    // single part is asked for.
    ASSERT_NE(score.InsertPartWithUndo(&fixture.document.m_recorder, 1), nullptr);
    score.SetDrumTrackPart(fixture.part);

    // A null pointer asks for all parts. The casts give both list elements one type, which the
    // loop needs to deduce it.
    for (const CPart* only : {static_cast<const CPart*>(nullptr), static_cast<const CPart*>(fixture.part)}) {
        SCOPED_TRACE(only ? "one part" : "every part");
        std::unique_ptr<CScore> clone = score.Clone(score.GetDocument(), only);
        ASSERT_NE(clone, nullptr);
        ASSERT_EQ(clone->GetPartCount(), only ? 1 : 2);
        const auto& copy = dynamic_cast<const CPart&>(clone->GetPart(0)->GetPartObject());
        EXPECT_NE(copy.GetId(), fixture.part->GetId());
        EXPECT_TRUE(CheckScoreGrid(copy).empty());
        EXPECT_EQ(copy.GetSystemManager()->GetSystemCount(), TScoreUndoFixture::kSystems);
        // The clone must point to its own copy of the part and not to the part in the source
        // score. The fixture's part stands at index 0 and is copied in both rounds, so one check
        // serves both.
        EXPECT_EQ(clone->GetDrumTrackPart(), clone->GetPart(0));
        EXPECT_EQ(clone->GetTitle(), "Study");
        EXPECT_EQ(clone->GetComposer(), "Anon");
        EXPECT_EQ(clone->GetDefaultTempo(), score.GetDefaultTempo());
        EXPECT_TRUE(clone->GetParam(0));
        EXPECT_GE(clone->GetPageCount(), 1);
    }
}

TEST(PartStructureEditsTest, TheDefaultTempoCountsInQuarterNotes) {
    // Unit 4 is the quarter note, 3 is twice as long and 5 half as long; the flag adds half the
    // length again. So {3, true, 60} gives 60 * 2 * 1.5 = 180 and {5, false, 120} gives 60. A
    // tempo of 0 comes out as 1, never as 0.
    const std::tuple<CScore::TDefaultTempo, std::int32_t> cases[] = {
        {{4, false, 120}, 120}, {{3, false, 60}, 120}, {{3, true, 60}, 180}, {{5, false, 120}, 60}, {{4, false, 0}, 1},
    };
    for (const auto& [tempo, quarters] : cases) {
        CScore score;
        score.SetDefaultTempo(tempo);
        EXPECT_EQ(score.GetDefaultQuarterTempo(), quarters) << tempo.beatUnit << " " << tempo.beatsPerMinute;
    }
}

}  // namespace
}  // namespace corv::test
