// The Properties-mode click through the score editor: the clicked symbol's kind chooses its dialog, OK applies
// the dialog's values as one named undo step whose undo gives the part's bytes of before, and Cancel changes
// nothing. The dialogs are a script that records which one opened and answers for it.

#include <gtest/gtest.h>

#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IStagedProgress.h"
#include "base/ScoreKinds.h"
#include "editor/EditorScore.h"
#include "editor/IEditorDialogs.h"
#include "editor/IPropertyDialogs.h"
#include "editor/StaffPropValues.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunk.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace corv::test {
namespace {

constexpr std::uint32_t kModeProperties = 0x100000;
constexpr unsigned kLeft = CScoreEditor::kMouseLeft;

// The application's defaults the dialogs read and write, as the program declares them.
class CDialogSettings : public IPropertiesOwner {
public:
    CDialogSettings() {
        NewSettingsSet(false);
        const std::pair<int, int> defaults[] = {{1025, 50}, {1026, 105}, {1027, 25},  {1028, 50},  {1029, 105},
                                                {1030, 5},  {1062, 32},  {1064, 30},  {1065, 25},  {1066, 50},
                                                {1067, 0},  {1068, 50},  {1047, 100}, {1048, 150}, {1049, 100},
                                                {1050, 35}, {1051, 100}, {1052, 50}};
        for (const auto& [id, value] : defaults)
            AddInt(id, false, value);
        for (int kind = 0; kind < 16; ++kind)
            AddInt(1031 + kind, false, 85);
    }
};

// Records the dialog that opened; each answer function may change the values and says OK (true) or Cancel.
class CScriptedPropertyDialogs : public IPropertyDialogs {
public:
    IPropertiesOwner& Settings() override { return settings; }
    bool Arpeggio(TArpeggioPropValues&) override { return Open("arpeggio"); }
    bool Barline(TBarlinePropValues& v) override { return Open("barline", barline ? barline(v) : ok); }
    bool KeySignature(TKeySignaturePropValues& v) override { return Open("key", key ? key(v) : ok); }
    bool TimeSignature(TTimeSignaturePropValues& v) override { return Open("time", time ? time(v) : ok); }
    bool Trill(TTrillPropValues& v) override { return Open("trill", trill ? trill(v) : ok); }
    bool Tuplet(TTupletPropValues& v) override { return Open("tuplet", tuplet ? tuplet(v) : ok); }
    bool ValueDialog(CDynaChunkPropValues& v) override { return Open("value " + v.caption, value ? value(v) : ok); }
    bool StemDialog(TStemPropValues& v) override { return Open("stem", stem ? stem(v) : ok); }
    bool Tempo(CTempoValues&) override { return Open("tempo"); }
    bool Expression(TExpressionValues&) override { return Open("expression"); }
    bool MultiRest(int&) override { return Open("multirest"); }
    bool StaffDialog(TStaffPropValues& v) override {
        staffValues = v;
        return Open("staff", staff ? staff(v) : ok);
    }

    bool Open(const std::string& name, bool answer = false) {
        opened.push_back(name);
        return answer;
    }

    CDialogSettings settings;
    std::vector<std::string> opened;
    bool ok = false;
    std::function<bool(TKeySignaturePropValues&)> key;
    std::function<bool(TBarlinePropValues&)> barline;
    std::function<bool(TTimeSignaturePropValues&)> time;
    std::function<bool(TTrillPropValues&)> trill;
    std::function<bool(CDynaChunkPropValues&)> value;
    std::function<bool(TStaffPropValues&)> staff;
    std::function<bool(TStemPropValues&)> stem;
    std::function<bool(TTupletPropValues&)> tuplet;
    // What the staff dialog was opened with.
    TStaffPropValues staffValues;
};

// The first box of the kind on the first page's staff entries, and the device point at its middle.
CPoint FindSymbolOf(CEditorScore& s, TKindCode kind, CScoreObject** symbol = nullptr) {
    const CScorePage* page = s.Editor().GetCurrentPage();
    CLayoutBoxPool& pool = s.Score().GetLayoutBoxPool();
    for (int line = 0; line < page->GetLineCount(); ++line)
        for (int staff = 0; staff < page->GetLine(line)->GetStaffCount(); ++staff) {
            const CStaffLayout* entry = page->GetLine(line)->GetStaff(staff);
            std::vector<int> boxes = entry->GetLayoutBoxIndices();
            boxes.insert(boxes.end(), entry->GetBarlineBoxIndices().begin(), entry->GetBarlineBoxIndices().end());
            for (const int index : boxes) {
                CLayoutBox& box = pool[index];
                if (box.GetOwner() == nullptr || box.GetOwner()->GetLayoutObject().GetKind() != kind)
                    continue;
                if (symbol != nullptr)
                    *symbol = &box.GetOwner()->GetLayoutObject();
                const int x = entry->GetLeftX() + (box.GetX1() + box.GetX2()) / 2;
                const int step = ((box.GetY1() + box.GetY2()) / 2 >> 8) & 0xFFFF;
                return s.Device(0, x, entry->StepToY(step));
            }
        }
    ADD_FAILURE() << "no symbol of the kind on the first page";
    return {};
}

void ClickAt(CScoreEditor& editor, CPoint point) {
    editor.OnMouseMove(point, 0);
    editor.OnLButtonDown(point, kLeft);
    editor.OnLButtonUp();
}

// An editor in Properties mode over a score of one part, its property dialogs scripted; each fixture below
// gives the score.
class PropertiesModeTest : public ::testing::Test {
protected:
    PropertiesModeTest(int staves, int bars, int chordsPerBar, const std::function<void(CScoreBuilder&)>& extra = {})
        : s(1, staves, bars, chordsPerBar, extra) {}

