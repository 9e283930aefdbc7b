// The measure's walkers over its chunk list: voices deleted by slot or all at once, empty columns removed,
// lyric lines inserted and deleted, and the passes over its chords (head kinds, half beams, articulations, stems
// of the even voices), each as one edit whose undo and redo give back the saved bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44040;

// Takes the last vertical event, which is the fixture's rest column as long as the bar has no
// later one. Null when the bar has none left, so callers check before they use it.
CVerticalEventChunk* RestColumn(CMeasure& measure) {
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    return events.empty() ? nullptr : events.back();
}

// Staff 0 of system 0: a column of two rests carrying the lyric "la" on line 0.
CMeasure& FirstBar(TScoreUndoFixture& f) {
    return *f.part->GetSystemManager()->GetSystem(0)->GetMeasure(0);
}

// Deleting voices and deleting columns are separate passes: clearing each voice leaves an empty
// column behind, and a second pass has to take it away.
TEST(MeasureBulkEditsTest, VoicesAndEmptyColumnsGo) {
    const struct {
        const char* name;
        std::function<bool(CMeasure&, COperationRecorder&)> edit;
        int columns;     // vertical events left
        int voicesLeft;  // voices of the rest column, -1 when it went
    } cases[] = {
        {"the second voice of every column",
         [](CMeasure& m, COperationRecorder& r) { return m.DeleteVoiceWithUndo(&r, 1); }, 1, 1},
        {"every voice, the columns stay",
         [](CMeasure& m, COperationRecorder& r) { return m.DeleteAllVoicesWithUndo(&r); }, 1, 0},
        {"every voice, then the empty columns",
         [](CMeasure& m, COperationRecorder& r) {
             // Both passes run inside one callback, so a single undo has to bring back the column
             // together with its rests. The second runs only if the first succeeds.
             return m.DeleteAllVoicesWithUndo(&r) && m.RemoveEmptyVerticalEventsWithUndo(&r);
         },
         0, -1},
        {"chunks without content",
         [](CMeasure& m, COperationRecorder& r) {
             // The general pass for empty chunks has to reach the same end as the one for vertical
             // events above.
             return m.DeleteAllVoicesWithUndo(&r) && m.DeleteEmptyChunksWithUndo(&r);
         },
         0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh score for each case, since the deletions would otherwise add up.
        TScoreUndoFixture f;
        CMeasure& measure = FirstBar(f);
        // The check ends with the edit in force, so the expectations after it see the edited bar
        // and not the restored one.
        CheckEditUndoRedo(f, kEdit, [&] { return c.edit(measure, f.Recorder()); });
        EXPECT_EQ(measure.CountVerticalEvents(), c.columns);
        // A case marked -1 has no column left to ask for its voices.
        if (c.voicesLeft >= 0) {
            ASSERT_NE(RestColumn(measure), nullptr);
            EXPECT_EQ(RestColumn(measure)->CountVoices(false), c.voicesLeft);
        }
    }
}

TEST(MeasureBulkEditsTest, ALastVoiceTakesItsColumnAlong) {
    TScoreUndoFixture f;
    // System 1 holds one rest per column.
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    // Slot 0 is the column's only voice here. Unlike DeleteAllVoicesWithUndo, which leaves the
    // column standing, this call removes it as well.
    CheckEditUndoRedo(f, kEdit, [&] { return measure.DeleteVoiceWithUndo(&f.Recorder(), 0); });
    EXPECT_EQ(measure.CountVerticalEvents(), 0);
}

TEST(MeasureBulkEditsTest, LyricLinesMoveDownAndUp) {
    TScoreUndoFixture f;
    CMeasure& measure = FirstBar(f);
    // The count is brought up to date once by hand before it is first read. The later reads rely
    // on the edits to keep it current.
    measure.UpdateLyricLineCount();
    EXPECT_EQ(measure.GetLyricLineCount(), 1);
    EXPECT_FALSE(measure.IsLyricLineEmpty(0));

    CheckEditUndoRedo(f, kEdit, [&] { return measure.InsertLyricLineWithUndo(&f.Recorder(), 0); });
    EXPECT_TRUE(measure.IsLyricLineEmpty(0));
    EXPECT_EQ(RestColumn(measure)->GetLyric(1).GetText(), "la");
    EXPECT_EQ(measure.GetLyricLineCount(), 2);

    CheckEditUndoRedo(f, kEdit, [&] { return measure.DeleteLyricLineWithUndo(&f.Recorder(), 0); });
    EXPECT_EQ(RestColumn(measure)->GetLyric(0).GetText(), "la");
    EXPECT_EQ(measure.GetLyricLineCount(), 1);
    // A line past the last one is empty; deleting it changes nothing.
    EXPECT_TRUE(measure.IsLyricLineEmpty(3));
}

// Each case runs one pass over two chords and reads back one property of each as text, so that
// numbers and flags fit the same table. In the selection cases the second chord shows that an
// unselected chord is left alone; its half beam value of 1 is also what the toggle turned to 0 on
// the first.
TEST(MeasureBulkEditsTest, ChordPassesReachTheChordsTheyName) {
    const struct {
        const char* name;
        bool selectFirst;
        std::function<bool(CMeasure&, COperationRecorder&)> edit;
        std::function<std::string(const CStemChunk&)> state;
        std::string first, second;
    } cases[] = {
        {"head kind of the selection", true,
         [](CMeasure& m, COperationRecorder& r) { return m.SetHeadKindOfSelectionWithUndo(&r, 3); },
         [](const CStemChunk& c) { return std::to_string(c.GetNotes().front()->GetHeadKind()); }, "3", "0"},
        {"head kind of every chord", false,
         [](CMeasure& m, COperationRecorder& r) { return m.SetHeadKindWithUndo(&r, nullptr, 2); },
         [](const CStemChunk& c) { return std::to_string(c.GetNotes().back()->GetHeadKind()); }, "2", "2"},
        {"half beams of the selection", true,
         [](CMeasure& m, COperationRecorder& r) { return m.ToggleHalfBeamsOfSelectionWithUndo(&r); },
         [](const CStemChunk& c) { return std::to_string(c.GetParam(CStemChunk::kParamHalfBeam)); }, "0", "1"},
        {"an articulation of the selection", true,
         [](CMeasure& m, COperationRecorder& r) { return m.ChangeArticulationOfSelectionWithUndo(&r, 1, true); },
         [](const CStemChunk& c) { return std::to_string(c.GetArticulations().HasAbove()); }, "1", "0"},
        {"stems of the even voices", false,
         [](CMeasure& m, COperationRecorder& r) { return m.FlipEvenVoiceStemsWithUndo(&r); },
         [](const CStemChunk& c) { return std::to_string(c.GetStoredStemLength() < 0); }, "0", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CMeasure& measure = *f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
        // The chords get positions of their own, apart from each other, and are added before the
        // checked edit begins, so undo must leave them in place.
        CStemChunk* first = f.AddChord(measure, 0x1800, 64);
        CStemChunk* second = f.AddChord(measure, 0x2800, 64);
        // The second chord sits in voice 1, which the even-voice pass flips.
        ASSERT_TRUE(second->SetVoiceWithUndo(nullptr, 1));
        // Only the first chord is ever selected. The passes over the whole bar run with no
        // selection at all.
        if (c.selectFirst)
            first->Select();
        CheckEditUndoRedo(f, kEdit, [&] { return c.edit(measure, f.Recorder()); });
        EXPECT_EQ(c.state(*first), c.first);
        EXPECT_EQ(c.state(*second), c.second);
    }
}

TEST(MeasureBulkEditsTest, ArticulationsOfTheSelectionAreCleared) {
    TScoreUndoFixture f;
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    CStemChunk* chord = f.AddChord(measure, 0x1800, 64);
    // Without a recorder the articulation is part of the starting state, and the checked step
    // holds nothing but the clearing. The same arguments set the mark above the chord in the table
    // of the previous test.
    ASSERT_TRUE(chord->ChangeArticulationWithUndo(nullptr, 1, true));
    chord->Select();
    CheckEditUndoRedo(f, kEdit, [&] { return measure.ClearArticulationsOfSelectionWithUndo(&f.Recorder()); });
    EXPECT_FALSE(chord->GetArticulations().HasAbove());
}

TEST(MeasureBulkEditsTest, UsedKeysAreMarkedFromTheKeysTheClefGives) {
    TScoreUndoFixture f;
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    ASSERT_TRUE(measure.GetStaff()->MakeStandardStaff(nullptr));
    CStemChunk* chord = f.AddChord(measure, 0x1800, 64);
    // Fills the cached keys that both the expectation and MarkUsedKeys are compared by; it has to
    // come after the staff has its clef and the chord is in place.
    measure.RefreshNoteKeys();
    // Keeps the cached keys below the array's size before they are used as indexes.
    for (const CNoteChunk* note : chord->GetNotes())
        ASSERT_LT(note->GetCachedMidiKey(), 128);
    // The rests of the fixture's column have no keys.
    std::array<bool, 128> expected{};
    for (const CNoteChunk* note : chord->GetNotes())
        expected[static_cast<std::size_t>(note->GetCachedMidiKey())] = true;
    std::array<bool, 128> flags{};
    measure.MarkUsedKeys(flags);
    // Comparing the whole array also catches a key marked without a note.
    EXPECT_EQ(flags, expected);
    // The fixture's rest column and the chord's own: the rests were in the bar while the keys were
    // marked.
    EXPECT_EQ(measure.CountVerticalEvents(), 2);
}

}  // namespace
}  // namespace corv::test
