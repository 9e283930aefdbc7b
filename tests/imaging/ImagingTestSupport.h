#pragma once
// Helpers shared by the raster library's tests: pixel access by coordinates, the expected content of the
// tool-made test page, running an independent tool, and writing TIFF files with chosen tags through libtiff.

#include "imaging/RasterImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corv::test {

// Bit of a bilevel image at (x, y), y from the top.
bool BitAt(const RasterImage& image, int x, int y);
void SetBit(RasterImage& image, int x, int y, bool set);
// An 8-bit pixel at (x, y).
int GrayAt(const RasterImage& image, int x, int y);

// The folder of the tool-made test files (tests/data/imaging).
std::filesystem::path ImagingData(const std::string& name);

// A bilevel image with a pattern no turn or flip maps onto itself.
RasterImage MakeAsymmetricBilevel(int width, int height);
bool SamePixels(const RasterImage& a, const RasterImage& b);

// Runs a shell command and returns what it wrote to standard output and error; `status` gets its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);

// What a crafted TIFF page holds; rows are written as given, top row first.
struct CCraftedTiffPage {
    int width = 8;
    int height = 8;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
    int photometric = 0;
    int orientation = 1;
    int compression = 1;
    float xResolution = 0;  // 0: no tag
    float yResolution = 0;
    int resolutionUnit = 0;  // 0: no tag
    std::vector<std::vector<std::uint8_t>> rows;
};
void WriteCraftedTiff(const std::filesystem::path& path, const std::vector<CCraftedTiffPage>& pages);

}  // namespace corv::test
