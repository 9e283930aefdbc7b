// Edits that move bar content (a column dragged in its bar or to another bar, bars merged, a system split, the
// next system appended) spell the notes they move afresh. A note's stored spelling may predate the clef it
// stands under; undo gives it back, so the score returns to its saved bytes, and redo gives the fresh one again.
// Copying bars writes the spelling at each note's place into the clipboard and leaves the score alone.

#include <gtest/gtest.h>

#include <functional>

#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

// The fixture with a bass clef at the start of staff 0 and a chord in that staff's second bar whose first head
// stores a spelling no clef of the part gives it.
struct TStaleSpelling {
    static constexpr std::int32_t kOwnStep = 50;

    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CNoteChunk* note = nullptr;
    CVerticalEventChunk* event = nullptr;

    TStaleSpelling() {
        auto* clef = InsertClef(nullptr, *manager.GetStaff(0)->GetMeasure(0), 0, fixture.document.Next());
        EXPECT_NE(clef, nullptr);
        clef->SetClefKind(CClefChunk::kBass);
        manager.GetStaff(0)->PropagateClefs();
        CStemChunk* chord = fixture.AddChord(*manager.GetStaff(0)->GetMeasure(1), 0x2000, 80);
        note = chord->GetNotes().front();
        event = chord->GetVerticalEvent();
        note->SetStoredSpelling(kOwnStep, 1);
    }
};

TEST(MovedBarContentSpellingTest, UndoGivesTheMovedNotesTheirOwnSpellingBack) {
    using TEdit = std::function<bool(TStaleSpelling&, COperationRecorder&)>;
    const struct {
        const char* name;
        TEdit edit;
    } cases[] = {
        {"column dragged past another",
         [](TStaleSpelling& s, COperationRecorder& rec) { return s.event->SetPositionWithUndo(&rec, 0x7000); }},
        {"column moved to the next bar",
         [](TStaleSpelling& s, COperationRecorder& rec) {
             return s.event->ChangeMeasureWithUndo(&rec, *s.manager.GetStaff(0)->GetMeasure(2));
         }},
        {"bars merged",
         [](TStaleSpelling& s, COperationRecorder& rec) {
             CStaff& staff = *s.manager.GetStaff(0);
             return staff.GetMeasure(0)->MergeWithUndo(*staff.GetMeasure(1), &rec, false);
         }},
        {"system split",
         [](TStaleSpelling& s, COperationRecorder& rec) {
             CSystem& system = *s.manager.GetSystem(1);
             return system.SplitAtWithUndo(system.GetScaledWidth() / 8, &rec) != nullptr;
         }},
        {"next system appended",
         [](TStaleSpelling& s, COperationRecorder& rec) {
             return s.manager.GetSystem(0)->AppendNextWithUndo(*s.manager.GetSystem(1), &rec, false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStaleSpelling s;
        const auto before = SnapshotScore(s.fixture.Score());

        s.fixture.Recorder().Begin(44164);
        ASSERT_TRUE(c.edit(s, s.fixture.Recorder()));
        ASSERT_TRUE(s.fixture.Recorder().End());
        // The edit spelled the note from the clef.
        EXPECT_NE(s.note->GetStep(), TStaleSpelling::kOwnStep);
        const auto after = SnapshotScore(s.fixture.Score());

        ASSERT_TRUE(s.fixture.History().Undo());
        EXPECT_EQ(s.note->GetStep(), TStaleSpelling::kOwnStep);
        EXPECT_EQ(SnapshotScore(s.fixture.Score()), before);
        ASSERT_TRUE(s.fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(s.fixture.Score()), after);
        ASSERT_TRUE(s.fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(s.fixture.Score()), before);
    }
}

TEST(MovedBarContentSpellingTest, CopyingBarsLeavesTheScoreAlone) {
    TStaleSpelling s;
    const auto before = SnapshotScore(s.fixture.Score());
    CMeasure& bar = *s.manager.GetStaff(0)->GetMeasure(1);
    bar.SelectMeasure();
    ASSERT_EQ(s.fixture.Score().CountMarkedParts(), 1);
    // What the clipboard's copy writes: the selected bars with each note spelled at its place.
    CDizWriteStream copy;
    s.fixture.part->Save(copy, true);
    bar.DeselectMeasure();

    ASSERT_FALSE(copy.Failed());
    EXPECT_EQ(s.note->GetStep(), TStaleSpelling::kOwnStep);
    EXPECT_EQ(SnapshotScore(s.fixture.Score()), before);
}

}  // namespace
}  // namespace corv::test
