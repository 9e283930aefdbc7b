// Clicks with palette tools in Insert and Delete mode: what each tool family puts into (or takes out of) the
// score, the undo step it makes, and that undoing that step gives the saved bytes of before.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/CDizWriteStream.h"
#include "base/CMultiOperation.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "editor/EditorScore.h"
#include "editor/IEditorDialogs.h"
#include "editor/IPropertyDialogs.h"
#include "layout/CHitList.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv::test {
namespace {

constexpr unsigned kLeft = CScoreEditor::kMouseLeft;
constexpr unsigned kRight = CScoreEditor::kMouseRight;
constexpr std::int32_t kMiddle = 0x8004;

// Answers the editor's dialogs as a test says, and counts them.
class CScriptedDialogs : public IEditorDialogs {
public:
    bool RunRepeatsDialog(std::uint32_t& endings) override {
        ++repeatsRuns;
        shownEndings = endings;
        if (!ok)
            return false;
        endings = chosenEndings;
        return true;
    }
    bool ConfirmLineEndBarlineRemoval() override {
        ++warnings;
        return ok;
    }
    bool ok = true;
    std::uint32_t chosenEndings = 0;
    std::uint32_t shownEndings = 0;
    int repeatsRuns = 0;
    int warnings = 0;
};

std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

template <typename T>
std::vector<T*> ChunksOf(const CMeasure& measure, TKindCode kind) {
    std::vector<T*> found;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (chunk->GetKind() == kind)
            if (auto* typed = dynamic_cast<T*>(chunk))
                found.push_back(typed);
    return found;
}

std::vector<CDurationChunk*> Voices(const CMeasure& measure) {
    std::vector<CDurationChunk*> found;
    for (CVerticalEventChunk* event : ChunksOf<CVerticalEventChunk>(measure, kVerticalEventKind))
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            if (CDurationChunk* voice = event->GetVoiceChunk(slot))
                found.push_back(voice);
    return found;
}

class EditorInsert : public ::testing::Test {
protected:
    explicit EditorInsert(int chordsPerBar = 0, const std::function<void(CScoreBuilder&)>& extra = {}, int bars = 4)
        : s(1, 1, bars, chordsPerBar, extra) {
        s.Editor().SetDialogs(&dialogs);
        s.host.SetMode(kModeInsert);
    }

public:
    const CStaffLayout& Row() {
        const CSystemLayout* line = s.Editor().GetCurrentLine();
        return *line->GetFirstStaff();
    }
    CMeasure& Bar(int index) { return *s.builder.Part().GetSystemManager()->GetSystem(index)->GetMeasure(0); }
    int SystemCount() { return s.builder.Part().GetSystemManager()->GetSystemCount(); }

protected:
    // The device point `dx` right of the bar's left edge at the step, on the first row.
    CPoint At(int bar, int dx, std::int32_t step = kMiddle) {
        const CStaffLayout& row = Row();
        return s.OnStaff(0, row, CEditorScore::BarX(row, bar) + dx, step);
    }
    // The device point at the centre of the first box of the row whose symbol passes the test.
    bool BoxCentre(const std::function<bool(const CScoreObject&, const CLayoutBox&)>& test, CPoint& point) {
        const CStaffLayout& row = Row();
        CLayoutBoxPool& pool = s.Score().GetLayoutBoxPool();
        for (const std::vector<int>* list : {&row.GetLayoutBoxIndices(), &row.GetBarlineBoxIndices()})
            for (const int index : *list) {
                const CLayoutBox& box = pool[index];
                if (box.IsFree() || box.GetOwner() == nullptr || !test(box.GetOwner()->GetLayoutObject(), box))
                    continue;
                const std::int32_t x = row.GetLeftX() + (box.GetX1() + box.GetX2()) / 2;
                const std::int32_t step = static_cast<std::int32_t>(((box.GetY1() + box.GetY2()) / 2) >> 8);
                point = s.Device(0, x, row.StepToY(step & 0xFFFF));
                return true;
            }
        return false;
    }
    void Click(CPoint point, bool right = false) {
        CScoreEditor& editor = s.Editor();
        editor.OnMouseMove(point, 0);
        if (right) {
            editor.OnRButtonDown(point, kRight);
            editor.OnRButtonUp(point);
        } else {
            editor.OnLButtonDown(point, kLeft);
            editor.OnLButtonUp();
        }
    }
    void Tool(int tool) { s.host.palettes.SelectPaletteTool(tool); }
    int Steps() { return s.Document().m_history.GetUndoCount(); }
    std::int32_t LastName() {
        const CMultiOperation* current = s.Document().m_history.GetCurrent();
        return current != nullptr ? current->GetUndoNameId() : 0;
    }
    // One undo step named `name`; undoing it gives the bytes of before.
    void ExpectOneStepUndoneTo(int stepsBefore, std::int32_t name, const std::vector<std::uint8_t>& before) {
        ASSERT_EQ(Steps(), stepsBefore + 1);
        EXPECT_EQ(LastName(), name);
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
        ASSERT_TRUE(s.Document().m_history.Undo());
        s.Score().Repaginate();
        EXPECT_TRUE(SavedBytes(s.Score()) == before);
    }

    CEditorScore s;
    CScriptedDialogs dialogs;
};

// One row per tool family: a click with the tool in an empty bar 1 (or on the symbol named) gives the symbol
// and the undo step, and undo gives the bytes of before.
TEST_F(EditorInsert, EachToolFamilyInsertsItsSymbolAsOneUndoStep) {
    struct TCase {
        const char* name;
        int tool;
        bool right;
        std::uint32_t extraMode;
        int dx;  // from bar 1's left edge
        std::int32_t step;
        std::int32_t undoName;
        std::function<void(EditorInsert&)> check;
    };
    const auto chordIn = [](EditorInsert& t) -> CStemChunk* {
        const std::vector<CDurationChunk*> voices = Voices(t.Bar(1));
        return voices.size() == 1 ? dynamic_cast<CStemChunk*>(voices[0]) : nullptr;
    };
    const TCase cases[] = {
        {"Note 1/4, left, middle line: stem up", 16403, false, 0, 3000, kMiddle, 44009,
         [&](EditorInsert& t) {
             CStemChunk* chord = chordIn(t);
             ASSERT_NE(chord, nullptr);
             EXPECT_EQ(chord->GetDurationCode(), 4);
             ASSERT_EQ(chord->GetNotes().size(), 1U);
             EXPECT_EQ(chord->GetNotes()[0]->GetPitch() & 0xFFFF, kMiddle);
             EXPECT_GT(chord->GetStoredStemLength(), 0);
             EXPECT_FALSE(chord->IsHidden());
         }},
        {"Note 1/4, right button: stem down", 16403, true, 0, 3000, kMiddle, 44009,
         [&](EditorInsert& t) {
             CStemChunk* chord = chordIn(t);
             ASSERT_NE(chord, nullptr);
             EXPECT_LT(chord->GetStoredStemLength(), 0);
         }},
        {"Note 1/4, stem inversion bit: stem down", 16403, false, 0x1, 3000, kMiddle, 44009,
         [&](EditorInsert& t) {
             CStemChunk* chord = chordIn(t);
             ASSERT_NE(chord, nullptr);
             EXPECT_LT(chord->GetStoredStemLength(), 0);
         }},
        {"Note 1/2 with Hidden Symbols: hidden", 16402, false, 0x10000, 3000, kMiddle - 2, 44009,
         [&](EditorInsert& t) {
             CStemChunk* chord = chordIn(t);
             ASSERT_NE(chord, nullptr);
             EXPECT_EQ(chord->GetDurationCode(), 3);
             EXPECT_TRUE(chord->IsHidden());
         }},
        {"Rest 1/4", 16425, false, 0, 3000, kMiddle, 44013,
         [&](EditorInsert& t) {
             const std::vector<CDurationChunk*> voices = Voices(t.Bar(1));
             ASSERT_EQ(voices.size(), 1U);
             EXPECT_EQ(voices[0]->GetKind(), kRestKind);
             EXPECT_EQ(voices[0]->GetDurationCode(), 4);
         }},
        {"Key signature, two sharps", 16484, false, 0, 3000, kMiddle, 44069,
         [&](EditorInsert& t) {
             ASSERT_TRUE(t.Bar(1).OwnsKeySignature());
             EXPECT_EQ(t.Bar(1).GetKeySignature()->GetCount(), 2);
             EXPECT_EQ(t.Bar(1).GetKeySignature()->GetKeyKind(), 0x80);
         }},
        {"Time signature 3/4", 16478, false, 0, 3000, kMiddle, 44068,
         [&](EditorInsert& t) {
             CSystem* system = t.Bar(1).GetSystem();
             ASSERT_TRUE(system->OwnsTimeSignature());
             EXPECT_EQ(system->GetTimeSignature()->GetNumerator(), 3);
             EXPECT_EQ(system->GetTimeSignature()->GetDenominator(), 4);
         }},
        {"Clef, bass, inside the bar", 16448, false, 0, 3000, kMiddle, 44070,
         [&](EditorInsert& t) {
             const std::vector<CClefChunk*> clefs = ChunksOf<CClefChunk>(t.Bar(1), kClefKind);
             ASSERT_EQ(clefs.size(), 1U);
             EXPECT_EQ(clefs[0]->GetClefKind(), 2);
             EXPECT_GT(clefs[0]->GetPosition(), 0);
         }},
        {"Barline splits the bar", 16456, false, 0, 3000, kMiddle, 44012,
         [&](EditorInsert& t) { EXPECT_EQ(t.SystemCount(), 5); }},
        {"Repeat last measure", 16473, false, 0, 3000, kMiddle, 44086,
         [&](EditorInsert& t) { EXPECT_TRUE(t.Bar(1).IsRepeatLast()); }},
        {"Multiple-measure rest of the custom count", 16431, false, 0, 3000, kMiddle, 44088,
         [&](EditorInsert& t) {
             EXPECT_EQ(t.Bar(1).GetSystem()->GetMultiRestCount(), s.host.palettes.CustomValues()[0]);
         }},
        {"Dynamic mf", 16512, false, 0, 3000, kMiddle, 44023,
         [&](EditorInsert& t) {
             const std::vector<CSimpleMeasureChunk*> marks = ChunksOf<CSimpleMeasureChunk>(t.Bar(1), kDynamicKind);
             ASSERT_EQ(marks.size(), 1U);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.host.SetMode(kModeInsert);
        s.host.palettes.SetEditModeFlags(0x10001, c.extraMode);
        s.host.palettes.ClearPaletteSelection(true);
        Tool(c.tool);
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        Click(At(1, c.dx, c.step), c.right);
        c.check(*this);
        ExpectOneStepUndoneTo(steps, c.undoName, before);
        s.host.palettes.SetEditModeFlags(0x10001, 0);
    }
}

// A click at the very start of a bar puts the event at bar position 1, never 0.
TEST_F(EditorInsert, AClickAtTheStartOfABarPutsTheEventAtPositionOne) {
    Tool(16403);
    const int shift = Row().GetStaffSpace() * 9 / 8;
    Click(At(2, shift + 1));
    const std::vector<CVerticalEventChunk*> events = ChunksOf<CVerticalEventChunk>(Bar(2), kVerticalEventKind);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0]->GetPosition(), 1);
}

// Four voices used: nothing is inserted and no undo step is left.
TEST_F(EditorInsert, AFullEventTakesNoNoteAndLeavesNoStep) {
    CVerticalEventChunk& event = s.builder.Event(0, 1, 0x2000);
    s.Document().m_recorder.Begin(0);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
        ASSERT_NE(event.InsertDurationChunkWithUndo(&s.Document().m_recorder, kRestKind, slot, 4), nullptr);
    s.Document().m_recorder.End();
    const int steps = Steps();
    s.Editor().InsertNoteIntoEvent(event, 4, 0x88004, 0, false, false);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Voices(Bar(1)).size(), 4U);
}

