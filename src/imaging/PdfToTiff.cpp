/*
 * Turns a PDF into one multi-page TIFF and works out where in the user's cache that TIFF belongs.
 * The public conversion first settles what to do with an existing TIFF, then runs the page loop
 * between showing and hiding the progress. The loop opens the PDF, renders each page to gray,
 * hands it to the TIFF writer for compression and only at the end puts the finished bytes on disk,
 * so a failure or a cancel before that leaves an older TIFF as it was. Reasons for a failure
 * travel up in a string and are reported in one place.
 */
#include "imaging/PdfToTiff.h"

#include "imaging/CTiffFile.h"
#include "imaging/IPdfConversionDialogs.h"
#include "imaging/RasterDiagnostics.h"
#include "platform/FileIo.h"
#include "platform/UserHome.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corv {
namespace {

constexpr double kPointsPerInch = 72;

// Poppler's complaints about a damaged PDF go to the raster library's messages.
void ForwardPopplerMessage(const std::string& message, void*) {
    // The text goes in as an argument, not as the format, because a percent sign in it would be
    // taken for a conversion.
    PrintMessage("PDF", 2, "%s", message.c_str());
}

// A 64-bit FNV-1a of the text, written as 16 hex digits: stable from run to run, unlike std::hash.
std::string PathTag(const std::string& text) {
    // The bytes are taken as unsigned so that non-ASCII path characters are not sign-extended into
    // the upper hash bits. The product wraps at 64 bits, as the algorithm expects. Changing any of
    // this renames the cached files, and earlier conversions would no longer be found.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// One page as an 8-bit gray image at the render resolution; false (with the reason in `error`) when it cannot be
// rendered or is larger than the pixel budget.
bool RenderPage(const poppler::document& document, int index, RasterImage& image, std::string& error) {
    std::unique_ptr<poppler::page> page(document.create_page(index));
    if (!page) {
        error = "page " + std::to_string(index + 1) + " cannot be read";
        return false;
    }
    // An A4 page of 595 x 842 points comes to about 2892 x 4093 pixels, 12 million in all. The
    // size test below is written as a negation so that a NaN size, for which its comparisons are
    // false, is refused as well.
    const poppler::rectf box = page->page_rect(poppler::media_box);
    const double scale = kPdfRenderDpi / kPointsPerInch;
    const double width = box.width() * scale;
    const double height = box.height() * scale;
    // The page is refused before poppler allocates it: a PDF of a few hundred bytes can declare pages of
    // gigapixels, and rendering one takes seconds that cannot be interrupted.
    if (!(width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kPdfMaxPagePixels)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "page %d is %.0f x %.0f points, %.0f x %.0f pixels at %d dpi: more than the %lld million "
                      "pixels a page may have",
                      index + 1, box.width(), box.height(), width, height, kPdfRenderDpi,
                      static_cast<long long>(kPdfMaxPagePixels / 1000000));
        error = text;
        return false;
    }
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image rendered = renderer.render_page(page.get(), kPdfRenderDpi, kPdfRenderDpi);
    // The size poppler really produced is checked again, since the image is created from it and
    // not from the estimate above. CreateImage takes the height before the width.
    if (!rendered.is_valid() || rendered.format() != poppler::image::format_gray8 || rendered.width() < 1 ||
        rendered.height() < 1 || rendered.width() > kMaxImageSide || rendered.height() > kMaxImageSide ||
        CreateImage(image, rendered.height(), rendered.width(), IMG_GRAY8) != kRasterOk) {
        error = "page " + std::to_string(index + 1) + " cannot be rendered";
        return false;
    }
    // Poppler's rows may be padded, so each row starts at a multiple of bytes_per_row while only
    // the pixels themselves are copied.
    const char* data = rendered.const_data();
    for (int row = 0; row < rendered.height(); ++row)
        std::memcpy(GetImageRow(image, row), data + static_cast<std::size_t>(row) * rendered.bytes_per_row(),
                    static_cast<std::size_t>(rendered.width()));
    SetDpiX(image, kPdfRenderDpi);
    SetDpiY(image, kPdfRenderDpi);
    return true;
}

PdfConversion Convert(const std::filesystem::path& pdf, const std::filesystem::path& tiff,
                      IPdfConversionDialogs* dialogs, std::string& error) {
    static std::once_flag quiet;
    // The error function is set for the whole process, so one registration at the first conversion
    // is enough, even when several threads convert.
    std::call_once(quiet, [] { poppler::set_debug_error_function(&ForwardPopplerMessage, nullptr); });
    // Poppler opens whatever it is given, and opening a FIFO waits for a writer for ever.
    if (!CheckRegularFile(pdf, &error))
        return PdfConversion::Failed;
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf.string()));
    if (!document || document->is_locked() || document->pages() < 1) {
        error = "not a PDF file that can be read, or it has no pages";
        return PdfConversion::Failed;
    }
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenWrite();
    if (!file) {
        error = "out of memory";
        return PdfConversion::Failed;
    }
    const int count = document->pages();
    // Pages are rendered and compressed one at a time: a long book never sits in memory uncompressed.
    for (int index = 0; index < count; ++index) {
        // The first number is the count of pages done: for three pages the calls say 0, 1 and 2
        // here and 3 after the loop. That last call can still cancel, because nothing is on disk
        // yet.
        if (dialogs && !dialogs->ReportPages(index, count))
            return PdfConversion::Cancelled;
        RasterImage page;
        if (!RenderPage(*document, index, page, error))
            return PdfConversion::Failed;
        if (file->WritePage(page, kTiffCompressionLzw) != kRasterOk) {
            error = "page " + std::to_string(index + 1) + " cannot be compressed";
            return PdfConversion::Failed;
        }
    }
    if (dialogs && !dialogs->ReportPages(count, count))
        return PdfConversion::Cancelled;
    std::vector<std::uint8_t> bytes;
    if (!file->Finish(bytes)) {
        error = "the pages cannot be written";
        return PdfConversion::Failed;
    }
    if (!WriteFileAtomically(tiff, bytes, &error))
        return PdfConversion::Failed;
    return PdfConversion::Ready;
}

}  // namespace

