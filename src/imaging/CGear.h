#pragma once
// The page holder: one page image for recognition and display. It loads one page of a BMP or TIFF file on
// demand (without decoding the other pages), keeps it in recognition form (set bits are the majority, the
// paper; clear bits are the ink), keeps a reduced bilevel preview while the zoom is below 100 %, knows where and
// how large the page is drawn, turns it and saves it back. Recognition's page list, the scan dialog and the
// views own holders; a holder is used by one thread at a time.

#include "imaging/RasterImage.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace corv {

class IThresholdAsker;

// Status of a holder's operations. The numbers are the ones callers and the scan dialog have always seen.
enum class GearStatus : int {
    kGearOk = 0,
    kGearFailed = -1,
    kGearNoSuchPage = -2006,
    kGearFileNotLoaded = -2010,
    kGearCompressedBmp = -2040,
};
using enum GearStatus;

constexpr int GearCode(GearStatus status) {
    return static_cast<int>(status);
}

// A rectangle in pixels or device units, right and bottom excluded.
struct CPixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CGear {
public:
    CGear();
    virtual ~CGear();
    CGear(const CGear&) = delete;
    CGear& operator=(const CGear&) = delete;

    // Every operation below sets the status and returns it.
    GearStatus FreeImage();
    // Page `pageNumber` (from 1) of the file, binarised (`asker`, may be null, may change the threshold) and in
    // recognition form. -1 when the file cannot be read (the current image stays), otherwise the holder is
    // emptied first: -2010 when the page cannot be loaded, -2006 when the file has no such page.
    GearStatus LoadPage(const std::filesystem::path& path, int pageNumber, IThresholdAsker* asker);
    // A copy of `image` with its colour-table entries 0 and 1; -1 for a null or empty image.
    GearStatus SetImage(const RasterImage* image);
    // SetImage from the other holder, with its zoom and rectangles.
    GearStatus CopyFrom(const CGear& other);
    // Writes the page in file form (set bit black). Appending adds it as a further page of an existing TIFF
    // file, whose pages stay as they are; otherwise it is written as a one-page TIFF (code 40 uncompressed,
    // every other code Group 4). An existing file that cannot be appended to is left alone (-1).
    GearStatus Save(const std::filesystem::path& path, int saveCode, bool append);

    // Width, height and bits per pixel (each may be null); -1 without an image.
    GearStatus GetInfo(int* width, int* height, int* bitsPerPixel) const;
    bool IsBilevel() const;
    const RasterImage* Image() const { return m_image.get(); }
    const RasterImage* Preview() const { return m_preview.get(); }
    GearStatus Status() const { return m_status; }
    int Zoom() const { return m_zoom; }
    const CPixelRect& SourceRect() const { return m_sourceRect; }

    // The display rectangle; -1 without an image.
    GearStatus GetDisplayRect(CPixelRect& rect) const;
    // Display rectangle = `rect` moved by (dx, dy); the zoom follows its width. -1 for an empty rectangle or no
    // image.
    GearStatus SetDisplayRect(const CPixelRect& rect, int dx, int dy);
    // Source rectangle from the image's size; display rectangle from it and the zoom.
    void UpdateLayout();
    GearStatus SetZoom(int percent);
    // Fits the image, centred, into a client area of the given size; `rect` and `zoom` (may be null) receive the
    // result.
    GearStatus FitToWindow(int clientWidth, int clientHeight, CPixelRect* rect, int* zoom);
    // Rebuilds the preview: below 100 % a reduction to the display size in which only nearly full boxes stay set.
    void UpdatePreview();
    // Turns the page clockwise by `angle` degrees as seen on the screen: `exact` by whole degrees into a larger
    // image, otherwise in place by three shears. Uncovered area becomes paper.
    GearStatus Rotate(double angle, bool exact);
    // Colours as 24-bit values; -1 for the defaults (0xFFFFFF high, 0 low). -1 without an image.
    GearStatus SetColourRange(int value, int highColour, int lowColour);
    GearStatus SetViewFlag(int value);
    int ViewFlag() const { return m_viewFlag; }

private:
    GearStatus m_status = kGearOk;
    int m_zoom = 100;
    std::unique_ptr<RasterImage> m_image;
    std::unique_ptr<RasterImage> m_preview;
    int m_lowColour = 0;
    int m_highColour = 0xFFFFFF;
    int m_colourValue = 0;
    CPixelRect m_displayRect;
    CPixelRect m_sourceRect;
    int m_viewFlag = 0;
};

// Operations on a page image (null or empty: -1 unless said otherwise).

// With `second`: copies its colour-table entries 0 and 1 into `image`. Without: puts a bilevel image into
// recognition form (inverted when fewer than half its bits are set) with entry 0 white and entry 1 black.
RasterStatus NormalizeBilevelPalette(RasterImage* image, const RasterImage* second);
// BinarizeInPlace, then recognition form when the image was not bilevel before.
RasterStatus BinarizeImage(RasterImage* image, int threshold);
// The holder's turn: clockwise by `angle` on a page in recognition form; see CGear::Rotate.
RasterStatus RotateHandleImage(RasterImage* image, double angle, bool exact);
// Dots per inch from the pixels-per-metre fields (a value above 7000 is taken as a hundredfold), rounded;
// (0, 0) for an empty image. Changes nothing.
std::pair<int, int> GetResolutionDpi(const RasterImage* image);
double DpiToPelsPerMeter(double dpi);
// Pages in the file; 0, -2040 for a compressed BMP file, -1 for a file that cannot be read.
GearStatus CountFilePages(const std::filesystem::path& path, int& count);

}  // namespace corv
