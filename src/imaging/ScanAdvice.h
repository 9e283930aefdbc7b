#pragma once
// What the scan dialog works out from a page between scans: the resolution that staff lines of a good size for
// recognition need, whether to ask the user to scan again, the crop rectangle drawn on the prescan as a frame
// in inches, and which edges of that rectangle a mouse press grabs.

#include "imaging/CScanSession.h"

namespace corv {

constexpr int kScanMinResolution = 150;
constexpr int kScanMaxResolution = 600;
constexpr int kPrescanResolution = 100;

// The resolution a page prescanned with staff lines `staffSpacing` pixels apart should be scanned at: staff
// lines 23 pixels apart at the final scan, in steps of 10, within 150..600. `current` when no spacing was found.
int ProposeResolutionFromPrescan(int staffSpacing, int current);

// After the first page of a run: when its staff spacing is far from the good one, the resolution to ask the
// user for. Two "Reset" answers in a row stop the question until it is next not needed.
class CResolutionAdvisor {
public:
    // The resolution to propose for a page scanned at `resolution` with staff lines `staffSpacing` pixels
    // apart, or 0 when nothing is to be asked.
    int Check(int staffSpacing, int resolution);
    // The user chose to scan the page again at the proposed resolution.
    void OnReset() { ++m_resets; }
    // The user kept the resolution.
    void OnIgnore() { m_resets = 0; }
    int ResetsInARow() const { return m_resets; }

private:
    int m_resets = 0;
};

// The crop rectangle drawn in a preview window of `clientWidth` x `clientHeight` pixels that shows a 100-dpi
// prescan reduced by `scale`, as a frame on the bed in inches (clamped to what the window shows).
CScanFrame CropRectToInches(int left, int top, int right, int bottom, int clientWidth, int clientHeight, int scale);

// Edges of a crop rectangle, as flags.
enum CropEdge : int {
    kCropEdgeNone = 0,
    kCropEdgeLeft = 1,
    kCropEdgeTop = 2,
    kCropEdgeRight = 4,
    kCropEdgeBottom = 8,
};

// How near to a side a press grabs it: 8 pixels, or a quarter of the smaller side on a small rectangle.
int CropGrabMargin(int left, int top, int right, int bottom);
// The edges of the rectangle (normalised) within the margin of the point.
int GrabCropEdges(int left, int top, int right, int bottom, int x, int y);

// The cursor shown over grabbed edges.
enum class CropCursor { Cross, SizeHorizontal, SizeVertical, SizeDiagonalDown, SizeDiagonalUp };
CropCursor CursorForEdges(int edges);

}  // namespace corv
