/*
 * Connects the score editor and the score commands to their dialogs and message boxes. The dialogs
 * are not executed directly: each is built here and handed to a run function supplied from
 * outside, whose result 1 means confirmed. Without a run function a dialog counts as cancelled.
 */
#include "app/main/ScoreEditorDialogs.h"

#include "app/main/SmallEditingDialogs.h"
#include "app/shell/CCheckedMessageBox.h"
#include "app/ui/CMessageBoxes.h"
#include "base/StringTable.h"

#include <string>
#include <utility>

namespace corv {

// Keeps a reference to the message boxes, which must outlive this object.
CScoreEditorDialogs::CScoreEditorDialogs(std::function<int(CScoreDialog&)> run, CMessageBoxes& boxes)
    : m_run(std::move(run)), m_boxes(boxes) {}

bool CScoreEditorDialogs::RunRepeatsDialog(std::uint32_t& endings) {
    // The dialog works on a copy, so endings keeps its old value unless the dialog is confirmed.
    std::uint32_t chosen = endings;
    CAltEndRepDlg dialog(chosen);
    // The empty test comes first because calling an empty std::function throws.
    if (!m_run || m_run(dialog) != 1)
        return false;
    endings = chosen;
    return true;
}

bool CScoreEditorDialogs::ConfirmLineEndBarlineRemoval() {
    return m_boxes.ShowId(kStrLineEndBarlineWarning, EMessageIcon::Question, EMessageButtons::OkCancel) == 1;
}

bool CScoreEditorDialogs::AskApplyTupletToSimilarGroups(const std::string& text, bool& stopAsking) {
    constexpr int kStrAutoTuplets = 25130;
    constexpr int kStrStopAutoTuplets = 25131;
    constexpr int kYesNo = 4;
    CCheckedMessageBox box;
    const int result = box.Show(m_boxes, std::string(GetString(kStrAutoTuplets)), text,
                                std::string(GetString(kStrStopAutoTuplets)), kYesNo | kMbIconQuestion, 0);
    // Taken whatever the answer was: No with the box ticked also stops the asking.
    stopAsking = box.Check() != 0;
    return result == kIdYes;
}

void CScoreEditorDialogs::ShowMessage(int stringId) {
    m_boxes.ShowId(stringId, EMessageIcon::Information, EMessageButtons::Ok);
}

CScoreCommandDialogs::CScoreCommandDialogs(TServices services, IPropertiesOwner& preferences)
    : m_services(std::move(services)), m_preferences(preferences) {}

// Shared body of the commands below. TDialog must be constructible from the values and a parent
// window. The parent is asked for at each call, and is null when no provider is set. The dialog
// gets the caller's values without a copy made here, so use them only after a true result.
template <typename TDialog, typename TValues>
bool CScoreCommandDialogs::Run(TValues& values) {
    TDialog dialog(values, m_services.parent ? m_services.parent() : nullptr);
    return m_services.run && m_services.run(dialog) == 1;
}

// This and the commands below name only the dialog type; the values type follows from the
// argument.
bool CScoreCommandDialogs::GoTo(CGotoValues& values) {
    return Run<CGotoDlg>(values);
}

bool CScoreCommandDialogs::ScoreHeader(CFirstPageValues& values) {
    return Run<CFirstPageDlg>(values);
}

bool CScoreCommandDialogs::AddEmptyPages(TAddEmptyPagesValues& values) {
    return Run<CAddEmptyPagesDlg>(values);
}

bool CScoreCommandDialogs::UnifyScore(CUnifyScoreValues& values) {
    return Run<CUnifyScoreDlg>(values);
}

bool CScoreCommandDialogs::FormatScore(CFormatScoreValues& values) {
    return Run<CFormatScoreDlg>(values);
}

}  // namespace corv
