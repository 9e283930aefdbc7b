#pragma once
// A window of page pixels for the profiles of page analysis, in ints so that a window may compute past the page,
// and the profiles over one. Plain values; whoever holds one owns it.

#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CRleImage;

// Right and bottom exclusive.
struct TWindow {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// 1 when the window is not empty and lies inside a page of this size.
bool InsideImage(const TWindow& window, int width, int height);
TRleRect ToRect(const TWindow& window);

// A row or column profile of a window with its smallest, largest and rounded mean count.
struct TProfile {
    std::vector<int> counts;
    int min = 0;
    int max = 0;
    int mean = 0;
};

// The profile of the window along its rows (a count per row) or its columns. A window that is empty or leaves
// the page gives a profile of zeros as long as the window (none when it is empty) and false.
bool RowProfile(const CRleImage& image, const TWindow& window, TProfile& profile);
bool ColumnProfile(const CRleImage& image, const TWindow& window, TProfile& profile);

}  // namespace corv
