/*
 * Keeps this object's document pointer in step with its place in the document's view list, so
 * hints reach the callback only while joined.
 */
#include "app/shell/CMidiConsoleViewProxy.h"

#include "app/shell/CCorvanelle4Doc.h"

namespace corv {

CMidiConsoleViewProxy::~CMidiConsoleViewProxy() {
    Attach(nullptr);
}

void CMidiConsoleViewProxy::Attach(CCorvanelle4Doc* document) {
    if (m_document == document)
        return;
    if (m_document)
        m_document->RemoveView(this);
    m_document = document;
    if (m_document)
        m_document->AddView(this);
}

void CMidiConsoleViewProxy::OnDocumentUpdate(IDocumentView* /*sender*/, int hint, const void* object) {
    if (m_callback && m_document)
        m_callback(m_document, hint, object);
}

void CMidiConsoleViewProxy::OnDocumentClosing() {
    // Cleared before the callback, so an Attach made from it doesn't call RemoveView on the
    // closing document.
    m_document = nullptr;
    if (m_closing)
        m_closing();
}

}  // namespace corv
