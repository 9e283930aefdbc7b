#pragma once
// The values the page-image dialogs show, worked out without windows: the threshold slider's percent, the
// folder, title, type and page of an image file, and a page's size and resolution in the unit the user chose.

#include "imaging/RasterImage.h"

#include <string>

namespace corv {

// "50%" for the slider position 128: the share of 255, cut to a whole percent.
std::string ThresholdPercentText(int value);

struct CImageFileInfo {
    std::string folder;  // the path before its last separator
    std::string title;   // the file name without its type
    std::string type;    // the file name's extension in capitals
    int page = 0;        // from 1
};
// Splits the path at its last '/'; a path without one, or with only a leading one, is all title. The type is the
// text after the title's last dot (not a leading dot).
CImageFileInfo SplitImageFileInfo(const std::string& path, int page);

// Units of the image-information dialog (setting 193).
enum class ImageInfoUnit { Pixel = 0, Inch = 1, Millimetre = 2 };

struct CImageInfoValues {
    std::string width;
    std::string height;
    std::string xResolution;
    std::string yResolution;
    std::string sizeUnit;        // "pixels", "inches" or "mm"
    std::string resolutionUnit;  // "dpi" or "dpmm"
    std::string bitsPerPixel;
};
// A page's values from its header. `bitsPerPixel` above 0 is shown instead of the header's (the page shown is
// a bilevel copy of a gray page). A size in inches or millimetres needs a resolution: without one it is empty.
CImageInfoValues ImageInfoValues(const CBitmapInfoHeader& header, ImageInfoUnit unit, int bitsPerPixel);

}  // namespace corv
