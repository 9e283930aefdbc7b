#pragma once
// Reopens the scans of a part's page-image list with the raster library: any page of a multi-page TIFF (or a
// BMP file), binarised at threshold 128 when it is not bilevel already. The document owns one and hands it to
// the loads of its score.

#include "base/IPageImageReader.h"

namespace corv {

class CRasterPageImageReader : public IPageImageReader {
public:
    int ReadPage(std::span<const std::uint8_t> file, int page, CPageBitmap& bitmap,
                 std::int32_t& pixelsPerMetre) override;
};

}  // namespace corv
