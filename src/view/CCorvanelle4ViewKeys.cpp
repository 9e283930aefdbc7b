// The score view's own keys, those the open text and the letter and digit keys left over: Shift holds the
// temporary Nudge, Page Up and Page Down turn pages, Home and End scroll to the top and bottom, the arrows
// scroll a line (Ctrl+Up and Ctrl+Down move the selection a step instead), and F2 to F9 show palette bars.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CScoreViewKeys.h"
#include "editor/CScoreEditor.h"
#include "view/CCorvanelle4View.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace corv {

// Handles one key press for the score pane and returns true when the key is used up, false when
// the caller may still offer it elsewhere. Page keys become commands through OnCommand, while
// scrolling keys drive the scroll bars directly. Shift only starts the temporary Nudge here;
// keyReleaseEvent ends it, and the state between the two is read back from the palette manager,
// not from a field of the view.
bool CCorvanelle4View::OnViewKey(const QKeyEvent& event) {
    if (m_document == nullptr)
        return false;
    // The image pane passes the key on; comparing the sibling with this keeps a lone pane from
    // calling itself without end.
    if (IsImagePane() && GetSiblingPane() != this)
        return GetSiblingPane()->OnViewKey(event);
    const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    const int key = event.key();
    if (key >= Qt::Key_F2 && key <= Qt::Key_F9) {
        // F2 passes 2 + 0 = 2 and F9 passes 2 + 7 = 9. ShowPalette takes the bar's id as returned,
        // but IsBarVisible takes its offset from kFirstPaletteBar.
        const int bar = CScoreViewKeys::PaletteBarForFunctionKey(2 + (key - Qt::Key_F2));
        CPaletteManager& palettes = GetPaletteManager();
        if (!palettes.IsBarVisible(bar - kFirstPaletteBar))
            palettes.ShowPalette(bar, 0);
        return true;
    }
    switch (key) {
        case Qt::Key_Shift: {
            CPaletteManager& palettes = GetPaletteManager();
            // A held Shift can repeat its press; the repeats find the Nudge already on and are
            // used up without beginning it again.
            if (m_preview || CScoreViewKeys::IsTemporaryNudge(palettes) ||
                (m_editor && m_editor->IsControllerEditing()))
                return true;
            CScoreViewKeys::BeginTemporaryNudge(palettes);
            RefreshToolCursor(false);
            viewport()->update();
            return true;
        }
        case Qt::Key_CapsLock:
            m_document->UpdateAllViews(nullptr, 0);
            return true;
        case Qt::Key_PageUp:
            return OnCommand(kCmdPreviousPage);
        case Qt::Key_PageDown:
            return OnCommand(kCmdNextPage);
        case Qt::Key_Home:
            verticalScrollBar()->setValue(verticalScrollBar()->minimum());
            return true;
        case Qt::Key_End:
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            return true;
        case Qt::Key_Left:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Right:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Up passes 1 and Down passes -1. With Ctrl held the key is used up even without an
            // editor, so it never scrolls instead.
            if (ctrl) {
                if (m_editor) {
                    m_editor->NudgeSelection(key == Qt::Key_Up ? 1 : -1, 0);
                    viewport()->update();
                    m_document->UpdateAllViews(nullptr, 0);
                }
                return true;
            }
            verticalScrollBar()->triggerAction(key == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub
                                                                 : QAbstractSlider::SliderSingleStepAdd);
            return true;
        default:
            return false;
    }
}

// Auto-repeated releases are skipped, because a held key can send release and press pairs that
// would end the Nudge too early. Other keys go to the base class.
void CCorvanelle4View::keyReleaseEvent(QKeyEvent* event) {
    // Releasing Shift ends the temporary Nudge: the tools put aside come back.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat() && m_document != nullptr) {
        CPaletteManager& palettes = GetPaletteManager();
        if (CScoreViewKeys::IsTemporaryNudge(palettes)) {
            CScoreViewKeys::EndTemporaryNudge(palettes);
            RefreshToolCursor(false);
            viewport()->update();
        }
        event->accept();
        return;
    }
    CScrollZoomView::keyReleaseEvent(event);
}

bool CCorvanelle4View::OnPageCommand(int id) {
    if (!m_editor || m_document == nullptr)
        return false;
    if (IsImagePane() && GetSiblingPane() != this)
        return GetSiblingPane()->OnPageCommand(id);
    // Any id but kCmdNextPage steps back. At the first or last page the command still counts as
    // handled, with no refresh or scroll.
    if (id == kCmdNextPage) {
        if (!m_editor->HasNextPage())
            return true;
        m_editor->NextPage();
    } else {
        if (m_editor->GetCurrentPageIndex() == 0)
            return true;
        m_editor->PreviousPage();
    }
    m_document->UpdateAllViews(nullptr, 0);
    // Asked for only after the page step, so that the position is that of the new page.
    const CPoint to = m_editor->GetPageScrollPosition();
    ScrollToPoint(to.x, to.y, 0, true);
    return true;
}

}  // namespace corv
