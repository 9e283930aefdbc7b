#pragma once
// The window a plug-in draws its own editor in: empty, captioned, its client area the size the plug-in asks for.
// The user's close box hides it and tells the listener; deleting it closes the plug-in's editor.

#include <QDialog>

#include "playback/VstWindows.h"

namespace corv {

class CVstEditorWnd : public QDialog, public IVstWindow {
public:
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 400;

    explicit CVstEditorWnd(CVstWndListener& listener, QWidget* owner = nullptr);
    ~CVstEditorWnd() override;

    // Sizes the client area to the rectangle (a zero width becomes 800, a zero height 400), keeping the top-left
    // corner, and opens the effect's editor in the window; false without an editor.
    bool Open(CVstEffect& effect, int width, int height);

    void Show() override { show(); }
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CVstWndListener& m_listener;
    CVstEffect* m_effect = nullptr;
};

}  // namespace corv
