#pragma once
// Shared by the image fuzz targets: quiet raster diagnostics (libtiff reports every damaged tag, and printing
// them would cost more than reading), and the checks every image a reader hands out must pass.

namespace corv {
struct RasterImage;
}

namespace corv::fuzz {

// Replaces the raster library's error and message callbacks by ones that drop the text.
void SilenceRasterDiagnostics();

// Aborts unless the image is a whole record: a block holding the header, the colour table its depth takes and
// every row of the size in its header, with sides in 1..kMaxImageSide.
void CheckLoadedImage(const RasterImage& image);

}  // namespace corv::fuzz
