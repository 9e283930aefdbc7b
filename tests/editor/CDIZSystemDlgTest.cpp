// The System Manager on laid-out scores without windows: how it opens, the permissions of "Active" and
// "Super", names typed in the list, and what Apply, OK, Remove and "Apply to New" do to the score, each one
// undo step that gives the bytes of before back.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/CCheckedMessageBox.h"
#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "editor/CDIZSystemDlg.h"
#include "editor/EditorScore.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMidiChunk.h"

namespace corv::test {
namespace {

// Six pixels a character, rows 16 high: the name column starts at 18 pixels, the abbreviation at 99.
const CDialogUnits kUnits(6, 16);
// Both positions lie clear of the column borders: 50 is between 18 and 99, and 110 is past 99.
constexpr int kNameX = 50;
constexpr int kAbbreviationX = 110;

// Keeps the messages in order, so a test can compare the whole list and notice one too many as
// well as a wrong text.
class CKeptMessages : public ISetupDialogMessages {
public:
    void ShowText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class CScriptedBoxes : public ICheckedMessageBoxView {
public:
    // The check box is always reported unticked, so no answer given here asks for the warning to
    // be dropped.
    int Exec(const CCheckedMessageBox& box, int& check) override {
        texts.push_back(box.Text());
        check = 0;
        return press;
    }
    int press = 1;  // "OK": go on with this document
    std::vector<std::string> texts;
};

// Everything a dialog under test needs. The dialog is given pointers to these members, so the
// fixture must outlive it; the tests declare the fixture first and the dialog after it.
struct TManagerFixture {
    TManagerFixture(int parts, int staves, int bars = 4) : s(parts, staves, bars) {
        app.NewPreferenceSet(false);
        app.AddInt(CDIZPrevNextDialog::kPrefPendingChanges, false, 0);
        // The data-loss warning starts switched on, so an Apply that takes a staff out shows the
        // box to the scripted view.
        app.AddBool(CDIZSystemDlg::kPrefDataLossWarning, false, true);
    }
    // The index must name an existing part, because the result of the cast is dereferenced at
    // once.
    CPart& Part(int index) { return *dynamic_cast<CPart*>(s.Score().GetPart(index)); }
    // The saved records of one part, taken before a change and compared after Undo, so that a
    // difference in any saved field shows up.
    std::vector<std::uint8_t> Bytes(int part = 0) { return SavePartRecords(Part(part)); }
    COperationHistory& History() { return s.Document().m_history; }
    // Opens the dialog as the tests use it. The request flag lives only for this call: the
    // constructor takes it and resets it, which is checked before OnInitDialog runs.
    std::unique_ptr<CDIZSystemDlg> Open(bool super = false) {
        bool request = super;
        auto dialog = std::make_unique<CDIZSystemDlg>(&s.Editor(), &app, &boxes, &messages, kUnits, &request);
        EXPECT_FALSE(request);
        dialog->OnInitDialog();
        return dialog;
    }
    // A click on the row (list index) at x, the row scrolled into view.
    static void Click(CDIZSystemDlg& dialog, int row, int x) {
        // With the row scrolled to the top and rows 16 pixels high, y 4 falls inside it whatever
        // its index. The dialog is told of the scroll before the click, so that it sees the same
        // top row.
        dialog.GetList().SetTopIndex(row);
        dialog.OnListScroll();
        dialog.OnListClick(CPoint{x, 4});
    }