    void SetUp() override {
        s.host.propertyDialogs = &dialogs;
        s.host.SetMode(kModeProperties);
    }

    CPart& Part() { return s.builder.Part(0); }
    COperationHistory& History() { return s.Document().m_history; }

    // The dialog's change is the history's one step, named `undoName`, and undo gives back the part's records.
    void ExpectOneStepUndoneTo(std::int32_t undoName, const std::vector<std::uint8_t>& before) {
        ASSERT_EQ(History().GetUndoCount(), 1);
        EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), undoName);
        ASSERT_TRUE(History().Undo());
        s.Score().Repaginate();
        EXPECT_EQ(SavePartRecords(Part()), before);
    }

    CEditorScore s;
    CScoreEditor& editor = s.Editor();
    CScriptedPropertyDialogs dialogs;
};

// One staff of four bars: a key change in bar 2, a hairpin and two trills.
class EditorProperties : public PropertiesModeTest {
protected:
    EditorProperties()
        : PropertiesModeTest(1, 4, 2, [](CScoreBuilder& b) {
              b.Key(0, 1, 2, 0x80);
              b.Hairpin(0, 2, 0, 2, 0x6000, 1);
              b.Trill(0, 3, 0, 0x6000, 4);
              b.Trill(0, 1, 0, 0x6000, 3);
          }) {}

    CPoint FindSymbol(TKindCode kind, CScoreObject** symbol = nullptr) { return FindSymbolOf(s, kind, symbol); }

    void Click(CPoint point) { ClickAt(editor, point); }

    // The chord in the first voice of each column of the first staff, in staff order, leaving out `except`.
    std::vector<CStemChunk*> FirstVoiceChords(const CStemChunk* except = nullptr) {
        std::vector<CStemChunk*> chords;
        for (CMeasure* measure : s.builder.Staff(0).GetMeasures())
            for (CMeasureChunk* chunk : measure->GetChunks())
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    if (auto* each = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0)); each && each != except)
                        chords.push_back(each);
        return chords;
    }
};

TEST_F(EditorProperties, EachKindOpensItsDialogAndCancelChangesNothing) {
    struct TCase {
        TKindCode kind;
        const char* dialog;
    };
    const TCase cases[] = {
        {kKeySignatureKind, "key"}, {kTimeSignatureKind, "time"}, {kHairpinPieceKind, "value Hairpin Properties"},
        {kTrillPieceKind, "trill"}, {kBarlineKind, "barline"},
    };
    const std::vector<std::uint8_t> before = SavePartRecords(Part());
    for (const TCase& c : cases) {
        dialogs.opened.clear();
        Click(FindSymbol(c.kind));
        ASSERT_EQ(dialogs.opened.size(), 1U) << c.dialog;
        EXPECT_EQ(dialogs.opened[0], c.dialog);
    }
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(SavePartRecords(Part()), before);
}

TEST_F(EditorProperties, OutsidePropertiesModeNoDialogOpens) {
    s.host.SetMode(0x100);
    Click(FindSymbol(kKeySignatureKind));
    EXPECT_TRUE(dialogs.opened.empty());
}

TEST_F(EditorProperties, EachOkIsOneNamedStepWhoseUndoGivesTheBytesOfBefore) {
    dialogs.ok = true;
    dialogs.key = [](TKeySignaturePropValues& v) {
        EXPECT_EQ(v.signatureIndex, 9);  // two sharps
        v.signatureIndex = 7;            // none
        return true;
    };
    dialogs.time = [](TTimeSignaturePropValues& v) {
        EXPECT_EQ(v.text, "4/4");
        v.text = " 7/8 ";
        return true;
    };
    dialogs.trill = [](TTrillPropValues& v) {
        v.level = 9;
        return true;
    };
    dialogs.value = [](CDynaChunkPropValues& v) {
        v.MoveSlider(2, 40);  // a crescendo's end below its start drags the start down
        return true;
    };
    dialogs.barline = [](TBarlinePropValues& v) {
        EXPECT_EQ(v.repeatEnabled, 0);  // a plain barline has no repeat count
        v.pageLayoutIndex = 2;
        v.invisible = 1;
        return true;
    };
    struct TCase {
        TKindCode kind;
        std::int32_t undoName;
        std::function<void(CScoreObject&)> check;
    };
    const TCase cases[] = {
        {kKeySignatureKind, 44164,
         [](CScoreObject& o) {
             auto& key = static_cast<CKeySignatureChunk&>(o);
             EXPECT_EQ(key.GetCount(), 0);
             EXPECT_EQ(key.GetKeyKind(), 0x80);
         }},
        {kTimeSignatureKind, 44164,
         [](CScoreObject& o) {
             auto& time = static_cast<CTimeSignatureChunk&>(o);
             EXPECT_EQ(time.GetNumerator(), 7);
             EXPECT_EQ(time.GetDenominator(), 8);
         }},
        {kTrillPieceKind, 44107,
         [](CScoreObject& o) {
             auto* data = dynamic_cast<CTrillChunkData*>(dynamic_cast<CLongChunk&>(o).GetData());
             ASSERT_NE(data, nullptr);
             EXPECT_EQ(data->GetValue(), 9);
         }},
        {kHairpinPieceKind, 44104,
         [](CScoreObject& o) {
             auto* data = dynamic_cast<CDynamicsChunkData*>(dynamic_cast<CLongChunk&>(o).GetData());
             ASSERT_NE(data, nullptr);
             EXPECT_EQ(data->GetBeginVelocity(), 40);
             EXPECT_EQ(data->GetEndVelocity(), 40);
         }},
        {kBarlineKind, 44164,
         [](CScoreObject& o) {
             auto& barline = static_cast<CBarlineChunk&>(o);
             EXPECT_EQ(barline.GetPageLayout(), 2);
             EXPECT_TRUE(barline.IsHidden());
         }},
    };
    for (const TCase& c : cases) {
        const std::vector<std::uint8_t> before = SavePartRecords(Part());
        const int steps = History().GetUndoCount();
        CScoreObject* symbol = nullptr;
        Click(FindSymbol(c.kind, &symbol));
        ASSERT_NE(symbol, nullptr);
        c.check(*symbol);
        ASSERT_EQ(History().GetUndoCount(), steps + 1);
        EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), c.undoName);
        EXPECT_NE(SavePartRecords(Part()), before);
        ASSERT_TRUE(History().Undo());
        s.Score().Repaginate();
        EXPECT_EQ(SavePartRecords(Part()), before);
        ASSERT_TRUE(History().Redo());
        s.Score().Repaginate();
    }
}

