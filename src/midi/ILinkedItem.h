#pragma once
// The two links of an item in a doubly linked chain kept in time order: a track's measures and a part's
// systems. The owner keeps the items and sets the links whenever the chain changes; an item never unlinks
// itself.

namespace corv {

class ILinkedItem {
public:
    virtual ~ILinkedItem() = default;

    ILinkedItem* GetNextItem() const { return m_nextItem; }
    ILinkedItem* GetPreviousItem() const { return m_previousItem; }
    void SetItemLinks(ILinkedItem* previous, ILinkedItem* next) {
        m_previousItem = previous;
        m_nextItem = next;
    }

private:
    ILinkedItem* m_nextItem = nullptr;
    ILinkedItem* m_previousItem = nullptr;
};

}  // namespace corv
