// The fingering of a tablature chord: which candidate wins for a hand position, ties, surplus notes, notes the
// strings cannot sound, a search too large to run, and the refingering after a pitch is set, each undoable.

#include "layout/CTabFingeringSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/UndoNames.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/TablatureTestScore.h"

namespace corv {
namespace {

using test::TFrets;
using test::TTablatureScore;
using TPlaces = std::vector<std::pair<std::int32_t, std::int32_t>>;

// (string, fret) of every tablature note of the event, lowest string first.
TPlaces Places(const CVerticalEventChunk& event) {
    std::vector<CTabulatureNoteChunk*> notes;
    event.CollectTabNotes(notes);
    TPlaces places;
    for (const CTabulatureNoteChunk* note : notes)
        places.emplace_back(note->GetString(), note->GetFret());
    std::sort(places.begin(), places.end());
    return places;
}

// Runs the edit as one undo step; undo gives back the bytes of before and redo those of after.
template <typename TEdit>
bool ExpectOneUndoStep(TTablatureScore& f, TEdit edit) {
    const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());
    f.Recorder().Begin(kUndoDeleteSymbol);
    const bool done = edit();
    EXPECT_TRUE(f.Recorder().End());
    const std::vector<std::uint8_t> after = test::SnapshotScore(f.Score());
    if (after != before) {
        EXPECT_TRUE(f.document.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(f.Score()), before);
        EXPECT_TRUE(f.document.m_history.Redo());
        EXPECT_EQ(test::SnapshotScore(f.Score()), after);
    }
    return done;
}

TEST(CTabFingeringSolverTest, TheCheapestRisingAssignmentWins) {
    // Standard tuning 52 57 62 67 71 76.
    const struct {
        const char* name;
        TFrets notes;
        std::int32_t hand;
        TPlaces expected;
    } cases[] = {
        {"an open string costs nothing from the nut", {{0, 5}}, 0, {{1, 0}}},
        // Fret 5 from hand 5 costs 0 + 5 + 5 (the lowest fret); the open string costs the hand's 5.
        {"an open string wins over the hand's fret", {{0, 5}}, 5, {{1, 0}}},
        {"an open string beats frets near the hand", {{0, 19}}, 7, {{4, 0}}},
        {"a chord takes rising strings in pitch order", {{0, 3}, {0, 7}}, 0, {{0, 3}, {1, 2}}},
        {"an E major shape",
         {{0, 0}, {1, 2}, {2, 2}, {3, 1}, {4, 0}, {5, 0}},
         0,
         {{0, 0}, {1, 2}, {2, 2}, {3, 1}, {4, 0}, {5, 0}}},
        // Strings 0 and 1 reach fret 12 without a cost: fret 14 of string 0 costs 1000 more.
        {"a fret past the low strings' limit", {{0, 14}}, 12, {{2, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTablatureScore f;
        CVerticalEventChunk* event = f.AddEvent(*f.tab->GetMeasure(0), 0x1000);
        f.AddStem(*event, 0, CDurationChunk::kQuarter, c.notes);
        CTabFingeringSolver solver;
        EXPECT_TRUE(ExpectOneUndoStep(f, [&] { return solver.Solve(&f.Recorder(), *event, c.hand); }));
        EXPECT_EQ(Places(*event), c.expected);
    }
}

TEST(CTabFingeringSolverTest, TiesGoToTheFirstCandidateAndTheHandComesFromTheChordBefore) {
    TTablatureScore f;
    // Two strings tuned alike: 55 costs 9 on either, and the lower string comes first.
    f.tabClef->SetStringPitches({52, 52, 62, 67, 71, 76});
    CMeasure& measure = *f.tab->GetMeasure(0);
    CVerticalEventChunk* before = f.AddEvent(measure, 0x1000);
    f.AddStem(*before, 0, CDurationChunk::kQuarter, {{3, 0}, {4, 5}, {5, 7}});
    CVerticalEventChunk* event = f.AddEvent(measure, 0x2000);
    CTabulatureNoteChunk* note = f.AddStem(*event, 0, CDurationChunk::kQuarter, {{1, 3}})->GetNotes()[0];
    CTabFingeringSolver solver;
    ASSERT_TRUE(ExpectOneUndoStep(f, [&] { return solver.Solve(&f.Recorder(), *event, 0); }));
    ASSERT_EQ(solver.GetCandidates().size(), 6u);
    EXPECT_EQ(solver.GetCandidates()[0].cost, 9);
    EXPECT_EQ(solver.GetCandidates()[1].cost, 9);
    EXPECT_EQ(solver.GetBest(), &solver.GetCandidates()[0]);
    EXPECT_EQ(Places(*event), (TPlaces{{0, 3}}));

    // Without a hand given, the chord before holds the hand at fret 5: 79 is then cheapest at string 5 fret 3
    // (|5 - 3| + 3 + 3 = 8) rather than at fret 8 of string 4 (3 + 8 + 8 = 19).
    note->SetParam(CTabulatureNoteChunk::kParamString, 5);
    note->SetParam(CTabulatureNoteChunk::kParamFret, 3);
    EXPECT_EQ(before->GetHandPosition(), 5);
    ASSERT_TRUE(ExpectOneUndoStep(f, [&] { return event->AssignTabFingering(&f.Recorder()); }));
    EXPECT_EQ(Places(*event), (TPlaces{{5, 3}}));
}

TEST(CTabFingeringSolverTest, SurplusNotesAreDeletedOutOfRangeFirst) {
    TTablatureScore f;
    CVerticalEventChunk* event = f.AddEvent(*f.tab->GetMeasure(0), 0x1000);
    // Seven notes on six strings: 101 lies past the top string's fret 24 (100) and goes although 100 stays.
    f.AddStem(*event, 0, CDurationChunk::kQuarter, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 25}});
    f.AddStem(*event, 1, CDurationChunk::kQuarter, {{4, 0}, {5, 24}});
    CTabFingeringSolver solver;
    EXPECT_TRUE(ExpectOneUndoStep(f, [&] { return solver.Solve(&f.Recorder(), *event, 0); }));
    std::vector<std::int32_t> keys;
    for (const CTabulatureNoteChunk* note : solver.GetNotes())
        keys.push_back(note->GetMidiKey(false));
    EXPECT_EQ(keys, (std::vector<std::int32_t>{52, 57, 62, 67, 71, 100}));
    EXPECT_EQ(Places(*event), (TPlaces{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 24}}));
    EXPECT_EQ(solver.GetCandidates().size(), 1u);
}

TEST(CTabFingeringSolverTest, ANoteBelowItsStringCostsEveryCandidateAndKeepsTheFingerboard) {
    TTablatureScore f;
    CVerticalEventChunk* event = f.AddEvent(*f.tab->GetMeasure(0), 0x1000);
    // Two notes of pitch 52 in two voices: one of them must go on a higher string, below its open pitch.
    f.AddStem(*event, 0, CDurationChunk::kQuarter, {{0, 0}});
    f.AddStem(*event, 1, CDurationChunk::kQuarter, {{0, 0}});
    CTabFingeringSolver solver;
    ASSERT_TRUE(ExpectOneUndoStep(f, [&] { return solver.Solve(&f.Recorder(), *event, 0); }));
    for (const FingeringCandidate& candidate : solver.GetCandidates())
        EXPECT_GE(candidate.cost, 10000);
    const FingeringCandidate& best = *solver.GetBest();
    EXPECT_EQ(best.frets[0], 0);
    EXPECT_EQ(best.frets[1], -5);
    // Equal pitches put the note of the higher voice first, so voice 1 keeps the open string. The fret is saved
    // in one byte and never leaves 0..99: the other note sits on string 1 at fret 0.
    auto* low = dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceChunk(1))->GetNotes()[0];
    EXPECT_EQ(best.notes[0], low);
    EXPECT_EQ(Places(*event), (TPlaces{{0, 0}, {1, 0}}));
}

