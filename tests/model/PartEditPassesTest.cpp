// The part's editing passes over its selection: each reaches the selected chords on every staff and leaves the
// unselected chord alone, records into the caller's undo step, and undo and redo give back the saved bytes.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/COperationHistory.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "spans/CBeamChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// The chords of one staff's bar: a chord of two heads at the start, two chords sharing the second beat, an
// eighth on the third, all selected; and an unselected chord on the fourth beat that no pass may change.
struct TStaffChords {
    CStemChunk* wide = nullptr;
    CStemChunk* upper = nullptr;
    CStemChunk* lower = nullptr;
    CStemChunk* eighth = nullptr;
    CStemChunk* untouched = nullptr;
    // The order keys of the second beat's two chords as built.
    std::pair<int, int> keys;
    // The eighth's half-beam direction and stem as built.
    int halfBeam = 0;
    std::int32_t eighthStem = 0;
};

// One part of two staves, one bar each, with the same chords on both; the wide chord and the unselected one
// carry a staccato and a voice of their own.
struct TFixture {
    CScoreBuilder b;
    std::array<TStaffChords, 2> staves;

    TFixture() {
        b.AddPart(2, 1);
        for (int s = 0; s < 2; ++s) {
            TStaffChords& c = staves[static_cast<std::size_t>(s)];
            c.wide = &b.Chord(s, 0, 0, 4, {kE4, kC5});
            c.upper = &b.Chord(s, 0, 0x2000, 4, {kC5});
            c.lower = &b.Chord(s, 0, 0x2000, 4, {kE4});
            c.eighth = &b.Chord(s, 0, 0x4000, 5, {kG4});
            c.untouched = &b.Chord(s, 0, 0x6000, 4, {kG4});
            for (CStemChunk* chord : {c.wide, c.untouched}) {
                CStemArticulations articulations = chord->GetArticulations();
                articulations.bytes[CStemArticulations::kStaccato] = 1;
                chord->SetArticulations(articulations);
                chord->SetPermanentVoice(1);
            }
        }
        b.Finish();
        for (TStaffChords& c : staves) {
            c.keys = {c.upper->GetOrderKey(), c.lower->GetOrderKey()};
            c.halfBeam = c.eighth->GetParam(CStemChunk::kParamHalfBeam);
            c.eighthStem = c.eighth->GetStoredStemLength();
        }
        for (const TStaffChords& c : staves)
            for (CStemChunk* chord : {c.wide, c.upper, c.lower, c.eighth})
                chord->Select();
    }
};

// What a pass may change of a chord, as one text.
std::string Describe(const CStemChunk& chord) {
    std::string text = "heads " + std::to_string(chord.GetNotes().size()) + " key " +
                       std::to_string(chord.GetOrderKey()) + " half " +
                       std::to_string(chord.GetParam(CStemChunk::kParamHalfBeam)) + " voice " +
                       std::to_string(chord.GetPermanentVoice()) + " art";
    for (int byte = 0; byte < CStemArticulations::kCount; ++byte)
        text += " " + std::to_string(chord.GetArticulations().Signed(byte));
    return text;
}

// The chords of the staff's bar, in event and voice order.
std::vector<const CStemChunk*> ChordsOf(const CMeasure& measure) {
    std::vector<const CStemChunk*> chords;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    chords.push_back(chord);
    return chords;
}

constexpr std::int32_t kEditorStep = 44099;
constexpr std::int32_t kBeamNotesStep = 44016;
constexpr int kAccentKind = 3;  // the articulation change that sets byte 1 (accent)