// Left Beam with an eighth: the palette alternates between Left and Right Beam, and the second chord joins the
// first under a beam.
TEST_F(EditorInsert, LeftBeamAlternatesWithRightBeam) {
    Tool(16404);
    Tool(16412);
    ASSERT_TRUE(s.host.palettes.IsToolSelected(16412));
    Click(At(1, 2000));
    EXPECT_TRUE(s.host.palettes.IsToolSelected(16410));
    EXPECT_FALSE(s.host.palettes.IsToolSelected(16412));
    Click(At(1, 5000));
    EXPECT_TRUE(s.host.palettes.IsToolSelected(16412));
    EXPECT_FALSE(s.host.palettes.IsToolSelected(16410));
}

// An eighth entered with a beam tool next to a beamed chord joins that chord's beam: Left Beam after the beam,
// Right Beam before it, Middle Beam inside it. Each is one step that undo takes back to the byte.
TEST_F(EditorInsert, ABeamToolJoinsTheBeamOfABeamedNeighbour) {
    struct TCase {
        const char* what;
        int tool;
        int dx;        // of the new chord, from bar 1's left edge
        int place;     // of the new chord in the beam of three
        int selected;  // the beam tool the palette holds after the click
    };
    const TCase cases[] = {
        {"Left Beam after the beam ends it", 16412, 8000, 2, 16410},
        {"Right Beam before the beam starts it", 16410, 1000, 0, 16412},
        {"Middle Beam inside the beam joins it", 16411, 5000, 1, 16411},
    };
    // Two eighths, the second entered with Left Beam, share a beam; each case starts from them, as undo leaves them.
    Tool(16404);
    Click(At(1, 3000));
    Tool(16412);
    Click(At(1, 6500));
    const std::vector<CDurationChunk*> pair = Voices(Bar(1));
    ASSERT_EQ(pair.size(), 2U);
    ASSERT_NE(pair[0]->GetBeam(), nullptr);
    ASSERT_EQ(pair[0]->GetBeam(), pair[1]->GetBeam());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!s.host.palettes.IsToolSelected(c.tool))  // a click on a selected tool would let it go
            Tool(c.tool);
        ASSERT_TRUE(s.host.palettes.IsToolSelected(c.tool));
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        Click(At(1, c.dx));
        const std::vector<CDurationChunk*> chords = Voices(Bar(1));
        ASSERT_EQ(chords.size(), 3U);
        auto* beam = dynamic_cast<CBeamChunkData*>(chords[0]->GetBeam());
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->GetStems(), chords) << "one beam over the three chords in order";
        const CDurationChunk* made = chords[static_cast<std::size_t>(c.place)];
        EXPECT_TRUE(made != pair[0] && made != pair[1]) << "the new chord stands at its place in the beam";
        EXPECT_TRUE(s.host.palettes.IsToolSelected(c.selected));
        ExpectOneStepUndoneTo(steps, 44009, before);
        ASSERT_EQ(Voices(Bar(1)), pair);
        EXPECT_TRUE(pair[0]->GetBeam() != nullptr && pair[0]->GetBeam() == pair[1]->GetBeam())
            << "the beam of two is back";
    }
}

class EditorInsertOnChords : public EditorInsert {
protected:
    // Every bar has a G4 quarter on its first beat; bar 1 also an E4-C5 chord on its third beat.
    EditorInsertOnChords()
        : EditorInsert(1, [](CScoreBuilder& b) {
              b.Chord(0, 1, 0x4000, CDurationChunk::kQuarter, {kE4, kC5});
          }) {}
};

// A click on a chord with the same value at a new pitch adds a head; a click with another value changes the
// chord's value and dots; each is one step that undo takes back.
TEST_F(EditorInsertOnChords, AClickOnAChordAddsAHeadOrChangesItsValue) {
    CStemChunk* wide = nullptr;
    for (CDurationChunk* voice : Voices(Bar(1)))
        if (auto* chord = dynamic_cast<CStemChunk*>(voice); chord != nullptr && chord->GetNotes().size() == 2)
            wide = chord;
    ASSERT_NE(wide, nullptr);
    const auto isWide = [wide](const CScoreObject& symbol, const CLayoutBox&) { return &symbol == wide; };
    CPoint point;
    ASSERT_TRUE(BoxCentre(isWide, point));

    // Same value, between its two heads (G4, where it has none): one more head.
    Tool(16403);
    std::vector<std::uint8_t> before = SavedBytes(s.Score());
    int steps = Steps();
    Click({point.x, s.Device(0, 0, Row().StepToY(kG4 & 0xFFFF)).y});
    EXPECT_EQ(wide->GetNotes().size(), 3U);
    ExpectOneStepUndoneTo(steps, 44007, before);

    // Another value with a dot, on the chord: its value and dots change.
    ASSERT_TRUE(BoxCentre(isWide, point));
    Tool(16404);
    Tool(16432);
    before = SavedBytes(s.Score());
    steps = Steps();
    Click(point);
    EXPECT_EQ(wide->GetDurationCode(), 5);
    EXPECT_EQ(wide->GetDots(), 1);
    EXPECT_EQ(wide->GetNotes().size(), 2U);
    ExpectOneStepUndoneTo(steps, 44158, before);
}

