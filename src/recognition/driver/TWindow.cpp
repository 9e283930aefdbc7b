// Profiles over page windows that may leave the page.

#include "recognition/driver/TWindow.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>

namespace corv {

bool InsideImage(const TWindow& w, int width, int height) {
    return w.left >= 0 && w.left < w.right && w.right <= width && w.top >= 0 && w.top < w.bottom && w.bottom <= height;
}

// Narrows without a range check, so Profile calls it only once InsideImage has accepted the
// window.
TRleRect ToRect(const TWindow& w) {
    return TRleRect{static_cast<std::int16_t>(w.left), static_cast<std::int16_t>(w.top),
                    static_cast<std::int16_t>(w.right), static_cast<std::int16_t>(w.bottom)};
}

namespace {

bool Profile(const CRleImage& image, const TWindow& window, bool rows, TProfile& profile) {
    // The check has to come before ToRect: a right end of 70000 would wrap to 4464 and could look
    // like a valid column.
    if (!InsideImage(window, image.Width(), image.Height())) {
        const int length = rows ? window.bottom - window.top : window.right - window.left;
        // Replaces whatever an earlier use left in the profile, so one TProfile can serve many
        // windows. A row profile from top -5 to bottom 20 gets 25 zeros; an inverted window has a
        // negative length, which is raised to 0.
        profile.counts.assign(std::max(0, length), 0);
        profile.min = profile.max = profile.mean = 0;
        return false;
    }
    if (rows)
        image.RowProfile(ToRect(window), profile.min, profile.max, profile.mean, profile.counts);
    else
        image.ColumnProfile(ToRect(window), profile.min, profile.max, profile.mean, profile.counts);
    return true;
}

}  // namespace

bool RowProfile(const CRleImage& image, const TWindow& window, TProfile& profile) {
    return Profile(image, window, true, profile);
}

bool ColumnProfile(const CRleImage& image, const TWindow& window, TProfile& profile) {
    return Profile(image, window, false, profile);
}

}  // namespace corv