    CEditorScore s;
    IPropertiesOwner app;
    CScriptedBoxes boxes;
    CKeptMessages messages;
};

// A request for Super is taken by the dialog that opens with it, and the next one starts on Active
// again.
TEST(CDIZSystemDlgTest, ItOpensOnAllAndActiveOrSuperWhenAsked) {
    TManagerFixture f(1, 3);
    EXPECT_EQ(f.Open(false)->GetControlling(), CDIZSystemDlg::kActive);
    auto super = f.Open(true);
    EXPECT_EQ(super->GetControlling(), CDIZSystemDlg::kSuper);
    EXPECT_EQ(super->GetApplyTo(), CDIZSystemDlg::kApplyAll);
    // The request is used once.
    bool request = false;
    // Nothing in this opening shows a box or a message, so both receivers may be null.
    CDIZSystemDlg again(&f.s.Editor(), &f.app, nullptr, nullptr, kUnits, &request);
    again.OnInitDialog();
    EXPECT_EQ(again.GetControlling(), CDIZSystemDlg::kActive);
}

// A fresh dialog for each pair of choices. Row 1 is selected because Insert and Remove depend on a
// selected row as well as on the controlling system.
TEST(CDIZSystemDlgTest, ThePermissionsOfEachControllingSystem) {
    struct TCase {
        const char* name;
        int controlling;
        int applyTo;
        bool staffBoxes;
        bool voiceBoxes;
        bool nameCells;
        bool visibilityBox;
        bool namesBox;
        bool insert;
        bool remove;
    };
    using D = CDIZSystemDlg;
    // The staff, voice and visibility boxes go together: on under Active unless the target is the
    // Super System, and off under Super. Names are locked for Active with System alone, and Insert
    // and Remove belong to Super.
    const TCase cases[] = {
        {"Active, All", D::kActive, D::kApplyAll, true, true, true, true, true, false, false},
        {"Active, System", D::kActive, D::kApplySystem, true, true, false, true, false, false, false},
        {"Active, Score \\ Part", D::kActive, D::kApplyScorePart, true, true, true, true, true, false, false},
        {"Active, Super System", D::kActive, D::kApplySuperSystem, false, false, true, false, true, false, false},
        {"Super, All", D::kSuper, D::kApplyAll, false, false, true, false, true, true, true},
        {"Super, System +", D::kSuper, D::kApplySystemPlus, false, false, true, false, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TManagerFixture f(1, 3);
        auto dialog = f.Open();
        dialog->OnControllingChanged(c.controlling);
        dialog->OnApplyToChanged(c.applyTo);
        dialog->GetList().SetCurSel(1);
        dialog->PlaceStaffChecks();
        EXPECT_EQ(dialog->IsControlEnabled(D::kFirstStaffBox), c.staffBoxes);
        EXPECT_EQ(dialog->IsControlEnabled(D::kFirstVoiceBox), c.voiceBoxes);
        // Permission 2 is the one for the name cells; any value but zero allows editing.
        EXPECT_EQ(dialog->GetPermission(2) != 0, c.nameCells);
        EXPECT_EQ(dialog->IsControlEnabled(D::kVisibilityBox), c.visibilityBox);
        EXPECT_EQ(dialog->IsControlEnabled(D::kPartNamesBox), c.namesBox);
        // Voices can be applied in all six combinations, so it has no column in the table.
        EXPECT_TRUE(dialog->IsControlEnabled(D::kVoicesBox));
        EXPECT_EQ(dialog->IsControlEnabled(D::kInsertAbove), c.insert);
        EXPECT_EQ(dialog->IsControlEnabled(D::kInsertBelow), c.insert);
        EXPECT_EQ(dialog->IsControlEnabled(D::kRemove), c.remove);
        // A click on a name opens its editor only where names are editable.
        TManagerFixture::Click(*dialog, 1, kNameX);
        // Comparing two truth values checks both directions: the editor must open where names are
        // allowed and stay closed where they are not.
        EXPECT_EQ(dialog->GetOpenCellEditor() == D::kNameEditor, c.nameCells);
    }
}

// A typed name is trimmed, stored in the row and given an abbreviation of its own, all before
// anything reaches the score.
TEST(CDIZSystemDlgTest, TypedNamesAndTheirAbbreviations) {
    struct TCase {
        const char* typed;
        const char* name;
        const char* abbreviation;
    };
    // An abbreviation holds up to 15 characters. "Contrabassoon S" has exactly 15 and stays whole;
    // "Contrabassoon Solo I" has 20, so its first 14, the space included, are kept and a dot is
    // added.
    const TCase cases[] = {
        {"Contrabassoon Solo I", "Contrabassoon Solo I", "Contrabassoon ."},
        {"Contrabassoon S", "Contrabassoon S", "Contrabassoon S"},
        {"  Oboe  ", "Oboe", "Oboe"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        TManagerFixture f(1, 2);
        auto dialog = f.Open(true);
        TManagerFixture::Click(*dialog, 0, kNameX);
        ASSERT_EQ(dialog->GetOpenCellEditor(), CDIZSystemDlg::kNameEditor);
        EXPECT_EQ(dialog->GetEditorItems().front(), "Add New Part...");
        dialog->SetEditorText(c.typed);
        // OK with an editor open only stores the cell.
        dialog->OnOK();
        EXPECT_FALSE(dialog->HasEnded());
        EXPECT_EQ(dialog->GetOpenCellEditor(), 0);
        EXPECT_EQ(dialog->GetPartRows().GetName(0), c.name);
        EXPECT_EQ(dialog->GetPartRows().GetAbbreviation(0), c.abbreviation);
        // Storing the cell marks the dialog as changed and ticks the part names box, so a
        // following Apply includes the names without a further click.
        EXPECT_TRUE(dialog->HasChangesPending());
        EXPECT_TRUE(dialog->IsBoxChecked(CDIZSystemDlg::kPartNamesBox));
        // Position 0 is demanded because the row's text starts with a tab, and the name follows as
        // the next column.
        EXPECT_EQ(dialog->GetList().GetText(0).find("\t" + std::string(c.name) + "\t"), 0U);
    }
}

// "Add New Part..." in the name list and "Open Instrument Templates" run the templates dialog on a copy of the
// score's table. A template added there and selected names the row (its abbreviation and program with it) and
// the table is stored as one step "Change score voices"; a dialog ended with Cancel stores nothing.
TEST(CDIZSystemDlgTest, TemplatesAddedFromTheSystemManagerAreOneStepEach) {
    TManagerFixture f(1, 2);
    CScore& score = f.s.Score();
    const CInstrumentTemplateTable before = score.GetInstrumentTemplates();
    const int undoBefore = f.History().GetUndoCount();
    auto dialog = f.Open(true);
    int runs = 0;
    bool answer = true;
    // Plays the templates dialog: it edits the table it is handed, names a choice and reports how
    // it ended. It adds its template even when the answer is Cancel, so the cancelled run shows
    // that the edited copy is thrown away.
    dialog->SetTemplatesDialog([&](CInstrumentTemplateTable& table, bool addNew, std::string& chosen) {
        ++runs;
        // Checked on every run, so a leftover of the cancelled run in the next copy would fail
        // here.
        EXPECT_EQ(table, score.GetInstrumentTemplates()) << "a copy of the score's table";
        const int added = table.AddTemplate();
        EXPECT_GE(added, 0);
        table.SetName(added, addNew ? "Alto Flute" : "Bass Drum");
        table.SetAbbreviation(added, "A.Fl.");
        table.GetAt(added).program = 73;
        // The empty choice is the case of opening the templates by the button, where no row is
        // waiting for a name.
        chosen = addNew ? "Alto Flute" : "";
        return answer;
    });

    // Cancelled: neither the table nor the row changes.
    answer = false;
    TManagerFixture::Click(*dialog, 0, kNameX);
    ASSERT_EQ(dialog->GetOpenCellEditor(), CDIZSystemDlg::kNameEditor);
    // Item 0 is "Add New Part...". After Cancel the name editor stays open, so the same item can
    // be chosen again without another click on the cell.
    dialog->OnNameItemChosen(0);
    EXPECT_EQ(dialog->GetOpenCellEditor(), CDIZSystemDlg::kNameEditor);
    EXPECT_EQ(score.GetInstrumentTemplates(), before);

    answer = true;
    dialog->OnNameItemChosen(0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialog->GetOpenCellEditor(), 0) << "the cell is committed";
    // A new template goes to the end of the table, so its index equals the count from before.
    const int added = before.GetCount();
    ASSERT_EQ(score.GetInstrumentTemplates().GetCount(), added + 1);
    EXPECT_EQ(score.GetInstrumentTemplates().GetName(added), "Alto Flute");
    EXPECT_EQ(dialog->GetPartRows().GetName(0), "Alto Flute");
    EXPECT_EQ(dialog->GetPartRows().GetAbbreviation(0), "A.Fl.");
    EXPECT_EQ(dialog->GetPartRows().At(0).templateIndex, added);
    // The program set on the template arrives as the row's first program, along with the name and
    // abbreviation.
    EXPECT_EQ(dialog->GetPartRows().At(0).programs[0], 73);
    ASSERT_EQ(f.History().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), kUndoChangeScoreVoices);

    // Button 2012 stores what the dialog left, without touching the rows.
    ASSERT_TRUE(dialog->IsControlEnabled(CDIZSystemDlg::kOpenTemplates));
    dialog->OnOpenTemplates();
    EXPECT_EQ(score.GetInstrumentTemplates().GetCount(), added + 2);
    EXPECT_EQ(f.History().GetUndoCount(), undoBefore + 2);
    EXPECT_EQ(dialog->GetPartRows().GetName(0), "Alto Flute");
    // Two stored runs made two steps, so two undos lead back to the first table; the cancelled run
    // has none to take back.
    ASSERT_TRUE(f.History().Undo());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(score.GetInstrumentTemplates(), before);
}

// Names are typed and applied with the voices box cleared. Programs, visibility and the number of
// staves must come through unchanged, and the whole Apply is one undo step.
TEST(CDIZSystemDlgTest, OnlyPartNamesChangesNamesAndNothingElse) {
    TManagerFixture f(1, 3);
    const auto before = f.Bytes();
    const int undoBefore = f.History().GetUndoCount();
    CStaff* staff = f.Part(0).GetSystemManager()->GetNonOssiaStaff(1);
    const std::uint8_t program = staff->GetVoiceProgram(0);
    auto dialog = f.Open(true);
    // The abbreviation is typed before the name on purpose: storing the name afterwards derives
    // the abbreviation anew, so "Vla." is replaced by "Viola", as checked below.
    TManagerFixture::Click(*dialog, 1, kAbbreviationX);
    ASSERT_EQ(dialog->GetOpenCellEditor(), CDIZSystemDlg::kAbbreviationEditor);
    dialog->SetEditorText("Vla.");
    dialog->OnOK();
    TManagerFixture::Click(*dialog, 1, kNameX);
    dialog->SetEditorText("Viola");
    dialog->OnOK();
    // With this box cleared the rows' programs are not written to the staff; the first voice's
    // program is compared further down.
    dialog->OnApplyBox(CDIZSystemDlg::kVoicesBox, false);
    ASSERT_TRUE(dialog->IsBoxChecked(CDIZSystemDlg::kPartNamesBox));
    dialog->OnButtonApply();

    EXPECT_EQ(staff->GetName(), "Viola");
    EXPECT_EQ(staff->GetAbbreviation(), "Viola");
    EXPECT_EQ(staff->GetVoiceProgram(0), program);
    for (const CMeasure* measure : staff->GetMeasures())
        EXPECT_TRUE(measure->IsShown());
    EXPECT_EQ(f.Part(0).GetSystemManager()->GetStaffCount(), 3);
    ASSERT_EQ(f.History().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), kUndoSystemManager);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Bytes(), before);
}

// A name applied from the dialog reaches the staff's track-name event in its first bar, made on the first apply
// and following every rename, in the same undo step.
TEST(CDIZSystemDlgTest, ARenamedStaffsTrackNameEventFollowsItsName) {
    TManagerFixture f(1, 2);
    CStaff* staff = f.Part(0).GetSystemManager()->GetNonOssiaStaff(1);
    // Both names run on the same score. The Redo at the end leaves "Viola" in place, so the second
    // round renames an existing event where the first had to make one.
    for (const char* name : {"Viola", "Cello"}) {
        SCOPED_TRACE(name);
        const auto before = f.Bytes();
        auto dialog = f.Open(true);
        TManagerFixture::Click(*dialog, 1, kNameX);
        ASSERT_EQ(dialog->GetOpenCellEditor(), CDIZSystemDlg::kNameEditor);
        dialog->SetEditorText(name);
        dialog->OnOK();
        dialog->OnButtonApply();
        const CMetaEvChunk* event = staff->FindTrackNameEvent();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->GetText(), name);
        // The event must stay in the first bar, also after the rename.
        EXPECT_EQ(event->GetMeasure(), staff->GetMeasure(0));
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(f.Bytes(), before);
        ASSERT_TRUE(f.History().Redo());
    }
}

// Under All, applying visibility with a cleared staff box takes the staff out of the score instead
// of hiding it.
TEST(CDIZSystemDlgTest, AllWithAnUncheckedStaffDeletesIt) {
    TManagerFixture f(1, 3);
    const auto before = f.Bytes();
    // Held by pointer to show that the third staff itself moves up to index 1 and is not replaced
    // by a copy.
    CStaff* kept = f.Part(0).GetSystemManager()->GetNonOssiaStaff(2);
    auto dialog = f.Open();
    dialog->OnStaffBox(1, false);
    dialog->OnApplyBox(CDIZSystemDlg::kVisibilityBox, true);
    dialog->OnOK();
    EXPECT_EQ(dialog->GetResult(), CDIZPrevNextDialog::kIdOk);
    // Taking a staff out of the line may lose notes: the box asked, and "OK" went on with this score.
    ASSERT_EQ(f.boxes.texts.size(), 1U);
    EXPECT_EQ(f.boxes.texts[0], GetString(CDIZSystemDlg::kStrDataLoss));
    const CSystemManager& manager = *f.Part(0).GetSystemManager();
    ASSERT_EQ(manager.GetStaffCount(), 2);
    EXPECT_EQ(manager.GetNonOssiaStaff(1), kept);
    // An empty result means that no grid rule is broken after the removal.
    EXPECT_TRUE(CheckScoreGrid(f.Part(0)).empty());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Bytes(), before);
}