// report.pdf becomes report-, 16 hex digits and .tif. The tag is taken from the normalised
// absolute path, so /a/../b/x.pdf and /b/x.pdf share a TIFF; links are not resolved. The contents
// play no part, so an edited PDF still maps to its old TIFF. When no absolute path can be made,
// the path as given is used.
std::filesystem::path PdfTiffPath(const std::filesystem::path& pdf, const std::filesystem::path& cacheFolder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(pdf, error);
    if (error)
        absolute = pdf;
    return cacheFolder / (pdf.stem().string() + "-" + PathTag(absolute.lexically_normal().string()) + ".tif");
}

std::optional<std::filesystem::path> PdfCacheFolder() {
    std::filesystem::path base;
    // A relative value is ignored and the home folder is used instead; otherwise the cache would
    // move with the working directory.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        base = cache;
    else if (const auto home = UserHomeFolder())
        base = *home / ".cache";
    else
        return std::nullopt;
    const std::filesystem::path folder = base / "Corvanelle" / "pdf-pages";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return std::nullopt;
    // Set on every call, so a folder that was already there is narrowed too, not just a new one.
    // Its parents keep their permissions.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
    return folder;
}

PdfConversion ConvertPdfToTiff(const std::filesystem::path& pdf, const std::filesystem::path& tiff,
                               IPdfConversionDialogs* dialogs, std::string* error) {
    std::error_code existing;
    // Without dialogs nobody can be asked, and an existing TIFF is converted again. Reusing one
    // returns Ready without opening the PDF.
    if (dialogs && std::filesystem::exists(tiff, existing)) {
        switch (dialogs->AskExistingTiff(tiff)) {
            case ExistingTiffChoice::Cancel:
                return PdfConversion::Cancelled;
            case ExistingTiffChoice::UseExisting:
                return PdfConversion::Ready;
            case ExistingTiffChoice::ConvertAgain:
                break;
        }
    }
    if (dialogs)
        dialogs->ShowProgress(pdf, tiff);
    std::string reason;
    // The reason is collected locally because the caller's error may be null. A cancel leaves
    // error untouched and reports nothing.
    const PdfConversion result = Convert(pdf, tiff, dialogs, reason);
    if (dialogs)
        dialogs->HideProgress();
    if (result == PdfConversion::Failed) {
        ReportError("PDF", "%s: %s", pdf.string().c_str(), reason.c_str());
        if (error)
            *error = reason;
    }
    return result;
}

}  // namespace corv