TEST_F(EditorProperties, ARefusedTimeSignatureTextKeepsTheSignature) {
    dialogs.time = [](TTimeSignaturePropValues& v) {
        v.text = "5/6";
        return true;
    };
    CScoreObject* symbol = nullptr;
    Click(FindSymbol(kTimeSignatureKind, &symbol));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(static_cast<CTimeSignatureChunk*>(symbol)->GetNumerator(), 4);
    EXPECT_EQ(static_cast<CTimeSignatureChunk*>(symbol)->GetDenominator(), 4);
}

TEST_F(EditorProperties, ApplyToAllGivesEveryTrillTheLevelInOneStep) {
    dialogs.trill = [](TTrillPropValues& v) {
        v.level = 7;
        v.applyToAll = 1;
        return true;
    };
    const std::vector<std::uint8_t> before = SavePartRecords(Part());
    Click(FindSymbol(kTrillPieceKind));
    std::vector<int> levels;
    for (const CLongChunkData* span : s.builder.Staff(0).GetSpanningData())
        if (const auto* trill = dynamic_cast<const CTrillChunkData*>(span))
            levels.push_back(trill->GetValue());
    EXPECT_EQ(levels, (std::vector<int>{7, 7}));
    EXPECT_EQ(History().GetUndoCount(), 1);
    ASSERT_TRUE(History().Undo());
    s.Score().Repaginate();
    EXPECT_EQ(SavePartRecords(Part()), before);
}

// The note dialog's "apply to all" of a tab reaches every chord of the score, "apply to all similar note values"
// every head of the staff written like the clicked one; one step, undone to the bytes of before.
TEST_F(EditorProperties, TheNoteDialogsApplyToAllReachesEveryChordAndTheHeadsWrittenAlike) {
    CScoreObject* symbol = nullptr;
    const CPoint at = FindSymbol(kNoteKind, &symbol);
    ASSERT_NE(symbol, nullptr);
    auto* chord = dynamic_cast<CStemChunk*>(static_cast<CNoteChunk*>(symbol)->GetStem());
    ASSERT_NE(chord, nullptr);
    // The clicked chord carries an accent; one head elsewhere is written with a sharp.
    CStemArticulations marks = chord->GetArticulations();
    marks.bytes[CStemArticulations::kAccent] = 1;
    ASSERT_TRUE(chord->SetArticulationsWithUndo(nullptr, marks));
    const std::vector<CStemChunk*> chords = FirstVoiceChords();
    ASSERT_GT(chords.size(), 2U);
    chords.back()->GetNotes().front()->SetAccidental(0x80);
    dialogs.stem = [](TStemPropValues& v) {
        TArticulationTab* accent = v.FindTab(TArticulationTab::kAccent);
        EXPECT_TRUE(accent != nullptr && accent->present);
        if (accent != nullptr) {
            accent->value = 150;
            accent->applyToAll = 1;
        }
        v.headTypeIndex = 2;
        v.applyToSimilar = 1;
        return true;
    };
    const std::vector<std::uint8_t> before = SavePartRecords(Part());
    Click(at);
    ASSERT_EQ(dialogs.opened, (std::vector<std::string>{"stem"}));
    for (const CStemChunk* each : chords) {
        EXPECT_EQ(each->GetParam(CStemChunk::kParamAccentStrength), 50);
        EXPECT_EQ(each->GetNotes().front()->GetHeadKind(), each == chords.back() ? 0 : 2);
    }
    ExpectOneStepUndoneTo(44164, before);
}

