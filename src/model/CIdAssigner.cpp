#include "model/CIdAssigner.h"

#include <cassert>

#include "model/CScoreObject.h"

namespace corv {

void CIdAssigner::AssignNewIds(const std::vector<CScoreObject*>& list) {
    assert(m_counter && "SetCounter first");
    for (CScoreObject* object : list) {
        // Counted in unsigned arithmetic: the counter wraps instead of overflowing a signed int.
        const auto next = static_cast<std::uint32_t>(*m_counter) + 1u;
        *m_counter = static_cast<std::int32_t>(next);
        object->SetId(next);
    }
}

}  // namespace corv
