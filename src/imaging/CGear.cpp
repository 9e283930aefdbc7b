/*
 * Holds one page image together with its zoom, display and source rectangles and a reduced
 * preview, and offers free functions that work on bare images. A page is kept in recognition form,
 * where paper is the set bits and ink the clear ones; loading brings it there and saving inverts a
 * copy back. The preview takes its size from the display rectangle, so the layout has to be
 * updated before the preview. Calls that change the holder record their result in m_status, while
 * the const queries only return theirs.
 */
#include "imaging/CGear.h"

#include "imaging/BmpFile.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterCrop.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterRotation.h"
#include "imaging/RasterScaling.h"
#include "imaging/RasterThreshold.h"
#include "imaging/ShearRotation.h"
#include "platform/FileIo.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace corv {
namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr int kPreviewThreshold = 20;  // a preview pixel stays set only where its box is nearly all set

// The eight bytes are two four-byte table entries; a shorter table leaves the rest zero.
std::array<std::uint8_t, 8> FirstTwoColours(const RasterImage& image) {
    std::array<std::uint8_t, 8> entries{};
    const auto table = GetColorTable(image);
    std::memcpy(entries.data(), table.data(), std::min(table.size(), entries.size()));
    return entries;
}

void SetFirstTwoColours(RasterImage& image, const std::array<std::uint8_t, 8>& entries) {
    const auto table = GetColorTable(image);
    std::memcpy(table.data(), entries.data(), std::min(table.size(), entries.size()));
}

// A whole-image copy that keeps the colour-table entries 0 and 1.
std::unique_ptr<RasterImage> CopyWithColours(const RasterImage& source) {
    auto copy = std::make_unique<RasterImage>();
    if (CopyImage(*copy, source) != kRasterOk)
        return nullptr;
    return copy;
}

}  // namespace

CGear::CGear() = default;
CGear::~CGear() = default;

// Zoom and rectangles survive, so a page loaded next is laid out at the same zoom and corner.
GearStatus CGear::FreeImage() {
    m_image.reset();
    m_preview.reset();
    return m_status = kGearOk;
}

GearStatus CGear::LoadPage(const std::filesystem::path& path, int pageNumber, IThresholdAsker* asker) {
    m_status = kGearFailed;
    // The kind is checked before anything opens the path: opening a FIFO waits for a writer for ever.
    if (std::string error; !CheckRegularFile(path, &error)) {
        ReportError("LoadImage", "%s", error.c_str());
        return m_status;
    }
    // A trial opening: up to here a failure leaves the old page in place, after FreeImage it is
    // gone. FreeImage also sets m_status to OK, so each later exit has to set its own status.
    if (!std::ifstream(path, std::ios::binary))
        return m_status;
    FreeImage();
    auto page = std::make_unique<RasterImage>();
    // Page numbers count from 1 here and from 0 in the loader. A number below 1 is reported as a
    // missing page whatever the loader answers.
    const RasterStatus result = LoadImagePageBilevel(path, pageNumber - 1, asker, *page, nullptr);
    if (result == kRasterNoSuchPage || pageNumber < 1)
        return m_status = kGearNoSuchPage;
    if (result != kRasterOk)
        return m_status = kGearFileNotLoaded;
    m_image = std::move(page);
    NormalizeBilevelPalette(m_image.get(), nullptr);
    UpdateLayout();
    m_status = kGearOk;
    UpdatePreview();
    return m_status;
}

// The copy is finished before the old page is replaced, so a failure keeps the old one. The
// preview is dropped, not rebuilt, and the layout stays as it was; a following SetZoom renews
// both, even with an unchanged percentage.
GearStatus CGear::SetImage(const RasterImage* image) {
    if (!image || !HasImageData(*image))
        return m_status = kGearFailed;
    std::unique_ptr<RasterImage> copy = CopyWithColours(*image);
    if (!copy)
        return m_status = kGearFailed;
    m_image = std::move(copy);
    m_preview.reset();
    return m_status = kGearOk;
}

// Zoom and rectangles are taken over only once the image has been copied; the preview is not
// copied.
GearStatus CGear::CopyFrom(const CGear& other) {
    if (SetImage(other.m_image.get()) != kGearOk)
        return m_status;
    m_zoom = other.m_zoom;
    m_displayRect = other.m_displayRect;
    m_sourceRect = other.m_sourceRect;
    return m_status;
}

GearStatus CGear::Save(const std::filesystem::path& path, int saveCode, bool append) {
    m_status = kGearFailed;
    if (!m_image || path.empty())
        return m_status;
    // The file form is written from a copy, so the holder's page stays in recognition form whatever happens.
    RasterImage fileForm;
    // Inverting makes ink the set bits again, the sense the library's files use.
    if (CopyImage(fileForm, *m_image) != kRasterOk || Invert(fileForm) != kRasterOk)
        return m_status;
    std::error_code error;
    RasterStatus result;
    // Appending to a path that does not exist starts a new file.
    if (append && std::filesystem::exists(path, error))
        result = AppendImagePage(path, fileForm, saveCode);
    else
        result = SaveImagePage(path, fileForm, saveCode);
    return m_status = result == kRasterOk ? kGearOk : kGearFailed;
}

