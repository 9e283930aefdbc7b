#include "app/main/ScoreEditorDialogs.h"

#include "app/main/SmallEditingDialogs.h"
#include "app/shell/CCheckedMessageBox.h"
#include "app/ui/CMessageBoxes.h"
#include "base/StringTable.h"

#include <string>
#include <utility>

namespace corv {

CScoreEditorDialogs::CScoreEditorDialogs(std::function<int(CScoreDialog&)> run, CMessageBoxes& boxes)
    : m_run(std::move(run)), m_boxes(boxes) {}

bool CScoreEditorDialogs::RunRepeatsDialog(std::uint32_t& endings) {
    std::uint32_t chosen = endings;
    CAltEndRepDlg dialog(chosen);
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
    stopAsking = box.Check() != 0;
    return result == kIdYes;
}

void CScoreEditorDialogs::ShowMessage(int stringId) {
    m_boxes.ShowId(stringId, EMessageIcon::Information, EMessageButtons::Ok);
}

}  // namespace corv
