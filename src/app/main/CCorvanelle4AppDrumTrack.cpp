// The application's handlers of the automatic drum track: Edit > Automatic Drum Track... edits the score's drum
// track list and the part that plays it as one undo step; the pattern command makes a new drum style from the
// percussion notes of the active document's MIDI model.

#include <QMenu>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDrumTrackCreateDialog.h"
#include "app/ui/CSelectAutoDrumPtrn.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "editor/CScoreEditor.h"
#include "midi/CMidi.h"
#include "model/CPart.h"
#include "model/CScore.h"

namespace corv {

namespace {

// Puts two drum commands into the Edit menu and the document command table, and runs them. The
// menu items carry only command ids; the table pairs each id with a handler and an enabling rule,
// and the handlers test their pointers again before use. RunDrumTrackDialog hands back the chosen
// part through its argument, while the pattern command keeps its last name and kind in
// m_drumStyle. The percussion test below decides whether the pattern command is offered: a missing
// instrument list counts as no percussion, and empty entries are skipped.
bool HasPercussionInstruments(const CMidi& midi) {
    const CInstrumentList* instruments = midi.GetInstrumentList();
    if (instruments == nullptr)
        return false;
    for (const auto& instrument : instruments->Instruments())
        if (instrument && instrument->IsPercussion())
            return true;
    return false;
}

}  // namespace

void AddDrumTrackEditItems(CCommandRouter& router, QMenu& edit) {
    router.Bind(edit.addAction(QStringLiteral("Automatic &Drum Track...")), kCmdAutomaticDrumTrack);
    router.Bind(edit.addAction(QStringLiteral("Generate Automatic Drumtrack &Pattern...")), kCmdDrumTrackPattern);
}

void CCorvanelle4App::SetUpDrumTrackCommands() {
    m_documentCommands.On(
        kCmdAutomaticDrumTrack, [this] { OnAutomaticDrumTrack(); },
        [this](CCmdUI& state) { state.Enable(ActiveScoreEditor() != nullptr); });
    m_documentCommands.On(
        kCmdDrumTrackPattern, [this] { OnGenerateDrumPattern(); },
        [this](CCmdUI& state) {
            // The order of the tests matters: the MIDI model is dereferenced for the percussion
            // search only after both the document and the model are known to exist.
            const CCorvanelle4Doc* document = ActiveDocument();
            state.Enable(document != nullptr && document->GetMidi() != nullptr &&
                         HasPercussionInstruments(*document->GetMidi()));
        });
}

void CCorvanelle4App::OnAutomaticDrumTrack() {
    CScoreEditor* editor = ActiveScoreEditor();
    CCorvanelle4Doc* document = ActiveDocument();
    // The views are refreshed only when ChooseDrumTrack returns true, so a choice that is given up
    // causes no redraw.
    if (editor != nullptr && document != nullptr && editor->ChooseDrumTrack())
        document->UpdateAllViews(nullptr, 0);
}

// The part argument works both ways: it is the dialog's starting selection, and it is overwritten
// only when the dialog ends with 1. On false the caller's value is unchanged.
bool CCorvanelle4App::RunDrumTrackDialog(CDrumTrackList& list, const std::vector<std::string>& partNames, int& part) {
    if (!m_folders)
        return false;
    // The list gets its style folders before the dialog is built on it, and the folders come from
    // m_folders, hence the test above.
    list.SetStyleFolders(m_folders.get());
    CSelectAutoDrumPtrn dialog(list, partNames, part, *m_folders, m_mainFrame.get());
    if (RunFilledDialog(dialog, [&dialog] { dialog.OnInitDialog(); }) != 1)
        return false;
    part = dialog.ChosenPart();
    return true;
}

void CCorvanelle4App::OnGenerateDrumPattern() {
    CCorvanelle4Doc* document = ActiveDocument();
    if (document == nullptr || document->GetMidi() == nullptr || !m_folders)
        return;
    TDrumTrackCreateServices services;
    services.showError = [this](const std::string& text) {
        m_boxes.Show(text, "Generate Automatic Drumtrack Pattern", EMessageIcon::Exclamation);
    };
    services.askYesNo = [this](const std::string& text) {
        return m_boxes.Show(text, "Generate Automatic Drumtrack Pattern", EMessageIcon::Question,
                            EMessageButtons::YesNo) == 6;
    };
    CDrumTrackCreateDialog dialog(*document->GetMidi(), *m_folders, services, m_mainFrame.get());
    dialog.SetName(m_drumStyle.GetName());
    dialog.SetKind(m_drumStyle.GetKind());
    // A pattern length of zero means none has been set yet, so the dialog keeps its own initial
    // length.
    if (m_drumStyle.GetMeasuresPerPattern() != 0)
        dialog.SetLength(m_drumStyle.GetMeasuresPerPattern());
    if (RunFilledDialog(dialog, [&dialog] { dialog.OnInitDialog(); }) != 1)
        return;
    // Reached only after the dialog ended with 1; the stored name and kind fill the dialog the
    // next time the command runs.
    m_drumStyle.SetName(dialog.Name());
    m_drumStyle.SetKind(dialog.Kind());
}

}  // namespace corv
