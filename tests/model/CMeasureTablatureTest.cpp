// Adding tablature notes at a fraction of the bar: the event at that time or a new one, a tablature stem of the
// decoded value in voice 0 or 1, and the fret on the string; refused where the slot or the string is taken.

#include <gtest/gtest.h>

#include <vector>

#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/TablatureTestScore.h"

namespace corv {
namespace {

TEST(CMeasureTablatureTest, TabNotesAddAtAFractionAsOneUndoStepOrAreRefused) {
    test::TTablatureScore f;
    CMeasure& measure = *f.tab->GetMeasure(0);
    COperationRecorder* rec = &f.Recorder();
    const struct {
        const char* name;
        std::int32_t string, fret;
        double fraction;
        std::uint32_t bits;
        int voice;
        bool added;
        std::size_t notesInStem;
    } cases[] = {
        {"a half at the start", 0, 0, 0.0, 0x100, 0, true, 1},
        {"a half at the start in voice 1", 1, 0, 0.0, 0x100, 1, true, 1},
        {"a new event and stem half way", 2, 5, 0.5, 0x80, 0, true, 1},
        {"another string of that stem", 4, 0, 0.5, 0x80, 0, true, 2},
        {"a dotted value in voice 1", 0, 3, 0.5, 0x180, 1, true, 1},
        {"a string already holding a note", 2, 7, 0.5, 0x80, 0, false, 0},
        {"another value in the taken slot", 1, 7, 0.5, 0x40, 0, false, 0},
        {"voice 2 is no tablature voice", 1, 7, 0.5, 0x80, 2, false, 0},
        {"a fret past 99", 1, 100, 0.25, 0x80, 0, false, 0},
        {"a string past the staff", 6, 1, 0.25, 0x80, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());
        rec->Begin(kUndoDeleteSymbol);
        CTabulatureNoteChunk* note = measure.AddTabNoteAtFraction(rec, c.string, c.fret, c.fraction, c.bits, c.voice);
        rec->End();
        measure.RecalcEventTimes(false);
        if (!c.added) {
            EXPECT_EQ(note, nullptr);
            EXPECT_EQ(test::SnapshotScore(f.Score()), before);
            continue;
        }
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetString(), c.string);
        EXPECT_EQ(note->GetFret(), c.fret);
        EXPECT_EQ(note->GetTabStem()->GetVoice(), c.voice);
        EXPECT_EQ(note->GetTabStem()->GetNotes().size(), c.notesInStem);
        EXPECT_EQ(note->GetMidiKey(false), measure.GetTabStringPitch(c.string, c.fret));
        const std::vector<std::uint8_t> after = test::SnapshotScore(f.Score());
        ASSERT_TRUE(f.document.m_history.Undo());
        measure.RecalcEventTimes(false);
        EXPECT_EQ(test::SnapshotScore(f.Score()), before);
        ASSERT_TRUE(f.document.m_history.Redo());
        measure.RecalcEventTimes(false);
        EXPECT_EQ(test::SnapshotScore(f.Score()), after);
    }
    // The clef and the events at the start and half way.
    EXPECT_EQ(measure.GetChunks().size(), 3U);
}

}  // namespace
}  // namespace corv