// The note dialog's "apply to the selection" gives the chosen head to every head of the selected chords of the
// part, and to no other; one step, undone to the bytes of before.
TEST_F(EditorProperties, TheNoteDialogsHeadReachesTheSelectedChords) {
    CScoreObject* symbol = nullptr;
    const CPoint at = FindSymbol(kNoteKind, &symbol);
    ASSERT_NE(symbol, nullptr);
    auto* clicked = dynamic_cast<CStemChunk*>(static_cast<CNoteChunk*>(symbol)->GetStem());
    ASSERT_NE(clicked, nullptr);
    const std::vector<CStemChunk*> chords = FirstVoiceChords(clicked);
    ASSERT_GT(chords.size(), 2U);
    // Every other chord after the clicked one is selected with its heads.
    for (std::size_t i = 0; i < chords.size(); i += 2) {
        chords[i]->Select();
        for (CNoteChunk* head : chords[i]->GetNotes())
            head->Select();
    }
    dialogs.stem = [](TStemPropValues& v) {
        v.headTypeIndex = 3;
        v.applyToSelected = 1;
        return true;
    };
    const std::vector<std::uint8_t> before = SavePartRecords(Part());
    Click(at);
    ASSERT_EQ(dialogs.opened, (std::vector<std::string>{"stem"}));
    EXPECT_EQ(clicked->GetNotes().front()->GetHeadKind(), 3);
    for (std::size_t i = 0; i < chords.size(); ++i)
        for (const CNoteChunk* head : chords[i]->GetNotes())
            EXPECT_EQ(head->GetHeadKind(), i % 2 == 0 ? 3 : 0) << "chord " << i;
    ExpectOneStepUndoneTo(44164, before);
}

// Tuplets: "All subsequent symbols" hides the clicked tuplet and every later one of the staff with the same
// numbers; "All symbols" gives every tuplet of the score the numbers and label. One step, undone to the bytes.
TEST(EditorTupletProperties, TheScopesReachTheFollowingTupletsAndEveryTuplet) {
    std::vector<CTupletChunkData*> tuplets;
    CEditorScore s{1, 1, 4, 0, [](CScoreBuilder& b) {
                       for (int bar = 0; bar < 4; ++bar) {
                           std::vector<CDurationChunk*> three;
                           for (int i = 0; i < 3; ++i)
                               three.push_back(&b.Chord(0, bar, i * 0x1555, CDurationChunk::kEighth, {kB4}));
                           b.Tuplet(0, three, bar == 2 ? 5 : 3, bar == 2 ? 4 : 2);
                       }
                   }};
    for (CLongChunkData* span : s.builder.Staff(0).GetSpanningData())
        if (auto* tuplet = dynamic_cast<CTupletChunkData*>(span))
            tuplets.push_back(tuplet);
    ASSERT_EQ(tuplets.size(), 4U);
    CScriptedPropertyDialogs dialogs;
    s.host.propertyDialogs = &dialogs;
    s.host.SetMode(kModeProperties);
    dialogs.tuplet = [](TTupletPropValues& v) {
        v.hideSymbol = 1;
        v.visibilityScope = 1;
        return true;
    };
    COperationHistory& history = s.Document().m_history;
    const std::vector<std::uint8_t> before = SavePartRecords(s.builder.Part(0));
    CScoreObject* clicked = nullptr;
    ClickAt(s.Editor(), FindSymbolOf(s, kTupletPieceKind, &clicked));
    ASSERT_EQ(dialogs.opened, (std::vector<std::string>{"tuplet"}));
    const auto* piece = dynamic_cast<CLongChunk*>(clicked);
    ASSERT_NE(piece, nullptr);
    const auto at = std::find(tuplets.begin(), tuplets.end(), piece->GetData()) - tuplets.begin();
    ASSERT_LT(at, 2);  // a 3:2 tuplet with a later one of the same numbers
    // Tuplets before the clicked one and the 5:4 one keep their flag.
    std::vector<bool> hidden;
    std::vector<bool> expected;
    for (std::size_t i = 0; i < tuplets.size(); ++i) {
        hidden.push_back(tuplets[i]->GetStoredHidden());
        expected.push_back(static_cast<std::ptrdiff_t>(i) >= at && tuplets[i]->GetActualCount() == 3);
    }
    EXPECT_EQ(hidden, expected);
    ASSERT_EQ(history.GetUndoCount(), 1);
    ASSERT_TRUE(history.Undo());
    s.Score().Repaginate();
    EXPECT_EQ(SavePartRecords(s.builder.Part(0)), before);

    dialogs.tuplet = [](TTupletPropValues& v) {
        v.division = 7;
        v.value = 4;
        v.numberScope = 1;
        return true;
    };
    ClickAt(s.Editor(), FindSymbolOf(s, kTupletPieceKind));
    for (const CTupletChunkData* tuplet : tuplets) {
        EXPECT_EQ(tuplet->GetActualCount(), 7);
        EXPECT_EQ(tuplet->GetNormalCount(), 4);
        EXPECT_EQ(tuplet->GetLabel(), "7");  // the number alone, as the clicked tuplet's label showed it
    }
}