TEST(PartEditPassesTest, EachPassChangesTheSelectedChordsOfEveryStaffAndUndoRedoGiveTheBytes) {
    struct TCase {
        const char* name;
        std::function<bool(CPart&, COperationRecorder*)> pass;
        bool answer;
        // What the pass must have done to one staff's chords (the unselected one is checked for every row).
        std::function<void(TFixture&, const TStaffChords&)> check;
    };
    const TCase cases[] = {
        // The selected chords of one head cannot be split, which the pass reports.
        {"split voices", [](CPart& p, COperationRecorder* r) { return p.SplitVoices(r); }, false,
         [](TFixture&, const TStaffChords& c) {
             EXPECT_EQ(c.wide->GetNotes().size(), 1U);
             EXPECT_EQ(c.wide->GetVerticalEvent()->CountVoices(false), 2);
             EXPECT_EQ(c.upper->GetNotes().size(), 1U);
         }},
        {"flip stems", [](CPart& p, COperationRecorder* r) { return p.FlipSelectedStems(r); }, true,
         [](TFixture&, const TStaffChords& c) { EXPECT_EQ(c.eighth->GetStoredStemLength(), -c.eighthStem); }},
        {"default voices", [](CPart& p, COperationRecorder* r) { return p.SetDefaultVoices(r); }, true,
         [](TFixture&, const TStaffChords& c) { EXPECT_EQ(c.wide->GetPermanentVoice(), -1); }},
        {"swap stems", [](CPart& p, COperationRecorder* r) { return p.SwapStems(r); }, true,
         [](TFixture&, const TStaffChords& c) {
             const std::pair<int, int> keys{c.upper->GetOrderKey(), c.lower->GetOrderKey()};
             EXPECT_NE(keys, c.keys);
         }},
        {"half-beam direction", [](CPart& p, COperationRecorder* r) { return p.ChangeHalfBeamDirection(r); }, true,
         [](TFixture&, const TStaffChords& c) {
             EXPECT_EQ(c.eighth->GetParam(CStemChunk::kParamHalfBeam), c.halfBeam == 0 ? 1 : 0);
         }},
        {"delete articulations", [](CPart& p, COperationRecorder* r) { return p.DeleteSelectedArticulations(r); }, true,
         [](TFixture&, const TStaffChords& c) {
             EXPECT_EQ(c.wide->GetArticulations().Signed(CStemArticulations::kStaccato), 0);
         }},
        {"change articulation",
         [](CPart& p, COperationRecorder* r) { return p.ChangeArticulation(r, kAccentKind, true); }, true,
         [](TFixture&, const TStaffChords& c) {
             for (const CStemChunk* chord : {c.wide, c.upper, c.lower, c.eighth})
                 EXPECT_EQ(chord->GetArticulations().Signed(CStemArticulations::kAccent), -1);
         }},
        // Every staff moves its selected heads down a step; the pass answers the staff count.
        {"edit shape and position",
         [](CPart& p, COperationRecorder* r) { return p.EditShapeAndPosition(r, -1, 0) == 2; }, true,
         [](TFixture&, const TStaffChords& c) {
             EXPECT_EQ(c.wide->GetLowestNote()->GetPitch() & 0xFFFF, (kE4 & 0xFFFF) - 1);
             EXPECT_EQ(c.eighth->GetLowestNote()->GetPitch() & 0xFFFF, (kG4 & 0xFFFF) - 1);
         }},
        {"delete selection", [](CPart& p, COperationRecorder* r) { return p.DeleteSelectionWithUndo(r); }, true,
         [](TFixture& f, const TStaffChords& c) {
             const CMeasure* bar = c.untouched->GetMeasure();
             ASSERT_NE(bar, nullptr);
             EXPECT_EQ(ChordsOf(*bar), std::vector<const CStemChunk*>{c.untouched});
             EXPECT_EQ(f.b.Part().GetSystemManager()->GetSystemCount(), 1);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFixture f;
        CTestEditDocument& document = f.b.Document();
        std::array<std::string, 2> untouched;
        for (std::size_t s = 0; s < 2; ++s)
            untouched[s] = Describe(*f.staves[s].untouched);
        const std::vector<std::uint8_t> before = SnapshotScore(f.b.Score());
        const int steps = document.m_history.GetUndoCount();

        document.m_recorder.Begin(kEditorStep);
        EXPECT_EQ(c.pass(f.b.Part(), &document.m_recorder), c.answer);
        ASSERT_TRUE(document.m_recorder.End());
        ASSERT_EQ(document.m_history.GetUndoCount(), steps + 1);
        EXPECT_EQ(document.m_history.GetCurrent()->GetUndoNameId(), kEditorStep);
        for (std::size_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            c.check(f, f.staves[s]);
            EXPECT_EQ(Describe(*f.staves[s].untouched), untouched[s]);
        }
        const std::vector<std::uint8_t> after = SnapshotScore(f.b.Score());
        EXPECT_NE(after, before);

        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(f.b.Score()), before);
        ASSERT_TRUE(document.m_history.Redo());
        EXPECT_EQ(SnapshotScore(f.b.Score()), after);
    }
}

// Without a selection every selection pass changes nothing, and the caller's step stays empty and is not kept.
// (Deleting the selection is left out: the system manager's pass orders the first bar's voices in any case.)
TEST(PartEditPassesTest, WithNothingSelectedNoPassLeavesAStep) {
    TFixture f;
    for (const TStaffChords& c : f.staves)
        for (CStemChunk* chord : {c.wide, c.upper, c.lower, c.eighth})
            chord->Deselect();
    CTestEditDocument& document = f.b.Document();
    const std::vector<std::uint8_t> before = SnapshotScore(f.b.Score());
    const int steps = document.m_history.GetUndoCount();
    const std::function<bool(CPart&, COperationRecorder*)> passes[] = {
        [](CPart& p, COperationRecorder* r) { return p.SplitVoices(r); },
        [](CPart& p, COperationRecorder* r) { return p.SetDefaultVoices(r); },
        [](CPart& p, COperationRecorder* r) { return !p.SwapStems(r); },
        [](CPart& p, COperationRecorder* r) { return !p.FlipSelectedStems(r); },
        [](CPart& p, COperationRecorder* r) { return !p.BeamSelectedNotes(r); },
        [](CPart& p, COperationRecorder* r) { return p.ChangeHalfBeamDirection(r); },
        [](CPart& p, COperationRecorder* r) { return p.DeleteSelectedArticulations(r); },
        [](CPart& p, COperationRecorder* r) { return p.ChangeArticulation(r, kAccentKind, false); },
        [](CPart& p, COperationRecorder* r) { return !p.AlignVertically(r); },
        [](CPart& p, COperationRecorder* r) { return p.EditShapeAndPosition(r, 1, 0) == 2; },
    };
    for (std::size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(i);
        document.m_recorder.Begin(kEditorStep);
        EXPECT_TRUE(passes[i](f.b.Part(), &document.m_recorder));
        document.m_recorder.End();
        EXPECT_EQ(document.m_history.GetUndoCount(), steps);
        EXPECT_EQ(SnapshotScore(f.b.Score()), before);
    }
}

// Beaming the selection: on each staff the selected eighths of a voice get one new beam; a chord taken from an
// old beam takes it along only as far as the old beam can still stand (a beam left with one chord goes), and
// the selected quarter stays out.
TEST(PartEditPassesTest, BeamingTheSelectionMakesOneBeamPerStaffAndVoice) {
    CScoreBuilder b;
    b.AddPart(2, 1);
    std::array<std::array<CStemChunk*, 5>, 2> chords{};
    for (int s = 0; s < 2; ++s) {
        auto& row = chords[static_cast<std::size_t>(s)];
        for (int i = 0; i < 4; ++i)
            row[static_cast<std::size_t>(i)] = &b.Chord(s, 0, 0x1000 * i, 5, {kG4});
        row[4] = &b.Chord(s, 0, 0x5000, 4, {kG4});
    }
    b.Finish();
    CTestEditDocument& document = b.Document();
    // The first two eighths of each staff share a beam before the command.
    document.m_recorder.Begin(kEditorStep);
    for (int s = 0; s < 2; ++s) {
        auto& row = chords[static_cast<std::size_t>(s)];
        row[0]->Select();
        row[1]->Select();
        ASSERT_NE(b.Part().GetSystemManager()->GetStaff(s)->BeamSelectedWithUndo(&document.m_recorder, 0, false),
                  nullptr);
        row[0]->Deselect();
        for (int i = 2; i < 5; ++i)
            row[static_cast<std::size_t>(i)]->Select();
    }
    ASSERT_TRUE(document.m_recorder.End());
    const std::vector<std::uint8_t> before = SnapshotScore(b.Score());
    const int steps = document.m_history.GetUndoCount();

    document.m_recorder.Begin(kBeamNotesStep);
    EXPECT_TRUE(b.Part().BeamSelectedNotes(&document.m_recorder));
    ASSERT_TRUE(document.m_recorder.End());
    ASSERT_EQ(document.m_history.GetUndoCount(), steps + 1);
    for (const auto& row : chords) {
        const auto* beam = dynamic_cast<const CBeamChunkData*>(row[1]->GetBeam());
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->GetStems(), (std::vector<CDurationChunk*>{row[1], row[2], row[3]}));
        EXPECT_EQ(row[0]->GetBeam(), nullptr) << "the old beam kept one chord and went";
        EXPECT_EQ(row[4]->GetBeam(), nullptr) << "a quarter takes no beam";
    }
    const std::vector<std::uint8_t> after = SnapshotScore(b.Score());
    ASSERT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(b.Score()), before);
    ASSERT_TRUE(document.m_history.Redo());
    EXPECT_EQ(SnapshotScore(b.Score()), after);
}