// The Repeats dialog opens from the Start of alternative repetition tool on a barline: OK stores the endings as
// one step, and the palette moves on to the ending's end; Cancel leaves no step.
TEST_F(EditorInsert, AnEndingStartOnABarlineAsksTheRepeatsDialog) {
    const auto isBarline = [](const CScoreObject& symbol, const CLayoutBox&) {
        return symbol.GetKind() == kBarlineKind;
    };
    CPoint point;
    ASSERT_TRUE(BoxCentre(isBarline, point));
    Tool(16468);
    dialogs.ok = false;
    int steps = Steps();
    Click(point);
    EXPECT_EQ(dialogs.repeatsRuns, 1);
    EXPECT_EQ(Steps(), steps);

    Tool(16468);
    dialogs.ok = true;
    dialogs.chosenEndings = 0x3;
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    steps = Steps();
    ASSERT_TRUE(BoxCentre(isBarline, point));
    Click(point);
    EXPECT_EQ(dialogs.repeatsRuns, 2);
    EXPECT_TRUE(s.host.palettes.IsToolSelected(16469));
    bool stored = false;
    for (int i = 0; i < SystemCount(); ++i) {
        const CSystem* system = s.builder.Part().GetSystemManager()->GetSystem(i);
        for (const CBarlineChunk* barline : {system->GetStartBarline(), system->GetEndBarline()})
            stored = stored || (barline != nullptr && barline->GetEndingNumbers() == 0x3);
    }
    EXPECT_TRUE(stored);
    ExpectOneStepUndoneTo(steps, 44122, before);
}

// Deletion by click: with a note tool a click on a chord takes the chord, and its emptied vertical event goes
// with it; the last head of a chord (Cluster tool) takes the chord and the event as one step.
TEST_F(EditorInsertOnChords, DeleteClicksTakeTheChordAndItsEmptiedEvent) {
    const auto isChord = [](const CScoreObject& symbol, const CLayoutBox&) { return symbol.GetKind() == kStemKind; };
    const auto isNote = [](const CScoreObject& symbol, const CLayoutBox&) { return symbol.GetKind() == kNoteKind; };
    struct TCase {
        const char* name;
        int tool;
        std::function<bool(const CScoreObject&, const CLayoutBox&)> target;
        std::int32_t undoName;
    };
    const TCase cases[] = {
        {"Note 1/4 on the chord", 16403, isChord, 44011},
        {"no tool on the chord", 0, isChord, 44011},
        {"Cluster on the last head", 16409, isNote, 44008},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.host.SetMode(kModeDelete);
        s.host.palettes.ClearPaletteSelection(true);
        if (c.tool != 0)
            Tool(c.tool);
        s.host.SetMode(kModeDelete);
        CPoint point;
        ASSERT_TRUE(BoxCentre(c.target, point));
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        const std::size_t events = ChunksOf<CVerticalEventChunk>(Bar(0), kVerticalEventKind).size();
        Click(point);
        EXPECT_EQ(ChunksOf<CVerticalEventChunk>(Bar(0), kVerticalEventKind).size(), events - 1);
        ExpectOneStepUndoneTo(steps, c.undoName, before);
    }
}

class EditorInsertLongScore : public EditorInsert {
protected:
    EditorInsertLongScore() : EditorInsert(1, {}, 40) {}
};

