// Notes keep their spelling (the diatonic step their staff position means under the clef in force), so a clef
// that comes, goes, moves or changes inside a bar, or a column that moves past it, must spell again the notes
// after it and only those, the next bars included, through undo and redo; so must a bar that moves to another
// place of the grid, where another clef is in force. On the first staff of ScoreUndoFixture made a standard
// staff: note A at 0x1000 and note B at 0x4000 of the second bar, note C at 0x2000 of the third.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/COpSwapMeasures.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CClefChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44164;
constexpr std::int32_t kClefPosition = 0x2800;  // between A and B

struct TClefBar {
    TScoreUndoFixture f;
    CStaff* staff = nullptr;
    std::int32_t firstKind = 0;
    std::array<CNoteChunk*, 3> notes{};
    std::array<std::int32_t, 3> firstSteps{};  // each note's step under the staff's first clef
    CClefChunk* clef = nullptr;                // the clef inserted into the second bar, once there

    TClefBar() {
        CSystemManager& manager = *f.part->GetSystemManager();
        staff = manager.GetStaff(0);
        f.Recorder().Begin(kEdit);
        EXPECT_TRUE(staff->MakeStandardStaff(&f.Recorder()));
        notes[0] = staff->GetMeasure(1)->AddNoteAtFraction(&f.Recorder(), 64, 0.125, 0x40, 2);
        notes[1] = staff->GetMeasure(1)->AddNoteAtFraction(&f.Recorder(), 67, 0.5, 0x40, 2);
        notes[2] = staff->GetMeasure(2)->AddNoteAtFraction(&f.Recorder(), 65, 0.25, 0x40, 2);
        EXPECT_TRUE(f.Recorder().End());
        const auto* first = static_cast<const CClefChunk*>(staff->GetMeasure(0)->FindFirstChunkOfKind(kClefKind));
        EXPECT_NE(first, nullptr);
        firstKind = first ? first->GetClefKind() : 0;
        EXPECT_NE(firstKind, CClefChunk::kBass);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_NE(notes[i], nullptr);
            firstSteps[i] = notes[i] ? notes[i]->GetStep() : 0;
        }
    }

    bool InsertBassClef(COperationRecorder& recorder) {
        clef =
            InsertClef(&recorder, *staff->GetMeasure(1), kClefPosition, static_cast<TObjectId>(recorder.NewObjectId()));
        return clef && clef->SetClefWithUndo(&recorder, CClefChunk::kBass);
    }

    // `clefs` names the clef each of A, B and C is read through: 'f' the staff's first clef, 'b' a bass clef.
    void ExpectSpelling(const std::string& clefs) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE(std::string("note ") + static_cast<char>('A' + i));
            const std::int32_t shift =
                clefs[i] == 'b' ? CClefChunk::ReferenceStep(firstKind) - CClefChunk::ReferenceStep(CClefChunk::kBass)
                                : 0;
            EXPECT_EQ(notes[i]->GetStep(), firstSteps[i] + shift);
        }
        // And nothing a pass over each whole staff would spell otherwise.
        const std::vector<std::uint8_t> bytes = SnapshotScore(f.Score());
        for (CStaff* each : f.part->GetSystemManager()->GetStaves())
            each->PropagateClefs();
        EXPECT_EQ(SnapshotScore(f.Score()), bytes);
    }

    // The edit as one undo step, then its undo and redo: the spelling before and after each time, and undo
    // and redo give back the saved bytes.
    void Check(const std::function<bool(COperationRecorder&)>& edit, const std::string& before,
               const std::string& after) {
        ExpectSpelling(before);
        const std::vector<std::uint8_t> bytesBefore = SnapshotScore(f.Score());
        f.Recorder().Begin(kEdit);
        ASSERT_TRUE(edit(f.Recorder()));
        ASSERT_TRUE(f.Recorder().End());
        ExpectSpelling(after);
        const std::vector<std::uint8_t> bytesAfter = SnapshotScore(f.Score());
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(SnapshotScore(f.Score()), bytesBefore);
        ExpectSpelling(before);
        ASSERT_TRUE(f.History().Redo());
        EXPECT_EQ(SnapshotScore(f.Score()), bytesAfter);
        ExpectSpelling(after);
    }
};

