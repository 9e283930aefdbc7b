#pragma once
// The Scan View window on screen: a floating tool window owned by the main window, that hands its erasing and
// painting to the Scan View logic (CZoomWnd) and offers the three magnifications in its context menu, the place
// of a tool window's system menu here. Made by CZoomWnd's window factory; CZoomWnd owns it.

#include "app/shell/CZoomWnd.h"

#include <QWidget>

namespace corv {

class CScanViewWindow : public QWidget, public IScanViewWindow {
public:
    CScanViewWindow(CZoomWnd& logic, const TScreenRect& placement, QWidget* mainWindow);

    bool IsVisible() const override { return isVisible(); }
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool HasFocus() const override { return hasFocus(); }
    void FocusMainWindow() override;
    void Repaint(bool erase) override;
    TScreenRect Geometry() const override;
    bool IsMaximisedOrMinimised() const override { return isMaximized() || isMinimized(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CZoomWnd& m_logic;
    QWidget* m_mainWindow;
    bool m_erase = true;
};

}  // namespace corv
