/*
 * Composes the window's caption and reports an accepted close; when the close is refused, the
 * window stays visible and the callback is not called.
 */
#include "app/ui/CChildFrame.h"

#include "app/shell/FrameTitle.h"

#include <QCloseEvent>

namespace corv {

void CChildFrame::UpdateFrameTitle(const std::string& documentTitle, int windowNumber) {
    setWindowTitle(QString::fromStdString(ComposeFrameTitle(documentTitle, windowNumber, m_suffix)));
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    hide();
    if (m_onClosed)
        m_onClosed(this);
}

}  // namespace corv
