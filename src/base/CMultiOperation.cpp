// Groups of atom operations: merging on add, all-or-nothing execution, inversion in reverse order.

#include "base/CMultiOperation.h"

namespace corv {

void CMultiOperation::Add(std::unique_ptr<CAtomOperation> operation) {
    if (!operation)
        return;
    // Pointers the constructor or the execution left behind are not trusted any longer.
    operation->ResetResolved();
    const std::uint64_t key = operation->GetMergeKey();
    std::vector<std::uint32_t>& sameKey = m_childrenByMergeKey[key];
    if (operation->GetMergeKind() != 0) {
        // Newest to oldest among the children that could accept it; one that refuses does not end the search.
        for (auto position = sameKey.rbegin(); position != sameKey.rend(); ++position) {
            CAtomOperation& child = *m_children[*position];
            if (child.CanMerge(*operation)) {
                child.Merge(*operation);
                child.ResetResolved();
                return;
            }
        }
    }
    sameKey.push_back(static_cast<std::uint32_t>(m_children.size()));
    m_children.push_back(std::move(operation));
}

bool CMultiOperation::Execute() {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const bool applied = m_children[i]->Execute();
        m_children[i]->ResetResolved();
        if (applied)
            continue;
        // Take back what this execution applied, so the model is as it was before the group ran.
        for (std::size_t j = i; j-- > 0;) {
            if (std::unique_ptr<COperation> inverse = m_children[j]->CreateInverse())
                inverse->Execute();
            m_children[j]->ResetResolved();
        }
        return false;
    }
    return true;
}

std::unique_ptr<COperation> CMultiOperation::CreateInverse() const {
    auto inverse = std::make_unique<CMultiOperation>(GetDescription() + " - inverted");
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        std::unique_ptr<CAtomOperation> childInverse = (*child)->CreateAtomInverse();
        if (!childInverse)
            return nullptr;
        inverse->Add(std::move(childInverse));
    }
    return inverse;
}

}  // namespace corv
