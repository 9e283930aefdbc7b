#pragma once
// A document's list of finished edits, oldest first, with the position that separates what is applied from
// what can be redone. Undo executes a fresh inverse of the current edit, redo the stored edit again. There is
// no depth limit: an edit stays until a new edit drops the redo tail or the document closes. Every push, undo
// and redo gives the document's autosave counter one action. Owned by its document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/CMultiOperation.h"

namespace corv {

class IEditDocument;

class COperationHistory {
public:
    // The Edit menu commands whose drop-down lists the history fills.
    static constexpr int kCommandUndo = 57643;
    static constexpr int kCommandRedo = 57644;
    // The drop-down lists show at most this many edits.
    static constexpr int kMaxListRows = 1000;

    COperationHistory() = default;
    COperationHistory(const COperationHistory&) = delete;
    COperationHistory& operator=(const COperationHistory&) = delete;

    // Without a document, or for a document without a score, no autosave action is counted.
    void SetDocument(IEditDocument* document) { m_document = document; }
    IEditDocument* GetDocument() const { return m_document; }

    // Appends a finished edit after dropping the redo tail; it becomes the current edit.
    void Push(std::unique_ptr<CMultiOperation> edit);
    bool CanUndo() const { return m_applied > 0; }
    bool CanRedo() const { return m_applied < m_edits.size(); }
    // False, with nothing changed, when there is nothing to undo or redo, or when the edit could not be taken
    // back (redone) in full because an object it names is gone; the position then stays where it was.
    bool Undo();
    bool Redo();
    // The newest applied edit, null when nothing is applied. The document keeps it as a mark before a
    // tentative change.
    const CMultiOperation* GetCurrent() const;
    // Deletes every edit after the current one.
    void DropRedoTail();
    int GetUndoCount() const { return static_cast<int>(m_applied); }
    int GetRedoCount() const { return static_cast<int>(m_edits.size() - m_applied); }
    int GetEditCount() const { return static_cast<int>(m_edits.size()); }

    // The undo-name ids of the rows of the Undo (kCommandUndo) or Redo (kCommandRedo) drop-down list, row 0
    // being the edit the next single undo or redo handles; empty for any other command.
    std::vector<std::int32_t> GetListNameIds(int command) const;
    // The same rows as the texts the string table gives for the ids.
    std::vector<std::string> GetListTexts(int command) const;

private:
    void CountAction();

    std::vector<std::unique_ptr<CMultiOperation>> m_edits;
    // How many edits from the front are applied; the current edit is the last of them.
    std::size_t m_applied = 0;
    IEditDocument* m_document = nullptr;
};

}  // namespace corv
