#pragma once
// The page values every stage of page analysis measures with: resolution, the pixel unit, a sixth of an inch
// and the page size, all in pixels of the page bitmap. Made once per page by whoever builds the run image.

namespace corv {

class CRleImage;

struct TPageScale {
    int dpi = 300;
    int unit = 4;        // dpi / 64, at least 1
    int sixthInch = 50;  // dpi / 6
    int width = 0;
    int height = 0;

    // The values of a page of `dpi` (300 when the bitmap gives none) with the image's size.
    static TPageScale For(const CRleImage& image, int dpi);
};

}  // namespace corv
