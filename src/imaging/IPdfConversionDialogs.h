#pragma once
// What the PDF conversion asks of the user interface: whether to reuse a TIFF converted earlier, and a notice
// shown while the pages are rendered, with the pages done so far and a way to cancel. The dialogs above the raster
// library implement it.

#include <filesystem>

namespace corv {

enum class ExistingTiffChoice {
    Cancel,        // open nothing
    UseExisting,   // "Don't convert PDF, just use this file."
    ConvertAgain,  // "Delete this file and convert PDF again."
};

class IPdfConversionDialogs {
public:
    virtual ~IPdfConversionDialogs() = default;
    virtual ExistingTiffChoice AskExistingTiff(const std::filesystem::path& tiff) = 0;
    // Shown before the rendering starts and hidden when it ends, successful or not.
    virtual void ShowProgress(const std::filesystem::path& pdf, const std::filesystem::path& tiff) = 0;
    // Called while the notice is shown, before the first page and after each page rendered: `done` of `count`
    // pages. False when the user has cancelled: the conversion stops and writes nothing.
    virtual bool ReportPages(int done, int count) = 0;
    virtual void HideProgress() = 0;
};

}  // namespace corv
