#pragma once
// Inserts and deletes a whole part of the score by its index. The insertion makes a minimal part (one staff,
// one system, its measure and its two barlines) under six recorded ids, so that the operations recorded with a
// part's deletion find their targets again when its undo brings it back; the deletion takes the part at the
// index out and destroys it. The callers record, before a deletion, the operations that empty the part down to
// that minimal shape (its other systems and staves, its page templates, name and parameters), so that undo
// first re-creates the minimal part and then fills it. COpPartDel is declared here too: the two are each
// other's inverses and share their stored values.

#include <array>
#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CPart;

// The part, its first staff, first system, that system's measure of the staff, and the system's start and
// end barlines.
using TPartIds = std::array<TObjectId, 6>;

class COpPartIns : public CScoreAtomOperation {
public:
    COpPartIns(CScore* score, int index, const TPartIds& ids);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The same without undo; null when refused (an index out of range, a part id in use).
    static CPart* ApplyDirect(CScore& score, int index, const TPartIds& ids);

protected:
    bool Apply() override;

private:
    int m_index;
    TPartIds m_ids;
};

class COpPartDel : public CScoreAtomOperation {
public:
    // The part must be in the score; its index and ids are taken now.
    explicit COpPartDel(CPart& part);
    COpPartDel(CScore* score, int index, const TPartIds& ids);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, with nothing changed, when the part at the index is not the one recorded.
    bool Apply() override;

private:
    int m_index;
    TPartIds m_ids;
};

}  // namespace corv
