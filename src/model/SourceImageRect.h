#pragma once
// Where a recognised measure, duration chunk or note came from: a rectangle on one of the page images of its
// part, so that the editor can show the scanned symbol beside the recognised one. A value member of its owner;
// objects made by editing have no source image (page -1).

#include <cstdint>

namespace corv {

class CDizReadStream;
class CDizWriteStream;

struct SourceImageRect {
    // Image pixels; meaningful only while page >= 0.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    // Index into the part's page-image list; -1 for none.
    std::int16_t page = -1;

    void Reset() { page = -1; }
    void Set(std::int16_t pageIndex, std::int32_t leftEdge, std::int32_t topEdge, std::int32_t rightEdge,
             std::int32_t bottomEdge);
    bool HasImage() const { return page >= 0; }

    // The page, and only with a page the edges in the order left, right, top, bottom.
    void Write(CDizWriteStream& out) const;
    // A stored page below -1 is read with its edges and taken as no source image.
    void Read(CDizReadStream& in);

    bool operator==(const SourceImageRect&) const = default;
};

}  // namespace corv
