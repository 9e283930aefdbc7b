// Fuzz target: the page holder loading a page of a BMP or TIFF file from disk (the input's last byte picks page
// 1 to 4) and counting the file's pages, then fitting the page to a window and turning it, as the views do.

#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/RasterFuzzSupport.h"
#include "imaging/CGear.h"

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int pageNumber = 1 + (data[size - 1] & 3);
    const auto path = fuzz::WriteInputFile(data, size, ".tif");
    int count = 0;
    CountFilePages(path, count);
    CGear gear;
    const GearStatus status = gear.LoadPage(path, pageNumber, nullptr);
    if (status != kGearOk) {
        fuzz::Check(gear.Image() == nullptr, "gear.Image() == nullptr");
        return 0;
    }
    fuzz::CheckLoadedImage(*gear.Image());
    fuzz::Check(gear.IsBilevel(), "gear.IsBilevel()");
    // Small pages only: turning a page of 32767 pixels a side is slow, not wrong.
    int width = 0;
    int height = 0;
    gear.GetInfo(&width, &height, nullptr);
    if (static_cast<long long>(width) * height > 1 << 20)
        return 0;
    CPixelRect rect;
    int zoom = 0;
    gear.FitToWindow(64, 48, &rect, &zoom);
    gear.Rotate(3, true);
    fuzz::CheckLoadedImage(*gear.Image());
    return 0;
}
