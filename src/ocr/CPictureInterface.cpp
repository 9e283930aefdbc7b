/*
 * Presents a window of a bilevel image either as raw pixels or as a square grid of fixed size.
 * Attaching places the window and fills the grid at once: Attach trims nearly empty rows and
 * scales the ink around its centre of gravity, while AttachStretched and
 * CNormalizedPictureInterfaceOld stretch the window over the grid. The normalised flag only
 * selects which of the two Pixel, Width and Height answer for. Raw reads go back to the attached
 * image, so it must outlive its use here.
 */
#include "ocr/CPictureInterface.h"

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

// A window may be placed partly outside its image (a caller's rectangle that passes the crop's edge); what lies
// outside the image reads as white instead of memory past the rows.
int InkAt(const CImage* image, int x, int y) {
    if (x < 0 || y < 0 || x >= image->Width() || y >= image->Height())
        return 0;
    return image->GetPixel(x, y);
}

// Stretches the window left..right, top..bottom into the grid: a cell is black where there is no image, where
// its source point lies outside lowX..right, lowY..bottom, or where that pixel is black.
void StretchWindow(int* grid, const CImage* image, int left, int top, int right, int bottom, int lowX, int lowY) {
    const double w = std::max(1, right - left);
    const double h = std::max(1, bottom - top);
    for (int gx = 0; gx < kGridSize; ++gx) {
        // Each cell takes a single sample, without averaging: with w = 32, cell 40 reads column
        // left + 20.
        const int sx = left + RoundTwoStep(gx * (w / 64));
        for (int gy = 0; gy < kGridSize; ++gy) {
            const int sy = top + RoundTwoStep(gy * (h / 64));
            const bool inside = sx >= lowX && sx <= right && sy >= lowY && sy <= bottom;
            grid[gx * kGridSize + gy] = image == nullptr || !inside || InkAt(image, sx, sy) != 0 ? 1 : 0;
        }
    }
}

}  // namespace

// Rounds in two decimal steps: the hundredths may carry into the tenths, then the tenths into the
// units, each only when the digit is above 5. So 2.5 gives 2, 2.6 gives 3, and 2.46 gives 2
// because its tenths only reach 5. Negative digits never exceed 5, so negative values are cut
// towards zero: -2.9 gives -2. Grid sampling and features both depend on these exact results.
int RoundTwoStep(double v) {
    double y = v * 100;
    if (std::fmod(std::trunc(y), 10) > 5)
        y = y + 10;
    y = y / 10;
    if (std::fmod(std::trunc(y), 10) > 5)
        y = y + 10;
    y = y / 10;
    return static_cast<int>(std::trunc(y));
}

int CPictureInterface::Pixel(int x, int y) const {
    const int ix = m_left + x;
    const int iy = m_top + y;
    // A point outside the window reads as -1, while one inside the window but off the image reads
    // as 0.
    if (m_image == nullptr || ix < m_left || ix > m_right || iy < m_top || iy > m_bottom)
        return -1;
    return InkAt(m_image, ix, iy);
}

int CPictureInterface::Width() const {
    // At least 1 even for an empty window, so that callers can divide by it.
    return std::max(1, m_right - m_left);
}

int CPictureInterface::Height() const {
    return std::max(1, m_bottom - m_top);
}

CNormalizedPictureInterface::CNormalizedPictureInterface() {
    std::fill(std::begin(m_grid), std::end(m_grid), 0);
}

int CNormalizedPictureInterface::Pixel(int x, int y) const {
    if (!m_normalized)
        return CPictureInterface::Pixel(x, y);
    // The cast turns a negative coordinate into a huge value, so one comparison covers both ends.
    if (static_cast<unsigned>(x) >= kGridSize || static_cast<unsigned>(y) >= kGridSize)
        return -1;
    return m_grid[x * kGridSize + y];
}

int CNormalizedPictureInterface::Width() const {
    return m_normalized ? kGridSize : CPictureInterface::Width();
}

int CNormalizedPictureInterface::Height() const {
    return m_normalized ? kGridSize : CPictureInterface::Height();
}

// Only the size comes from rect; x and y place the window in the image. rect's right and bottom
// are exclusive, m_right and m_bottom inclusive: a rect from 10 to 30 placed at x = 5 covers
// columns 5..24.
void CNormalizedPictureInterface::AttachWindow(const CImage* image, const TRect& rect, int x, int y) {
    m_image = image;
    m_windowWidth = rect.right - rect.left;
    m_windowHeight = rect.bottom - rect.top;
    m_left = x;
    m_top = y;
    m_right = x + m_windowWidth - 1;
    m_bottom = y + m_windowHeight - 1;
}

void CNormalizedPictureInterface::Attach(const CImage* image, const TRect& rect, int x, int y) {
    AttachWindow(image, rect, x, y);
    // Trimming must come first, because Normalize takes its centre and scale from the window that
    // remains.
    TrimThinRows();
    Normalize(0);
}

void CNormalizedPictureInterface::AttachStretched(const CImage* image, const TRect& rect, int x, int y) {
    AttachWindow(image, rect, x, y);
    Stretch();
}

