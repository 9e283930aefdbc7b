/*
 * One lookup picks the creator; find() leaves the table unchanged for unknown kinds.
 */
#include "model/CKindFactory.h"

namespace corv {

std::unique_ptr<CScoreObject> CKindFactory::Create(TKindCode kind, TObjectId id) const {
    const auto found = m_creators.find(kind);
    return found == m_creators.end() ? nullptr : found->second(kind, id);
}

}  // namespace corv
