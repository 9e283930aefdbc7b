/*
 * Swaps a part's whole page-template block for a stored copy. Both the new block and the one in
 * force at construction are held in full, so undo and redo assign one or the other without working
 * out differences.
 */
#include "model/COpPartPageTemplates.h"

#include "model/CPart.h"

namespace corv {

COpPartPageTemplates::COpPartPageTemplates(CPart* part, const CPageTemplateList& templates)
    : m_new(templates), m_old(part->GetPageTemplates()) {
    SetPathFromPart(part, Ids(), Objects());
}

COpPartPageTemplates::COpPartPageTemplates(const COpPartPageTemplates& of, const CPageTemplateList& templates,
                                           const CPageTemplateList& old)
    : m_new(templates), m_old(old) {
    CopyPathFrom(of);
}

bool COpPartPageTemplates::Apply() {
    GetPart()->GetPageTemplates() = m_new;
    return true;
}

std::unique_ptr<CAtomOperation> COpPartPageTemplates::CreateAtomInverse() const {
    return std::unique_ptr<CAtomOperation>(new COpPartPageTemplates(*this, m_old, m_new));
}

}  // namespace corv
