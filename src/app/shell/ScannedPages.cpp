#include "app/shell/ScannedPages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/shell/RecognitionPageList.h"
#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterThreshold.h"

namespace corv {

namespace {

constexpr int kTargetSpacing = 23;
constexpr int kSpacingTolerance = 4;
constexpr int kLowestAdvice = 150;
constexpr int kHighestAdvice = 600;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

int ScanSaveCode(int filterIndex) {
    return filterIndex == kScanSaveUncompressedFilter ? kPageSaveUncompressed : kPageSaveGroup4;
}

int AdviseScanResolution(int dpi, int spacing) {
    if (spacing <= 0 || dpi <= 0 || std::abs(spacing - kTargetSpacing) <= kSpacingTolerance)
        return 0;
    const long long advised = static_cast<long long>(dpi) * kTargetSpacing / spacing;
    return static_cast<int>(std::clamp<long long>(advised, kLowestAdvice, kHighestAdvice));
}

std::string ScannedPagesFileName(const std::string& chosen) {
    const std::size_t slash = chosen.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return chosen + ".TIF";
    const std::string extension = Lower(chosen.substr(dot));
    if (extension == ".tif" || extension == ".tiff")
        return chosen;
    return chosen.substr(0, dot) + ".TIF";
}

bool SaveScannedPagesFile(std::vector<std::unique_ptr<RasterImage>>& pages, const std::string& path, int saveCode,
                          std::string& error) {
    namespace fs = std::filesystem;
    if (pages.empty()) {
        error = "There are no scanned pages.";
        return false;
    }
    // The file form of every page is written from a copy: the pages themselves stay as scanned until the file is
    // in place. Scanned pages come in either form (the scan dialog holds them inverted, a bilevel page in
    // recognition form and a gray page with every value turned over; the scanner's own acquisition hands a gray
    // page over as scanned): the black-and-white copy is first brought to recognition form, where the paper is
    // the majority of set bits, and then inverted, so that the file shows black ink on white paper either way.
    std::vector<std::unique_ptr<RasterImage>> copies;
    std::vector<const RasterImage*> written;
    for (const std::unique_ptr<RasterImage>& page : pages) {
        if (!page || !HasImageData(*page)) {
            error = "A scanned page holds no image.";
            return false;
        }
        auto copy = std::make_unique<RasterImage>();
        const bool bilevel = GetBitsPerPixel(*page) <= 1;
        if (CopyImage(*copy, *page) != kRasterOk ||
            (bilevel ? NormalizeBilevelPalette(copy.get(), nullptr)
                     : BinarizeImage(copy.get(), ComputeAutoThreshold(*page))) != kRasterOk ||
            Invert(*copy) != kRasterOk) {
            error = "A scanned page could not be made black and white.";
            return false;
        }
        // The copy keeps the page's own resolution, not the one rounded for the copy.
        CopyResolution(*copy, *page);
        written.push_back(copy.get());
        copies.push_back(std::move(copy));
    }
    // A fresh file beside the target, made by us alone, then renamed over it.
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        error = std::string("The file could not be created: ") + std::strerror(errno) + ".";
        return false;
    }
    // The file gets the permissions a newly created file of the user's gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    ::close(descriptor);
    const fs::path temporary(pattern);
    std::error_code ignored;
    if (SaveImageArray(temporary, written, saveCode) != kRasterOk) {
        fs::remove(temporary, ignored);
        error = "The pages could not be written.";
        return false;
    }
    std::error_code renamed;
    fs::rename(temporary, target, renamed);
    if (renamed) {
        fs::remove(temporary, ignored);
        error = "The file could not be replaced: " + renamed.message() + ".";
        return false;
    }
    pages.clear();
    return true;
}

}  // namespace corv