// Cancel in the warning before a line-end barline goes leaves the score and the undo list as they were.
TEST_F(EditorInsertLongScore, CancelInTheBarlineWarningLeavesNoStep) {
    s.host.SetMode(kModeDelete);
    s.host.palettes.ClearPaletteSelection(true);
    const auto isLineEnd = [](const CScoreObject& symbol, const CLayoutBox& box) {
        return symbol.GetKind() == kBarlineKind && (box.GetFlags() & CBarlineChunk::kBoxLineEnd) != 0;
    };
    CPoint point;
    ASSERT_TRUE(BoxCentre(isLineEnd, point));
    dialogs.ok = false;
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    const int systems = SystemCount();
    Click(point);
    EXPECT_EQ(dialogs.warnings, 1);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(SystemCount(), systems);
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// Deleting a barline inside a line joins its two bars as one step.
TEST_F(EditorInsert, DeletingABarlineJoinsItsBars) {
    s.host.SetMode(kModeDelete);
    s.host.palettes.ClearPaletteSelection(true);
    const auto isInner = [](const CScoreObject& symbol, const CLayoutBox& box) {
        const auto* barline = dynamic_cast<const CBarlineChunk*>(&symbol);
        return barline != nullptr && barline->GetLeftSystem() != nullptr && barline->GetRightSystem() != nullptr &&
               (box.GetFlags() & (0x04 | CBarlineChunk::kBoxLineEnd)) == 0;
    };
    CPoint point;
    ASSERT_TRUE(BoxCentre(isInner, point));
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    Click(point);
    EXPECT_EQ(SystemCount(), 3);
    EXPECT_EQ(dialogs.warnings, 0);
    ExpectOneStepUndoneTo(steps, 44049, before);
}

// Spanning markings over a band: the marking of the tool goes over the chords the band covers on the staff.
class EditorSpanInsert : public EditorInsertOnChords {
protected:
    // A band over bars `from`..`to` of the staff, from one corner to the other as the flags say.
    void Band(int from, int to, bool upward) {
        const CStaffLayout& row = Row();
        const int left = CEditorScore::BarX(row, from) + 20;
        const int right = CEditorScore::BarX(row, to + 1) - 20;
        const std::int32_t top = row.GetTopStep() + 6;
        const std::int32_t bottom = row.GetBottomStep() - 6;
        const CPoint start = upward ? s.OnStaff(0, row, right, bottom) : s.OnStaff(0, row, left, top);
        const CPoint end = upward ? s.OnStaff(0, row, left, top) : s.OnStaff(0, row, right, bottom);
        CScoreEditor& editor = s.Editor();
        editor.OnMouseMove(start, 0);
        editor.OnLButtonDown(start, kLeft);
        editor.OnMouseMove({(start.x + end.x) / 2, (start.y + end.y) / 2}, kLeft);
        editor.OnMouseMove(end, kLeft);
        editor.OnLButtonUp();
    }
    // Takes up `tool` afresh in Insert mode, as a click on its palette button does.
    void InsertWith(int tool) {
        s.host.palettes.ClearPaletteSelection(true);
        Tool(tool);
        s.host.SetMode(kModeInsert);
    }
    const CStaff& Staff() { return *s.builder.Part().GetSystemManager()->GetStaff(0); }
    CAnchoredSpanData* OnlySpan(TKindCode kind) {
        CAnchoredSpanData* found = nullptr;
        int count = 0;
        for (CLongChunkData* data : Staff().GetSpanningData())
            if (data->GetKind() == kind) {
                found = dynamic_cast<CAnchoredSpanData*>(data);
                ++count;
            }
        return count == 1 ? found : nullptr;
    }
};

// A hairpin dragged from bottom right to top left lies below the staff; dragged downward, above it. Each is one
// step that undo takes back to the bytes of before.
TEST_F(EditorSpanInsert, AHairpinGoesBelowWhenDraggedUpwardAndAboveWhenDraggedDown) {
    for (const bool upward : {true, false}) {
        SCOPED_TRACE(upward ? "dragged upward" : "dragged downward");
        InsertWith(16504);
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        Band(1, 1, upward);
        CAnchoredSpanData* hairpin = OnlySpan(kHairpinDataKind);
        ASSERT_NE(hairpin, nullptr);
        if (upward)
            EXPECT_LE(hairpin->GetBasePitch(), 0x87FFA00);
        else
            EXPECT_GE(hairpin->GetBasePitch(), 0x8800E00);
        ExpectOneStepUndoneTo(steps, 44062, before);
    }
}

// Too few covered symbols insert nothing and leave no step: a slur over one chord, a tuplet over two bars.
TEST_F(EditorSpanInsert, TooFewOrCrossingSymbolsInsertNothing) {
    const struct {
        const char* name;
        int tool;
        int from;
        int to;
    } cases[] = {
        {"slur over one chord", 16436, 0, 0},
        {"triplet over two bars", 16499, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InsertWith(c.tool);
        const int steps = Steps();
        const std::size_t markings = Staff().GetSpanningData().size();
        Band(c.from, c.to, false);
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(Staff().GetSpanningData().size(), markings);
        EXPECT_EQ(s.Editor().GetSelection(), nullptr);
    }
    // The same slur over the two chords of bar 1 is made.
    s.host.palettes.ClearPaletteSelection(true);
    Tool(16436);
    const int steps = Steps();
    Band(1, 1, false);
    EXPECT_NE(OnlySpan(kSlurDataKind), nullptr);
    EXPECT_EQ(Steps(), steps + 1);
}

class EditorDeleteStaccato : public EditorInsert {
protected:
    // Bar 1 holds a chord with a staccato dot above it.
    EditorDeleteStaccato()
        : EditorInsert(0, [](CScoreBuilder& b) {
              CStemChunk& chord = b.Chord(0, 1, 0x2000, CDurationChunk::kQuarter, {kG4});
              CStemArticulations marks = chord.GetArticulations();
              marks.bytes[CStemArticulations::kStaccato] = static_cast<std::uint8_t>(-1);
              chord.SetArticulations(marks);
          }) {}
    CStemChunk* Chord() {
        const std::vector<CDurationChunk*> voices = Voices(Bar(1));
        return voices.size() == 1 ? dynamic_cast<CStemChunk*>(voices[0]) : nullptr;
    }
};

// With no tool a click on the staccato dot takes the dot alone; with Note 1/4 the same click takes the chord.
TEST_F(EditorDeleteStaccato, TheDotGoesAloneWithoutAToolAndTheChordWithANoteTool) {
    const auto isMark = [](const CScoreObject& symbol, const CLayoutBox& box) {
        return symbol.GetKind() == kStemKind && (box.GetFlags() & (CStemChunk::kBoxAbove | CStemChunk::kBoxBelow)) != 0;
    };
    s.host.palettes.ClearPaletteSelection(true);
    s.host.SetMode(kModeDelete);
    CPoint point;
    ASSERT_TRUE(BoxCentre(isMark, point));
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    int steps = Steps();
    Click(point);
    ASSERT_NE(Chord(), nullptr);
    EXPECT_EQ(Chord()->GetArticulations().bytes[CStemArticulations::kStaccato], 0);
    ExpectOneStepUndoneTo(steps, 44042, before);

    ASSERT_NE(Chord(), nullptr);
    ASSERT_NE(Chord()->GetArticulations().bytes[CStemArticulations::kStaccato], 0);
    Tool(16403);
    s.host.SetMode(kModeDelete);
    ASSERT_TRUE(BoxCentre(isMark, point));
    steps = Steps();
    Click(point);
    EXPECT_EQ(Chord(), nullptr);
    ExpectOneStepUndoneTo(steps, 44011, before);
}

class EditorEmptyLongScore : public EditorInsert {
protected:
    EditorEmptyLongScore() : EditorInsert(0, {}, 40) {}
};

// The barline that ends a line before a system holding only a key signature: after the warning's OK the two
// systems become one, the signature-only system's key signature goes, and the joined system keeps that system's
// width; one undo step gives the bytes back.
TEST_F(EditorEmptyLongScore, DeletingTheBarlineBeforeASignatureOnlySystemMergesThem) {
    s.host.palettes.ClearPaletteSelection(true);
    s.host.SetMode(kModeDelete);
    const auto isLineEnd = [](const CScoreObject& symbol, const CLayoutBox& box) {
        const auto* barline = dynamic_cast<const CBarlineChunk*>(&symbol);
        return barline != nullptr && barline->GetRightSystem() != nullptr &&
               (box.GetFlags() & CBarlineChunk::kBoxLineEnd) != 0;
    };
    CPoint point;
    ASSERT_TRUE(BoxCentre(isLineEnd, point));
    CBarlineChunk* barline = nullptr;
    {
        const CStaffLayout& row = Row();
        for (const int index : row.GetBarlineBoxIndices()) {
            const CLayoutBox& box = s.Score().GetLayoutBoxPool()[index];
            if (!box.IsFree() && box.GetOwner() != nullptr && isLineEnd(box.GetOwner()->GetLayoutObject(), box))
                barline = dynamic_cast<CBarlineChunk*>(&box.GetOwner()->GetLayoutObject());
        }
    }
    ASSERT_NE(barline, nullptr);
    CSystem* left = barline->GetLeftSystem();
    CSystem* right = barline->GetRightSystem();
    // The next line's first system gets a key signature of its own and nothing else.
    s.Document().m_recorder.Begin(0);
    ASSERT_TRUE(right->GetMeasure(0)->SetKeySignatureWithUndo(&s.Document().m_recorder, 2, 0x80));
    s.Document().m_recorder.End();
    s.Score().Repaginate();
    ASSERT_TRUE(BoxCentre(isLineEnd, point));
    const std::int32_t rightWidth = right->GetNominalWidth();
    const int systems = SystemCount();
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    dialogs.ok = true;
    Click(point);
    EXPECT_EQ(dialogs.warnings, 1);
    EXPECT_EQ(SystemCount(), systems - 1);
    EXPECT_EQ(left->GetNominalWidth(), rightWidth);
    EXPECT_FALSE(left->GetMeasure(0)->OwnsKeySignature() && left->GetMeasure(0)->GetKeySignature()->GetCount() == 2);
    ExpectOneStepUndoneTo(steps, 44049, before);
}

// The tempo and expression dialogs as a test answers them; the other dialogs are not asked by these tools.
class CScriptedMarkDialogs : public IPropertyDialogs {
public:
    IPropertiesOwner& Settings() override { std::abort(); }
    bool Arpeggio(TArpeggioPropValues&) override { return false; }
    bool Barline(TBarlinePropValues&) override { return false; }
    bool KeySignature(TKeySignaturePropValues&) override { return false; }
    bool TimeSignature(TTimeSignaturePropValues&) override { return false; }
    bool Trill(TTrillPropValues&) override { return false; }
    bool Tuplet(TTupletPropValues&) override { return false; }
    bool ValueDialog(CDynaChunkPropValues&) override { return false; }
    bool StemDialog(TStemPropValues&) override { return false; }
    bool Tempo(CTempoValues& values) override {
        ++tempoRuns;
        values.beatUnit = 4;
        values.dots = 1;
        values.beatsPerMinute = 80;
        return ok;
    }
    bool Expression(TExpressionValues& values) override {
        ++expressionRuns;
        shownText = values.text;
        values.text = text;
        return ok;
    }
    bool MultiRest(int&) override { return false; }
    bool StaffDialog(TStaffPropValues&) override { return false; }

    bool ok = true;
    std::string text = "dolce";
    std::string shownText;
    int tempoRuns = 0;
    int expressionRuns = 0;
};

class EditorMarkTools : public EditorInsert {
protected:
    EditorMarkTools() { s.host.propertyDialogs = &marks; }

public:
    CScriptedMarkDialogs marks;
};

// The Metronome Mark and Expression tools ask first: OK puts the mark (the dialog's beat and speed, hidden in
// Hidden Symbols mode) or the expression (the dialog's text) into the clicked bar as one step that undo takes
// back; Cancel, or an expression left empty, leaves the score and the history as they were.
TEST_F(EditorMarkTools, AClickAsksTheDialogAndOkInsertsOneStep) {
    struct TCase {
        const char* name;
        int tool;
        bool ok;
        const char* text;
        std::uint32_t extraMode;
        std::int32_t undoName;  // 0: no step
        std::function<void(EditorMarkTools&)> check;
    };
    const auto marksIn = [](EditorMarkTools& t) { return ChunksOf<CTempoMarkChunk>(t.Bar(1), kTempoMarkKind); };
    const auto expressionsIn = [](EditorMarkTools& t) { return ChunksOf<CExpressionChunk>(t.Bar(1), kExpressionKind); };
    const TCase cases[] = {
        {"metronome mark, OK", 16528, true, "", 0, 44096,
         [&](EditorMarkTools& t) {
             const std::vector<CTempoMarkChunk*> found = marksIn(t);
             ASSERT_EQ(found.size(), 1U);
             EXPECT_EQ(found[0]->GetData(), (TTempoMarkData{4, 1, 80, true}));
             EXPECT_FALSE(found[0]->IsHidden());
         }},
        {"metronome mark in Hidden Symbols mode", 16528, true, "", 0x10000, 44096,
         [&](EditorMarkTools& t) {
             const std::vector<CTempoMarkChunk*> found = marksIn(t);
             ASSERT_EQ(found.size(), 1U);
             EXPECT_TRUE(found[0]->IsHidden());
         }},
        {"metronome mark, Cancel", 16528, false, "", 0, 0,
         [&](EditorMarkTools& t) { EXPECT_TRUE(marksIn(t).empty()); }},
        {"expression, OK", 16563, true, "dolce", 0, 44189,
         [&](EditorMarkTools& t) {
             const std::vector<CExpressionChunk*> found = expressionsIn(t);
             ASSERT_EQ(found.size(), 1U);
             EXPECT_EQ(found[0]->GetText(), "dolce");
             EXPECT_EQ(t.marks.shownText, "");
         }},
        {"expression left empty", 16563, true, "", 0, 0,
         [&](EditorMarkTools& t) { EXPECT_TRUE(expressionsIn(t).empty()); }},
        {"expression, Cancel", 16563, false, "dolce", 0, 0,
         [&](EditorMarkTools& t) { EXPECT_TRUE(expressionsIn(t).empty()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.host.SetMode(kModeInsert);
        s.host.palettes.SetEditModeFlags(0x10000, c.extraMode);
        s.host.palettes.ClearPaletteSelection(true);
        Tool(c.tool);
        marks.ok = c.ok;
        marks.text = c.text;
        const int asked = marks.tempoRuns + marks.expressionRuns;
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        Click(At(1, 3000));
        EXPECT_EQ(marks.tempoRuns + marks.expressionRuns, asked + 1);
        c.check(*this);
        if (c.undoName != 0) {
            ExpectOneStepUndoneTo(steps, c.undoName, before);
        } else {
            EXPECT_EQ(Steps(), steps);
            EXPECT_TRUE(SavedBytes(s.Score()) == before);
        }
        s.host.palettes.SetEditModeFlags(0x10000, 0);
    }
}

// An expression given to the Expression tool (what a click on one does) opens the dialog with its text; OK
// changes the text as one "Change expression" step. The test score lays out no boxes for bar marks to click.
TEST_F(EditorMarkTools, AnExpressionClickedShowsItsTextAndOkChangesIt) {
    Tool(16563);
    Click(At(1, 3000));
    const std::vector<CExpressionChunk*> made = ChunksOf<CExpressionChunk>(Bar(1), kExpressionKind);
    ASSERT_EQ(made.size(), 1U);
    marks.text = "espressivo";
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    s.Editor().EditExpression(0, 0, made[0]);
    EXPECT_EQ(marks.shownText, "dolce");
    EXPECT_EQ(made[0]->GetText(), "espressivo");
    EXPECT_EQ(ChunksOf<CExpressionChunk>(Bar(1), kExpressionKind).size(), 1U);
    ExpectOneStepUndoneTo(steps, 44190, before);
}

// Ctrl+Down moves every selected note a step down as one "Edit object's shape and position" step that undo takes
// back; without a selection nothing moves and no step is left.
TEST_F(EditorInsertOnChords, NudgingTheSelectionMovesItsNotesOneStep) {
    std::vector<std::int32_t> pitches;
    const auto notePitches = [this] {
        std::vector<std::int32_t> found;
        for (CDurationChunk* voice : Voices(Bar(1)))
            if (auto* chord = dynamic_cast<CStemChunk*>(voice))
                for (const CNoteChunk* note : chord->GetNotes())
                    found.push_back(note->GetPitch() & 0xFFFF);
        return found;
    };
    pitches = notePitches();
    ASSERT_EQ(pitches.size(), 3U);
    int steps = Steps();
    EXPECT_FALSE(s.Editor().NudgeSelection(-1, 0));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(notePitches(), pitches);

    // A band over bar 1 in Select mode, from above the staff to below it.
    s.host.SetMode(0x100);
    s.Editor().ShowSelectionRect(0);
    const CPoint from = At(1, 50, kMiddle + 10);
    const CPoint to = At(2, -50, kMiddle - 10);
    s.Editor().OnLButtonDown(from, kLeft);
    s.Editor().OnMouseMove(to, kLeft);
    s.Editor().OnLButtonUp();
    ASSERT_NE(s.Editor().GetSelection(), nullptr);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    steps = Steps();
    EXPECT_TRUE(s.Editor().NudgeSelection(-1, 0));
    const std::vector<std::int32_t> moved = notePitches();
    ASSERT_EQ(moved.size(), pitches.size());
    for (std::size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(moved[i], pitches[i] - 1) << i;
    ExpectOneStepUndoneTo(steps, 44090, before);
}

// A band with a tempo-change tool puts the tempo change of the tool over the bar's events, above the staff when
// dragged downward, as one step that undo takes back.
TEST_F(EditorSpanInsert, ATempoChangeToolPutsItsSpanOverTheBand) {
    const struct {
        int tool;
        int subtype;
        std::int32_t undoName;
    } rows[] = {{16526, 9, 44056}, {16527, 3, 44058}, {16552, 4, 44060}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tool);
        InsertWith(row.tool);
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        Band(1, 1, false);
        CAnchoredSpanData* change = OnlySpan(kAccelerandoDataKind);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->GetSubtype(), row.subtype);
        EXPECT_GE(change->GetBasePitch(), 0x8800E00);
        ExpectOneStepUndoneTo(steps, row.undoName, before);
    }
}

// A band with a pedal tool draws a pedal line from the band's start to its end: the plain or notched kind of
// the tool, a step at each end, its bracket from the band's lower edge as high as the band; one step that undo
// takes back.
TEST_F(EditorSpanInsert, APedalToolDrawsItsLineAlongTheBand) {
    const struct {
        int tool;
        int kind;
    } rows[] = {{16535, CLongPedalChunkData::kPlain}, {16534, CLongPedalChunkData::kNotched}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tool);
        InsertWith(row.tool);
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        Band(1, 1, false);
        auto* line = dynamic_cast<CLongPedalChunkData*>(OnlySpan(kLongPedalDataKind));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetSubtype(), row.kind);
        EXPECT_EQ(line->GetSteps().size(), 2U);
        const std::int32_t bottom = static_cast<std::int32_t>((Row().GetBottomStep() - 6) | 0x80000) << 8;
        const std::int32_t top = static_cast<std::int32_t>((Row().GetTopStep() + 6) | 0x80000) << 8;
        EXPECT_NEAR(line->GetBasePitch(), bottom, 0x100);
        EXPECT_NEAR(line->GetProperty0(), top - bottom, 0x200);
        ExpectOneStepUndoneTo(steps, 44131, before);
    }
}

// A click with the notched-pedal tool on a notched pedal line adds a pedal change there: a third step between
// the two ends, one "Insert pedal" step that undo takes back.
TEST_F(EditorSpanInsert, TheNotchedPedalToolOnItsLineAddsAPedalChange) {
    Tool(16534);
    Band(1, 2, false);
    auto* line = dynamic_cast<CLongPedalChunkData*>(OnlySpan(kLongPedalDataKind));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetSteps().size(), 2U);
    s.Editor().EnsureInSync();
    CPoint point;
    ASSERT_TRUE(BoxCentre(
        [](const CScoreObject& symbol, const CLayoutBox&) { return symbol.GetKind() == kLongPedalPieceKind; }, point));
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    Click(point);
    EXPECT_EQ(OnlySpan(kLongPedalDataKind), line);
    EXPECT_EQ(line->GetSteps().size(), 3U);
    ExpectOneStepUndoneTo(steps, 44131, before);
}

// Notes covered on both staves of a grand staff, chords sounding together: one "Insert arpeggio" step puts an
// arpeggio on each staff over its notes' range, the upper linked to the lower; undo takes both back. With notes
// on the lower staff only, one arpeggio.
TEST(EditorArpeggioInsert, NotesOnTwoStavesGetTwoLinkedArpeggios) {
    CEditorScore s(1, 2, 2, 1, [](CScoreBuilder& b) {
        b.Chord(0, 0, 0x4000, CDurationChunk::kQuarter, {kE4, kC5});
        b.Chord(1, 0, 0x4000, CDurationChunk::kQuarter, {kE4, kG4});
    });
    CSystemManager& manager = *s.builder.Part().GetSystemManager();
    // The notes of each staff's chord at the bar's third beat.
    const auto notesAt = [&manager](int staff) {
        std::vector<CNoteChunk*> found;
        for (CMeasureChunk* chunk : manager.GetSystem(0)->GetMeasure(staff)->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                event != nullptr && event->GetPosition() == 0x4000)
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0)))
                    found.insert(found.end(), chord->GetNotes().begin(), chord->GetNotes().end());
        return found;
    };
    const auto arpeggioAt = [&notesAt](int staff) {
        const std::vector<CNoteChunk*> notes = notesAt(staff);
        CDurationChunk* chord = notes.empty() ? nullptr : notes.front()->GetStem();
        return chord != nullptr ? chord->GetVerticalEvent()->GetArpeggio() : nullptr;
    };
    CHitList both;
    for (int staff : {0, 1})
        for (CNoteChunk* note : notesAt(staff))
            both.AddObject(note);
    ASSERT_EQ(both.Hits().size(), 4U);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = s.Document().m_history.GetUndoCount();
    s.Editor().InsertArpeggio(both, false);
    CArpeggioChunk* upper = arpeggioAt(0);
    CArpeggioChunk* lower = arpeggioAt(1);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->GetLower(), lower);
    EXPECT_EQ(lower->GetUpper(), upper);
    EXPECT_EQ(upper->GetHighest(), pitchword::StepOf(kC5));
    EXPECT_EQ(upper->GetLowest(), pitchword::StepOf(kE4));
    ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1);
    EXPECT_EQ(s.Document().m_history.GetCurrent()->GetUndoNameId(), 44118);
    ASSERT_TRUE(s.Document().m_history.Undo());
    s.Score().Repaginate();
    EXPECT_EQ(arpeggioAt(0), nullptr);
    EXPECT_EQ(arpeggioAt(1), nullptr);
    EXPECT_TRUE(SavedBytes(s.Score()) == before);

    CHitList lowerOnly;
    for (CNoteChunk* note : notesAt(1))
        lowerOnly.AddObject(note);
    s.Editor().InsertArpeggio(lowerOnly, false);
    EXPECT_EQ(arpeggioAt(0), nullptr);
    ASSERT_NE(arpeggioAt(1), nullptr);
    EXPECT_EQ(arpeggioAt(1)->GetUpper(), nullptr);
}

