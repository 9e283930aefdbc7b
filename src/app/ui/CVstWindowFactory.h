#pragma once
// The software-instrument player's windows as Qt makes them: a plug-in's editor in a CVstEditorWnd sized to the
// rectangle the plug-in gives, and the generic parameter dialog, both owned by the main window.

#include <QPointer>
#include <QWidget>

#include "playback/VstWindows.h"

namespace corv {

class CVstWindowFactory : public IVstWindowFactory {
public:
    explicit CVstWindowFactory(QWidget* owner = nullptr) : m_owner(owner) {}

    std::unique_ptr<IVstWindow> OpenEditor(CVstEffect& effect, CVstWndListener& listener) override;
    std::unique_ptr<IVstWindow> CreateParameters(CVstPlugin* plugin, CVstWndListener& listener) override;

private:
    QPointer<QWidget> m_owner;
};

}  // namespace corv
