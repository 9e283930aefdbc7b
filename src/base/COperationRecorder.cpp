// The edit recorder: transactions, their roll-back, and the document's object ids.

#include "base/COperationRecorder.h"

#include <atomic>

#include "base/COperationHistory.h"
#include "base/IEditDocument.h"

namespace corv {

COperationRecorder::COperationRecorder(IEditDocument* document, COperationHistory* history, std::int32_t* idCounter)
    : m_document(document), m_history(history), m_idCounter(idCounter) {
    if (!m_idCounter) {
        m_ownCounter = std::make_unique<std::int32_t>(0);
        m_idCounter = m_ownCounter.get();
    }
}

COperationRecorder::~COperationRecorder() = default;

CMultiOperation* COperationRecorder::Begin(std::int32_t undoNameId) {
    if (m_depth++ > 0)
        return nullptr;
    m_failed = false;
    m_group = std::make_unique<CMultiOperation>(undoNameId);
    return m_group.get();
}

bool COperationRecorder::Do(std::unique_ptr<CAtomOperation> operation) {
    if (!m_group || m_failed || !operation)
        return false;
    operation->SetDocument(m_document);
    if (m_targetScore)
        operation->SetTargetScore(m_targetScore);
    if (!operation->Execute()) {
        // Nothing of a transaction whose change could not be made is kept: take back what it did so far. The
        // nesting levels stay open for the callers' Ends, which then record nothing.
        if (std::unique_ptr<COperation> inverse = m_group->CreateInverse())
            inverse->Execute();
        m_group = std::make_unique<CMultiOperation>(m_group->GetUndoNameId());
        m_failed = true;
        return false;
    }
    m_group->Add(std::move(operation));
    return true;
}

bool COperationRecorder::End() {
    if (m_depth == 0)
        return false;
    if (--m_depth > 0)
        return !m_failed;
    const bool succeeded = !m_failed;
    if (succeeded && m_group && !m_group->IsEmpty() && m_history) {
        if (m_document)
            m_document->SetModified(true);
        m_history->Push(std::move(m_group));
    }
    m_group.reset();
    m_failed = false;
    return succeeded;
}

void COperationRecorder::Abort() {
    if (!m_group)
        return;
    if (std::unique_ptr<COperation> inverse = m_group->CreateInverse())
        inverse->Execute();
    m_group.reset();
    m_depth = 0;
    m_failed = false;
}

std::int32_t COperationRecorder::NewObjectId() {
    return std::atomic_ref<std::int32_t>(*m_idCounter).fetch_add(1) + 1;
}

}  // namespace corv
