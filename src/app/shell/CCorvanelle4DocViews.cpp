#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/IDocumentView.h"

#include <algorithm>

namespace corv {

void CCorvanelle4Doc::AddView(IDocumentView* view) {
    if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CCorvanelle4Doc::RemoveView(IDocumentView* view) {
    std::erase(m_views, view);
    // A record view that closes disarms the recording.
    if (view != nullptr && (view == m_recordView || view == m_secondRecordView)) {
        m_recordView = nullptr;
        m_secondRecordView = nullptr;
        m_recordTracks.clear();
    }
}

void CCorvanelle4Doc::UpdateAllViews(IDocumentView* sender, int hint, const void* object) {
    // A view may close another one while it updates: walk a copy and skip those gone meanwhile.
    const std::vector<IDocumentView*> views = m_views;
    for (IDocumentView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnDocumentUpdate(sender, hint, object);
}

}  // namespace corv
