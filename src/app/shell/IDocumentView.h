#pragma once
// A window that shows a document and learns of its changes through the document's update of all views: hint 0
// a full refresh, 1 a playback highlight (the object a CPlayHighlight), 3 new source page images; other hints
// only say that the score may have moved on. The document does not own its views, and a view may outlive
// its document.

namespace corv {

class IDocumentView {
public:
    virtual ~IDocumentView() = default;
    virtual void OnDocumentUpdate(IDocumentView* sender, int hint, const void* object) = 0;
    // The document is going while the view may still be shown: the view lets go of it.
    virtual void OnDocumentClosing() = 0;
};

}  // namespace corv