// A cleared voice keep box under "Score \ Part": the selected staff loses that voice in every bar, counted among
// the part's staves without the ossia staff above it, and one undo step gives the bytes back.
TEST(CDIZSystemDlgTest, AClearedVoiceKeepBoxEmptiesThatVoiceOfTheRowsStaffInThePart) {
    TManagerFixture f(1, 3);
    CSystemManager& manager = *f.Part(0).GetSystemManager();
    COperationRecorder& recorder = f.s.Editor().GetRecorder();
    recorder.Begin(kUndoCreateStaff);
    // Puts an ossia staff at index 1. The line is then staff 0, the ossia, and two more, so the
    // staff that counts as 1 without ossias stands at index 2.
    ASSERT_NE(f.Part(0).InsertStaffWithUndo(&recorder, 1, 1, manager.GetStaff(1)), nullptr);
    recorder.End();
    // The staff was added behind the editor's back, so the editor is brought up to date before a
    // dialog opens on it.
    f.s.Editor().ResyncIfNeeded();
    ASSERT_EQ(manager.GetStaffCount(), 4);
    ASSERT_TRUE(manager.GetStaff(1)->IsOssia());
    // Counts the bars in which the staff still has its first voice; a missing bar counts as none.
    const auto voiceBars = [](const CStaff& staff) {
        return std::count_if(staff.GetMeasures().begin(), staff.GetMeasures().end(),
                             [](const CMeasure* measure) { return measure && measure->HasVoice(0); });
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(voiceBars(*manager.GetNonOssiaStaff(i)), 4) << i;
    // Taken after the ossia is in, so undoing the dialog's step must lead back to four staves, not
    // to the three of the start.
    const auto before = f.Bytes();
    const int steps = f.History().GetUndoCount();

    auto dialog = f.Open();
    dialog->OnApplyToChanged(CDIZSystemDlg::kApplyScorePart);
    // The second row of the current part stands for non-ossia staff 1. Were the ossia counted too,
    // the row would hit index 1 and leave the staff below it with its 4 bars.
    dialog->GetList().SetCurSel(dialog->GetFirstRow() + 1);
    dialog->OnVoiceBox(0, false);
    dialog->OnApplyBox(CDIZSystemDlg::kVisibilityBox, true);
    dialog->OnButtonApply();

    // The voice's bars go from 4, 4, 4 to 4, 0, 4: one staff is emptied over the whole part and
    // its neighbors are untouched.
    EXPECT_EQ(voiceBars(*manager.GetNonOssiaStaff(0)), 4);
    EXPECT_EQ(voiceBars(*manager.GetNonOssiaStaff(1)), 0);
    EXPECT_EQ(voiceBars(*manager.GetNonOssiaStaff(2)), 4);
    EXPECT_TRUE(CheckScoreGrid(f.Part(0)).empty());
    ASSERT_EQ(f.History().GetUndoCount(), steps + 1);
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), kUndoSystemManager);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Bytes(), before);
}