// Bar 1 holds an E4-C5 quarter with a staccato, an event with two voices (G4 and D4), and two unbeamed A4
// eighths; a band in Select mode selects the whole bar.
class EditorSpecialCommands : public EditorInsert {
protected:
    EditorSpecialCommands()
        : EditorInsert(0, [](CScoreBuilder& b) {
              CStemArticulations staccato;
              staccato.bytes[0] = 1;
              b.Chord(0, 1, 0x0800, CDurationChunk::kQuarter, {kE4, kC5}).SetArticulations(staccato);
              b.Chord(0, 1, 0x3000, CDurationChunk::kQuarter, {kG4});
              b.Chord(0, 1, 0x3000, CDurationChunk::kQuarter, {kD4});
              b.Chord(0, 1, 0x5000, CDurationChunk::kEighth, {kA4});
              b.Chord(0, 1, 0x6000, CDurationChunk::kEighth, {kA4});
          }) {
        std::vector<CStemChunk*> chords;
        for (CDurationChunk* voice : Voices(Bar(1)))
            if (auto* chord = dynamic_cast<CStemChunk*>(voice))
                chords.push_back(chord);
        if (chords.size() != 5)
            return;
        wide = chords[0];
        upper = chords[1]->GetHighestNote()->GetPitch() == kG4 ? chords[1] : chords[2];
        lower = upper == chords[1] ? chords[2] : chords[1];
        first = chords[3];
        second = chords[4];
    }

