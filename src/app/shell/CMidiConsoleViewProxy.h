#pragma once
// The playback console's invisible view of one document: it shows nothing and hands every update hint to a
// callback. The console registers through one in the document's view list, so that it hears the document's
// changes without a window of its own; it moves from document to document with the console.

#include <functional>

#include "app/shell/IDocumentView.h"

namespace corv {

class CCorvanelle4Doc;

class CMidiConsoleViewProxy final : public IDocumentView {
public:
    using TCallback = std::function<void(CCorvanelle4Doc* document, int hint, const void* object)>;

    explicit CMidiConsoleViewProxy(TCallback callback) : m_callback(std::move(callback)) {}
    ~CMidiConsoleViewProxy() override;
    CMidiConsoleViewProxy(const CMidiConsoleViewProxy&) = delete;
    CMidiConsoleViewProxy& operator=(const CMidiConsoleViewProxy&) = delete;

    // Leaves the document it listens to (if any) and joins `document` (null: none).
    void Attach(CCorvanelle4Doc* document);
    CCorvanelle4Doc* GetDocument() const { return m_document; }
    // Runs when the document it listens to closes (after it let the document go).
    void SetClosingCallback(std::function<void()> closing) { m_closing = std::move(closing); }

    void OnDocumentUpdate(IDocumentView* sender, int hint, const void* object) override;
    void OnDocumentClosing() override;

private:
    TCallback m_callback;
    std::function<void()> m_closing;
    CCorvanelle4Doc* m_document = nullptr;
};

}  // namespace corv