// A kept staff shown from its start under "All": a staff whose first two rows were hidden, the second holding a
// bass clef and a key of two sharps, starts with that clef and key, which leave the second row; all of it one
// undo step that gives the bytes back. A first row with a clef of its own keeps it.
TEST(CDIZSystemDlgTest, AStaffShownFromItsStartTakesTheSignaturesOfItsHiddenRows) {
    for (const bool ownClef : {false, true}) {
        SCOPED_TRACE(ownClef ? "the first row has its own clef" : "the first row has no clef");
        TManagerFixture f(1, 2);
        CStaff* staff = f.Part(0).GetSystemManager()->GetNonOssiaStaff(1);
        ASSERT_GE(staff->GetMeasureCount(), 3);
        COperationRecorder& recorder = f.s.Document().m_recorder;
        // The preparation is a step of its own, closed before the bytes are taken, so the Undo at
        // the end reverses just the pull and the showing.
        recorder.Begin(0);
        // Hiding also clears a row, so both rows are hidden before the clef and key go in; the
        // other way round they would be lost.
        ASSERT_TRUE(staff->GetMeasure(0)->ClearAndHideWithUndo(&recorder));
        ASSERT_TRUE(staff->GetMeasure(1)->ClearAndHideWithUndo(&recorder));
        CMeasure& second = *staff->GetMeasure(1);
        InsertClef(&recorder, second, 0, static_cast<TObjectId>(recorder.NewObjectId()))
            ->SetClefWithUndo(&recorder, CClefChunk::kBass);
        ASSERT_TRUE(InsertKeySignature(&recorder, static_cast<TObjectId>(recorder.NewObjectId()), second)
                        ->SetKeyWithUndo(&recorder, 2, 0, false));
        if (ownClef)
            InsertClef(&recorder, *staff->GetMeasure(0), 0, static_cast<TObjectId>(recorder.NewObjectId()))
                ->SetClefWithUndo(&recorder, CClefChunk::kTreble);
        ASSERT_TRUE(recorder.End());
        const auto before = f.Bytes();

        recorder.Begin(kUndoSystemManager);
        // The pull comes before ShowAllMeasures, while the first rows are still hidden and can be
        // told from the shown ones.
        EXPECT_TRUE(staff->PullSignaturesToFirstMeasure(&recorder));
        staff->ShowAllMeasures(&recorder);
        ASSERT_TRUE(recorder.End());

        const CMeasure& first = *staff->GetMeasure(0);
        EXPECT_TRUE(first.IsShown());
        ASSERT_NE(first.FindStartClefChunk(), nullptr);
        // The first row ends with the bass clef from the second row, or with its own treble clef
        // if it had one. The key of two sharps moves up in both cases.
        EXPECT_EQ(first.FindStartClefChunk()->GetClefKind(), ownClef ? CClefChunk::kTreble : CClefChunk::kBass);
        ASSERT_TRUE(first.OwnsKeySignature());
        EXPECT_EQ(first.GetKeySignature()->GetCount(), 2);
        EXPECT_FALSE(second.OwnsKeySignature());
        EXPECT_EQ(second.FindStartClefChunk() != nullptr, ownClef) << "a clef moves only into a row without one";
        EXPECT_TRUE(CheckScoreGrid(f.Part(0)).empty());
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(f.Bytes(), before);
    }
}

