// Test pages for page analysis.

#include "TestPages.h"

#include <tiffio.h>
#include <algorithm>

namespace corv::test {

CTestBitmap::CTestBitmap(int width, int height) {
    desc.width = width;
    desc.height = height;
    desc.stride = RleStride(width);
    desc.size = static_cast<std::uint32_t>(desc.stride * height);
    desc.inkIsClear = 1;
    bits.assign(desc.size, 0xFF);  // all background, padding included
}

void CTestBitmap::Set(int x, int y, bool ink) {
    std::uint8_t& byte = bits[static_cast<std::size_t>(desc.height - 1 - y) * desc.stride + (x >> 3)];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = ink ? static_cast<std::uint8_t>(byte & ~mask) : static_cast<std::uint8_t>(byte | mask);
}

bool CTestBitmap::Get(int x, int y) const {
    const std::uint8_t byte = bits[static_cast<std::size_t>(desc.height - 1 - y) * desc.stride + (x >> 3)];
    return (byte & (0x80 >> (x & 7))) == 0;
}

void CTestBitmap::Fill(int left, int top, int right, int bottom, bool ink) {
    for (int y = std::max(top, 0); y < std::min(bottom, desc.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, desc.width); ++x)
            Set(x, y, ink);
}

CTestBitmap FromRows(const std::vector<std::string>& rows) {
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    CTestBitmap bitmap(static_cast<int>(width), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                bitmap.Set(static_cast<int>(x), static_cast<int>(y), true);
    return bitmap;
}

CTestBitmap LoadCorpusPage(const std::string& name) {
    const std::string path = std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif";
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return CTestBitmap(0, 0);
    std::uint32_t width = 0, height = 0;
    std::uint16_t bitsPerSample = 1, photometric = PHOTOMETRIC_MINISWHITE;
    float resolution = 300;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution);
    CTestBitmap bitmap(static_cast<int>(width), static_cast<int>(height));
    bitmap.dpi = static_cast<int>(resolution + 0.5f);
    std::vector<std::uint8_t> line(TIFFScanlineSize(tiff));
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y) < 0) {
            TIFFClose(tiff);
            return CTestBitmap(0, 0);
        }
        std::uint8_t* row = bitmap.bits.data() + static_cast<std::size_t>(height - 1 - y) * bitmap.desc.stride;
        if (bitsPerSample == 1) {
            // Our bitmap keeps ink as clear bits: a min-is-white scan line is inverted byte by byte.
            const std::size_t bytes = (width + 7) / 8;
            for (std::size_t i = 0; i < bytes; ++i)
                row[i] = photometric == PHOTOMETRIC_MINISWHITE ? static_cast<std::uint8_t>(~line[i]) : line[i];
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            // Gray pages are thresholded at half intensity.
            const bool ink = photometric == PHOTOMETRIC_MINISWHITE ? line[x] >= 128 : line[x] < 128;
            if (ink)
                bitmap.Set(static_cast<int>(x), static_cast<int>(y), true);
        }
    }
    TIFFClose(tiff);
    return bitmap;
}

CRleImage BuildImage(const CTestBitmap& bitmap) {
    CRleImage image(bitmap.dpi / 6, std::max(1, bitmap.dpi / 64));
    image.Build(bitmap.desc, bitmap.bits);
    return image;
}

}  // namespace corv::test
