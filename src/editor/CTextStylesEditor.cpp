/*
 * Hands the dialog a copy of the score's styles and applies the result in a fixed order: texts of
 * removed styles first, then the style list, then the selected texts. These edits lie between one
 * Begin and End, so they undo together; a cancelled dialog returns before them. Remeasuring comes
 * last, once the score holds the new definitions.
 */
#include "editor/CTextStylesEditor.h"

#include <algorithm>

#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "editor/CTextStylesDlg.h"
#include "editor/ITextStylesWindows.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "model/ScoreEdits.h"

namespace corv {

int CTextStylesEditor::Run(int current, bool locked) {
    CETextStyleMgr styles = m_score.GetTextStyles();
    CTextStylesDlg dialog(styles, std::string(GetString(CTextStylesDlg::kStrSampleText)), current, locked, m_windows);
    dialog.OnInitDialog();
    if (!m_windows.RunStylesDialog(dialog))
        return -1;
    dialog.OnOK();
    const int chosen = dialog.GetChosenIndex();
    // Copied before the list is replaced, because the last loop compares old and new definitions
    // index by index.
    const CETextStyleMgr before = m_score.GetTextStyles();
    m_recorder.Begin(kUndoChangeTextStyles);
    for (const int removed : dialog.GetRemoved())
        for (int index = 0; index < m_score.GetPartCount(); ++index) {
            auto* part = dynamic_cast<CPart*>(m_score.GetPart(index));
            CSystemManager* manager = part != nullptr ? part->GetSystemManager() : nullptr;
            if (manager == nullptr)
                continue;
            manager->ApplyTextStyleChange(&m_recorder, CSystemManager::TTextStyleChange::kStyleRemoved, removed);
        }
    SetTextStylesWithUndo(m_score, &m_recorder, styles);
    m_score.SetStyleOfSelectedTexts(&m_recorder, chosen);
    m_recorder.End();
    if (m_device != nullptr) {
        const CETextStyleMgr& after = m_score.GetTextStyles();
        // Added styles have no earlier definition to compare: with 8 styles before and 10 after,
        // only 0 to 7 are checked.
        for (int style = 0; style < std::min(before.GetSize(), after.GetSize()); ++style)
            if (!(before.GetAt(style) == after.GetAt(style)))
                m_score.RefreshTextsOfStyle(style, *m_device);
    }
    return chosen;
}

}  // namespace corv
