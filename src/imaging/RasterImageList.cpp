/*
 * Keeps page images in order, each in its own heap record, so a reference to a record stays valid
 * when the list grows.
 */
#include "imaging/RasterImageList.h"

#include "imaging/RasterDiagnostics.h"

#include <cassert>
#include <new>

namespace corv {

std::unique_ptr<RasterImageList> NewImageList() {
    return std::unique_ptr<RasterImageList>(new (std::nothrow) RasterImageList);
}

RasterStatus AddImage(RasterImageList& list, int capacity) {
    try {
        // A negative capacity turns into a huge size, and reserve then throws length_error. The
        // handler catches std::exception, so that ends as kRasterFailed too.
        list.m_items.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::exception&) {
        ReportError("AddImage", "Out of memory");
        return kRasterFailed;
    }
    list.m_capacity = capacity;
    return kRasterOk;
}

RasterStatus PutInShell(RasterImageList& list, RasterImage& image) {
    // Room is made before the image is touched, so a failure leaves it with the caller. An empty
    // list has capacity 0 and grows to 128 here.
    if (GetImageCount(list) == list.m_capacity && AddImage(list, list.m_capacity + kImageListGrowth) != kRasterOk)
        return kRasterFailed;
    auto record = std::unique_ptr<RasterImage>(new (std::nothrow) RasterImage);
    if (!record) {
        ReportError("PutInShell", "Out of memory");
        return kRasterFailed;
    }
    *record = std::move(image);
    // Moving empties the vector but only copies the offset and stride; this resets them to match.
    ReleaseImageData(image);
    list.m_items.push_back(std::move(record));  // cannot allocate: capacity was reserved above
    return kRasterOk;
}

int GetImageCount(const RasterImageList& list) {
    return static_cast<int>(list.m_items.size());
}

RasterImage& GetListImage(RasterImageList& list, int index) {
    assert(index >= 0 && index < GetImageCount(list) && "image list index out of range");
    return *list.m_items[static_cast<std::size_t>(index)];
}

const RasterImage& GetListImage(const RasterImageList& list, int index) {
    assert(index >= 0 && index < GetImageCount(list) && "image list index out of range");
    return *list.m_items[static_cast<std::size_t>(index)];
}

}  // namespace corv
