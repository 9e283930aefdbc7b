#include "model/PageImageEntry.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/IPageImageReader.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kPageUnitsPerInch = 9144.0;
constexpr double kStretchBelowResolution = 200.0;

constexpr std::uint32_t kInk = 0xFF000000;
constexpr std::uint32_t kPaper = 0xFFFFFFFF;

// The source range [first, last) that target index i of `target` covers in `source`; at least one source index.
std::pair<int, int> SourceSpan(int i, int target, int source) {
    const auto first = static_cast<int>(static_cast<std::int64_t>(i) * source / target);
    const auto last = static_cast<int>(static_cast<std::int64_t>(i + 1) * source / target);
    return {first, std::max(last, first + 1)};
}

// The part of a path after its last backslash or slash: documents from other systems store Windows paths.
std::string FileNameOfPath(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Reads the file only when the path names a regular file: a path from a document must not make us open a
// device or wait on a pipe.
bool ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    return ReadWholeFile(path, bytes);
}

}  // namespace

bool PageImageEntry::Load(const std::string& folder, IPageImageReader* reader) {
    m_loaded = false;
    m_pageCount = -1;
    m_bitmap = CPageBitmap();
    if (m_path.empty())
        return false;

    std::vector<std::uint8_t> file;
    if (!ReadRegularFile(m_path, file)) {
        if (folder.empty())
            return false;
        const std::string candidate = folder + FileNameOfPath(m_path);
        if (!ReadRegularFile(candidate, file))
            return false;
        // The document moved with its scans: remember where they are now, and save it so.
        m_path = candidate;
    }
    if (!reader)
        return false;

    CPageBitmap bitmap;
    std::int32_t pixelsPerMetre = 0;
    m_pageCount = reader->ReadPage(file, m_page, bitmap, pixelsPerMetre);
    if (m_page < 0 || m_page >= m_pageCount || bitmap.width <= 0 || bitmap.height <= 0)
        return false;
    // A page that states no resolution would make every scale below a division by zero.
    m_resolution = pixelsPerMetre > 0 ? pixelsPerMetre * kMetresPerInch : kDefaultResolution;
    m_bitmap = std::move(bitmap);
    m_loaded = true;
    return true;
}

std::optional<PageImageEntry::TScaledSize> PageImageEntry::GetScaledSize(int zoom, int pageWidth,
                                                                         int pageHeight) const {
    if (!m_loaded)
        return std::nullopt;
    double scale = kPageUnitsPerInch / m_resolution;  // page units per pixel
    if (m_resolution < kStretchBelowResolution) {
        const double heightFit = (pageHeight / kPageUnitsPerInch) / (m_bitmap.height / m_resolution);
        const double widthFit = (pageWidth / kPageUnitsPerInch) / (m_bitmap.width / m_resolution);
        scale *= std::min(heightFit, widthFit);
    }
    return TScaledSize{static_cast<int>(scale * m_bitmap.width * zoom / 100),
                       static_cast<int>(scale * zoom * m_bitmap.height / 100)};
}

std::optional<PageImageEntry::TScaledSize> PageImageEntry::GetDrawnSize(double zoom, int pageWidth,
                                                                        int pageHeight) const {
    constexpr int kFinerZoom = 1000;
    auto size = GetScaledSize(static_cast<int>(zoom * kFinerZoom), pageWidth, pageHeight);
    if (size) {
        size->width /= kFinerZoom;
        size->height /= kFinerZoom;
    }
    return size;
}

std::unique_ptr<TPageImageBitmap> PageImageEntry::GetScaledBitmap(double zoom, int pageWidth, int pageHeight) const {
    const auto size = GetDrawnSize(zoom, pageWidth, pageHeight);
    if (!size || size->width <= 0 || size->height <= 0 || size->width > m_bitmap.width ||
        size->height > m_bitmap.height)
        return nullptr;
    auto scaled = std::make_unique<TPageImageBitmap>();
    scaled->width = size->width;
    scaled->height = size->height;
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(size->width));
    for (int x = 0; x < size->width; ++x)
        columns[static_cast<std::size_t>(x)] = SourceSpan(x, size->width, m_bitmap.width);
    scaled->pixels.assign(static_cast<std::size_t>(size->width) * static_cast<std::size_t>(size->height), kPaper);
    for (int y = 0; y < size->height; ++y) {
        const auto [top, bottom] = SourceSpan(y, size->height, m_bitmap.height);
        std::uint32_t* row =
            scaled->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size->width);
        for (int x = 0; x < size->width; ++x) {
            const auto [left, right] = columns[static_cast<std::size_t>(x)];
            bool ink = false;
            for (int sy = top; sy < bottom && !ink; ++sy)
                for (int sx = left; sx < right && !ink; ++sx)
                    ink = m_bitmap.GetPixel(sx, sy);
            if (ink)
                row[x] = kInk;
        }
    }
    return scaled;
}

}  // namespace corv
