// A bar's clef edits on the first staff of ScoreUndoFixture made a standard staff (one treble clef at the start
// of its first bar): useless clefs removed, the clef at a bar's start given a kind, a bar's own leading clef and
// key handed to the next bar, and a clef made to govern a range. Each edit is one undo step that undo and redo
// take back and forth to the saved bytes, and no pass over the staff spells any note otherwise afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CClefChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44164;
constexpr std::int32_t kTreble = CClefChunk::kTreble;
constexpr std::int32_t kBass = CClefChunk::kBass;

struct TClefStaff {
    TScoreUndoFixture f;
    CStaff* staff = nullptr;
    CNoteChunk* note = nullptr;  // at the middle of the second bar

    TClefStaff() {
        staff = f.part->GetSystemManager()->GetStaff(0);
        f.Recorder().Begin(kEdit);
        EXPECT_TRUE(staff->MakeStandardStaff(&f.Recorder()));
        note = staff->GetMeasure(1)->AddNoteAtFraction(&f.Recorder(), 64, 0.5, 0x40, 2);
        EXPECT_TRUE(f.Recorder().End());
        EXPECT_NE(note, nullptr);
    }

    CMeasure& Bar(int system) const { return *staff->GetMeasure(system); }

    // Set-up without a step of its own: a clef of the kind at the position of a bar.
    CClefChunk* Put(int system, std::int32_t position, std::int32_t kind) {
        f.Recorder().Begin(kEdit);
        CClefChunk* clef =
            InsertClef(&f.Recorder(), Bar(system), position, static_cast<TObjectId>(f.Recorder().NewObjectId()));
        EXPECT_NE(clef, nullptr);
        if (clef && kind != clef->GetClefKind()) {
            EXPECT_TRUE(clef->SetClefWithUndo(&f.Recorder(), kind));
        }
        EXPECT_TRUE(f.Recorder().End());
        return clef;
    }

    // The staff's clefs as "bar@position:kind" and the key signatures bars own as "bar:Kcount".
    std::string Layout() const {
        std::ostringstream text;
        for (int system = 0; system < staff->GetMeasureCount(); ++system) {
            for (const CMeasureChunk* chunk : Bar(system).GetChunks()) {
                if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                    text << system << "@" << std::hex << clef->GetPosition() << std::dec << ":" << clef->GetClefKind()
                         << " ";
            }
            if (Bar(system).OwnsKeySignature())
                text << system << ":K" << int(Bar(system).GetKeySignature()->GetCount()) << " ";
        }
        return text.str();
    }

    // The notes are spelt as a pass over the whole staff spells them.
    void ExpectSpelt() {
        const std::vector<std::uint8_t> bytes = SnapshotScore(f.Score());
        staff->PropagateClefs();
        EXPECT_EQ(SnapshotScore(f.Score()), bytes);
    }
};

