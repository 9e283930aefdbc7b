#include "app/ui/CVstEditorWnd.h"

#include <QCloseEvent>

#include <cstdint>

#include "playback/CVstHost.h"

namespace corv {

CVstEditorWnd::CVstEditorWnd(CVstWndListener& listener, QWidget* owner) : QDialog(owner), m_listener(listener) {
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CVstEditorWnd::~CVstEditorWnd() {
    if (m_effect)
        m_effect->EditClose();
}

bool CVstEditorWnd::Open(CVstEffect& effect, int width, int height) {
    if (!effect.HasEditor())
        return false;
    const QPoint corner = pos();
    // Qt sizes the client area itself; the frame is the window system's.
    resize(width == 0 ? kDefaultWidth : width, height == 0 ? kDefaultHeight : height);
    move(corner);
    // The plug-in gets the native window it draws into.
    void* window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(winId()));
    if (!effect.EditOpen(window))
        return false;
    m_effect = &effect;
    return true;
}

void CVstEditorWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    m_listener.OnVstWindowClosed();
}

}  // namespace corv