// The staff dialog's rules, without a window: which controls the user may use after each choice.
TEST(StaffPropValuesTest, TheTypeTableAndTheRulesThatFollowTheUsersChoices) {
    // Every row is found from its own four columns; a staff that matches none reads as the default row.
    for (int row = 0; row < kStaffTypeCount; ++row) {
        const TStaffTypeRow& r = kStaffTypes[static_cast<std::size_t>(row)];
        if (row != kStaffTypeCustomTab) {
            EXPECT_EQ(FindStaffTypeRow(r.lines, r.base, r.flag, r.kind), row) << r.item;
        }
    }
    EXPECT_EQ(FindStaffTypeRow(7, 0x7FFE, 0, kStaffKindTablature), 0);

    TStaffPropValues values;
    EXPECT_EQ(values.applyTo, TStaffPropValues::kEntirePart);
    EXPECT_FALSE(values.Enables().typeList);
    EXPECT_FALSE(values.Enables().customTab);
    // A type chosen without touching "Apply to:" applies to the entire part.
    values.applyTo = TStaffPropValues::kCurrentLine;
    values.applyStaffType = 1;
    values.typeIndex = 6;
    values.TypeChanged();
    EXPECT_EQ(values.applyTo, TStaffPropValues::kEntirePart);
    EXPECT_TRUE(values.Enables().percussionMap);
    EXPECT_EQ(values.PercussionMapLines(), 2);
    // Once the user picked "Apply to:", type changes leave it, and the buttons still follow the row.
    values.ChooseApplyTo(TStaffPropValues::kSystemOn);
    values.typeIndex = kStaffTypeCustomTab;
    values.TypeChanged();
    EXPECT_EQ(values.applyTo, TStaffPropValues::kSystemOn);
    EXPECT_FALSE(values.Enables().percussionMap);
    EXPECT_TRUE(values.Enables().customTab);
    // Fingerings convert only from a tablature staff to a tablature row.
    EXPECT_FALSE(values.Enables().convertFingerings);
    values.wasTablature = true;
    EXPECT_TRUE(values.Enables().convertFingerings);
    // Hiding is not offered for all parts: visibility there forces Show Staff.
    values.visibility = 1;
    values.showHide = TStaffPropValues::kHide;
    EXPECT_TRUE(values.AsksBeforeHiding(true));
    EXPECT_FALSE(values.AsksBeforeHiding(false));
    values.ChooseApplyTo(TStaffPropValues::kAllParts);
    EXPECT_EQ(values.showHide, TStaffPropValues::kShow);
    EXPECT_FALSE(values.Enables().hide);
    EXPECT_TRUE(values.Enables().show);
}

// Two staves of four empty bars: a Properties click on a staff where no symbol lies opens the staff dialog.
class EditorStaffProperties : public PropertiesModeTest {
protected:
    EditorStaffProperties() : PropertiesModeTest(2, 4, 0) {}

    const CStaffLayout& Entry(int staff) { return *editor.GetCurrentPage()->GetLine(0)->GetStaff(staff); }
    void ClickStaff(int staff) {
        const CStaffLayout& entry = Entry(staff);
        // The middle of the row's second bar, or of its only one.
        const int bar = std::min(1, static_cast<int>(entry.GetMeasures().size()) - 1);
        const CPoint at =
            s.OnStaff(0, entry, (CEditorScore::BarX(entry, bar) + CEditorScore::BarX(entry, bar + 1)) / 2);
        editor.OnMouseMove(at, 0);
        editor.OnLButtonDown(at, kLeft);
        editor.OnLButtonUp();
    }
};

TEST_F(EditorStaffProperties, AClickOnAStaffOpensItsDialogAndCancelChangesNothing) {
    const std::vector<std::uint8_t> before = SavePartRecords(Part());
    ClickStaff(1);
    ASSERT_EQ(dialogs.opened, (std::vector<std::string>{"staff"}));
    const TStaffPropValues& opened = dialogs.staffValues;
    EXPECT_EQ(opened.showHide, TStaffPropValues::kShow);
    EXPECT_TRUE(opened.lineSpacingAvailable);
    EXPECT_EQ(opened.typeIndex, 0);
    EXPECT_EQ(opened.measuresPerLine, 4);
    EXPECT_EQ(opened.partName, s.builder.Staff(1).GetName());
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(SavePartRecords(Part()), before);

    // Beside the lines there is no row: Hide Staff is preselected and the line spacing is not offered.
    const TStaffPropValues beside = TStaffPropValues::ForStaff(s.builder.Staff(1), nullptr);
    EXPECT_EQ(beside.showHide, TStaffPropValues::kHide);
    EXPECT_FALSE(beside.lineSpacingAvailable);
    EXPECT_FALSE(beside.Enables().lineSpacing);
}

