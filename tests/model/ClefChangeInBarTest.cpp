// Notes keep their spelling (the diatonic step their staff position means under the clef in force), so a clef
// that comes, goes, moves or changes inside a bar, or a column that moves past it, must spell again the notes
// after it and only those, the next bars included, through undo and redo; so must a bar that moves to another
// place of the grid, where another clef is in force. Throughout, the clefs the staves keep (each bar's start
// and end clef, each column's clef, each clef's lists of what it governs) follow, and a load makes the same. On the
// first staff of ScoreUndoFixture made a standard staff: note A at 0x1000 and note B at 0x4000 of the second bar, note
// C at 0x2000 of the third.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/COpSwapMeasures.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/ClefLists.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"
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
        // The clefs kept along the staves as the edit, its undo or its redo left them.
        bool changed = false;
        EXPECT_EQ(CheckClefLists(f.Score(), changed), "");
        for (std::size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE(std::string("note ") + static_cast<char>('A' + i));
            const std::int32_t shift =
                clefs[i] == 'b' ? CClefChunk::ReferenceStep(firstKind) - CClefChunk::ReferenceStep(CClefChunk::kBass)
                                : 0;
            EXPECT_EQ(notes[i]->GetStep(), firstSteps[i] + shift);
            const CVerticalEventChunk* column = notes[i]->GetChord()->GetVerticalEvent();
            const auto* measure = dynamic_cast<const CMeasure*>(&column->GetMeasure()->GetMeasureObject());
            const CClefChunk* governing = column->GetClef() ? column->GetClef() : measure->GetStartClef();
            ASSERT_NE(governing, nullptr);
            EXPECT_EQ(governing->GetClefKind(), clefs[i] == 'b' ? CClefChunk::kBass : firstKind);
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

// The bass clef inside the second bar (of four) governs the rest of the staff: it is in force at the end of
// bars 1 to 3 and at the start of bars 2 and 3, and it governs B's column but not A's, which the bar's start
// clef governs. Deleting it hands all of that back to the staff's first clef.
TEST(ClefChangeInBarTest, AClefInsideABarListsTheBarsAndColumnsItGoverns) {
    TClefBar bar;
    bar.f.Recorder().Begin(kEdit);
    ASSERT_TRUE(bar.InsertBassClef(bar.f.Recorder()));
    ASSERT_TRUE(bar.f.Recorder().End());
    const auto bars = [&](std::initializer_list<int> slots) {
        std::vector<CMeasure*> list;
        for (const int slot : slots)
            list.push_back(bar.staff->GetMeasure(slot));
        return list;
    };
    EXPECT_EQ(bar.clef->GetMeasures(false), bars({2, 3}));
    EXPECT_EQ(bar.clef->GetMeasures(true), bars({1, 2, 3}));
    CVerticalEventChunk* columnA = bar.notes[0]->GetChord()->GetVerticalEvent();
    CVerticalEventChunk* columnB = bar.notes[1]->GetChord()->GetVerticalEvent();
    EXPECT_EQ(columnA->GetClef(), nullptr);
    EXPECT_EQ(columnB->GetClef(), bar.clef);
    const std::vector<CVeBaseChunk*>& events = bar.clef->GetEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), columnB), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), columnA), events.end());

    auto* first = static_cast<CClefChunk*>(bar.staff->GetMeasure(0)->FindFirstChunkOfKind(kClefKind));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetMeasures(false), bars({0, 1}));
    EXPECT_EQ(first->GetMeasures(true), bars({0}));
    bar.f.Recorder().Begin(kEdit);
    ASSERT_TRUE(bar.clef->Delete(&bar.f.Recorder()));
    ASSERT_TRUE(bar.f.Recorder().End());
    EXPECT_EQ(first->GetMeasures(false), bars({0, 1, 2, 3}));
    EXPECT_EQ(first->GetMeasures(true), bars({0, 1, 2, 3}));
    EXPECT_EQ(columnB->GetClef(), nullptr);
}

// Each staff's bars by their start and end clef and each column by its own clef, each clef named by its place
// (staff, bar, position; "-" for none): a load gives the objects new ids.
std::string ClefLinksByPlace(CScore& score) {
    const auto id = [](const CClefChunk* clef) {
        const auto* measure = clef && clef->GetMeasure()
                                  ? dynamic_cast<const CMeasure*>(&clef->GetMeasure()->GetMeasureObject())
                                  : nullptr;
        if (!measure)
            return std::string(clef ? "?" : "-");
        return std::to_string(measure->GetStaff()->GetIndex()) + "/" + std::to_string(measure->GetIndex()) + "@" +
               std::to_string(clef->GetPosition());
    };
    std::string links;
    const auto* part = dynamic_cast<const CPart*>(score.GetPart(0));
    for (const CStaff* staff : part->GetSystemManager()->GetStaves()) {
        for (const CMeasure* measure : staff->GetMeasures()) {
            links += "bar " + id(measure->GetStartClef()) + "-" + id(measure->GetEndClef()) + ":";
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                if (const auto* column = dynamic_cast<const CVeBaseChunk*>(chunk))
                    links += " " + id(column->GetClef());
            }
            links += "\n";
        }
    }
    return links;
}

// A part of two staves and four bars, every bar with columns at 0x1000 and 0x5000: a treble clef opens the
// first staff, a bass clef changes it inside its second bar and an alto clef opens its fourth. The opened score
// keeps the same clefs for the same bars and columns as the saved one.
TEST(ClefChangeInBarTest, AnOpenedScoreKeepsTheClefsOfTheSavedOne) {
    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    std::unique_ptr<CPart> owned = MakeGridPart(2, 4);
    std::int32_t& ids = *owned->GetIdCounter();
    CSystemManager& manager = *owned->GetSystemManager();
    for (int s = 0; s < 2; ++s) {
        for (CMeasure* measure : manager.GetStaff(s)->GetMeasures()) {
            for (const std::int32_t position : {0x1000, 0x5000}) {
                auto* event = new CVerticalEventChunk(++ids);
                event->SetPosition(position);
                event->AttachToMeasure(*measure);
                (new CRestChunk(++ids, CDurationChunk::kQuarter, 0))->SetVerticalEvent(event);
            }
        }
    }
    for (const auto& [bar, position, kind] :
         {std::tuple{0, 0, CClefChunk::kTreble}, {1, 0x3000, CClefChunk::kBass}, {3, 0, CClefChunk::kAlto}}) {
        auto* clef = new CClefChunk(++ids);
        clef->SetPosition(position);
        clef->SetClefKind(kind);
        manager.GetStaff(0)->GetMeasure(bar)->AddChunk(*clef);
    }
    score.AddPart(std::move(owned));
    bool changed = false;
    ASSERT_EQ(CheckClefLists(score, changed), "");
    ASSERT_TRUE(changed);
    CReopenedScore opened(score);
    ASSERT_FALSE(opened.SaveFailed());
    ASSERT_EQ(opened.Status(), ScoreLoadStatus::Loaded);
    EXPECT_EQ(CheckClefLists(opened.Score(), changed), "");
    EXPECT_TRUE(changed);
    EXPECT_EQ(ClefLinksByPlace(opened.Score()), ClefLinksByPlace(score));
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
