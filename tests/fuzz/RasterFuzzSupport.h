#pragma once
// Shared by the image fuzz targets: the checks every image a reader hands out must pass. Linking the file also
// quiets the raster diagnostics at start-up (libtiff reports every damaged tag, and printing them would cost more
// than reading).

namespace corv {
struct RasterImage;
}

namespace corv::fuzz {

// Aborts unless the image is a whole record: a block holding the header, the colour table its depth takes and
// every row of the size in its header, with sides in 1..kMaxImageSide.
void CheckLoadedImage(const RasterImage& image);

}  // namespace corv::fuzz