GearStatus CGear::GetInfo(int* width, int* height, int* bitsPerPixel) const {
    if (!m_image)
        return kGearFailed;
    if (width)
        *width = GetImageWidth(*m_image);
    if (height)
        *height = GetImageHeight(*m_image);
    if (bitsPerPixel)
        *bitsPerPixel = GetBitsPerPixel(*m_image);
    return kGearOk;
}

bool CGear::IsBilevel() const {
    return m_image && GetBitsPerPixel(*m_image) <= 1 && GetImageHeader(*m_image).biCompression == 0;
}

GearStatus CGear::GetDisplayRect(CPixelRect& rect) const {
    if (!m_image)
        return kGearFailed;
    rect = m_displayRect;
    return kGearOk;
}

GearStatus CGear::SetDisplayRect(const CPixelRect& rect, int dx, int dy) {
    if (!m_image || rect.Width() <= 0 || rect.Height() <= 0)
        return m_status = kGearFailed;
    m_displayRect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    // The zoom follows from the width alone: a rectangle 500 wide over a page 2000 wide gives 25.
    m_zoom = m_displayRect.Width() * 100 / GetImageWidth(*m_image);
    return m_status = kGearOk;
}

// The top left corners stay and only the right and bottom edges move. A width of 1700 at 33
// percent becomes 1700 x 33 / 100 = 561.
void CGear::UpdateLayout() {
    if (!m_image)
        return;
    const int width = GetImageWidth(*m_image);
    const int height = GetImageHeight(*m_image);
    m_sourceRect.right = m_sourceRect.left + width;
    m_sourceRect.bottom = m_sourceRect.top + height;
    m_displayRect.right = m_displayRect.left + width * m_zoom / 100;
    m_displayRect.bottom = m_displayRect.top + height * m_zoom / 100;
}

GearStatus CGear::SetZoom(int percent) {
    // The shortcut needs an existing preview, because SetImage drops it without touching the zoom.
    // Without a page the percentage is still stored and used by the next load.
    if (percent == m_zoom && m_preview)
        return m_status = kGearOk;
    m_zoom = percent;
    UpdateLayout();
    UpdatePreview();
    return m_status = kGearOk;
}

GearStatus CGear::FitToWindow(int clientWidth, int clientHeight, CPixelRect* rect, int* zoom) {
    m_status = kGearFailed;
    if (!m_image || clientWidth <= 0 || clientHeight <= 0)
        return m_status;
    const int width = GetImageWidth(*m_image);
    const int height = GetImageHeight(*m_image);
    if (width <= 0 || height <= 0)
        return m_status;
    // The side that limits the scale is found by comparing proportions. A page of 2000 x 3000 in a
    // window of 1000 x 750 has 0.67 against 1.33, so the height decides: scale 0.25, x = (1000 -
    // 500) / 2 = 250, rectangle 250, 0, 750, 750 and zoom 25.
    const bool windowWider = static_cast<double>(width) / height < static_cast<double>(clientWidth) / clientHeight;
    const double scale =
        windowWider ? static_cast<double>(clientHeight) / height : static_cast<double>(clientWidth) / width;
    int x = 0;
    int y = 0;
    if (windowWider)
        x = static_cast<int>(clientWidth - width * scale) / 2;
    else
        y = static_cast<int>(clientHeight - height * scale) / 2;
    m_displayRect = {x, y, x + static_cast<int>(width * scale), y + static_cast<int>(height * scale)};
    if (rect)
        *rect = m_displayRect;
    m_zoom = windowWider ? m_displayRect.Height() * 100 / height : m_displayRect.Width() * 100 / width;
    // The divisions above cut the percentage; this adds one when its first decimal is above 5. A
    // scale of 0.3675 turns 36 into 37, while 0.3655 stays at 36.
    if (static_cast<int>(scale * 1000) % 10 > 5)
        ++m_zoom;
    if (zoom)
        *zoom = m_zoom;
    m_status = kGearOk;
    // UpdateLayout must not run here: it would replace the fitted rectangle with one computed from
    // the whole-number zoom.
    UpdatePreview();
    return m_status;
}

// At 100 percent or more, or with an empty rectangle, there is no preview and m_preview stays
// null.
void CGear::UpdatePreview() {
    m_preview.reset();
    if (!m_image || m_zoom >= 100 || m_displayRect.Width() <= 0 || m_displayRect.Height() <= 0)
        return;
    m_preview = ReduceToBilevel(*m_image, m_displayRect.Width(), m_displayRect.Height(), kPreviewThreshold);
}

