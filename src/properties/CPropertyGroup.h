#pragma once
// One group box of a preferences page: its caption, its rectangle and the items shown in it. The category
// owns its groups; the items belong to the set and are only listed here.

#include <cstdint>
#include <map>

#include "properties/CPropertyControl.h"

namespace corv {

class CPropertyCategory;
class CPropertyItem;

class CPropertyGroup {
public:
    CPropertyGroup(CPropertyCategory* owner, int captionId, const TPropertyRect& rect)
        : m_owner(owner), m_captionId(captionId), m_rect(rect) {}

    CPropertyCategory* GetOwner() const { return m_owner; }
    int GetCaptionId() const { return m_captionId; }
    // Dialog pixels relative to the page area of the dialog.
    const TPropertyRect& GetRect() const { return m_rect; }
    // In ascending id order; not owned.
    std::map<std::int32_t, CPropertyItem*>& Items() { return m_items; }
    const std::map<std::int32_t, CPropertyItem*>& Items() const { return m_items; }

private:
    CPropertyCategory* m_owner;
    int m_captionId;
    TPropertyRect m_rect;
    std::map<std::int32_t, CPropertyItem*> m_items;
};

}  // namespace corv