// Staff positions of the staff's own positioned symbols, in steps above the bottom line (the top line is 8).
constexpr std::uint32_t AboveBottom(int steps) {
    return CMeasureSimplePosChunk::kOwnStaff | 0x800000 | static_cast<std::uint32_t>(steps << 8);
}

// The positioned symbols of a bar, in list order.
std::vector<CMeasureSimplePosChunk*> PositionedOf(const CMeasure& measure) {
    std::vector<CMeasureSimplePosChunk*> found;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (auto* symbol = dynamic_cast<CMeasureSimplePosChunk*>(chunk))
            found.push_back(symbol);
    return found;
}

// Vertical alignment counts the time columns holding a selection over the part. With one, every staff's selected
// positioned symbols take the smallest staff position among them whatever their kind; with several, the symbols
// of each kind take the smallest of their kind, staff by staff; with none, nothing happens. Symbols not selected
// keep their places; a change is one step that undo and redo take back and forth.
TEST(PartEditPassesTest, VerticalAlignmentLinesUpTheSelectedSymbolsByColumnCount) {
    // Staff 0, bar 0: chords at 0 and 0x4000; under the first a dynamic (10) and a text (12), under the second a
    // dynamic (14) and a text (11). Staff 1: a chord with two dynamics (13, 15), selected with the second staff.
    const std::vector<int> built = {10, 12, 14, 11, 13, 15};
    const struct {
        const char* name;
        std::vector<int> chords;   // the selected chords of staff 0
        std::vector<int> symbols;  // the selected symbols of staff 0, in list order
        bool secondStaff;          // staff 1's chord and dynamics selected too
        bool answer;
        std::vector<int> steps;  // staff 0's symbols, then staff 1's, afterwards
    } cases[] = {
        {"one column: every kind together", {0}, {0, 1}, false, true, {10, 10, 14, 11, 13, 15}},
        {"several columns: kind by kind, staff by staff", {0, 1}, {0, 1, 2, 3}, true, true, {10, 11, 10, 11, 13, 13}},
        {"several columns, one symbol of each kind", {0, 1}, {1, 2}, false, true, built},
        {"no column: nothing", {}, {0, 1, 2, 3}, false, false, built},
        {"a column but no symbol", {0}, {}, false, false, built},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreBuilder b;
        b.AddPart(2, 1);
        const std::array<CStemChunk*, 2> chords = {&b.Chord(0, 0, 0, 4, {kG4}), &b.Chord(0, 0, 0x4000, 4, {kA4})};
        CStemChunk& lower = b.Chord(1, 0, 0, 4, {kG4});
        b.Dynamic(0, 0, 0x100, 1, AboveBottom(10));
        b.Text(0, 0, 0x200, {"dolce"}, 1);
        b.Dynamic(0, 0, 0x4100, 1, AboveBottom(14));
        b.Text(0, 0, 0x4200, {"cresc."}, 1);
        b.Dynamic(1, 0, 0x100, 1, AboveBottom(13));
        b.Dynamic(1, 0, 0x4100, 1, AboveBottom(15));
        b.Finish();
        std::vector<CMeasureSimplePosChunk*> symbols = PositionedOf(b.Bar(0, 0));
        const std::vector<CMeasureSimplePosChunk*> second = PositionedOf(b.Bar(1, 0));
        ASSERT_EQ(symbols.size(), 4U);
        ASSERT_EQ(second.size(), 2U);
        symbols[1]->SetPitch(AboveBottom(12));
        symbols[3]->SetPitch(AboveBottom(11));
        for (const int i : c.chords)
            chords[static_cast<std::size_t>(i)]->Select();
        for (const int i : c.symbols)
            symbols[static_cast<std::size_t>(i)]->Select();
        if (c.secondStaff) {
            lower.Select();
            for (CMeasureSimplePosChunk* symbol : second)
                symbol->Select();
        }
        symbols.insert(symbols.end(), second.begin(), second.end());
        CTestEditDocument& document = b.Document();
        const std::vector<std::uint8_t> before = SnapshotScore(b.Score());
        const int steps = document.m_history.GetUndoCount();

        document.m_recorder.Begin(44136);
        EXPECT_EQ(b.Part().AlignVertically(&document.m_recorder), c.answer);
        document.m_recorder.End();
        std::vector<int> now;
        for (const CMeasureSimplePosChunk* symbol : symbols)
            now.push_back(static_cast<int>((symbol->GetPitch() >> 8) & 0xFF));
        EXPECT_EQ(now, c.steps);
        if (c.steps == built) {
            EXPECT_EQ(document.m_history.GetUndoCount(), steps);
            EXPECT_EQ(SnapshotScore(b.Score()), before);
            continue;
        }
        ASSERT_EQ(document.m_history.GetUndoCount(), steps + 1);
        EXPECT_EQ(document.m_history.GetCurrent()->GetUndoNameId(), 44136);
        const std::vector<std::uint8_t> after = SnapshotScore(b.Score());
        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(b.Score()), before);
        ASSERT_TRUE(document.m_history.Redo());
        EXPECT_EQ(SnapshotScore(b.Score()), after);
    }
}

