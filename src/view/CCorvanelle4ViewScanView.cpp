// View > Scan View window: the scanned page shows either in the score window's image pane or in the floating Scan
// View window, not in both. Show hides a visible window and opens the image pane again; on a hidden window it
// closes the image pane and shows the window. A zoom step sets the window's magnification and, when the window is
// hidden, shows it in place of the image pane. The commands run in the score pane; without the window they do
// nothing and are disabled.

#include "view/CCorvanelle4View.h"

#include "app/shell/CZoomWnd.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZSplitter.h"

namespace corv {

bool CCorvanelle4View::OnScanViewCommand(int id) {
    if (IsImagePane()) {
        CCorvanelle4View* sibling = GetSiblingPane();
        return sibling != this && sibling->OnScanViewCommand(id);
    }
    CZoomWnd* magnifier = m_services.magnifier;
    IScanViewWindow* window = magnifier != nullptr ? magnifier->Window() : nullptr;
    if (window == nullptr)
        return true;
    auto* splitter = dynamic_cast<CDIZSplitter*>(parentWidget());
    if (id == kCmdScanViewShow) {
        if (window->IsVisible()) {
            window->Hide();
            if (splitter != nullptr && splitter->PaneCount() == 1)
                splitter->SplitLater(height() / 2);
            return true;
        }
    } else {
        if (magnifier->SetZoomMode(CZoomWnd::ZoomModeFromCommand(id)) < 0 || window->IsVisible())
            return true;
    }
    if (splitter != nullptr && splitter->PaneCount() == 2)
        splitter->DeleteImagePane();
    window->Show();
    magnifier->Refresh(nullptr, 0, true);
    return true;
}

bool CCorvanelle4View::OnUpdateScanViewCommand(CCmdUI& state) {
    const CZoomWnd* magnifier = m_services.magnifier;
    const IScanViewWindow* window = magnifier != nullptr ? magnifier->Window() : nullptr;
    state.Enable(window != nullptr);
    if (window == nullptr)
        return true;
    if (state.Id() == kCmdScanViewShow) {
        state.SetCheck(window->IsVisible() ? 1 : 0);
        return true;
    }
    const int index = CZoomWnd::ZoomModeFromCommand(state.Id());
    if (index < 0)
        return false;
    // A step of the scan's display options reads as unselected while the window is hidden.
    const bool scanOption = (CZoomWnd::kZoomModes[static_cast<std::size_t>(index)].value & 0xFF00) != 0;
    state.SetRadio(magnifier->IsZoomModeSet(index) != 0 && (window->IsVisible() || !scanOption));
    return true;
}

}  // namespace corv
