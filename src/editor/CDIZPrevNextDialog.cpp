// The navigation dialog base: the six navigation buttons over the score editor, the pending-changes rule and the
// in-place cell editor, and the cell locator of the dialogs' column lists.

#include "editor/CDIZPrevNextDialog.h"

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"
#include "editor/CScoreEditor.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

void ISetupDialogMessages::ShowStopMessage(int textId) {
    ShowText(std::string(GetString(textId)));
}

CDIZPrevNextDialog::CDIZPrevNextDialog(int templateId, CScoreEditor* editor, IPropertiesOwner* app,
                                       ICheckedMessageBoxView* boxes, ISetupDialogMessages* messages)
    : CDIZDialog(templateId), m_editor(editor), m_app(app), m_boxes(boxes), m_messages(messages) {}

CDIZPrevNextDialog::~CDIZPrevNextDialog() = default;

// The selection is cleared here, so the list no longer knows which row is being edited. The dialog
// has to remember it and hand it back to EndCellEdit.
void CDIZPrevNextDialog::BeginCellEdit(CScrollListBox& list, int editorId, const CRect& rect) {
    m_cellEditor = editorId;
    m_cellEditorRect = rect;
    list.EnableWindow(false);
    list.SetCurSel(-1);
}

// Replaces the row by deleting and inserting it, which is why the row's colour and the scroll
// position are read beforehand and put back afterwards. The new text comes from the virtual
// GetRowText, so the dialog must have stored the edit in its own data before this call.
void CDIZPrevNextDialog::EndCellEdit(CScrollListBox& list, int editorId, int row) {
    // Another editor's id leaves the open editor registered.
    if (editorId == m_cellEditor)
        m_cellEditor = 0;
    const ColorRef color = list.GetRowColor(row);
    const int top = list.GetTopIndex();
    if (list.DeleteString(row)) {
        list.InsertString(row, GetRowText(row));
        list.SetRowColor(row, color);
    }
    list.SetTopIndex(top);
    list.SetCurSel(row);
    list.EnableWindow(true);
}

std::string CDIZPrevNextDialog::GetRowText(int) {
    return {};
}

bool CDIZPrevNextDialog::PrepareToLeave() {
    return true;
}

// True means the caller may move on. Nothing pending passes at once; otherwise the preference
// decides, and the box is shown only when the preference says to ask.
bool CDIZPrevNextDialog::AskApplyChanges() {
    if (!m_changesPending)
        return true;
    const int rule = m_app ? m_app->GetPrefInt(kPrefPendingChanges) : kAskPending;
    if (rule == kApplyPending) {
        ApplyChanges();
        return true;
    }
    if (rule == kDiscardPending)
        return true;
    if (!m_boxes)
        return false;
    // `check` is the box's "don't ask again" tick. It is turned into a preference only together
    // with Apply or Discard; after Cancel the preference stays as it was, so the question comes
    // again next time.
    int check = 0;
    const int answer = CheckedMessageBoxIds(*m_boxes, kStrAppTitle, kStrPendingChanges, kStrDontAskAgain, kStrApply,
                                            kStrDiscard, kStrCancel, 0, &check, 1);
    if (answer == kIdYes) {
        ApplyChanges();
        if (check && m_app)
            m_app->SetPrefInt(kPrefPendingChanges, kApplyPending);
        return true;
    }
    if (answer == kIdNo) {
        m_changesPending = false;
        if (check && m_app)
            m_app->SetPrefInt(kPrefPendingChanges, kDiscardPending);
        return true;
    }
    return false;
}

void CDIZPrevNextDialog::Reload() {}

void CDIZPrevNextDialog::ApplyChanges() {}

void CDIZPrevNextDialog::OnInitDialog() {
    UpdateNavigationButtons(true);
}

// The order of the six answers must follow the control ids 1029 to 1034, because
// IsNavigationEnabled finds an answer by its distance from the first id.
void CDIZPrevNextDialog::UpdateNavigationButtons(bool query) {
    if (!query || !m_editor) {
        m_navigation.fill(false);
        return;
    }
    m_navigation = {m_editor->HasPreviousPart(), m_editor->HasPreviousPage(), m_editor->HasPreviousSystem(),
                    m_editor->HasNextSystem(),   m_editor->HasNextPage(),     m_editor->HasNextPart()};
}