TEST(CTabFingeringSolverTest, ASearchPastTheBudgetLeavesTheChordAsItIs) {
    const struct {
        const char* name;
        std::int32_t lines;
        bool solved;
    } cases[] = {
        {"six notes on 16 strings", 16, true},
        {"six notes on 40 strings", 40, false},
        {"more strings than a note can be saved on", 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTablatureScore f;
        f.tab->GetMeasure(0)->SetParam(4, c.lines);
        CVerticalEventChunk* event = f.AddEvent(*f.tab->GetMeasure(0), 0x1000);
        f.AddStem(*event, 0, CDurationChunk::kQuarter, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}});
        const TPlaces before = Places(*event);
        CTabFingeringSolver solver;
        EXPECT_EQ(ExpectOneUndoStep(f, [&] { return solver.Solve(&f.Recorder(), *event, 0); }), c.solved);
        if (!c.solved) {
            EXPECT_EQ(Places(*event), before);
            EXPECT_TRUE(solver.GetCandidates().empty());
        }
    }
}

TEST(CTabFingeringSolverTest, SettingAPitchRefingersTheChord) {
    TTablatureScore f;
    CVerticalEventChunk* event = f.AddEvent(*f.tab->GetMeasure(0), 0x1000);
    CTabulatureStemChunk* stem = f.AddStem(*event, 0, CDurationChunk::kQuarter, {{0, 5}, {1, 5}});
    CTabulatureNoteChunk* note = stem->GetNotes()[0];
    // 64 lands on string 0 at fret 12; the chord (62, 64) is then cheapest on strings 1 and 2.
    ASSERT_TRUE(ExpectOneUndoStep(f, [&] { return note->SetMidiKeyWithUndo(64, &f.Recorder()); }));
    EXPECT_EQ(note->GetMidiKey(false), 64);
    EXPECT_EQ(Places(*event), (TPlaces{{1, 5}, {2, 2}}));
    // A key no string takes leaves the note where it is, and the chord is fingered all the same.
    EXPECT_TRUE(ExpectOneUndoStep(f, [&] { return note->SetMidiKeyWithUndo(40, &f.Recorder()); }));
    EXPECT_FALSE(note->SetMidiKeyWithUndo(128, &f.Recorder()));
    EXPECT_EQ(Places(*event), (TPlaces{{1, 5}, {2, 2}}));
}

}  // namespace
}  // namespace corv
