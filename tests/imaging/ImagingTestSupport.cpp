/*
 * Pixel access goes through GetImageRow, so callers give y from the top and need not know how rows
 * are stored. The bit helpers are the base of the pattern image and of the comparison, and a
 * mistake in their bit order would show up across the raster tests. The image maker and the TIFF
 * writer report failures through GoogleTest, so they belong inside a running test.
 */
#include "imaging/ImagingTestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace corv::test {

bool BitAt(const RasterImage& image, int x, int y) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts it right
    // by 5.
    return GetImageRow(image, y)[x >> 3] >> (7 - (x & 7)) & 1;
}

void SetBit(RasterImage& image, int x, int y, bool set) {
    std::uint8_t& byte = GetImageRow(image, y)[x >> 3];
    const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    byte = static_cast<std::uint8_t>(set ? byte | mask : byte & ~mask);
}

int GrayAt(const RasterImage& image, int x, int y) {
    return GetImageRow(image, y)[x];
}

std::filesystem::path ImagingData(const std::string& name) {
    return std::filesystem::path(CORV_TEST_DATA_DIR) / "imaging" / name;
}

RasterImage MakeAsymmetricBilevel(int width, int height) {
    RasterImage image;
    EXPECT_EQ(CreateImage(image, height, width, IMG_BILEVEL), kRasterOk);
    // The repeating lattice could match itself after a half turn; the solid block in the top left
    // corner breaks that. At 10 x 4 it covers columns 0 to 2 of row 0, and below 3 columns or 4
    // rows it is empty.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetBit(image, x, y, (x * 7 + y * 3) % 5 == 0 || (x < width / 3 && y < height / 4));
    return image;
}

bool SamePixels(const RasterImage& a, const RasterImage& b) {
    // Size and depth must agree first, because the loop uses the bounds of a to index b.
    // Resolution, placement and colour table are not compared.
    if (GetImageWidth(a) != GetImageWidth(b) || GetImageHeight(a) != GetImageHeight(b) ||
        GetBitsPerPixel(a) != GetBitsPerPixel(b))
        return false;
    const int bits = GetBitsPerPixel(a);
    for (int y = 0; y < GetImageHeight(a); ++y)
        for (int x = 0; x < GetImageWidth(a); ++x)
            if (bits == 1 ? BitAt(a, x, y) != BitAt(b, x, y) : GrayAt(a, x, y) != GrayAt(b, x, y))
                return false;
    return true;
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // When the pipe cannot be opened, status keeps the value the caller gave it.
    if (!pipe)
        return output;
    std::array<char, 4096> buffer;
    std::size_t count;
    // The pipe is drained before pclose, so the command can finish writing and its output is
    // complete.
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), count);
    const int result = ::pclose(pipe);
    // A shell that did not exit normally is reported as -1.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

void WriteCraftedTiff(const std::filesystem::path& path, const std::vector<CCraftedTiffPage>& pages) {
    TIFF* file = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    for (const CCraftedTiffPage& page : pages) {
        TIFFSetField(file, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
        TIFFSetField(file, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height));
        TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
        TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
        TIFFSetField(file, TIFFTAG_PHOTOMETRIC, page.photometric);
        TIFFSetField(file, TIFFTAG_ORIENTATION, page.orientation);
        TIFFSetField(file, TIFFTAG_COMPRESSION, page.compression);
        TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.height));
        // With 2 or 4 samples the last one is declared as alpha that is not premultiplied.
        if (page.samplesPerPixel == 2 || page.samplesPerPixel == 4) {
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(file, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (page.xResolution != 0)
            TIFFSetField(file, TIFFTAG_XRESOLUTION, page.xResolution);
        if (page.yResolution != 0)
            TIFFSetField(file, TIFFTAG_YRESOLUTION, page.yResolution);
        if (page.resolutionUnit != 0)
            TIFFSetField(file, TIFFTAG_RESOLUTIONUNIT, page.resolutionUnit);
        for (int row = 0; row < page.height; ++row) {
            // This is a copy, as the row is resized and libtiff takes a writable buffer. A page
            // with fewer rows than its height makes at() throw.
            std::vector<std::uint8_t> bytes = page.rows.at(static_cast<std::size_t>(row));
            // Short rows are padded with zeros and long ones cut to the scanline size, which
            // libtiff derives from the tags set above.
            bytes.resize(static_cast<std::size_t>(TIFFScanlineSize(file)), 0);
            ASSERT_EQ(TIFFWriteScanline(file, bytes.data(), static_cast<std::uint32_t>(row), 0), 1);
        }
        // This closes the page and starts an empty directory, which is why the tags are set again
        // for the next page.
        ASSERT_EQ(TIFFWriteDirectory(file), 1);
    }
    TIFFClose(file);
}

}  // namespace corv::test