// Taking out every staff would leave none, so OK shows one message, keeps the dialog open and
// changes nothing.
TEST(CDIZSystemDlgTest, VisibilityWithNoStaffCheckedIsRefused) {
    TManagerFixture f(1, 2);
    const auto before = f.Bytes();
    auto dialog = f.Open();
    dialog->OnStaffBox(0, false);
    dialog->OnStaffBox(1, false);
    dialog->OnApplyBox(CDIZSystemDlg::kVisibilityBox, true);
    dialog->OnOK();
    EXPECT_FALSE(dialog->HasEnded());
    EXPECT_EQ(f.messages.texts, std::vector<std::string>{"At least one staff must be checked to apply visibility."});
    EXPECT_EQ(f.Bytes(), before);
}

// Rows run through all parts, while the staff to remove is counted inside its own part, so a
// second part is needed to tell the two apart.
TEST(CDIZSystemDlgTest, RemoveTakesTheStaffCountedInTheCurrentPart) {
    TManagerFixture f(2, 3);
    auto dialog = f.Open(true);
    dialog->OnNextPart();
    ASSERT_EQ(f.s.Editor().GetCurrentPartIndex(), 1);
    EXPECT_EQ(dialog->GetFirstRow(), 3);
    CStaff* first = f.Part(1).GetSystemManager()->GetNonOssiaStaff(0);
    CStaff* third = f.Part(1).GetSystemManager()->GetNonOssiaStaff(2);
    const auto before = f.Bytes(1);
    // Part 0 fills rows 0 to 2, so this selects row 4, the second staff of part 1. The first and
    // third staves must remain.
    dialog->GetList().SetCurSel(dialog->GetFirstRow() + 1);
    dialog->UpdateRowButtons();
    ASSERT_TRUE(dialog->IsControlEnabled(CDIZSystemDlg::kRemove));
    dialog->OnRemove();
    const CSystemManager& manager = *f.Part(1).GetSystemManager();
    ASSERT_EQ(manager.GetStaffCount(), 2);
    EXPECT_EQ(manager.GetNonOssiaStaff(0), first);
    EXPECT_EQ(manager.GetNonOssiaStaff(1), third);
    EXPECT_EQ(f.Part(0).GetSystemManager()->GetStaffCount(), 3);
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), kUndoDeleteStaff);
    // Six rows less one: the list is rebuilt at once, without an Apply.
    EXPECT_EQ(dialog->GetList().GetCount(), 5);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Bytes(1), before);
}