GearStatus CGear::Rotate(double angle, bool exact) {
    if (!m_image)
        return m_status = kGearFailed;
    const RasterStatus result = RotateHandleImage(m_image.get(), angle, exact);
    // A turn can change the page's width and height, so both are renewed, even after a failed
    // turn.
    UpdateLayout();
    UpdatePreview();
    return m_status = result == kRasterOk ? kGearOk : kGearFailed;
}

GearStatus CGear::SetColourRange(int value, int highColour, int lowColour) {
    if (!m_image)
        return m_status = kGearFailed;
    m_colourValue = value;
    // The test for -1 has to come before the mask, which would turn -1 into white for the low
    // colour too.
    m_highColour = highColour == -1 ? 0xFFFFFF : highColour & 0xFFFFFF;
    m_lowColour = lowColour == -1 ? 0 : lowColour & 0xFFFFFF;
    return m_status = kGearOk;
}

GearStatus CGear::SetViewFlag(int value) {
    m_viewFlag = value;
    return m_status = kGearOk;
}

// With a second image only its first two colours are copied and no pixel changes. Without one, a
// bilevel page is brought into recognition form; other types are left alone and still count as
// success.
RasterStatus NormalizeBilevelPalette(RasterImage* image, const RasterImage* second) {
    if (!image || !HasImageData(*image))
        return kRasterFailed;
    if (second) {
        if (!HasImageData(*second))
            return kRasterFailed;
        SetFirstTwoColours(*image, FirstTwoColours(*second));
        return kRasterOk;
    }
    if (GetImageType(*image) != IMG_BILEVEL)
        return kRasterOk;
    // Paper is taken to be the larger part of the page: with a share of 0.08 set bits the page is
    // inverted to 0.92, with 0.9 it stays.
    if (GetSetBitShare(*image) < 0.5)
        Invert(*image);
    SetFirstTwoColours(*image, {255, 255, 255, 0, 0, 0, 0, 0});
    return kRasterOk;
}

RasterStatus BinarizeImage(RasterImage* image, int threshold) {
    if (!image || !HasImageData(*image))
        return kRasterFailed;
    // Asked before thresholding, which changes the type. A page that was already bilevel keeps its
    // polarity and colours.
    const bool wasBilevel = GetImageType(*image) == IMG_BILEVEL;
    if (BinarizeInPlace(*image, threshold) != kRasterOk)
        return kRasterFailed;
    if (!wasBilevel)
        NormalizeBilevelPalette(image, nullptr);
    return kRasterOk;
}

RasterStatus RotateHandleImage(RasterImage* image, double angle, bool exact) {
    if (!image || !HasImageData(*image))
        return kRasterFailed;
    if (!exact)
        return ShearRotateImage(*image, angle, true) ? kRasterOk : kRasterFailed;
    // The library's turns fill with clear bits and turn counterclockwise: work on the inverted page and turn the
    // other way, so that the uncovered area ends up paper and the turn is clockwise.
    const std::array<std::uint8_t, 8> colours = FirstTwoColours(*image);
    Invert(*image);
    // Fractions of a degree are dropped: 90.7 becomes 360 - 90 = 270 counterclockwise, a clockwise
    // quarter turn.
    const RasterStatus result = RotateImage(*image, 360 - std::trunc(angle));
    // Runs after a failed turn too, so that the page returns to recognition form.
    Invert(*image);
    SetFirstTwoColours(*image, colours);
    return result == kRasterOk ? kRasterOk : kRasterFailed;
}

std::pair<int, int> GetResolutionDpi(const RasterImage* image) {
    if (!image || !HasImageData(*image))
        return {0, 0};
    // A stored 1181102 gives about 30000, above 7000, and so 300 after the division; 11811 gives
    // 300 directly. A missing resolution stays 0.
    const auto toDpi = [](std::int32_t pelsPerMeter) {
        double dpi = pelsPerMeter * kMetresPerInch;
        if (dpi > 7000)  // some scanners store dots per inch times 100
            dpi /= 100;
        return static_cast<int>(std::lround(dpi));
    };
    const CBitmapInfoHeader header = GetImageHeader(*image);
    return {toDpi(header.biXPelsPerMeter), toDpi(header.biYPelsPerMeter)};
}

double DpiToPelsPerMeter(double dpi) {
    return dpi / kMetresPerInch;
}

GearStatus CountFilePages(const std::filesystem::path& path, int& count) {
    // Starts at 0 so that a failure before the format is known is not taken for a compressed BMP.
    int format = 0;
    if (CountImagePages(path, count, &format) == kRasterOk)
        return kGearOk;
    return format == kFormatBmpCompressed ? kGearCompressedBmp : kGearFailed;
}

}  // namespace corv