TEST(ClefChangeInBarTest, ABassClefBetweenTwoNotesRespellsOnlyTheNotesAfterIt) {
    TClefBar bar;
    bar.Check([&](COperationRecorder& recorder) { return bar.InsertBassClef(recorder); }, "fff", "fbb");
}

TEST(ClefChangeInBarTest, MovesKindsAndDeletionInsideTheBar) {
    const struct {
        const char* name;
        std::function<bool(TClefBar&, COperationRecorder&)> edit;
        const char* after;
    } cases[] = {
        {"clef moved after the second note",
         [](TClefBar& b, COperationRecorder& r) { return b.clef->SetPositionWithUndo(&r, 0x5000); }, "ffb"},
        {"clef moved before the first note",
         [](TClefBar& b, COperationRecorder& r) { return b.clef->SetPositionWithUndo(&r, 0x0800); }, "bbb"},
        {"second note's column moved before the clef",
         [](TClefBar& b, COperationRecorder& r) {
             return b.notes[1]->GetChord()->GetVerticalEvent()->SetPositionWithUndo(&r, 0x2000);
         },
         "ffb"},
        {"clef made a treble clef",
         [](TClefBar& b, COperationRecorder& r) { return b.clef->SetClefWithUndo(&r, b.firstKind); }, "fff"},
        {"clef deleted", [](TClefBar& b, COperationRecorder& r) { return b.clef->Delete(&r); }, "fff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TClefBar bar;
        bar.f.Recorder().Begin(kEdit);
        ASSERT_TRUE(bar.InsertBassClef(bar.f.Recorder()));
        ASSERT_TRUE(bar.f.Recorder().End());
        bar.Check([&](COperationRecorder& recorder) { return c.edit(bar, recorder); }, "fbb", c.after);
    }
}

// Bars trade places (the swap under every part-linking edit): a bar is read through the clef in force at its new
// place, and the bars after either place through the clef the new bar ends with. The second staff is made a
// standard staff with a bass clef at the start of its second bar.
TEST(ClefChangeInBarTest, ABarMovedToAnotherPlaceIsSpeltUnderTheClefInForceThere) {
    const struct {
        const char* name;
        int system;  // of the first staff's bar
        int otherSystem;
        const char* after;
    } cases[] = {
        {"A and B's bar swapped with the bar that opens with the bass clef", 1, 1, "ffb"},
        {"A and B's bar swapped with a bar after the bass clef", 1, 2, "bbf"},
        {"C's bar swapped with a bar after the bass clef", 2, 2, "ffb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TClefBar bar;
        CSystemManager& manager = *bar.f.part->GetSystemManager();
        CStaff* other = manager.GetStaff(1);
        COperationRecorder& recorder = bar.f.Recorder();
        recorder.Begin(kEdit);
        ASSERT_TRUE(other->MakeStandardStaff(&recorder));
        const auto* first = static_cast<const CClefChunk*>(other->GetMeasure(0)->FindFirstChunkOfKind(kClefKind));
        ASSERT_TRUE(first && first->GetClefKind() == bar.firstKind);
        CClefChunk* bass =
            InsertClef(&recorder, *other->GetMeasure(1), 0, static_cast<TObjectId>(recorder.NewObjectId()));
        ASSERT_NE(bass, nullptr);
        ASSERT_TRUE(bass->SetClefWithUndo(&recorder, CClefChunk::kBass));
        ASSERT_TRUE(recorder.End());
        bar.Check(
            [&](COperationRecorder& r) {
                return r.Do(std::make_unique<COpSwapMeasures>(bar.staff, manager.GetSystem(c.system), other,
                                                              manager.GetSystem(c.otherSystem)));
            },
            "fff", c.after);
    }
}

}  // namespace
}  // namespace corv::test
