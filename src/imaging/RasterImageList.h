#pragma once
// The image list: the pages of one file or one scan, in order. The list owns its records and their blocks.

#include "imaging/RasterImage.h"

#include <memory>
#include <vector>

namespace corv {

struct RasterImageList {
    std::vector<std::unique_ptr<RasterImage>> m_items;
    int m_capacity = 0;  // grows by kImageListGrowth entries at a time
};

constexpr int kImageListGrowth = 128;

// An empty list; null when memory runs out.
std::unique_ptr<RasterImageList> NewImageList();
// Makes room for `capacity` records; 0, or -1 (reported as "Out of memory") when memory runs out.
RasterStatus AddImage(RasterImageList& list, int capacity);
// Appends a new record owned by the list that takes over `image`'s block, placement and tag; `image` is left
// empty, so the block has one owner. 0, or -1 (reported) when memory runs out.
RasterStatus PutInShell(RasterImageList& list, RasterImage& image);
int GetImageCount(const RasterImageList& list);
// The record at `index` (0 <= index < count).
RasterImage& GetListImage(RasterImageList& list, int index);
const RasterImage& GetListImage(const RasterImageList& list, int index);

}  // namespace corv
