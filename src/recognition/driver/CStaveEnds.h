#pragma once
// Stave ends: checks a stave's left or right end against the image (every line must show as a band of black
// rows at the end, and the end must not lie in the middle of continuing lines), moves the end outward when the
// lines reach farther, and writes the common end point into every line. Holds references to the page's image;
// its projection buffer grows with the windows it profiles.

#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TStaveRecord.h"
#include "recognition/driver/TWindow.h"

#include <vector>

namespace corv {

class CRleImage;

class CStaveEnds {
public:
    CStaveEnds(const CRleImage& image, const TPageScale& scale);

    // Mode 0: plain check; mode 1: ImproveEnds first. Side 0 = left, 1 = right. 0 when the end is confirmed (or
    // moved), a positive value when the check failed.
    int ReachStaveEnds(TStaveRecord& record, int mode, int side);
    // Looks for a white gap across the stave in the window and places the end there: 1 and the end x written
    // out; 0 (the window's right edge written out) when there is no gap. Narrows the window.
    int ImproveEnds(TStaveRecord& record, int& end, TWindow& window, int side);
    // A line's band of rows around row start + s/2 of the profile: its height (0 when none); start becomes the
    // band's first row and peak its largest count.
    int FindLineBand(int& start, int& peak, int s, int maximum, int floor, const std::vector<int>& profile) const;
    // The inner edge of the first near-white stretch of columns from index `position` (side 0 scans from the
    // mirrored index towards 0, side 1 towards the end); -1 when there is none.
    int FindWhiteStretch(int position, int count, int side, const std::vector<int>& profile) const;

private:
    const CRleImage& m_image;
    TPageScale m_scale;
    std::vector<int> m_projection;  // sized by the profiles from the page's windows
};

}  // namespace corv