    void SelectBarOne() {
        s.host.SetMode(0x100);
        s.Editor().ShowSelectionRect(0);
        s.Editor().OnLButtonDown(At(1, 20, kMiddle + 12), kLeft);
        s.Editor().OnMouseMove(At(2, -20, kMiddle - 12), kLeft);
        s.Editor().OnLButtonUp();
    }

    CStemChunk* wide = nullptr;
    CStemChunk* upper = nullptr;
    CStemChunk* lower = nullptr;
    CStemChunk* first = nullptr;
    CStemChunk* second = nullptr;
};

// Each command of Edit > Special changes the selected chords as one undo step of its name, and undo gives the
// bytes of before; without a selection none leaves a step.
TEST_F(EditorSpecialCommands, EachCommandChangesTheSelectedChordsAsOneUndoStep) {
    ASSERT_NE(wide, nullptr);
    const std::int32_t wideStem = wide->GetStoredStemLength();
    const std::int32_t firstStem = first->GetStoredStemLength();
    const std::pair<int, int> keys{upper->GetOrderKey(), lower->GetOrderKey()};
    const std::int32_t halfBeam = first->GetParam(CStemChunk::kParamHalfBeam);
    const struct {
        const char* name;
        std::function<bool(CScoreEditor&)> run;
        std::int32_t undoName;
        std::function<void()> check;
    } rows[] = {
        {"flip stems", [](CScoreEditor& e) { return e.FlipStems(); }, 44092,
         [&] {
             EXPECT_EQ(wide->GetStoredStemLength(), -wideStem);
             EXPECT_EQ(first->GetStoredStemLength(), -firstStem);
         }},
        {"split voices", [](CScoreEditor& e) { return e.SplitVoices(); }, 44099,
         [&] {
             EXPECT_EQ(wide->GetNotes().size(), 1U);
             EXPECT_EQ(wide->GetVerticalEvent()->CountVoices(false), 2);
             EXPECT_EQ(wide->GetLowestNote()->GetPitch() & 0xFFFF, kC5 & 0xFFFF);
         }},
        {"swap stems", [](CScoreEditor& e) { return e.SwapStems(); }, 44155,
         [&] {
             const std::pair<int, int> now{upper->GetOrderKey(), lower->GetOrderKey()};
             EXPECT_NE(now, keys);
         }},
        {"half-beam direction", [](CScoreEditor& e) { return e.ChangeHalfBeamDirection(); }, 44197,
         [&] { EXPECT_EQ(first->GetParam(CStemChunk::kParamHalfBeam), halfBeam == 0 ? 1 : 0); }},
        {"delete articulations", [](CScoreEditor& e) { return e.DeleteSelectedArticulations(); }, 44199,
         [&] { EXPECT_EQ(wide->GetArticulations().bytes[0], 0); }},
        {"beam notes", [](CScoreEditor& e) { return e.BeamSelectedNotes(); }, 44016,
         [&] {
             ASSERT_NE(first->GetBeam(), nullptr);
             EXPECT_EQ(first->GetBeam(), second->GetBeam());
             EXPECT_EQ(wide->GetBeam(), nullptr);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        s.Editor().ClearSelection(true);
        const int quiet = Steps();
        row.run(s.Editor());
        EXPECT_EQ(Steps(), quiet);

        SelectBarOne();
        ASSERT_NE(s.Editor().GetSelection(), nullptr);
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        const int steps = Steps();
        EXPECT_TRUE(row.run(s.Editor()));
        row.check();
        ExpectOneStepUndoneTo(steps, row.undoName, before);
    }
}

// Apply auto beaming beams the selected bars' eighths; with no bar selected it asks the user to select all and
// changes nothing.
TEST_F(EditorSpecialCommands, ApplyAutoBeamingWorksOnTheSelectedBars) {
    ASSERT_NE(first, nullptr);
    struct CMessages : CScriptedDialogs {
        void ShowMessage(int id) override { shown.push_back(id); }
        std::vector<int> shown;
    } messages;
    s.Editor().SetDialogs(&messages);
    const int steps = Steps();
    EXPECT_FALSE(s.Editor().ApplyAutoBeaming());
    EXPECT_EQ(messages.shown, std::vector<int>{44196});
    EXPECT_EQ(Steps(), steps);

    s.Editor().SelectRange(-1, -1, -1);
    s.Editor().SelectAllOnPage();
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    EXPECT_TRUE(s.Editor().ApplyAutoBeaming());
    EXPECT_NE(first->GetBeam(), nullptr);
    EXPECT_EQ(first->GetBeam(), second->GetBeam());
    ExpectOneStepUndoneTo(steps, 44194, before);
}

// Every bar holds three beamed eighths on its second half; bar 3's are led by an eighth rest.
class EditorAutoTuplets : public EditorInsert {
protected:
    EditorAutoTuplets()
        : EditorInsert(
              0,
              [](CScoreBuilder& b) {
                  for (int bar = 1; bar <= 4; ++bar) {
                      if (bar == 3)
                          b.Rest(0, bar, 0x3000, CDurationChunk::kEighth);
                      b.Beam(0, {&b.Chord(0, bar, 0x4000, CDurationChunk::kEighth, {kG4}),
                                 &b.Chord(0, bar, 0x5000, CDurationChunk::kEighth, {kA4}),
                                 &b.Chord(0, bar, 0x6000, CDurationChunk::kEighth, {kB4})});
                  }
              },
              5) {
        s.Editor().SetDialogs(&asks);
    }
    // A band with the Triplet tool over the second half of the bar.
    void TripletBand(int bar) {
        s.host.palettes.ClearPaletteSelection(true);
        Tool(16499);
        s.host.SetMode(kModeInsert);
        const CStaffLayout& row = Row();
        const int left =
            CEditorScore::BarX(row, bar) + (CEditorScore::BarX(row, bar + 1) - CEditorScore::BarX(row, bar)) * 7 / 16;
        const CPoint start = s.OnStaff(0, row, left, row.GetTopStep() + 6);
        const CPoint end = s.OnStaff(0, row, CEditorScore::BarX(row, bar + 1) - 10, row.GetBottomStep() - 6);
        CScoreEditor& editor = s.Editor();
        editor.OnMouseMove(start, 0);
        editor.OnLButtonDown(start, kLeft);
        editor.OnMouseMove(end, kLeft);
        editor.OnLButtonUp();
    }
    // Bars (1 to 4) whose chords are in a tuplet.
    std::vector<int> BarsWithTuplets() {
        std::vector<int> bars;
        for (int bar = 1; bar <= 4; ++bar) {
            const std::vector<CDurationChunk*> voices = Voices(Bar(bar));
            if (!voices.empty() && voices.back()->GetTupletCount() > 0)
                bars.push_back(bar);
        }
        return bars;
    }
    IPropertiesOwner& Document() { return *s.Score().GetDocumentProperties(); }

    struct CAsks : CScriptedDialogs {
        bool AskApplyTupletToSimilarGroups(const std::string& text, bool& stopAsking) override {
            texts.push_back(text);
            stopAsking = stop;
            return yes;
        }
        std::vector<std::string> texts;
        bool yes = true;
        bool stop = false;
    } asks;
};

// The same triplet put on two groups of the same rhythm asks once whether the similar groups should get it:
// Yes gives every other beam of three eighths its triplet (the one led by a rest too) as one step; a ticked
// "stop" box ends the question for the document.
TEST_F(EditorAutoTuplets, TheSameTripletTwiceOffersItForTheSimilarGroups) {
    ASSERT_TRUE(Document().GetPrefBool(8253));
    TripletBand(1);
    EXPECT_EQ(BarsWithTuplets(), std::vector<int>{1});
    EXPECT_TRUE(asks.texts.empty());
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    asks.stop = true;
    TripletBand(2);
    ASSERT_EQ(asks.texts.size(), 1U);
    EXPECT_EQ(asks.texts[0],
              "It appears you are adding triplets to groups of 3 symbols containing eighth notes.\n\nDo you want to "
              "apply this tuplet to similar beamed groupings?");
    EXPECT_EQ(BarsWithTuplets(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(Document().GetPrefBool(8253));
    EXPECT_EQ(Steps(), steps + 2);
    // Undo takes the similar groups' tuplets, then the second one.
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(BarsWithTuplets(), (std::vector<int>{1, 2}));
    ASSERT_TRUE(s.Document().m_history.Undo());
    s.Score().Repaginate();
    // The switched-off question is a document preference, saved with the score but no part of the edit.
    Document().SetPrefBool(8253, true);
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// No question with the document's auto tuplets off, or when No is answered; and a different rhythm is not a
// second time.
TEST_F(EditorAutoTuplets, NoOfferWhenSwitchedOffOrDeclined) {
    Document().SetPrefBool(8253, false);
    TripletBand(1);
    TripletBand(2);
    EXPECT_TRUE(asks.texts.empty());
    EXPECT_EQ(BarsWithTuplets(), (std::vector<int>{1, 2}));

    Document().SetPrefBool(8253, true);
    asks.yes = false;
    TripletBand(4);
    ASSERT_EQ(asks.texts.size(), 1U);
    EXPECT_EQ(BarsWithTuplets(), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(Document().GetPrefBool(8253));
}

// Tuplets by pattern on a staff: a pattern led by a rest takes the rest before a beam along; the beam without
// that rest and a beam already in a tuplet are passed over.
TEST_F(EditorAutoTuplets, TupletsByPatternTakeTheRestsThePatternNames) {
    CStaff& staff = *s.builder.Part().GetSystemManager()->GetStaff(0);
    COperationRecorder& recorder = s.Document().m_recorder;
    recorder.Begin(44081);
    EXPECT_EQ(staff.InsertTupletsWithUndo(&recorder, "e0E0E0E0", 4, 3, "4"), 1);
    recorder.End();
    EXPECT_EQ(BarsWithTuplets(), std::vector<int>{3});
    recorder.Begin(44081);
    EXPECT_EQ(staff.InsertTupletsWithUndo(&recorder, "E0E0E0", 3, 2, "3"), 3);
    recorder.End();
    EXPECT_EQ(BarsWithTuplets(), (std::vector<int>{1, 2, 3, 4}));
    for (const CDurationChunk* voice : Voices(Bar(3)))
        EXPECT_EQ(voice->GetTupletCount(), 1) << voice->GetKind();
}

// A part of one six-string tablature staff, its bars empty.
class EditorTablature : public EditorInsert {
protected:
    EditorTablature()
        : EditorInsert(0, [](CScoreBuilder& b) { ASSERT_TRUE(b.Staff(0).MakeTablature(nullptr, 6, nullptr, false)); }) {
    }
    // Where a click lands on the string (0 the bottom line) halfway into the bar.
    CPoint OnString(int bar, int string) {
        const CStaffLayout& row = Row();
        const int half = (CEditorScore::BarX(row, bar + 1) - CEditorScore::BarX(row, bar)) / 2;
        return At(bar, half, row.GetBottomStep() + 2 * string);
    }
    std::vector<CTabulatureStemChunk*> TabStems(int bar) {
        std::vector<CTabulatureStemChunk*> found;
        for (CDurationChunk* voice : Voices(Bar(bar)))
            if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(voice))
                found.push_back(stem);
        return found;
    }
    bool Key(int key) { return s.Editor().OnKeyDown(key, false); }
};

// A note click on a tablature staff puts a fret number on the string under the pointer, in the upper voice for
// the left button and the lower for the right, and waits for its fret: 1 then 2 gives 12, a third digit 5 gives
// 25, Backspace drops the last digit, Escape ends the entry (a digit then is no longer taken). The note is one
// "Insert note" step, each fret change one step more, and undoing them all gives the bytes of before.
TEST_F(EditorTablature, ANoteClickPlacesAFretNumberThatDigitsThenType) {
    ASSERT_TRUE(s.builder.Staff(0).IsTablature());
    Tool(16403);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    Click(OnString(1, 2));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastName(), 44009);
    std::vector<CTabulatureStemChunk*> stems = TabStems(1);
    ASSERT_EQ(stems.size(), 1U);
    EXPECT_EQ(stems[0]->GetVoice(), 0);
    EXPECT_EQ(stems[0]->GetDurationCode(), CDurationChunk::kQuarter);
    ASSERT_EQ(stems[0]->GetNotes().size(), 1U);
    CTabulatureNoteChunk* note = stems[0]->GetNotes()[0];
    EXPECT_EQ(note->GetString(), 2);
    EXPECT_EQ(s.Editor().GetMarkedNote(), note);
    EXPECT_EQ(note->GetEntryState(), CTabulatureNoteChunk::kEntryFocused);

    const struct {
        int key;
        std::int32_t fret;
    } typing[] = {{'1', 1}, {'2', 12}, {'5', 25}, {0x08, 2}};
    for (const auto& step : typing) {
        SCOPED_TRACE(step.key);
        EXPECT_TRUE(Key(step.key));
        EXPECT_EQ(note->GetFret(), step.fret);
        EXPECT_EQ(note->GetEntryState(), CTabulatureNoteChunk::kEntryTyping);
    }
    EXPECT_EQ(Steps(), steps + 5);
    EXPECT_TRUE(Key(0x1B));
    EXPECT_EQ(s.Editor().GetMarkedNote(), nullptr);
    EXPECT_EQ(note->GetEntryState(), 0);
    EXPECT_FALSE(Key('7'));
    EXPECT_EQ(note->GetFret(), 2);
    EXPECT_EQ(Steps(), steps + 5);

    for (int undo = 0; undo < 5; ++undo)
        ASSERT_TRUE(s.Document().m_history.Undo());
    s.Score().Repaginate();
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// The right button writes the lower voice; another value for a tablature stem is one "Change note"; deleting
// the stem takes its emptied event; each one step that undo takes back.
TEST_F(EditorTablature, TheRightButtonWritesTheLowerVoiceAndDeletingTheStemTakesItsEvent) {
    Tool(16403);
    const std::vector<std::uint8_t> empty = SavedBytes(s.Score());
    Click(OnString(1, 0), true);
    std::vector<CTabulatureStemChunk*> stems = TabStems(1);
    ASSERT_EQ(stems.size(), 1U);
    EXPECT_EQ(stems[0]->GetVoice(), 1);
    ASSERT_EQ(stems[0]->GetNotes().size(), 1U);
    EXPECT_EQ(stems[0]->GetNotes()[0]->GetString(), 0);
    EXPECT_TRUE(Key(0x0D));
    EXPECT_EQ(s.Editor().GetMarkedNote(), nullptr);

    const std::vector<std::uint8_t> placed = SavedBytes(s.Score());
    int steps = Steps();
    s.Editor().ChangeTabChord(*stems[0], CDurationChunk::kHalf, 1);
    ASSERT_EQ(TabStems(1).size(), 1U);
    EXPECT_EQ(TabStems(1)[0]->GetDurationCode(), CDurationChunk::kHalf);
    EXPECT_EQ(TabStems(1)[0]->GetDots(), 1);
    ExpectOneStepUndoneTo(steps, 44158, placed);

    // Deleting the stem takes its emptied event with it.
    steps = Steps();
    s.Editor().DeleteTabChord(*TabStems(1)[0]);
    EXPECT_TRUE(TabStems(1).empty());
    EXPECT_TRUE(ChunksOf<CVerticalEventChunk>(Bar(1), kVerticalEventKind).empty());
    ExpectOneStepUndoneTo(steps, 44011, placed);
    ASSERT_TRUE(s.Document().m_history.Undo());
    s.Score().Repaginate();
    EXPECT_TRUE(SavedBytes(s.Score()) == empty);
}

class EditorTremolo : public EditorInsert {
protected:
    EditorTremolo() : EditorInsert(4) {}
    CStemChunk* FirstChord() {
        const std::vector<CDurationChunk*> voices = Voices(Bar(0));
        return voices.empty() ? nullptr : dynamic_cast<CStemChunk*>(voices.front());
    }
    bool FirstChordCentre(CPoint& point) {
        CStemChunk* first = FirstChord();
        return BoxCentre(
            [first](const CScoreObject& symbol, const CLayoutBox& box) {
                return &symbol == first && (box.GetFlags() & (CStemChunk::kBoxAbove | CStemChunk::kBoxBelow)) == 0;
            },
            point);
    }
};

// A tremolo tool on a chord joins it and the next chord of its voice in a tremolo of the tool's strokes; the
// next tool on the same chord changes the strokes of that tremolo; with the tool in Delete mode the tremolo
// goes. Each is one step named for what it did, and undo gives the bytes of before.
TEST_F(EditorTremolo, ATremoloToolJoinsTwoChordsAndDeleteTakesTheTremolo) {
    CPoint point;
    ASSERT_TRUE(FirstChordCentre(point));
    Tool(16565);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    int steps = Steps();
    Click(point);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastName(), 44192);
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(FirstChord()->GetTremoloData());
    ASSERT_NE(tremolo, nullptr);
    EXPECT_EQ(tremolo->GetFirstStem(), FirstChord());
    EXPECT_EQ(tremolo->GetSecondStem(), Voices(Bar(0)).at(1));
    EXPECT_EQ(tremolo->GetProperty(CLongTremoloChunkData::kBeamCountProperty), 2);

    const std::vector<std::uint8_t> twoStrokes = SavedBytes(s.Score());
    s.Editor().EnsureInSync();
    ASSERT_TRUE(FirstChordCentre(point));
    Tool(16567);
    steps = Steps();
    Click(point);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(FirstChord()->GetTremoloData(), tremolo);
    EXPECT_EQ(tremolo->GetProperty(CLongTremoloChunkData::kBeamCountProperty), 4);
    ExpectOneStepUndoneTo(steps, 44192, twoStrokes);

    s.Editor().EnsureInSync();
    ASSERT_TRUE(FirstChordCentre(point));
    Tool(16564);
    s.host.SetMode(kModeDelete);
    steps = Steps();
    Click(point);
    EXPECT_EQ(FirstChord()->GetTremoloData(), nullptr);
    EXPECT_EQ(Voices(Bar(0)).size(), 4U);
    ExpectOneStepUndoneTo(steps, 44193, twoStrokes);
    ASSERT_TRUE(s.Document().m_history.Undo());
    s.Score().Repaginate();
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// Ctrl+click picks the tool of what it hits, in any mode: on a dotted chord the chord's value with the Dot tool,
// on a rest the rest's value, on the clef the clef's tool; each in Insert mode, so that the next click inserts
// another one like it. Nothing in the score changes.
class EditorPickTool : public EditorInsert {
protected:
    EditorPickTool()
        : EditorInsert(0, [](CScoreBuilder& b) {
              b.Chord(0, 1, 0, CDurationChunk::kQuarter + 1, {kE4}, 1);
              b.Rest(0, 2, 0, CDurationChunk::kHalf);
          }) {}
};

TEST_F(EditorPickTool, ACtrlClickChoosesTheToolOfTheSymbolItHits) {
    const struct {
        const char* name;
        TKindCode kind;
        int tool;
        int extra;
    } rows[] = {
        {"dotted eighth", kStemKind, 16404, 16432},
        {"half rest", kRestKind, 16424, 0},
        {"treble clef", kClefKind, 16447, 0},
    };
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        s.host.palettes.ClearPaletteSelection(true);
        Tool(16401);
        s.host.SetMode(kModeDelete);
        s.Editor().EnsureInSync();
        CPoint point;
        ASSERT_TRUE(BoxCentre(
            [&row](const CScoreObject& symbol, const CLayoutBox& box) {
                return symbol.GetKind() == row.kind &&
                       (box.GetFlags() & (CStemChunk::kBoxAbove | CStemChunk::kBoxBelow)) == 0;
            },
            point));
        s.Editor().OnMouseMove(point, CScoreEditor::kMouseCtrl);
        s.Editor().OnLButtonDown(point, kLeft | CScoreEditor::kMouseCtrl);
        s.Editor().OnLButtonUp();
        EXPECT_TRUE(s.host.palettes.IsToolSelected(row.tool));
        EXPECT_FALSE(s.host.palettes.IsToolSelected(16401));
        if (row.extra != 0) {
            EXPECT_TRUE(s.host.palettes.IsToolSelected(row.extra));
        }
        EXPECT_NE(s.host.palettes.EditMode() & kModeInsert, 0U);
        EXPECT_EQ(s.host.palettes.EditMode() & (kModeDelete | 0x4000), 0U);
    }
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// Bar 1 holds two quarters, each with a dynamic mark under its column at its own height.
class EditorVerticalAlignment : public EditorInsert {
protected:
    static constexpr std::uint32_t kLower = 0x8800100;   // own staff, a step above the bottom line
    static constexpr std::uint32_t kHigher = 0x8800500;  // five steps above it

    EditorVerticalAlignment()
        : EditorInsert(0, [](CScoreBuilder& b) {
              b.Chord(0, 1, 0x0800, CDurationChunk::kQuarter, {kG4});
              b.Chord(0, 1, 0x4800, CDurationChunk::kQuarter, {kG4});
              b.Dynamic(0, 1, 0x0900, 3, kHigher);
              b.Dynamic(0, 1, 0x4900, 3, kLower);
          }) {}

    std::vector<std::uint32_t> Heights() {
        std::vector<std::uint32_t> heights;
        for (CMeasureChunk* chunk : Bar(1).GetChunks())
            if (auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(chunk))
                heights.push_back(mark->GetPitch());
        return heights;
    }
};

// Vertical Alignment (Y) on a band over the bar: the notes span two time columns, so the dynamics line up kind by
// kind at the smaller staff position, as one step "Vertical alignment" that undo takes back; with nothing
// selected it leaves no step.
TEST_F(EditorVerticalAlignment, TheSelectedDynamicsOfTwoColumnsTakeTheSmallerPositionAsOneStep) {
    ASSERT_EQ(Heights(), (std::vector<std::uint32_t>{kHigher, kLower}));
    const int quiet = Steps();
    EXPECT_FALSE(s.Editor().AlignVertically());
    EXPECT_EQ(Steps(), quiet);

    s.host.SetMode(0x100);
    s.Editor().ShowSelectionRect(0);
    s.Editor().OnLButtonDown(At(1, 20, kMiddle + 12), kLeft);
    s.Editor().OnMouseMove(At(2, -20, kMiddle - 12), kLeft);
    s.Editor().OnLButtonUp();
    ASSERT_NE(s.Editor().GetSelection(), nullptr);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const int steps = Steps();
    EXPECT_TRUE(s.Editor().AlignVertically());
    EXPECT_EQ(Heights(), (std::vector<std::uint32_t>{kLower, kLower}));
    ExpectOneStepUndoneTo(steps, 44136, before);
}

}  // namespace
}  // namespace corv::test
