#pragma once
// Where a run of declarations stands: the set being filled and its current page, group and item. Reset
// whenever a new set becomes the target. Owned by the property owner.

namespace corv {

class CPropertyCategory;
class CPropertyGroup;
class CPropertyItem;
class CPropertySet;

struct CPropertyDeclarer {
    CPropertySet* target = nullptr;
    CPropertyCategory* currentCategory = nullptr;
    int categoryCounter = 0;
    CPropertyGroup* currentGroup = nullptr;
    int groupCounter = 0;
    CPropertyItem* currentItem = nullptr;

    void Reset(CPropertySet* newTarget) { *this = CPropertyDeclarer{newTarget}; }
};

}  // namespace corv
