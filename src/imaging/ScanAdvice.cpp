/*
 * Helps choose scan settings: it derives a resolution from the measured distance of staff lines
 * and handles the crop frame drawn over the prescan. The resolution half rests on spacing growing
 * in proportion to resolution. In the crop half, CropGrabMargin sets how near the mouse must be,
 * GrabCropEdges turns a position into edge flags, and CursorForEdges turns those flags into a
 * cursor.
 */
#include "imaging/ScanAdvice.h"

#include <algorithm>
#include <cstdlib>

namespace corv {
namespace {

constexpr int kGoodStaffSpacing = 23;  // pixels between staff lines that recognition reads best
constexpr int kSpacingTolerance = 4;
constexpr int kSameResolution = 11;  // proposals nearer than this to the resolution are not worth a question
constexpr int kGrabMargin = 8;

}  // namespace

int ProposeResolutionFromPrescan(int staffSpacing, int current) {
    if (staffSpacing <= 0)
        return current;
    // The division by 10 and multiplication by 10 round down to a multiple of ten.
    const int proposal = kGoodStaffSpacing * kPrescanResolution / staffSpacing / 10 * 10;
    return std::clamp(proposal, kScanMinResolution, kScanMaxResolution);
}

int CResolutionAdvisor::Check(int staffSpacing, int resolution) {
    if (staffSpacing <= 0 || std::abs(staffSpacing - kGoodStaffSpacing) <= kSpacingTolerance)
        return 0;
    // At resolution 300 a spacing of 15 gives 6900 / 15 = 460, before the upper limit. Results
    // under 150 become the minimum resolution.
    const int tens = resolution * kGoodStaffSpacing / staffSpacing / 10;
    const int proposal = tens > 14 ? std::min(tens * 10, kScanMaxResolution) : kScanMinResolution;
    // With m_resets above 1 the proposal is withheld once and the count starts again; the early
    // return above leaves the count alone.
    if (std::abs(proposal - resolution) < kSameResolution || m_resets > 1) {
        m_resets = 0;
        return 0;
    }
    return proposal;
}

CScanFrame CropRectToInches(int left, int top, int right, int bottom, int clientWidth, int clientHeight, int scale) {
    if (clientWidth <= 0 || clientHeight <= 0)
        return {};
    const double shownWidth = static_cast<double>(clientWidth) * scale / kPrescanResolution;
    const double shownHeight = static_cast<double>(clientHeight) * scale / kPrescanResolution;
    // Measured from the middle of the view. For an odd client width the integer centre lies half a
    // pixel to the right, so x = 0 comes out slightly negative, which the limit at 0 catches.
    const auto across = [&](int x) { return shownWidth / 2 + (x - (clientWidth + 1) / 2) * shownWidth / clientWidth; };
    const auto down = [&](int y) {
        return shownHeight / 2 + (y - (clientHeight + 1) / 2) * shownHeight / clientHeight;
    };
    return {std::max(0.0, across(left)), std::max(0.0, down(top)), std::min(shownWidth, across(right)),
            std::min(shownHeight, down(bottom))};
}

int CropGrabMargin(int left, int top, int right, int bottom) {
    const int smaller = std::min(std::abs(right - left), std::abs(bottom - top));
    // A quarter of the smaller side, up to 8: side 31 gives 7, side 32 gives 8. The grab zones of
    // opposite edges thus stay apart on small frames.
    return smaller / 4 * 4 > 28 ? kGrabMargin : smaller / 4;
}

int GrabCropEdges(int left, int top, int right, int bottom, int x, int y) {
    // A frame dragged backwards is put in order first, so the flags name edges as seen on the
    // screen, not the arguments.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right && top == bottom)
        return kCropEdgeNone;
    const int margin = CropGrabMargin(left, top, right, bottom);
    const bool acrossSpan = x >= left - margin && x <= right + margin;
    const bool downSpan = y >= top - margin && y <= bottom + margin;
    // For a frame 0..100 by 0..40 the margin is 8, and the point (103, 38) grabs right and bottom,
    // which CursorForEdges shows as SizeDiagonalDown.
    int edges = kCropEdgeNone;
    if (downSpan && std::abs(x - left) <= margin)
        edges |= kCropEdgeLeft;
    else if (downSpan && std::abs(x - right) <= margin)
        edges |= kCropEdgeRight;
    if (acrossSpan && std::abs(y - top) <= margin)
        edges |= kCropEdgeTop;
    else if (acrossSpan && std::abs(y - bottom) <= margin)
        edges |= kCropEdgeBottom;
    return edges;
}

CropCursor CursorForEdges(int edges) {
    const bool horizontal = (edges & (kCropEdgeLeft | kCropEdgeRight)) != 0;
    const bool vertical = (edges & (kCropEdgeTop | kCropEdgeBottom)) != 0;
    if (horizontal && vertical) {
        const bool down = ((edges & kCropEdgeLeft) && (edges & kCropEdgeTop)) ||
                          ((edges & kCropEdgeRight) && (edges & kCropEdgeBottom));
        return down ? CropCursor::SizeDiagonalDown : CropCursor::SizeDiagonalUp;
    }
    if (horizontal)
        return CropCursor::SizeHorizontal;
    if (vertical)
        return CropCursor::SizeVertical;
    return CropCursor::Cross;
}

}  // namespace corv
