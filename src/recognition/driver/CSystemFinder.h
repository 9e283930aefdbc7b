#pragma once
// Systems and page skew: after the staves of a page are in the system table, decides which staves belong to one
// system (joined at their left ends by a bracket, brace or system barline; a barline across the gap at their
// right ends confirms the join), normalises pages of two-stave systems, separates two systems printed side by
// side on the same lines of the page, and measures how much the staves drift, so that a skewed page can be
// straightened and analysed again. Holds references to the page's image; its profile buffer lives as long as
// the finder.
//
// Defined in CSystemFinder.cpp: the left-end and right-end joins and the pairing. CSystemFinderPage.cpp: the
// side-by-side split and the skew indicator.

#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/driver/TWindow.h"

#include <string>

namespace corv {

class CRleImage;

// Pair flags (value 1).
constexpr int kPairBarlineConfirmed = 2;
constexpr int kPairJoinedBelow = 4;
constexpr int kPairJoinedAbove = 8;
constexpr int kPairAssumed = 0x10;

// Split flags (value 20).
constexpr int kSplitLeftPart = 1;
constexpr int kSplitLeftFirst = 2;
constexpr int kSplitLeftLast = 4;
constexpr int kSplitRightPart = 0x10;
constexpr int kSplitRightFirst = 0x20;
constexpr int kSplitRightLast = 0x40;

class CSystemFinder {
public:
    CSystemFinder(const CRleImage& image, const TPageScale& scale);

    // System flags, pair flags and left connections of every entry; moves left and right xs onto the marks that
    // join the staves. False when a gap window is as wide as the page (ErrorText() says so).
    bool GetSystems(TSystemTable& table);
    // Scanning the window's profile from its last column leftwards while the counts are at least `threshold`:
    // the x of the first column below it; the window's left - 1 when there is none.
    static int RightmostColumnBelow(int threshold, const TWindow& window, const TProfile& profile);
    // The same, stopping at the first column whose count is at least `threshold`.
    static int RightmostColumnAtLeast(int threshold, const TWindow& window, const TProfile& profile);
    // On a page of two-stave systems, marks every pair joined at the right ends when most of them were.
    static void PairStaves(TSystemTable& table);
    // Splits every system that holds two systems side by side into two groups of entries. 1 when done
    // looking (whether or not it split).
    int SplitSideBySideSystems(TSystemTable& table);
    // The page's skew indicator (also written to the table's header): the mean horizontal run per pixel of
    // drift of the staves, positive when they fall to the right, negative when they rise, 0 when straight.
    int ComputeSkewIndicator(TSystemTable& table) const;

    // Whether the window holds a free vertical stroke (a barline piece, not a stem with its head or a symbol
    // touching it): 1 accept, 0 reject, -1 or -2 when something touches the stroke. `reference` is the spacing
    // the side strips are measured against.
    int CheckVerticalStroke(const TStaveEntry& entry, const TWindow& window, int reference);

    const std::string& ErrorText() const { return m_error; }

private:
    void JoinLeftEnds(TSystemTable& table);
    bool JoinPairs(TSystemTable& table);
    void ConfirmRightEnds(TSystemTable& table);
    int Profile(const TWindow& window);  // column profile into m_profile; its maximum

    const CRleImage& m_image;
    TPageScale m_scale;
    TProfile m_profile;
    std::string m_error;
};

}  // namespace corv
