#pragma once
// The System Manager without its window: the staff set of the current part as the editor's current line shows
// it. Which staves the line (or the part) shows, which voices keep their notes, the template, name and
// abbreviation of each staff and the instrument of each of its voices; inserting and removing staves. Each
// application is one undo step "System manager changes"; "Apply to New" ends the dialog with 6 and the view
// applies the same changes to a new document (ApplyToNewDocument), leaving this score as it was.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/UndoNames.h"
#include "editor/CDIZPrevNextDialog.h"
#include "editor/CStaffRowList.h"

namespace corv {

class CInstrumentTemplateTable;
class COperationRecorder;
class CPart;
class CStaff;
class CSystemLayout;

class CDIZSystemDlg : public CDIZPrevNextDialog {
public:
    static constexpr int kTemplateId = 141;
    // Controls.
    static constexpr int kFirstStaffBox = 1040;  // 1040 .. 1047
    static constexpr int kStaffBoxCount = 8;
    static constexpr int kFirstVoiceBox = 1048;  // 1048 .. 1051
    static constexpr int kVisibilityBox = 1052;
    static constexpr int kPartNamesBox = 1053;
    static constexpr int kVoicesBox = 1054;
    static constexpr int kControlling = 1136;
    static constexpr int kApplyToCombo = 1138;
    static constexpr int kNameEditor = 1139;
    static constexpr int kVoiceEditor = 1140;
    static constexpr int kAbbreviationEditor = 1153;
    static constexpr int kInsertAbove = 1024;
    static constexpr int kInsertBelow = 1025;
    static constexpr int kRemove = 1026;
    static constexpr int kApplyToNew = 1027;
    static constexpr int kOpenTemplates = 2012;
    static constexpr int kResultApplyToNew = 6;
    // Combo items: controlling system, then apply to.
    static constexpr int kActive = 0;
    static constexpr int kSuper = 1;
    static constexpr int kApplySystem = 0;
    static constexpr int kApplySystemPlus = 1;
    static constexpr int kApplyScorePart = 2;
    static constexpr int kApplySuperSystem = 3;
    static constexpr int kApplyAll = 4;
    // Row flags.
    static constexpr std::uint8_t kRowPresent = 0x01;
    static constexpr std::uint8_t kRowOtherPart = 0x10;
    static constexpr std::uint8_t kRowBoxDisabled = 0x20;
    // Texts and undo names.
    static constexpr int kStrNoStaffChecked = 167;
    static constexpr int kStrDataLoss = 47;
    static constexpr int kStrOkNew = 24608;
    static constexpr int kStrOk = 24604;
    static constexpr int kStrAddNewPart = 24607;
    // Preference 770: warn before an option that may lose notes.
    static constexpr int kPrefDataLossWarning = 0x302;
    static constexpr int kTabStops[] = {12, 66, 91, 149, 208, 266, 325};

    // `superRequest` is the application's one-shot request to open under "Super" (set by the recognition
    // summary's "Open Super System"); the constructor takes and clears it.
    CDIZSystemDlg(CScoreEditor* editor, IPropertiesOwner* app, ICheckedMessageBoxView* boxes,
                  ISetupDialogMessages* messages, const CDialogUnits& units, bool* superRequest);
    ~CDIZSystemDlg() override;

    void OnInitDialog() override;
    void OnOK();
    void OnCancel();
    // With a cell editor open: stores the cell (the dialog stays). Otherwise applies; false when nothing was
    // applied and the dialog stays. `result` becomes 1, or 6 when the data-loss box chose a new document.
    bool CommitChanges(bool okPath, int* result);
    void OnApplyToNew();
    // The dialog's changes on a new document's first part, through that document's recorder.
    void ApplyToNewDocument(COperationRecorder& recorder, CPart& part);
    void Reload() override;
    void ApplyChanges() override;
    bool PrepareToLeave() override;
    void BeginCellEdit(CScrollListBox& list, int editorId, const CRect& rect) override;

    // The Instrument Templates dialog over a copy of the score's table, edited in place; `addNew` opens it
    // adding a template at once. True when it ended with OK, with the selected template's name in `chosen`
    // (empty when none was selected). Without one, the template commands do nothing.
    using TTemplatesDialog = std::function<bool(CInstrumentTemplateTable& table, bool addNew, std::string& chosen)>;
    void SetTemplatesDialog(TTemplatesDialog run) { m_templatesDialog = std::move(run); }
    // Button 2012 "Open Instrument Templates": the score's table edited; OK stores it as one step "Change score
    // voices".
    void OnOpenTemplates();
    // An item of the name editor's list chosen. The first, "Add New Part...", adds a template: on OK with a
    // selected name the table is stored as one step, the item becomes that name and the cell is committed.
    void OnNameItemChosen(int index);