// After an editing pass the part has every system lay its measures out again: a chord whose heads were left on
// the wrong sides of the stem gets them back where its stem direction puts them, and the manager answers its
// system count.
TEST(PartEditPassesTest, RefreshingTheSystemsLaysTheChordsOutAgain) {
    CScoreBuilder b;
    b.AddPart(1, 3);
    std::vector<CStemChunk*> seconds;
    for (int bar = 0; bar < 3; ++bar)
        seconds.push_back(&b.Chord(0, bar, 0, 4, {kF4, kG4}));
    b.Finish();
    const auto sides = [&] {
        std::vector<int> found;
        for (const CStemChunk* chord : seconds)
            for (const CNoteChunk* note : chord->GetNotes())
                found.push_back(note->GetSide());
        return found;
    };
    const std::vector<int> laidOut = sides();
    // A second puts its two heads on both sides of the stem.
    ASSERT_NE(laidOut[0], laidOut[1]);
    for (CStemChunk* chord : seconds)
        for (CNoteChunk* note : chord->GetNotes())
            note->SetSide(laidOut[0]);
    ASSERT_NE(sides(), laidOut);

    EXPECT_EQ(b.Part().GetSystemManager()->RefreshSystems(), 3);
    EXPECT_EQ(sides(), laidOut);

    // The editing passes end with the same refresh.
    for (CNoteChunk* note : seconds[1]->GetNotes())
        note->SetSide(laidOut[0]);
    seconds[1]->Select();
    CTestEditDocument& document = b.Document();
    document.m_recorder.Begin(kEditorStep);
    b.Part().SetDefaultVoices(&document.m_recorder);
    document.m_recorder.End();
    EXPECT_EQ(sides(), laidOut);
}

}  // namespace
}  // namespace corv::test
