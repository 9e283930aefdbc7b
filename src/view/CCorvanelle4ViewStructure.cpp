// Edit > System, Edit > Staff, Edit > Default Voices, View > Show > Chord Symbols > Align to bottom, the part
// buttons of the score toolbar and the context menu's Ossia items: the score pane hands each to the editor, which
// changes the score as one undo step, and then lays the score out and refreshes every view of the document; the
// image pane passes them to the score pane.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/ui/CCommandRouter.h"
#include "editor/CScoreEditor.h"
#include "model/CScore.h"
#include "view/CCorvanelle4View.h"

#include <QAction>
#include <QMenu>

namespace corv {

bool CCorvanelle4View::IsStructureCommand(int id) {
    switch (id) {
        case kCmdInsertSystemBelow:
        case kCmdInsertSystemAbove:
        case kCmdRemoveSystem:
        case kCmdRemoveStaff:
        case kCmdInsertStaffAbove:
        case kCmdInsertStaffBelow:
        case kCmdInsertPartAbove:
        case kCmdInsertPartBelow:
        case kCmdRemovePart:
        case kCmdAlignChordSymbols:
        case kCmdDefaultVoices:
            return true;
        default:
            return false;
    }
}

bool CCorvanelle4View::OnStructureCommand(int id) {
    if (!m_editor || IsImagePane())
        return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
    bool repaginate = false;
    switch (id) {
        case kCmdInsertSystemBelow:
            m_editor->InsertSystemBelow();
            repaginate = true;
            break;
        case kCmdInsertSystemAbove:
            m_editor->InsertSystemAbove();
            repaginate = true;
            break;
        case kCmdRemoveSystem:
            m_editor->RemoveSystem();
            break;
        case kCmdRemoveStaff:
            m_editor->RemoveStaff();
            break;
        case kCmdInsertStaffAbove:
            m_editor->InsertStaffAbove();
            break;
        case kCmdInsertStaffBelow:
            m_editor->InsertStaffBelow();
            break;
        case kCmdInsertPartAbove:
            m_editor->InsertPartAbove();
            break;
        case kCmdInsertPartBelow:
            m_editor->InsertPartBelow();
            break;
        case kCmdRemovePart:
            m_editor->RemovePart();
            break;
        case kCmdAlignChordSymbols:
            m_editor->ToggleChordSymbolAlignment();
            break;
        case kCmdDefaultVoices:
            // Only this pane repaints: the editor has rebuilt its selection.
            m_editor->SetDefaultVoices();
            viewport()->update();
            return true;
        default:
            return false;
    }
    if (CScore* score = m_document->GetScore(); score != nullptr && repaginate)
        score->Repaginate();
    viewport()->update();
    m_document->UpdateAllViews(nullptr, 0);
    return true;
}

bool CCorvanelle4View::OnUpdateStructureCommand(CCmdUI& state) {
    if (IsImagePane() && GetSiblingPane() != this)
        return GetSiblingPane()->OnUpdateStructureCommand(state);
    switch (state.Id()) {
        case kCmdRemoveStaff:
            state.Enable(m_editor && m_editor->CanRemoveStaff());
            return true;
        case kCmdInsertStaffAbove:
            state.Enable(m_editor && m_editor->CanInsertStaffAbove());
            return true;
        case kCmdInsertStaffBelow:
            state.Enable(m_editor && m_editor->CanInsertStaffBelow());
            return true;
        case kCmdRemovePart:
            state.Enable(m_editor && m_editor->CanRemovePart());
            return true;
        default:
            state.Enable(m_editor != nullptr);
            return true;
    }
}

void CCorvanelle4View::AddOssiaItems(QMenu& menu, CPoint point) {
    QMenu* ossia = menu.addMenu(QStringLiteral("Ossia"));
    ossia->setObjectName(QStringLiteral("ossiaMenu"));
    const struct {
        const char* text;
        const char* name;
        int command;
    } items[] = {{"Insert Above", "insertOssiaAbove", kCmdInsertOssiaAbove},
                 {"Insert Below", "insertOssiaBelow", kCmdInsertOssiaBelow},
                 {"Remove", "removeOssia", kCmdRemoveOssia}};
    for (const auto& item : items) {
        QAction* action = ossia->addAction(QString::fromUtf8(item.text));
        action->setObjectName(QString::fromUtf8(item.name));
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command, point] {
            if (!m_editor || IsBusy())
                return;
            if (command == kCmdRemoveOssia)
                m_editor->RemoveOssia(point);
            else
                m_editor->InsertOssia(point, command == kCmdInsertOssiaAbove);
            viewport()->update();
            m_document->UpdateAllViews(nullptr, 0);
        });
    }
    // Remove is offered on an ossia staff only: the staff under the point becomes current first.
    if (m_editor) {
        m_editor->SwitchPageAt(point);
        m_editor->UpdateHover(point, false, false);
    }
    ossia->actions().back()->setEnabled(m_editor && m_editor->HasOssia());
}

}  // namespace corv