// Each staff type the dialog applies: one step "Staff properties" whose undo gives the part's bytes of before.
TEST_F(EditorStaffProperties, EachStaffTypeIsOneStepWhoseUndoGivesTheBytesOfBefore) {
    struct TCase {
        const char* name;
        int type;
        TTabTuning tuning;
        std::function<void(CStaff&)> check;
    };
    TTabTuning seven;
    seven.count = 7;
    seven.pitches[6] = 47;
    const TCase cases[] = {
        {"2-line percussion",
         6,
         {},
         [](CStaff& staff) {
             EXPECT_TRUE(staff.IsPercussion());
             for (const CMeasure* bar : staff.GetMeasures()) {
                 EXPECT_EQ(bar->GetParam(4), 3);
                 EXPECT_EQ(bar->GetParam(5), 0x8002);
                 EXPECT_EQ(bar->GetParam(6), 2);
             }
         }},
        {"custom tab of seven strings", kStaffTypeCustomTab, seven,
         [](CStaff& staff) {
             ASSERT_TRUE(staff.IsTablature());
             const CMeasure& bar = *staff.GetMeasure(0);
             EXPECT_EQ(bar.GetParam(4), 7);
             EXPECT_EQ(bar.GetParam(2), 914);
             std::vector<int> pitches;
             for (int string = 6; string >= 0; --string)
                 pitches.push_back(bar.GetTabStringPitch(string, 0));
             EXPECT_EQ(pitches, (std::vector<int>{76, 71, 67, 62, 57, 52, 47}));
             // Opened again, the staff reads as the custom row with its own tuning.
             const TStaffPropValues again = TStaffPropValues::ForStaff(staff, nullptr);
             EXPECT_EQ(again.typeIndex, kStaffTypeCustomTab);
             EXPECT_EQ(again.tuning.count, 7);
             EXPECT_EQ(again.tuning.pitches[6], 47);
             EXPECT_TRUE(again.wasTablature);
         }},
        {"4-string bass",
         3,
         {},
         [](CStaff& staff) {
             ASSERT_TRUE(staff.IsTablature());
             EXPECT_EQ(staff.GetMeasure(0)->GetParam(4), 4);
             EXPECT_EQ(staff.GetMeasure(3)->GetParam(2), 914);
             EXPECT_EQ(TStaffPropValues::ForStaff(staff, nullptr).typeIndex, 3);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = SavePartRecords(Part());
        dialogs.staff = [&](TStaffPropValues& v) {
            v.applyStaffType = 1;
            v.typeIndex = c.type;
            v.tuning = c.tuning;
            v.TypeChanged();
            return true;
        };
        ClickStaff(1);
        c.check(s.builder.Staff(1));
        EXPECT_FALSE(s.builder.Staff(0).IsTablature() || s.builder.Staff(0).IsPercussion());
        ASSERT_NO_FATAL_FAILURE(ExpectOneStepUndoneTo(44151, before));
        editor.ResyncIfNeeded();
    }
}

// A tablature staff turned back into a standard one gets the staff space of a standard staff; hiding the staff
// over the entire part takes it off every line; the measures per line re-break the part.
TEST_F(EditorStaffProperties, BackToStandardHidingAndMeasuresPerLine) {
    dialogs.staff = [](TStaffPropValues& v) {
        v.applyStaffType = 1;
        v.typeIndex = 1;
        return true;
    };
    ClickStaff(1);
    ASSERT_TRUE(s.builder.Staff(1).IsTablature());
    dialogs.staff = [](TStaffPropValues& v) {
        EXPECT_EQ(v.typeIndex, 1);
        EXPECT_TRUE(v.wasTablature);
        v.applyStaffType = 1;
        v.typeIndex = 0;
        v.setMeasures = 1;
        v.measuresPerLine = 1;
        return true;
    };
    ClickStaff(1);
    EXPECT_FALSE(s.builder.Staff(1).IsTablature());
    for (const CMeasure* bar : s.builder.Staff(1).GetMeasures()) {
        EXPECT_EQ(bar->GetParam(2), 457);
        EXPECT_EQ(bar->GetParam(4), 5);
    }
    s.Score().Repaginate();
    EXPECT_EQ(editor.GetCurrentPage()->GetLine(0)->GetSystemCount(), 1);

    dialogs.staff = [](TStaffPropValues& v) {
        v.visibility = 1;
        v.showHide = TStaffPropValues::kHide;
        return true;
    };
    ClickStaff(1);
    s.Score().Repaginate();
    for (const CMeasure* bar : s.builder.Staff(1).GetMeasures())
        EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(History().GetUndoCount(), 3);
    EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), 44151);

    // A percussion map edited in the dialog reaches the staff.
    TDrumKeyMaps edited = s.builder.Staff(0).GetDrumKeyMaps();
    edited[2 * kDrumMapSlots + 3] = 56;
    dialogs.staff = [&](TStaffPropValues& v) {
        v.drumMaps = edited;
        v.drumMapChanged = true;
        return true;
    };
    ClickStaff(0);
    EXPECT_EQ(s.builder.Staff(0).GetDrumKeyMaps(), edited);
    EXPECT_EQ(History().GetUndoCount(), 4);
}

// Beams, tuplets and ties hold the notes a conversion lets go of: they go with them, inside the one step, and
// undo brings every note and marking back.
TEST(EditorStaffPropertiesMarkings, AStaffWithBeamsTupletsAndTiesChangesTypeInOneStep) {
    const struct {
        const char* name;
        int type;
        bool tablature;
    } cases[] = {{"4-string bass", 3, true}, {"5-line melody", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEditorScore s{1, 1, 2, 0, [](CScoreBuilder& b) {
                           CStemChunk& g = b.Chord(0, 0, 0x4000, CDurationChunk::kEighth, {kG4});
                           CStemChunk& a = b.Chord(0, 0, 0x5000, CDurationChunk::kEighth, {kA4});
                           b.Beam(0, {&g, &a});
                           CStemChunk& t1 = b.Chord(0, 0, 0x6000, CDurationChunk::kEighth, {kG4});
                           CStemChunk& t2 = b.Chord(0, 0, 0x6AAA, CDurationChunk::kEighth, {kA4});
                           CStemChunk& t3 = b.Chord(0, 0, 0x7555, CDurationChunk::kEighth, {kG4});
                           b.Tuplet(0, {&t1, &t2, &t3}, 3, 2);
                           CStemChunk& held = b.Chord(0, 1, 0x0000, CDurationChunk::kHalf, {kA4});
                           b.Tie(*a.GetNotes().front(), *held.GetNotes().front());
                       }};
        CScriptedPropertyDialogs dialogs;
        s.host.propertyDialogs = &dialogs;
        dialogs.staff = [&](TStaffPropValues& v) {
            v.applyStaffType = 1;
            v.typeIndex = c.type;
            v.TypeChanged();
            return true;
        };
        CStaff& staff = s.builder.Staff(0);
        ASSERT_FALSE(staff.GetSpanningData().empty());
        const std::vector<std::uint8_t> before = SavePartRecords(s.builder.Part(0));
        COperationHistory& history = s.Document().m_history;

        ASSERT_TRUE(s.Editor().EditStaffProperties(staff, nullptr));
        EXPECT_EQ(staff.IsTablature(), c.tablature);
        EXPECT_TRUE(staff.GetSpanningData().empty()) << "the markings went with their notes";
        ASSERT_EQ(history.GetUndoCount(), 1);
        EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), 44151);

        ASSERT_TRUE(history.Undo());
        s.Score().Repaginate();
        EXPECT_EQ(SavePartRecords(s.builder.Part(0)), before);
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(staff.IsTablature(), c.tablature);
        EXPECT_TRUE(staff.GetSpanningData().empty());
    }
}

