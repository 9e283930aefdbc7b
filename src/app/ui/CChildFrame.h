#pragma once
// A document window inside the main window: its caption is the document title, ":n" when several windows show
// the same document, and the suffix its kind chooses. The main window's window area owns it.

#include <functional>
#include <string>

#include <QMdiSubWindow>

namespace corv {

class CChildFrame : public QMdiSubWindow {
public:
    explicit CChildFrame(QWidget* parent = nullptr) : QMdiSubWindow(parent) {}

    void SetTitleSuffix(std::string suffix) { m_suffix = std::move(suffix); }
    const std::string& TitleSuffix() const { return m_suffix; }
    // Recomposes the caption from the document title and the window number (0 when it is the only window).
    void UpdateFrameTitle(const std::string& documentTitle, int windowNumber);
    // Told once the window has closed (hidden first, so the next window activates without redrawing this one).
    void SetClosedCallback(std::function<void(CChildFrame*)> callback) { m_onClosed = std::move(callback); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string m_suffix;
    std::function<void(CChildFrame*)> m_onClosed;
};

}  // namespace corv