// Row 1 is selected in a score of two staves. Above gives first, new, second; below gives first,
// second, new.
TEST(CDIZSystemDlgTest, InsertAboveAndBelowAddAStaffAtTheSelectedRowAsOneStepEach) {
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below ? "below" : "above");
        TManagerFixture f(1, 2);
        const auto before = f.Bytes();
        CSystemManager& manager = *f.Part(0).GetSystemManager();
        CStaff* first = manager.GetNonOssiaStaff(0);
        CStaff* second = manager.GetNonOssiaStaff(1);
        auto dialog = f.Open(true);
        dialog->GetList().SetCurSel(1);
        dialog->UpdateRowButtons();
        ASSERT_TRUE(dialog->IsControlEnabled(below ? CDIZSystemDlg::kInsertBelow : CDIZSystemDlg::kInsertAbove));
        dialog->OnInsert(below);
        ASSERT_EQ(manager.GetStaffCount(), 3);
        EXPECT_EQ(manager.GetNonOssiaStaff(0), first);
        // The old second staff moves to index 2 if the new one went above it and stays at 1 if it
        // went below.
        EXPECT_EQ(manager.GetNonOssiaStaff(below ? 1 : 2), second);
        EXPECT_EQ(dialog->GetList().GetCount(), 3);
        EXPECT_TRUE(CheckScoreGrid(f.Part(0)).empty());
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(f.Bytes(), before);
    }
}

