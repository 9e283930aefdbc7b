/*
 * Stores a rectangle as a two-byte page index followed, only when there is a page, by four
 * four-byte edges: 2 or 18 bytes in all.
 */
#include "model/SourceImageRect.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {

void SourceImageRect::Set(std::int16_t pageIndex, std::int32_t leftEdge, std::int32_t topEdge, std::int32_t rightEdge,
                          std::int32_t bottomEdge) {
    page = pageIndex;
    left = leftEdge;
    top = topEdge;
    right = rightEdge;
    bottom = bottomEdge;
}

void SourceImageRect::Write(CDizWriteStream& out) const {
    if (!HasImage()) {
        // Any negative page goes out as -1 (0xFFFF), the one value after which Read expects no
        // edges.
        out.WriteBE(static_cast<std::uint16_t>(-1), 2);
        return;
    }
    out.WriteBE(static_cast<std::uint16_t>(page), 2);
    out.WriteBE(static_cast<std::uint32_t>(left), 4);
    out.WriteBE(static_cast<std::uint32_t>(right), 4);
    out.WriteBE(static_cast<std::uint32_t>(top), 4);
    out.WriteBE(static_cast<std::uint32_t>(bottom), 4);
}

void SourceImageRect::Read(CDizReadStream& in) {
    in.ReadBE(page, 2);
    // The edges keep whatever they held before.
    if (page == -1)
        return;
    in.ReadBE(left, 4);
    in.ReadBE(right, 4);
    in.ReadBE(top, 4);
    in.ReadBE(bottom, 4);
    // Tested only after the edges, so that a page of -2 still consumes its 16 bytes and the next
    // field is read from the right position.
    if (page < 0)
        page = -1;
}

}  // namespace corv
