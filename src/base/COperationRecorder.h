#pragma once
// The transaction every edit of a document's model passes through, and the allocator of the document's object
// ids. A command opens a transaction named by its undo-name id, hands the recorder one atom operation per
// change and closes it; the recorder executes each operation at once and, at the outermost End, hands the
// group to the document's undo history. Transactions nest: only the outermost Begin and End count.
//
// A recorder without a history (loaders, importers, the clipboard, recognition) still executes what it is
// given but keeps nothing; the ...WithUndo setters of the model ask HasHistory and then change the model
// directly. The document owns its recorder; every recorder of a document shares the document's id counter.
//
// If an operation cannot execute (its object is gone), the whole transaction is taken back at once and every
// further Do of it is refused; End then records nothing and answers false, so a failed edit is never recorded
// or reported as done.

#include <cstdint>
#include <memory>

#include "base/CMultiOperation.h"

namespace corv {

class CScore;
class COperationHistory;
class IEditDocument;

class COperationRecorder {
public:
    // Without a counter the recorder keeps one of its own, starting at 0.
    COperationRecorder(IEditDocument* document, COperationHistory* history, std::int32_t* idCounter);
    ~COperationRecorder();
    COperationRecorder(const COperationRecorder&) = delete;
    COperationRecorder& operator=(const COperationRecorder&) = delete;

    // Opens a transaction or nests in the open one; answers the new group for the outermost call, null for
    // a nested one (the group keeps the outermost name).
    CMultiOperation* Begin(std::int32_t undoNameId);
    // Executes the operation inside the open transaction and keeps it in the group (where it may fold into an
    // earlier change of the same target). False, with the model unchanged, outside a transaction, in a
    // transaction that has already failed, or when the operation could not execute; that last case takes the
    // whole transaction back.
    bool Do(std::unique_ptr<CAtomOperation> operation);
    // Closes one nesting level. The outermost End hands a non-empty group to the history and marks the
    // document modified. False when the transaction failed (nothing of it was kept) or none was open.
    bool End();
    // Takes back every change of the open transaction, newest first, and closes all its nesting levels.
    void Abort();

    // The next object id of the document, 1 for a fresh counter. One atomic step: recognition workers draw ids
    // from the document's counter on several threads at once.
    std::int32_t NewObjectId();
    std::int32_t* GetIdCounter() const { return m_idCounter; }

    bool HasHistory() const { return m_history != nullptr; }
    COperationHistory* GetHistory() const { return m_history; }
    IEditDocument* GetDocument() const { return m_document; }
    // A score that replaces the document's as the root of every score operation (a score not yet, or never,
    // the document's); null for the document's own.
    void SetTargetScore(CScore* score) { m_targetScore = score; }
    CScore* GetTargetScore() const { return m_targetScore; }

    int GetDepth() const { return m_depth; }
    bool IsRecording() const { return m_depth > 0; }
    // Whether the open transaction was taken back by a failed Do.
    bool HasFailed() const { return m_failed; }

private:
    int m_depth = 0;
    IEditDocument* m_document;
    CScore* m_targetScore = nullptr;
    std::unique_ptr<CMultiOperation> m_group;
    COperationHistory* m_history;
    std::int32_t* m_idCounter;
    std::unique_ptr<std::int32_t> m_ownCounter;
    bool m_failed = false;
};

}  // namespace corv
