/*
 * Picks the radio mark for a score window's pane menu from the pane count and the first pane's
 * share.
 */
#include "app/shell/ViewPanes.h"

namespace corv {

namespace {

constexpr double kLowShare = 0.2;
constexpr double kHighShare = 0.8;

}  // namespace

bool IsViewPanesItemMarked(int command, bool stacked, int paneCount, double firstShare) {
    const bool two = paneCount == 2;
    // Both tests are strict, so with two panes a share of exactly 0.2 or 0.8 marks no item.
    const bool firstSmall = firstShare < kLowShare;
    const bool firstLarge = firstShare > kHighShare;
    switch (command) {
        case kCmdViewImageAndScore:
            return two && firstShare > kLowShare && firstShare < kHighShare;
        case kCmdViewImageOnly:
            // The image comes first only when stacked: a share of 0.9 then means image only,
            // otherwise score only.
            return two && (stacked ? firstLarge : firstSmall);
        case kCmdViewScoreOnly:
            return !two || (stacked ? firstSmall : firstLarge);
        default:
            return false;
    }
}

}  // namespace corv
