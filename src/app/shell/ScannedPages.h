#pragma once
// The scan commands' work without windows: the resolution advised for a page scanned through the scanner's own
// interface, the name the scanned pages are saved under, and the save itself, which replaces the chosen file only
// once every page is written.

#include <memory>
#include <string>
#include <vector>

namespace corv {

struct RasterImage;

// At most this many pages are held after one scan command.
constexpr int kMaxScannedPages = 32;

// Save formats of the scanned pages' file (1-based filter index of the save dialog) and their raster codes.
constexpr int kScanSaveUncompressedFilter = 1;
constexpr int kScanSaveGroup4Filter = 2;
int ScanSaveCode(int filterIndex);

// The resolution to advise for a page scanned at `dpi` whose staff-line spacing measures `spacing` pixels: the
// one that gives 23 pixels, from 150 to 600 dpi; 0 (no advice) when nothing was measured or the spacing lies
// within 4 pixels of 23.
int AdviseScanResolution(int dpi, int spacing);

// The file the pages are written to for the name the user chose: an extension .tif or .tiff in any letter case
// stays as typed (names differing in case are different files here); any other extension is replaced by
// ".TIF", and a name without one gets it.
std::string ScannedPagesFileName(const std::string& chosen);

// Writes the pages, in order, as one TIFF file at `path` (Group 4 or uncompressed by `saveCode`); pages of more
// than one bit per pixel are written as bilevel copies at their automatic threshold. The pages go to a new file
// in the same folder that replaces `path` only once every page is written, and are then freed (the list is
// emptied). On failure the file at `path` and the pages stay as they were and `error` says why.
bool SaveScannedPagesFile(std::vector<std::unique_ptr<RasterImage>>& pages, const std::string& path, int saveCode,
                          std::string& error);

}  // namespace corv
