#pragma once
// What layout boxes and drag handles need of the staff entry whose lists hold them: removing an index from
// those lists when a box or handle is released. The staff entry implements it.

namespace corv {

// Box flags that choose the staff entry's list; all other bits are the owner's part codes.
constexpr int kLayoutBoxLyricList = 0x10;
constexpr int kLayoutBoxBarlineList = 0x20;

class ILayoutItem {
public:
    virtual ~ILayoutItem() = default;

    // Removes a box index from the list its flags choose (lyric, barline or main list).
    virtual void RemoveLayoutBoxIndex(int index, int flags) = 0;
    virtual void RemoveDragHandleIndex(int index) = 0;
};

}  // namespace corv