TEST(MeasureClefEditsTest, EachEditLeavesTheClefsItNamesAndUndoRedoGiveTheBytes) {
    const struct {
        const char* name;
        std::function<void(TClefStaff&)> setUp;
        std::function<bool(TClefStaff&, COperationRecorder&)> edit;
        const char* before;
        const char* after;
    } cases[] = {
        {"a treble clef at a bar's start after a treble clef goes; one inside the bar stays",
         [](TClefStaff& s) {
             s.Put(1, 0, kTreble);
             s.Put(1, 0x1000, kTreble);
         },
         [](TClefStaff& s, COperationRecorder& r) { return s.Bar(1).RemoveUselessClefs(&r); }, "0@0:1 1@0:1 1@1000:1 ",
         "0@0:1 1@1000:1 "},
        {"a bass clef at a bar's start after a treble clef stays, its repeat in the next bar goes",
         [](TClefStaff& s) {
             s.Put(1, 0, kBass);
             s.Put(2, 0, kBass);
         },
         [](TClefStaff& s, COperationRecorder& r) { return s.staff->RemoveUselessClefs(&r); }, "0@0:1 1@0:2 2@0:2 ",
         "0@0:1 1@0:2 "},
        {"a bar under a carried treble clef starts with a bass clef of its own", [](TClefStaff&) {},
         [](TClefStaff& s, COperationRecorder& r) {
             const CClefChunk* clef = s.Bar(1).SetStartClefKindWithUndo(&r, kBass);
             return clef && clef->GetMeasure() == &s.Bar(1);
         },
         "0@0:1 ", "0@0:1 1@0:2 "},
        {"the first bar's own clef takes the kind", [](TClefStaff&) {},
         [](TClefStaff& s, COperationRecorder& r) { return s.Bar(0).SetStartClefKindWithUndo(&r, kBass) != nullptr; },
         "0@0:1 ", "0@0:2 "},
        {"a bar's own clef and key go to the next bar",
         [](TClefStaff& s) {
             s.Put(1, 0, kBass);
             s.f.Recorder().Begin(kEdit);
             CKeySignatureChunk* key =
                 InsertKeySignature(&s.f.Recorder(), static_cast<TObjectId>(s.f.Recorder().NewObjectId()), s.Bar(1));
             EXPECT_TRUE(key && key->SetKeyWithUndo(&s.f.Recorder(), 2, CKeySignatureChunk::kSharps, true));
             EXPECT_TRUE(s.f.Recorder().End());
         },
         [](TClefStaff& s, COperationRecorder& r) { return s.Bar(1).MoveOwnClefAndKeyTo(&r, s.Bar(2)); },
         "0@0:1 1@0:2 1:K2 ", "0@0:1 2@0:2 2:K2 "},
        {"a bass clef governs a range inside the bar, the treble clef comes back after it", [](TClefStaff&) {},
         [](TClefStaff& s, COperationRecorder& r) {
             const CClefChunk* clef = s.Bar(1).SetClefRangeWithUndo(&r, kBass, 0x2000, 0x5000);
             return clef && clef->GetPosition() == 0x2000;
         },
         "0@0:1 ", "0@0:1 1@2000:2 1@5000:1 "},
        {"a bass clef governs the rest of the bar, the treble clef comes back in the next bar", [](TClefStaff&) {},
         [](TClefStaff& s, COperationRecorder& r) {
             return s.Bar(1).SetClefRangeWithUndo(&r, kBass, 0x2000, -1) != nullptr;
         },
         "0@0:1 ", "0@0:1 1@2000:2 2@0:1 "},
        {"a bass clef governs the whole bar before a bar that opens with a treble clef of its own",
         [](TClefStaff& s) { s.Put(2, 0, kTreble); },
         [](TClefStaff& s, COperationRecorder& r) { return s.Bar(1).SetClefRangeWithUndo(&r, kBass, -1, -1); },
         "0@0:1 2@0:1 ", "0@0:1 1@0:2 2@0:1 "},
        {"a treble range over a bass clef deletes it and gives the bass clef back at its end",
         [](TClefStaff& s) { s.Put(1, 0x3000, kBass); },
         [](TClefStaff& s, COperationRecorder& r) {
             // The treble clef is in force at 0x2000 already: nothing is inserted there.
             return s.Bar(1).SetClefRangeWithUndo(&r, kTreble, 0x2000, 0x5000) == nullptr;
         },
         "0@0:1 1@3000:2 ", "0@0:1 1@5000:2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TClefStaff s;
        c.setUp(s);
        EXPECT_EQ(s.Layout(), c.before);
        const std::vector<std::uint8_t> bytesBefore = SnapshotScore(s.f.Score());
        s.f.Recorder().Begin(kEdit);
        EXPECT_TRUE(c.edit(s, s.f.Recorder()));
        ASSERT_TRUE(s.f.Recorder().End());
        EXPECT_EQ(s.Layout(), c.after);
        s.ExpectSpelt();
        const std::vector<std::uint8_t> bytesAfter = SnapshotScore(s.f.Score());
        ASSERT_TRUE(s.f.History().Undo());
        EXPECT_EQ(SnapshotScore(s.f.Score()), bytesBefore);
        ASSERT_TRUE(s.f.History().Redo());
        EXPECT_EQ(SnapshotScore(s.f.Score()), bytesAfter);
        s.ExpectSpelt();
    }
}

// Without a step to record, nothing is recorded: the bar starts with the kind already.
TEST(MeasureClefEditsTest, ABarThatStartsWithTheKindAlreadyIsLeftAsItIs) {
    TClefStaff s;
    const int steps = s.f.History().GetUndoCount();
    s.f.Recorder().Begin(kEdit);
    const CClefChunk* clef = s.Bar(2).SetStartClefKindWithUndo(&s.f.Recorder(), kTreble);
    s.f.Recorder().End();
    EXPECT_EQ(clef, s.Bar(0).FindStartClefChunk());
    EXPECT_EQ(s.f.History().GetUndoCount(), steps);
    EXPECT_EQ(s.Layout(), "0@0:1 ");
}

// A clef put at a bar's start directly, as the staff does for a system start, spells the notes after it.
TEST(MeasureClefEditsTest, AStartClefPutDirectlySpellsTheBarAgain) {
    TClefStaff s;
    const std::int32_t trebleStep = s.note->GetStep();
    CClefChunk model(0);
    model.SetClefKind(kBass);
    const CClefChunk* clef = s.Bar(1).InsertStartClef(model, s.f.document.Next());
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(s.Layout(), "0@0:1 1@0:2 ");
    EXPECT_EQ(s.note->GetStep(), trebleStep + CClefChunk::ReferenceStep(kTreble) - CClefChunk::ReferenceStep(kBass));
    s.ExpectSpelt();
}

}  // namespace
}  // namespace corv::test
