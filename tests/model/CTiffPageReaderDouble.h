#pragma once
// Test stand-in for the raster library's multi-page TIFF reader: walks the page directories of a little-endian
// TIFF and answers each page as a blank bilevel bitmap of the page's size and resolution, which is all the
// page-image list needs to know. MakeTestTiff writes such files.

#include <cstdint>
#include <span>
#include <vector>

#include "base/IPageImageReader.h"

namespace corv::test {

struct TTiffPage {
    int width = 0;
    int height = 0;
    int dotsPerInch = 0;  // 0 writes no resolution
};

// A valid uncompressed bilevel TIFF with one directory per page.
std::vector<std::uint8_t> MakeTestTiff(const std::vector<TTiffPage>& pages);

class CTiffPageReaderDouble : public IPageImageReader {
public:
    int ReadPage(std::span<const std::uint8_t> file, int page, CPageBitmap& bitmap,
                 std::int32_t& pixelsPerMetre) override;
    int m_calls = 0;
};

}  // namespace corv::test