void CNormalizedPictureInterface::TrimThinRows() {
    // A row is thin with at most k black pixels, a tenth of the span but no more than 3: a span of
    // 20 allows 2, one of 40 allows 3.
    const int k = std::min(3, RoundTwoStep(0.1 * (m_right - m_left)));
    const auto isThin = [&](int row) {
        int black = 0;
        for (int column = m_left; column <= m_right; ++column)
            if (m_image == nullptr || InkAt(m_image, column, row) != 0)
                ++black;
        return black <= k;
    };
    int leading = 0;
    for (int row = m_top; row < m_bottom && isThin(row); ++row)
        ++leading;
    // The top moves only after the bottom scan, which stops at the original top. If every row is
    // thin, rows 0..9 end as top 9 and bottom -1, no source point is inside, and Normalize leaves
    // the grid white.
    const int top = m_top;
    for (int row = m_bottom; row >= top && isThin(row); --row)
        m_bottom = m_bottom - 1;
    m_top = m_top + leading;
}

bool CNormalizedPictureInterface::Normalize(int) {
    const bool mode = m_normalized;
    // The measurements below need raw pixels and the raw size, so grid mode is off until the
    // caller's mode is restored at the end.
    m_normalized = false;
    const int w = Width();
    const int h = Height();

    // Moments, each divided by the window's area first.
    double m00 = 0;
    double m10 = 0;
    double m01 = 0;
    const double area = static_cast<double>(w) * h;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (Pixel(x, y) == 1) {
                m00 += 1;
                m10 += x;
                m01 += y;
            }
    m_centreX = 0;
    m_centreY = 0;
    if (m00 > 0) {
        // The area cancels on paper, but leaving it out could change the last bits of the quotient
        // and with them a borderline rounding.
        m_centreX = RoundTwoStep((m10 / area) / (m00 / area));
        m_centreY = RoundTwoStep((m01 / area) / (m00 / area));
    }

    int best = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (Pixel(x, y) == 1) {
                const int dx = m_centreX - x;
                const int dy = m_centreY - y;
                best = std::max(best, dx * dx + dy * dy);
            }
    const double d = std::sqrt(static_cast<double>(best));
    // The span reaches the farthest ink on both sides of the centre and serves both axes, so
    // proportions are kept. A farthest distance of 15.8 gives 2 * 15 + 2 = 32 source pixels over
    // 64 cells, a scale of 0.5.
    const int span = 2 * static_cast<int>(std::trunc(d)) + 2;
    m_scale = span / 64.0;

    for (int gx = 0; gx < kGridSize; ++gx) {
        // Cell 32 falls on the centre of gravity; at scale 0.5, cell 48 reads 8 columns to its
        // right.
        const int sx = m_left + m_centreX + RoundTwoStep((gx - 32) * m_scale);
        for (int gy = 0; gy < kGridSize; ++gy) {
            const int sy = m_top + m_centreY + RoundTwoStep((gy - 32) * m_scale);
            // Source points outside the window become white here, whereas StretchWindow makes them
            // black.
            const bool inside = sx >= m_left && sx <= m_right && sy >= m_top && sy <= m_bottom;
            m_grid[gx * kGridSize + gy] = m_image != nullptr && inside && InkAt(m_image, sx, sy) != 0 ? 1 : 0;
        }
    }
    m_normalized = mode;
    return true;
}

void CNormalizedPictureInterface::Stretch() {
    StretchWindow(m_grid, m_image, m_left, m_top, m_right, m_bottom, m_left, m_top);
}

CNormalizedPictureInterfaceOld::CNormalizedPictureInterfaceOld() {
    std::fill(std::begin(m_grid), std::end(m_grid), 0);
}

int CNormalizedPictureInterfaceOld::Pixel(int x, int y) const {
    if (m_normalized) {
        if (static_cast<unsigned>(x) >= kGridSize || static_cast<unsigned>(y) >= kGridSize)
            return -1;
        return m_grid[x * kGridSize + y];
    }
    const int ix = m_ownLeft + x;
    const int iy = m_ownTop + y;
    if (m_ownImage == nullptr || ix < 0 || ix > m_ownRight || iy < 0 || iy > m_ownBottom)
        return -1;
    return InkAt(m_ownImage, ix, iy);
}

int CNormalizedPictureInterfaceOld::Width() const {
    return m_normalized ? kGridSize : std::max(1, m_ownRight - m_ownLeft);
}

int CNormalizedPictureInterfaceOld::Height() const {
    return m_normalized ? kGridSize : std::max(1, m_ownBottom - m_ownTop);
}

// Takes the whole image as the window. A null image gives right and bottom -1, and StretchWindow
// then fills the grid with black. The grid is a snapshot: later changes to the image show up in it
// only after another Attach or Normalize.
void CNormalizedPictureInterfaceOld::Attach(const CImage* image, int) {
    m_ownImage = image;
    m_imageWidth = image != nullptr ? image->Width() : 0;
    m_imageHeight = image != nullptr ? image->Height() : 0;
    m_ownLeft = 0;
    m_ownTop = 0;
    m_ownRight = m_imageWidth - 1;
    m_ownBottom = m_imageHeight - 1;
    Normalize(0);
}

bool CNormalizedPictureInterfaceOld::Normalize(int) {
    StretchWindow(m_grid, m_ownImage, m_ownLeft, m_ownTop, m_ownRight, m_ownBottom, 0, 0);
    return true;
}

}  // namespace corv
