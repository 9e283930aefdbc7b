#pragma once
// The base of the dialogs that work on the score editor's current system line and walk through the score
// without closing: the System Manager, Staff Spacing and Part Linking. It holds the six navigation buttons'
// states, the rule for edits that were not applied when the user moves on (preference 769 or the Apply / Discard
// / Cancel box) and the in-place cell editor laid over a list cell. It has no window: the dialog's window binds
// its controls to this state and calls the handlers; tests drive it directly.

#include <array>
#include <string>

#include "base/IMessageBoxService.h"
#include "editor/CScrollListBox.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CScoreEditor;
class ICheckedMessageBoxView;
class IPropertiesOwner;

// The plain messages a set-up dialog shows: a text with an OK button.
class ISetupDialogMessages : public IMessageBoxService {
public:
    virtual void ShowText(const std::string& text) = 0;
    void ShowStopMessage(int textId) override;
};

// What every dialog of the program derives from; it keeps the dialog's template id.
class CDIZDialog {
public:
    explicit CDIZDialog(int templateId) : m_templateId(templateId) {}
    virtual ~CDIZDialog() = default;
    CDIZDialog(const CDIZDialog&) = delete;
    CDIZDialog& operator=(const CDIZDialog&) = delete;
    int GetTemplateId() const { return m_templateId; }

private:
    int m_templateId;
};

class CDIZPrevNextDialog : public CDIZDialog {
public:
    // Controls shared by the three dialogs.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kFirstNavigationButton = 1029;  // 1029 .. 1034
    static constexpr int kPrevPart = 1029;
    static constexpr int kPrevPage = 1030;
    static constexpr int kPrevSystem = 1031;
    static constexpr int kNextSystem = 1032;
    static constexpr int kNextPage = 1033;
    static constexpr int kNextPart = 1034;
    static constexpr int kList = 1120;
    static constexpr int kApply = 1028;
    // Preference 769: what a navigation step does with edits not applied (0 ask, 1 apply, 2 discard).
    static constexpr int kPrefPendingChanges = 0x301;
    static constexpr int kAskPending = 0;
    static constexpr int kApplyPending = 1;
    static constexpr int kDiscardPending = 2;
    static constexpr int kStrPendingChanges = 112;
    static constexpr int kStrDontAskAgain = 30;
    static constexpr int kStrApply = 24634;
    static constexpr int kStrDiscard = 24650;
    static constexpr int kStrCancel = 24603;
    // The dialog's result when it ends.
    static constexpr int kResultNone = 0;

    // The services may be null: without preferences 769 reads 0, without a box view the box answers Cancel,
    // without messages nothing is shown.
    CDIZPrevNextDialog(int templateId, CScoreEditor* editor, IPropertiesOwner* app, ICheckedMessageBoxView* boxes,
                       ISetupDialogMessages* messages);
    ~CDIZPrevNextDialog() override;

    CScoreEditor* GetEditor() const { return m_editor; }
    void SetEditor(CScoreEditor* editor) { m_editor = editor; }
    bool HasChangesPending() const { return m_changesPending; }
    void SetChangesPending(bool pending) { m_changesPending = pending; }

    // The in-place cell editor. BeginCellEdit shows the editor control over the rectangle (dialog client
    // coordinates), then disables the list and clears its selection; EndCellEdit puts GetRowText(row) in place of
    // the row, hides the editor, selects the row again and enables the list.
    virtual void BeginCellEdit(CScrollListBox& list, int editorId, const CRect& rect);
    virtual void EndCellEdit(CScrollListBox& list, int editorId, int row);
    virtual std::string GetRowText(int row);
    // Runs before every navigation step; false cancels the step.
    virtual bool PrepareToLeave();
    // The pending-changes rule.
    virtual bool AskApplyChanges();
    // Re-reads the dialog's data for the editor's current place.
    virtual void Reload();
    virtual void ApplyChanges();

    virtual void OnInitDialog();
    // With `query` each button is enabled by the editor's answer, otherwise all are disabled.
    void UpdateNavigationButtons(bool query);
    void OnPrevPart();
    void OnPrevPage();
    void OnPrevSystem();
    void OnNextSystem();
    void OnNextPage();
    void OnNextPart();
    // The handler of a navigation button by control id; false for another id.
    bool OnNavigationButton(int id);
    bool IsNavigationEnabled(int id) const;

    // The open cell editor's control id, 0 when none; its rectangle.
    int GetOpenCellEditor() const { return m_cellEditor; }
    const CRect& GetCellEditorRect() const { return m_cellEditorRect; }
    void CloseCellEditor() { m_cellEditor = 0; }

    // The result the dialog ended with (kIdOk, kIdCancel, 6), kResultNone while it runs.
    int GetResult() const { return m_result; }
    bool HasEnded() const { return m_result != kResultNone; }
    void EndDialog(int result) { m_result = result; }

protected:
    // Runs a navigation step: PrepareToLeave, the editor step, RefreshView and Reload, the button states.
    void Navigate(int id);
    // A plain message with a text of the string table.
    void ShowMessage(const std::string& text);
    IPropertiesOwner* GetApp() const { return m_app; }
    ICheckedMessageBoxView* GetBoxes() const { return m_boxes; }
    ISetupDialogMessages* GetMessages() const { return m_messages; }

private:
    CScoreEditor* m_editor;
    std::array<bool, 6> m_navigation{};
    bool m_changesPending = false;
    IPropertiesOwner* m_app;
    ICheckedMessageBoxView* m_boxes;
    ISetupDialogMessages* m_messages;
    int m_cellEditor = 0;
    CRect m_cellEditorRect;
    int m_result = kResultNone;
};

// The cell of the list's selected row a click hit, or whose rectangle a caller asks for. `stops` are the list's
// tab stops in dialog units; the cursor is in list client pixels. Mode 1 finds the column under the cursor and
// stores column and selected row in `cell`; mode 0 takes the column from `cell` and only computes its rectangle.
// The rectangle comes back in dialog client coordinates (the list's origin in the dialog is `listOrigin`),
// 2 pixels taller at top and bottom, its right edge 1 pixel in, moved 2 pixels left. Answers the column, -1
// without a selected row.
struct TListCell {
    int column = 0;
    int row = -1;
};
int LocateListCell(const CDialogUnits& units, const CScrollListBox& list, CPoint listOrigin, const int* stops,
                   TListCell& cell, CRect& rect, int mode, CPoint cursor);

}  // namespace corv
