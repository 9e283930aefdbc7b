#pragma once
// A layout box: a rectangle of a staff entry through which a symbol is drawn, hit by the mouse, caught by a
// selection rectangle and highlighted. Boxes are plain records in the score's box pool (CLayoutBoxPool),
// addressed by index; the owning symbol and the staff entry keep indices, never pointers.
//
// x values are page units in the staff entry's frame; y values are staff positions (256 per step, larger is
// higher, with the staff flags).

#include <cstdint>
#include <vector>

#include "layout/LayoutFwd.h"

namespace corv {

class CScorePainter;
struct CRect;

class CLayoutBox {
public:
    // Ready for a new owner: no layout item, owner, flags or extra; the caches are left to their owner.
    void Init(CLayoutBoxPool& pool, int index);
    // Stores the rectangle with x1 <= x2 and y1 <= y2, the value and the owner, and registers the box with a
    // non-null owner. Symbols call it when they build their boxes and then list the index in the staff entry.
    void Set(ILayoutOwner* owner, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
             std::int32_t value);
    // The same without registering.
    void SetRect(ILayoutOwner* owner, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
                 std::int32_t value);
    // Stores the owner and registers with it when not null.
    void SetOwner(ILayoutOwner* owner);
    void SetOwnerField(ILayoutOwner* owner) { m_owner = owner; }
    void SetLayoutItem(ILayoutItem* item) { m_layoutItem = item; }

    // The owner forgets the box (without freeing it), the staff entry drops it from its list, and the record
    // becomes free. The caller then returns the index to the pool.
    void Release();
    // Release without telling the owner.
    void Detach();

    // Draws the owner through this box, its drawing flags gaining 1 when the owner is selected, 2 when it is
    // highlighted and 0x10 when it is hidden. Nothing without owner, for a metronome mark that is not displayed,
    // or when a clip rectangle (device pixels) is given and the box, widened by its own width on each side,
    // misses the clip's x range.
    void Draw(CScorePainter& painter, int flags, const CRect* clip) const;
    // For a vertical event's lyric box, lets the event draw its lyrics joined to the events of the neighbouring
    // lyric boxes of the row (hyphens and extender lines run between them); null at the row's ends. Other
    // owners draw nothing here.
    void DrawColumnJoin(CScorePainter& painter, const CLayoutBox* previous, const CLayoutBox* next) const;
    // Draws every box of the owner, those of `entry` with the active-staff flag; nothing without owner.
    void DrawOwnerBoxes(CScorePainter& painter, const ILayoutItem* entry, int flags) const;
    // Whether the editor may pick the owner under the selection filter (the owner's answer); false without owner.
    bool MatchesFilter(int filter, int tool, int options) const;

    // The owner's mouse-over highlight; nothing without owner.
    void HighlightOwner();
    void UnhighlightOwner();
    bool IsOwnerSelected() const;

    // Lets the owner make its drag handles into `handles`; nothing without staff entry, and nothing for a
    // barline on an ossia staff entry.
    void CreateOwnerHandles(CDragHandlePool& pool, std::vector<int>& handles);
    // The staff space of the box's staff entry (0 without one); symbols scale their glyphs and lines by it.
    std::int32_t GetStaffSpace() const;

    // Whether the box's vertical centre (truncated toward zero) lies below y; the editor asks chord boxes
    // whether a click is in their lower half.
    bool IsCentreAbove(std::int32_t y) const;
    // Whether the two rectangles overlap or touch (a shared edge counts).
    bool Intersects(const CLayoutBox& other) const;

    bool IsFree() const { return m_pool == nullptr; }
    std::int32_t GetX1() const { return m_x1; }
    std::int32_t GetY1() const { return m_y1; }
    std::int32_t GetX2() const { return m_x2; }
    std::int32_t GetY2() const { return m_y2; }
    ILayoutItem* GetLayoutItem() const { return m_layoutItem; }
    ILayoutOwner* GetOwner() const { return m_owner; }
    int GetIndex() const { return m_index; }
    // Owner-defined; spanning-marking pieces keep their start x here.
    std::int32_t GetValue() const { return m_value; }
    // Owner-defined part code; kLayoutBoxLyricList and kLayoutBoxBarlineList choose the staff entry's list.
    std::int32_t GetFlags() const { return m_flags; }
    void SetFlags(std::int32_t flags) { m_flags = flags; }
    // Owner-defined record (a key signature keeps its drawn accidental here); null after Init.
    void* GetExtra() const { return m_extra; }
    void SetExtra(void* extra) { m_extra = extra; }
    // Owner-defined values (a tie piece caches two computed lengths, -1 until computed).
    std::int32_t GetCache(int which) const { return which == 0 ? m_cache1 : m_cache2; }
    void SetCache(int which, std::int32_t value) { (which == 0 ? m_cache1 : m_cache2) = value; }

private:
    void Unlist();

    std::int32_t m_x1 = 0;
    std::int32_t m_y1 = 0;
    std::int32_t m_x2 = 0;
    std::int32_t m_y2 = 0;
    ILayoutItem* m_layoutItem = nullptr;
    ILayoutOwner* m_owner = nullptr;
    CLayoutBoxPool* m_pool = nullptr;  // null marks a free record
    std::int32_t m_index = -1;
    std::int32_t m_value = 0;
    std::int32_t m_flags = 0;
    void* m_extra = nullptr;
    std::int32_t m_cache1 = -1;
    std::int32_t m_cache2 = -1;
};

}  // namespace corv
