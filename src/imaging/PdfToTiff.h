#pragma once
// Opening a PDF file as page images: every page is rendered at 350 dpi in 8-bit gray and written, in page
// order, as one multi-page LZW TIFF file, which the program then opens like any other page-image file. The
// TIFF goes to the user's private cache folder, never next to the PDF.

#include <filesystem>
#include <optional>
#include <string>

namespace corv {

class IPdfConversionDialogs;

constexpr int kPdfRenderDpi = 350;
// The most pixels a rendered page may have: a page of A2 at 350 dpi has 47 million. Larger pages are refused
// before they are rendered.
constexpr long long kPdfMaxPagePixels = 64'000'000;
constexpr int kStrPdfConversionFailed = 63044;  // "PDF to Tiff conversion failed."

// The TIFF that holds the pages of `pdf` inside `cacheFolder`: the PDF's name with a tag of its full path, so
// that PDFs of the same name in different folders do not meet.
std::filesystem::path PdfTiffPath(const std::filesystem::path& pdf, const std::filesystem::path& cacheFolder);
// The user's private cache folder for converted pages ($XDG_CACHE_HOME, else ~/.cache, then
// "Corvanelle/pdf-pages"), created readable by the user only; nothing when it cannot be made.
std::optional<std::filesystem::path> PdfCacheFolder();

enum class PdfConversion {
    Ready,      // the TIFF is there to be opened
    Cancelled,  // the user chose not to open anything, or cancelled the conversion
    Failed,     // nothing usable was written; show kStrPdfConversionFailed
};

// Makes `tiff` hold the pages of `pdf`. An existing `tiff` is offered for reuse through `dialogs` (may be null:
// convert again); it is replaced only when the new conversion is complete. The dialogs see every page done and
// may cancel between pages (Cancelled, nothing written). On failure `error` (may be null) gets the reason, which
// also goes to the raster library's error channel: a page past kPdfMaxPagePixels is refused by name.
PdfConversion ConvertPdfToTiff(const std::filesystem::path& pdf, const std::filesystem::path& tiff,
                               IPdfConversionDialogs* dialogs, std::string* error = nullptr);

}  // namespace corv
