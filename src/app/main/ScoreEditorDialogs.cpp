#include "app/main/ScoreEditorDialogs.h"

#include "app/main/SmallEditingDialogs.h"
#include "app/ui/CMessageBoxes.h"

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

}  // namespace corv