bool CDIZPrevNextDialog::IsNavigationEnabled(int id) const {
    // Id 1031 gives index 2, the previous system; 1028 gives -1 and 1035 gives 6, and both count
    // as disabled.
    const int index = id - kFirstNavigationButton;
    return index >= 0 && index < static_cast<int>(m_navigation.size()) && m_navigation[static_cast<std::size_t>(index)];
}

// PrepareToLeave runs before the editor moves, so pending edits are applied to the place they were
// made for. Reload follows the move to read the new place, and the button states come last because
// they depend on where the editor has arrived.
void CDIZPrevNextDialog::Navigate(int id) {
    if (!PrepareToLeave())
        return;
    if (m_editor) {
        switch (id) {
            case kPrevPart:
                m_editor->GoToPreviousPart();
                break;
            case kPrevPage:
                m_editor->GoToPreviousPage();
                break;
            case kPrevSystem:
                m_editor->GoToPreviousSystem();
                break;
            case kNextSystem:
                m_editor->GoToNextSystem();
                break;
            case kNextPage:
                m_editor->GoToNextPage();
                break;
            case kNextPart:
                m_editor->GoToNextPart();
                break;
            default:
                break;
        }
        m_editor->RefreshView();
        Reload();
    }
    UpdateNavigationButtons(true);
}

void CDIZPrevNextDialog::OnPrevPart() {
    Navigate(kPrevPart);
}

void CDIZPrevNextDialog::OnPrevPage() {
    Navigate(kPrevPage);
}

void CDIZPrevNextDialog::OnPrevSystem() {
    Navigate(kPrevSystem);
}

void CDIZPrevNextDialog::OnNextSystem() {
    Navigate(kNextSystem);
}

void CDIZPrevNextDialog::OnNextPage() {
    Navigate(kNextPage);
}

void CDIZPrevNextDialog::OnNextPart() {
    Navigate(kNextPart);
}

bool CDIZPrevNextDialog::OnNavigationButton(int id) {
    switch (id) {
        case kPrevPart:
            OnPrevPart();
            return true;
        case kPrevPage:
            OnPrevPage();
            return true;
        case kPrevSystem:
            OnPrevSystem();
            return true;
        case kNextSystem:
            OnNextSystem();
            return true;
        case kNextPage:
            OnNextPage();
            return true;
        case kNextPart:
            OnNextPart();
            return true;
        default:
            return false;
    }
}

void CDIZPrevNextDialog::ShowMessage(const std::string& text) {
    if (m_messages)
        m_messages->ShowText(text);
}

// Walks the columns from left to right, each running from the previous stop to its own. Both modes
// share the loop and differ only in what ends it: the cursor's x position or the wanted column
// number.
int LocateListCell(const CDialogUnits& units, const CScrollListBox& list, CPoint listOrigin, const int* stops,
                   TListCell& cell, CRect& rect, int mode, CPoint cursor) {
    const int selected = list.GetCurSel();
    if (selected < 0)
        return -1;
    const CRect row = list.GetItemRect(selected);
    rect = row;
    int column = 0;
    int left = 0;
    bool found = false;
    // The stops end with a 0 entry; a null array counts as having no stops, which leaves one
    // column over the whole row.
    for (int i = 0; stops && stops[i] != 0; ++i) {
        const int right = units.ToPixelsX(stops[i]);
        rect.left = left;
        rect.right = right;
        column = i;
        if ((mode == 1 && cursor.x >= left && cursor.x < right) || (mode == 0 && i == cell.column)) {
            found = true;
            break;
        }
        left = right;
        // When no column matches, `column` ends one past the last stop: with six stops, numbered 0
        // to 5, that is column 6.
        column = i + 1;
    }
    if (!found) {
        // Past the last stop: the last column runs to the row's right edge.
        rect.left = left;
        rect.right = row.right;
    }
    // With the list at x 10, a column from 40 to 100 becomes 48 to 107.
    rect.left += listOrigin.x - 2;
    rect.right += listOrigin.x - 1 - 2;
    rect.top += listOrigin.y - 2;
    rect.bottom += listOrigin.y + 2;
    if (mode == 1) {
        cell.column = column;
        cell.row = selected;
        return column;
    }
    return cell.column;
}

}  // namespace corv