    // What the window reports.
    void OnStaffBox(int box, bool checked);
    void OnVoiceBox(int voice, bool checked);
    void OnApplyBox(int id, bool checked);
    void OnControllingChanged(int index);
    void OnApplyToChanged(int index);
    // A click in the list (list client pixels): selects the row under it and opens the cell's editor.
    void OnListClick(CPoint cursor);
    void OnListScroll();
    // Button 1028 "Apply".
    void OnButtonApply() { ApplyChanges(); }
    void OnInsert(bool below);
    void OnRemove();
    // The open cell editor's text (name, abbreviation) or selection (voice, name list item) as the user leaves it.
    void SetEditorText(std::string text) { m_editorText = std::move(text); }
    void SetEditorSelection(int index) { m_editorSelection = index; }

    // What the window shows.
    CScrollListBox& GetList() { return m_list; }
    int GetControlling() const { return m_controlling; }
    int GetApplyTo() const { return m_applyTo; }
    bool IsControlEnabled(int id) const;
    bool IsBoxChecked(int id) const;
    bool IsStaffBoxVisible(int box) const {
        return box >= 0 && box < kStaffBoxCount && m_staffBoxShown[static_cast<std::size_t>(box)];
    }
    int GetPermission(int entry) const { return m_permissions[static_cast<std::size_t>(entry)]; }
    const std::vector<std::string>& GetEditorItems() const { return m_editorItems; }
    const std::string& GetEditorText() const { return m_editorText; }
    int GetEditorSelection() const { return m_editorSelection; }
    const CStaffRowList& GetPartRows() const { return m_partRows; }
    int GetFirstRow() const { return m_firstRow; }
    std::uint8_t GetRowFlags(int row) const;
    std::string GetRowText(int row) override;

    // The steps of the dialog, in the order the text gives them.
    void ReadStaffState(bool rebuildPartRows);
    void FillList();
    void RefreshRows();
    void UpdatePermissions();
    void UpdateApplyChecks();
    void UpdateButtons();
    void UpdateRowButtons();
    void PlaceStaffChecks();
    void UpdateVoiceChecks();
    std::string FormatRow(int row);
    void BeginEditAtCursor(CPoint cursor);
    void CommitNameEdit();
    void FillNameCombo();
    void ApplyNamesAndVoices(COperationRecorder& recorder, CPart& part);
    void ApplyVoiceVisibility(COperationRecorder& recorder, CPart& part, int scope);
    void ApplyStaffVisibilityInLine(COperationRecorder& recorder, CPart& part, bool onward);
    void ApplyStaffVisibilityInPart(COperationRecorder& recorder, CPart& part);
    void ApplyStaffSetToAll(COperationRecorder& recorder, CPart& part);

private:
    void BuildRowFlags();
    void BuildInstrumentNames();
    CPart* CurrentPart() const;
    std::vector<CPart*> Parts() const;
    // The open edits are committed (the selected row kept); then the staff of the current part on the selected
    // row, null when the row shows none. `part` is the current part.
    CStaff* CommitAndGetRowStaff(CPart*& part);
    // After a staff was inserted or removed: the score's views follow, the list is read again and OK is enabled.
    void AfterStaffCountChange();
    bool IsCurrentPartRow(int row) const { return row >= m_firstRow && row < m_firstRow + m_staffCount; }
    const std::vector<int>& CheckSource() const { return m_controlling == kSuper ? m_super : m_line; }
    void CommitCell();
    void CloseCellEditorWithoutStoring();
    // The score's table becomes `table` as one step "Change score voices" (nothing when it is the same).
    void StoreTemplates(const CInstrumentTemplateTable& table);
    void SetEnabled(int id, bool enabled) { m_enabled[id] = enabled; }
    void SetChecked(int id, bool checked) { m_checked[id] = checked; }

    CDialogUnits m_units;
    CScrollListBox m_list;
    CStaffRowList m_partRows;
    CStaffRowList m_lineRows;
    CStaffRowList m_markedRows;
    int m_staffCount = 0;
    // Per ordinary staff of the part, sized to the part.
    std::vector<int> m_super;
    std::vector<int> m_line;
    std::vector<std::array<std::int32_t, 4>> m_keep;
    std::vector<std::array<std::int32_t, 4>> m_lineUsage;
    std::vector<std::array<std::int32_t, 4>> m_partUsage;
    // Per list row, sized to the score.
    std::vector<std::uint8_t> m_rowFlags;
    int m_firstRow = 0;
    int m_totalRows = 0;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_controlling = kActive;
    int m_applyTo = kApplyAll;
    bool m_visibility = false;
    bool m_partNames = false;
    bool m_voices = false;
    bool m_dataLoss = false;
    bool m_superStart = false;
    std::array<std::string, 128> m_instrumentNames;
    std::array<int, 13> m_permissions{};
    std::array<bool, kStaffBoxCount> m_staffBoxShown{};
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_checked;
    std::vector<std::string> m_editorItems;
    std::string m_editorText;
    int m_editorSelection = -1;
    TTemplatesDialog m_templatesDialog;
};

}  // namespace corv
