/*
 * Opens plug-in editors and parameter dialogs behind IVstWindow, handing each to the caller as a
 * unique_ptr.
 */
#include "app/ui/CVstWindowFactory.h"

#include "app/ui/CNativeEffectParamsDialog.h"
#include "app/ui/CVstEditorWnd.h"
#include "playback/CVstHost.h"

namespace corv {

std::unique_ptr<IVstWindow> CVstWindowFactory::OpenEditor(CVstEffect& effect, CVstWndListener& listener) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!effect.HasEditor() || !effect.EditGetRect(left, top, right, bottom))
        return nullptr;
    auto window = std::make_unique<CVstEditorWnd>(listener, m_owner.data());
    // The window is handed out only once the editor is open in it; on failure the unique_ptr
    // destroys it here.
    if (!window->Open(effect, right - left, bottom - top))
        return nullptr;
    return window;
}

std::unique_ptr<IVstWindow> CVstWindowFactory::CreateParameters(CVstPlugin* plugin, CVstWndListener& listener) {
    return std::make_unique<CNativeEffectParamsDialog>(plugin, listener, m_owner.data());
}

}  // namespace corv
