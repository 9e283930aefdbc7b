// The undo history: push, undo, redo and the rows of the undo and redo lists.

#include "base/COperationHistory.h"

#include <algorithm>

#include "base/IEditDocument.h"
#include "base/StringTable.h"

namespace corv {

void COperationHistory::CountAction() {
    if (m_document && m_document->HasScore())
        m_document->OnEditAction();
}

// The edit is not executed here, only stored as already applied. The redo tail must go before the
// append, or the erase would take the new edit too: with 5 edits and 3 applied, two are dropped
// and the new one becomes the fourth.
void COperationHistory::Push(std::unique_ptr<CMultiOperation> edit) {
    if (!edit)
        return;
    CountAction();
    DropRedoTail();
    m_edits.push_back(std::move(edit));
    m_applied = m_edits.size();
}

bool COperationHistory::Undo() {
    if (!CanUndo())
        return false;
    CountAction();
    // The inverse is used once and discarded, while the stored edit stays in place for Redo.
    std::unique_ptr<COperation> inverse = m_edits[m_applied - 1]->CreateInverse();
    if (!inverse || !inverse->Execute())
        return false;
    --m_applied;
    return true;
}

bool COperationHistory::Redo() {
    if (!CanRedo())
        return false;
    CountAction();
    // m_applied is a count, so as an index it names the first edit not applied.
    if (!m_edits[m_applied]->Execute())
        return false;
    ++m_applied;
    return true;
}

const CMultiOperation* COperationHistory::GetCurrent() const {
    return m_applied > 0 ? m_edits[m_applied - 1].get() : nullptr;
}

void COperationHistory::DropRedoTail() {
    m_edits.erase(m_edits.begin() + static_cast<std::ptrdiff_t>(m_applied), m_edits.end());
}

// With 5 edits and 3 applied, Undo lists indexes 2, 1, 0 and Redo lists 3, 4.
std::vector<std::int32_t> COperationHistory::GetListNameIds(int command) const {
    std::vector<std::int32_t> ids;
    if (command == kCommandUndo) {
        for (std::size_t i = m_applied; i > 0 && ids.size() < kMaxListRows; --i)
            ids.push_back(m_edits[i - 1]->GetUndoNameId());
    } else if (command == kCommandRedo) {
        for (std::size_t i = m_applied; i < m_edits.size() && ids.size() < kMaxListRows; ++i)
            ids.push_back(m_edits[i]->GetUndoNameId());
    }
    return ids;
}

std::vector<std::string> COperationHistory::GetListTexts(int command) const {
    std::vector<std::string> texts;
    for (std::int32_t id : GetListNameIds(command))
        texts.emplace_back(GetString(id));
    return texts;
}

}  // namespace corv
