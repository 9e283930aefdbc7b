#pragma once
// A drag handle: a point of a symbol that the user drags with the mouse, and whose moves the symbol turns into
// undoable edits. Handles are plain records in the score's handle pool (CDragHandlePool), addressed by index;
// two handles may be paired (a slur's end point and its neighbouring control point), by index too.
//
// x is in page units in the staff entry's frame, y a staff position. A free handle keeps its old contents;
// only the pool's free stack tells it is free.

#include <cstdint>
#include <vector>

#include "layout/LayoutFwd.h"
#include "model/CScoreObject.h"

namespace corv {

class COperationRecorder;

// Names a handle across re-layouts: the editor keeps it while a drag is under way and finds the rebuilt
// handle by it.
struct TDragHandleIdentity {
    TObjectId ownerId = 0;
    std::int32_t mode = 0;
    std::int32_t kind = 0;
    bool operator==(const TDragHandleIdentity&) const = default;
};

// Handle flag: the owner takes the dragged x relative to the staff entry's left edge.
constexpr std::int32_t kDragHandleEntryRelativeX = 0x2;

class CDragHandle {
public:
    // Ready for a new owner: no layout item, x offset 0, flags 0, unpaired.
    void Init(CDragHandlePool& pool, int index);
    // A new handle of the pool at (x, y) of mode 0 and `kind` for the owner, in the staff entry `item`, its index
    // appended to `handles`; answers the index.
    static int Create(CDragHandlePool& pool, ILayoutOwner* owner, std::int32_t x, std::int32_t y, std::int32_t kind,
                      ILayoutItem* item, std::vector<int>& handles);
    // Stores the point, mode, owner and kind and registers the handle with the owner. Owners then set the x
    // offset and flags and list the index in the staff entry.
    void Set(std::int32_t x, std::int32_t y, std::int32_t mode, ILayoutOwner* owner, std::int32_t kind);
    void SetLayoutItem(ILayoutItem* item) { m_layoutItem = item; }

    // Makes this handle and the handle at otherIndex each other's partner; earlier partners of either are
    // unpaired first.
    void Pair(int otherIndex);
    // A curve's end point and its neighbouring control point move and are drawn as one group: they are paired.
    void LinkGroup(int otherIndex) { Pair(otherIndex); }
    // The paired handle, or null.
    CDragHandle* GetPartner() const;
    TDragHandleIdentity GetIdentity() const;
    bool IsOwnerSelected() const;

    // The editor's calls around a drag. The owner turns each move into undoable edits and may re-lay out the
    // page, so a handle must not be used after a move: the editor finds it again by its identity.
    // BeginDrag lights up a span piece's whole span.
    void BeginDrag();
    // Moves the handle's point to (x, y) through the owner: x relative to the staff entry's left edge (flag
    // kDragHandleEntryRelativeX), inside the owner's own measure (owners that keep x there), or inside the
    // measure under x; nothing when that measure is missing.
    void MoveTo(std::int32_t x, std::int32_t y, COperationRecorder* recorder);
    void MoveBy(std::int32_t dx, std::int32_t dy, COperationRecorder* recorder);
    // With the owner selected, moves every handle of the staff entry that has this kind and a selected owner
    // by the same amount; otherwise this handle alone.
    void Drag(std::int32_t x, std::int32_t y, COperationRecorder* recorder);

    // The owner forgets the handle (without freeing it), the staff entry drops it from its list and a partner
    // is unpaired. The caller then returns the index to the pool.
    void Release();

    int GetIndex() const { return m_index; }
    ILayoutItem* GetLayoutItem() const { return m_layoutItem; }
    ILayoutOwner* GetOwner() const { return m_owner; }
    // Owner-defined: what a drag of this handle changes (span pieces: 5 start, 6 end; slur pieces: 0 to 3).
    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetMode() const { return m_mode; }
    int GetPartnerIndex() const { return m_partner; }
    std::int32_t GetX() const { return m_x; }
    std::int32_t GetY() const { return m_y; }
    // Distance between the handle and the point it stands for (a span piece's start or end extension).
    std::int32_t GetXOffset() const { return m_xOffset; }
    void SetXOffset(std::int32_t offset) { m_xOffset = offset; }
    // kDragHandleEntryRelativeX: the owner takes the dragged x relative to the staff entry's left edge.
    std::int32_t GetFlags() const { return m_flags; }
    void SetFlags(std::int32_t flags) { m_flags = flags; }
    // Where the painter last drew the handle, device pixels.
    void SetDevicePoint(std::int32_t x, std::int32_t y) {
        m_deviceX = x;
        m_deviceY = y;
    }
    std::int32_t GetDeviceX() const { return m_deviceX; }
    std::int32_t GetDeviceY() const { return m_deviceY; }

private:
    CDragHandlePool* m_pool = nullptr;
    std::int32_t m_index = -1;
    ILayoutItem* m_layoutItem = nullptr;
    ILayoutOwner* m_owner = nullptr;
    std::int32_t m_kind = 0;
    std::int32_t m_mode = 0;
    std::int32_t m_partner = -1;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_xOffset = 0;
    std::int32_t m_flags = 0;
    std::int32_t m_deviceX = 0;
    std::int32_t m_deviceY = 0;
};

}  // namespace corv