// Tablature to tablature with "Convert fingerings": the music stays, every note sounding its key on the strings
// of the new tuning; a note no string reaches goes. Without the box the old notes go, as from any staff.
TEST(EditorStaffPropertiesFingerings, TablatureToTablatureKeepsEveryKeyTheNewStringsReach) {
    const auto sounding = [](const CStaff& staff) {
        std::vector<std::int32_t> keys;
        for (const CMeasure* measure : staff.GetMeasures())
            for (CMeasureChunk* chunk : measure->GetChunks())
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
                    std::vector<CTabulatureNoteChunk*> notes;
                    event->CollectTabNotes(notes);
                    for (const CTabulatureNoteChunk* note : notes) {
                        EXPECT_LT(note->GetString(), measure->GetParam(4));
                        keys.push_back(note->GetMidiKey(true));
                    }
                }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    TTabTuning sevenStrings;
    sevenStrings.count = 7;
    const int sevenKeys[] = {76, 71, 67, 62, 57, 52, 47};
    std::copy(std::begin(sevenKeys), std::end(sevenKeys), sevenStrings.pitches.begin());
    const struct {
        const char* name;
        int type;
        TTabTuning tuning;
        int convert;
        std::vector<std::int32_t> keys;
        int lines;
    } cases[] = {
        {"custom seven strings", kStaffTypeCustomTab, sevenStrings, 1, {55, 64, 76, 96}, 7},
        {"4-string bass: the high note is out of reach", 3, {}, 1, {55, 64, 76}, 4},
        {"without converting the notes go", 3, {}, 0, {}, 4},
        {"a six-note chord on four strings keeps four", 3, {}, 1, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fullChord = std::string(c.name).find("six-note") != std::string::npos;
        CEditorScore s{
            1, 1, 2, 0, [&](CScoreBuilder& b) {
                ASSERT_TRUE(b.Staff(0).MakeTablature(nullptr, 6, nullptr, false));
                if (fullChord) {
                    b.TabChord(0, 0, 0, CDurationChunk::kQuarter, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
                    return;
                }
                b.TabChord(0, 0, 0, CDurationChunk::kQuarter, {{0, 3}, {2, 2}});
                b.TabChord(0, 0, 0x4000, CDurationChunk::kQuarter, {{5, 0}});
                b.TabChord(0, 1, 0, CDurationChunk::kQuarter, {{5, 20}});
            }};
        CStaff& staff = s.builder.Staff(0);
        if (!fullChord) {
            ASSERT_EQ(sounding(staff), (std::vector<std::int32_t>{55, 64, 76, 96}));
        }
        CScriptedPropertyDialogs dialogs;
        s.host.propertyDialogs = &dialogs;
        dialogs.staff = [&](TStaffPropValues& v) {
            EXPECT_TRUE(v.wasTablature);
            v.applyStaffType = 1;
            v.typeIndex = c.type;
            v.tuning = c.tuning;
            v.convertFingerings = c.convert;
            v.TypeChanged();
            EXPECT_TRUE(v.Enables().convertFingerings);
            return true;
        };
        const std::vector<std::uint8_t> before = SavePartRecords(s.builder.Part(0));
        ASSERT_TRUE(s.Editor().EditStaffProperties(staff, nullptr));
        ASSERT_TRUE(staff.IsTablature());
        EXPECT_EQ(staff.GetMeasure(1)->GetParam(4), c.lines);
        if (fullChord) {
            const std::vector<std::int32_t> kept = sounding(staff);
            EXPECT_EQ(kept.size(), 4U);
            const std::vector<std::int32_t> open{52, 57, 62, 67, 71, 76};
            for (const std::int32_t key : kept)
                EXPECT_NE(std::find(open.begin(), open.end(), key), open.end()) << "a kept note sounds its own key";
        } else {
            EXPECT_EQ(sounding(staff), c.keys);
        }
        ASSERT_EQ(s.Document().m_history.GetUndoCount(), 1);
        ASSERT_TRUE(s.Document().m_history.Undo());
        s.Score().Repaginate();
        EXPECT_EQ(SavePartRecords(s.builder.Part(0)), before);
    }
}

// A tuning the model cannot lay out (a single string) is refused: the score keeps its bytes, no undo step is
// left, and the user is told instead of seeing the dialog close on nothing.
TEST(EditorStaffPropertiesRefused, ATablatureChangeTheModelRefusesIsReportedAndChangesNothing) {
    CEditorScore s{1, 1, 2, 0, [](CScoreBuilder& b) {
                       b.Beam(0, {&b.Chord(0, 1, 0x4000, CDurationChunk::kEighth, {kG4}),
                                  &b.Chord(0, 1, 0x5000, CDurationChunk::kEighth, {kA4})});
                   }};
    CScriptedPropertyDialogs dialogs;
    struct CMessages : IEditorDialogs {
        bool RunRepeatsDialog(std::uint32_t&) override { return false; }
        bool ConfirmLineEndBarlineRemoval() override { return false; }
        void ShowMessage(int id) override { shown.push_back(id); }
        std::vector<int> shown;
    } messages;
    s.host.propertyDialogs = &dialogs;
    s.Editor().SetDialogs(&messages);
    dialogs.staff = [](TStaffPropValues& v) {
        v.applyStaffType = 1;
        v.typeIndex = kStaffTypeCustomTab;
        v.tuning.count = 1;
        v.TypeChanged();
        return true;
    };
    CStaff& staff = s.builder.Staff(0);
    const std::vector<std::uint8_t> before = SavePartRecords(s.builder.Part(0));

    ASSERT_TRUE(s.Editor().EditStaffProperties(staff, nullptr));
    EXPECT_FALSE(staff.IsTablature());
    EXPECT_EQ(messages.shown, std::vector<int>{90911});
    EXPECT_EQ(s.Document().m_history.GetUndoCount(), 0);
    s.Score().Repaginate();
    EXPECT_EQ(SavePartRecords(s.builder.Part(0)), before);
}

// The apply reports one progress step per stage: range, line spacing, visibility, drum map, staff type, lines.
TEST(EditorStaffPropertiesProgress, TheApplyRunsInSixStages) {
    CEditorScore s{1, 2, 2, 1};
    struct CStages : IStagedProgress {
        void PushStage(int count) override { pushed.push_back(count); }
        void PopStage() override { ++popped; }
        void Step(int count) override { steps += count; }
        std::vector<int> pushed;
        int popped = 0;
        int steps = 0;
    } stages;
    TStaffPropValues values = TStaffPropValues::ForStaff(s.builder.Staff(1), nullptr);
    values.applyStaffType = 1;
    values.typeIndex = 6;
    COperationRecorder& recorder = s.Document().m_recorder;
    ASSERT_TRUE(ApplyStaffProperties(recorder, s.builder.Part(0), s.builder.Staff(1), nullptr, values, false, &stages));
    EXPECT_EQ(stages.pushed.front(), 6);
    EXPECT_EQ(stages.popped, static_cast<int>(stages.pushed.size()));
    EXPECT_EQ(stages.steps, 6);
}

// A new drum map changes what the percussion staff's notes play: their keys follow it at once, and undo gives
// the bytes of before.
TEST(EditorStaffPropertiesDrums, ANewDrumMapRederivesTheNotesKeys) {
    CEditorScore s{1, 1, 2, 1, [](CScoreBuilder& b) { ASSERT_TRUE(b.Staff(0).MakePercussion(nullptr)); }};
    CScriptedPropertyDialogs dialogs;
    s.host.propertyDialogs = &dialogs;
    CStaff& staff = s.builder.Staff(0);
    ASSERT_TRUE(staff.IsPercussion());
    const CNoteChunk* note = nullptr;
    for (const CMeasureChunk* chunk : staff.GetMeasure(0)->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)); chord && !note)
                note = chord->GetNotes().front();
    ASSERT_NE(note, nullptr);
    constexpr std::uint8_t kCowbell = 56;
    ASSERT_NE(note->GetCachedMidiKey(), kCowbell);
    const std::vector<std::uint8_t> before = SavePartRecords(s.builder.Part(0));
    TDrumKeyMaps cowbells{};
    cowbells.fill(kCowbell);
    dialogs.staff = [&](TStaffPropValues& v) {
        v.drumMaps = cowbells;
        v.drumMapChanged = true;
        return true;
    };
    ASSERT_TRUE(s.Editor().EditStaffProperties(staff, nullptr));
    EXPECT_EQ(note->GetCachedMidiKey(), kCowbell);
    EXPECT_EQ(note->GetMidiKey(false), kCowbell);
    ASSERT_TRUE(s.Document().m_history.Undo());
    s.Score().Repaginate();
    EXPECT_EQ(SavePartRecords(s.builder.Part(0)), before);
}

