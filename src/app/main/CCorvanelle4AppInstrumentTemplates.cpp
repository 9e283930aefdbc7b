// Edit > Instrument Templates...: the score's instrument template table edited in the Instrument Templates
// dialog and stored back as one undo step, "Change score voices".

#include "app/main/CCorvanelle4App.h"
#include "app/main/CInstrumentTemplatesDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CInstrumentTemplatesDialog.h"
#include "app/ui/CCommandRouter.h"
#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "editor/CScoreEditor.h"
#include "model/CScore.h"
#include "model/ScoreEdits.h"

#include <QMenu>

namespace corv {

// Adds the menu item for the instrument template table and runs its dialog. The command is enabled
// while a score editor is active; its handler edits a copy of the table and writes it to the score
// only if it was accepted and differs.
void AddInstrumentTemplatesEditItem(CCommandRouter& router, QMenu& edit) {
    router.Bind(edit.addAction(QStringLiteral("&Instrument Templates...")), kCmdInstrumentTemplates);
}

void CCorvanelle4App::SetUpInstrumentTemplatesCommand() {
    m_documentCommands.On(
        kCmdInstrumentTemplates, [this] { OnInstrumentTemplates(); },
        [this](CCmdUI& state) { state.Enable(ActiveScoreEditor() != nullptr); });
}

void CCorvanelle4App::OnInstrumentTemplates() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    CScore& score = editor->GetScore();
    CInstrumentTemplatesDialog model(m_folders ? *m_folders : CDataFolders({}, {}));
    // The dialog works on this copy, which has to be in place before InitDialog. The score itself
    // stays untouched until the comparison below.
    model.Table() = score.GetInstrumentTemplates();
    model.InitDialog();
    CInstrumentTemplatesDlg dialog(model, m_mainFrame.get());
    // Accepting without a change returns here too, so no empty undo step is recorded.
    if (RunScoreDialog(dialog) != 1 || model.Table() == score.GetInstrumentTemplates())
        return;
    COperationRecorder* recorder = document->GetOperationRecorder();
    // Begin and End enclose the edit so that a single undo restores the old table; the display is
    // brought up to date only after the step is closed.
    recorder->Begin(kUndoChangeScoreVoices);
    SetInstrumentTemplatesWithUndo(score, recorder, model.Table());
    recorder->End();
    AfterScoreDialogEdit(*editor, part);
}

}  // namespace corv
