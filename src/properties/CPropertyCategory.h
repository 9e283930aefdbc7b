#pragma once
// One page of the preferences dialog (an entry of its category list) with its group boxes. The property set
// owns its categories.

#include <map>
#include <memory>

#include "properties/CPropertyGroup.h"

namespace corv {

class CPropertySet;

class CPropertyCategory {
public:
    CPropertyCategory(CPropertySet* owner, int captionId) : m_owner(owner), m_captionId(captionId) {}

    CPropertySet* GetOwner() const { return m_owner; }
    int GetCaptionId() const { return m_captionId; }
    // Keyed by group key; the keys come from one counter per set, so they increase across its categories.
    std::map<int, std::unique_ptr<CPropertyGroup>>& Groups() { return m_groups; }
    const std::map<int, std::unique_ptr<CPropertyGroup>>& Groups() const { return m_groups; }

private:
    CPropertySet* m_owner;
    int m_captionId;
    std::map<int, std::unique_ptr<CPropertyGroup>> m_groups;
};

}  // namespace corv