// "Minimize reformating" off: the part is only re-paginated, no bar is given a new width; on: the bars of a line
// whose room changed keep their shares of it.
TEST(EditorStaffPropertiesSpacing, MinimizeReformatingDecidesWhetherBarWidthsAreKeptInProportion) {
    constexpr std::int32_t kMinimizeReformating = 0x203B;
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "on" : "off");
        CEditorScore s{1, 2, 4, 1, [](CScoreBuilder& b) {
                           b.Key(0, 0, 4, 0x80);
                           b.Key(1, 0, 4, 0x80);
                       }};
        s.Document().GetDocumentProperties()->SetPrefBool(kMinimizeReformating, keep);
        ASSERT_EQ(s.Score().GetDocumentProperties()->GetPrefBool(kMinimizeReformating), keep);
        CScriptedPropertyDialogs dialogs;
        s.host.propertyDialogs = &dialogs;
        CSystemManager& manager = *s.builder.Part(0).GetSystemManager();
        std::vector<std::int32_t> widths;
        for (const CSystem* system : manager.GetSystems())
            widths.push_back(system->GetNominalWidth());
        dialogs.staff = [](TStaffPropValues& v) {
            v.applyTo = TStaffPropValues::kAllParts;
            v.applyToTouched = true;
            v.applyStaffType = 1;
            v.typeIndex = 1;
            return true;
        };
        ASSERT_TRUE(s.Editor().EditStaffProperties(s.builder.Staff(0), nullptr));
        ASSERT_TRUE(s.builder.Staff(1).IsTablature());
        std::vector<std::int32_t> after;
        for (const CSystem* system : manager.GetSystems())
            after.push_back(system->GetNominalWidth());
        if (!keep) {
            EXPECT_EQ(after, widths);
        } else {
            EXPECT_NE(after, widths) << "the line lost its key signatures: its bars share the room they left";
        }
        EXPECT_GT(s.builder.Part(0).GetPageCount(), 0);
    }
}

}  // namespace
}  // namespace corv::test