// The dialog ends with a result of its own and leaves its score alone; the settings it holds are
// carried out afterwards on another document handed to it.
TEST(CDIZSystemDlgTest, ApplyToNewEndsWithSixAndChangesOnlyTheNewDocument) {
    TManagerFixture f(1, 3);
    const auto before = f.Bytes();
    auto dialog = f.Open();
    dialog->OnStaffBox(2, false);
    dialog->OnApplyBox(CDIZSystemDlg::kVisibilityBox, true);
    ASSERT_TRUE(dialog->IsControlEnabled(CDIZSystemDlg::kApplyToNew));
    // "OK-New" in the data-loss box asks for a new document too.
    f.boxes.press = 0;
    dialog->OnOK();
    EXPECT_EQ(dialog->GetResult(), CDIZSystemDlg::kResultApplyToNew);
    EXPECT_EQ(f.Bytes(), before);

    // The new document has the same shape, one part of three staves and four bars, so the dialog's
    // rows match its staves one to one.
    CEditorScore fresh(1, 3, 4);
    CPart& part = *dynamic_cast<CPart*>(fresh.Score().GetPart(0));
    // The change is recorded with the new document's recorder, which is why its history gains the
    // one step and the first score's bytes stay the same.
    dialog->ApplyToNewDocument(fresh.Document().m_recorder, part);
    const CSystemManager& manager = *part.GetSystemManager();
    EXPECT_EQ(manager.GetStaffCount(), 2);
    for (const CStaff* staff : manager.GetStaves())
        for (const CMeasure* measure : staff->GetMeasures())
            EXPECT_EQ(measure->GetParam(2), 457);
    EXPECT_TRUE(CheckScoreGrid(part).empty());
    EXPECT_EQ(fresh.Document().m_history.GetUndoCount(), 1);
    EXPECT_EQ(f.Bytes(), before);
}

// A part of 120 staves must open with a row for each and still apply to the right one.
TEST(CDIZSystemDlgTest, APartOfMoreStavesThanTheOldTablesHeldOpensAndApplies) {
    TManagerFixture f(1, 120, 1);
    const auto before = f.Bytes();
    auto dialog = f.Open();
    EXPECT_EQ(dialog->GetList().GetCount(), 120);
    // Staff 111 is taken out; every other staff stays.
    dialog->GetList().SetTopIndex(108);
    dialog->OnListScroll();
    dialog->OnStaffBox(2, false);
    dialog->OnApplyBox(CDIZSystemDlg::kVisibilityBox, true);
    dialog->OnOK();
    ASSERT_EQ(dialog->GetResult(), CDIZPrevNextDialog::kIdOk);
    EXPECT_EQ(f.Part(0).GetSystemManager()->GetStaffCount(), 119);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Bytes(), before);
}

}  // namespace
}  // namespace corv::test
