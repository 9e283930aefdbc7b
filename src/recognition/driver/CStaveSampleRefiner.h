#pragma once
// Sample refinement: once every stave of a page is in the system table, each entry is corrected against the
// image. The line ys of its samples move onto the middle of the printed lines, the left and right ends are
// re-derived from column profiles so that a bracket or a final barline stays outside the stave, and a heavy
// stroke at the right end is located. Holds references to the page's image; its profile buffer lives as long
// as the refiner.

#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/driver/TWindow.h"

namespace corv {

class CRleImage;

class CStaveSampleRefiner {
public:
    CStaveSampleRefiner(const CRleImage& image, const TPageScale& scale);

    // Refines every entry of the table (the table's cursor follows the entries).
    void RefineStaveSamples(TSystemTable& table);
    // Moves the first five line ys of the sample onto the bands of `rows`, the row profile of a window whose
    // top row is `top`; `maximum` is the profile's largest count.
    void RefineSampleLines(int top, int maximum, int spacing, TStaveSample& sample, const TProfile& rows) const;
    // Column profile of the window at the left end: a tall stroke, white, then ink moves the left x to the ink.
    void FixLeftEnd(const TWindow& window, int maximum, TStaveEntry& entry, const TProfile& columns) const;
    // Column profile of the window at the right end: the stave's right x before a tall stroke. The right x.
    int FixRightEnd(const TWindow& window, int maximum, TStaveEntry& entry, const TProfile& columns) const;
    // A heavy vertical stroke at the right end (values 17 and 18); `reach` widens the window to the right.
    // 1 when one was found.
    int AnalyseRightEnd(TStaveEntry& entry, int reach);
    // Drops every sample whose x does not lie right of the one before; the right x becomes the last sample's x.
    static void RemoveNonIncreasingSamples(TSystemTable& table);

private:
    void RefineEntry(TStaveEntry& entry);

    const CRleImage& m_image;
    TPageScale m_scale;
    TProfile m_profile;
};

}  // namespace corv
