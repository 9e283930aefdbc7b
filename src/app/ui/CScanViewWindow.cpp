/*
 * Gives the Scan View logic a window: painting, closing and the magnification menu all end in
 * calls on the CZoomWnd held by reference, which therefore has to exist while events arrive. The
 * window's only state of its own is the erase flag, which Repaint sets for one paint and
 * paintEvent puts back.
 */
#include "app/ui/CScanViewWindow.h"

#include "base/StringTable.h"
#include "platform/gdi/qt/CQtDeviceContext.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace corv {

namespace {

constexpr int kStrScanViewTitle = 90904;
// The window's own background when no view paints it: the desktop's grey.
const QColor kGrey(128, 128, 128);

}  // namespace

CScanViewWindow::CScanViewWindow(CZoomWnd& logic, const TScreenRect& placement, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_logic(logic),
      m_mainWindow(mainWindow) {
    const std::string_view title = GetString(kStrScanViewTitle);
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    setGeometry(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top);
}

void CScanViewWindow::FocusMainWindow() {
    if (m_mainWindow != nullptr)
        m_mainWindow->activateWindow();
}

void CScanViewWindow::Repaint(bool erase) {
    // repaint() on a visible window paints before it returns, so paintEvent reads this flag during
    // the call.
    m_erase = erase;
    repaint();
}

TScreenRect CScanViewWindow::Geometry() const {
    const QRect frame = frameGeometry();
    // QRect's right() and bottom() name the last pixel inside, while the result uses exclusive
    // edges: left 100 and width 200 give 299, returned as 300.
    return {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
}

void CScanViewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDeviceContext dc(&painter);
    if (m_erase && !m_logic.OnEraseBackground(dc))
        painter.fillRect(rect(), kGrey);
    // Paints that do not come through Repaint erase the background again.
    m_erase = true;
    m_logic.OnPaint(dc);
}

void CScanViewWindow::closeEvent(QCloseEvent* event) {
    // The client view hides the window itself, through its show/hide command.
    event->ignore();
    m_logic.OnClose();
}

void CScanViewWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (std::size_t i = 0; i < CZoomWnd::kZoomModes.size(); ++i) {
        const CZoomWnd::TZoomMode& mode = CZoomWnd::kZoomModes[i];
        // Skipped entries still count in i, because MenuCheck takes the index in the whole table
        // and not the menu row.
        if (mode.mask == 0)
            continue;
        QAction* action = menu.addAction(QString::fromUtf8(mode.menuText));
        action->setCheckable(true);
        action->setChecked(m_logic.MenuCheck(static_cast<int>(i)).value_or(false));
        const int command = mode.systemCommand;
        connect(action, &QAction::triggered, this, [this, command] { m_logic.OnSystemCommand(command); });
    }
    menu.exec(event->globalPos());
}

}  // namespace corv
