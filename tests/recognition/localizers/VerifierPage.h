#pragma once
// A drawn page for the verifier tests: the one-stave page (COneStavePage: spacing 20, top line at row 200, over
// columns 50 .. 550 of a 600 by 600 page), its stave table and a page localizer serving the page image. Shapes are
// drawn in boxes of the page; Build() makes the image after drawing.

#include "COneStavePage.h"
#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSymbol.h"

#include <optional>
#include <vector>

namespace corv::test {

struct CVerifierPage : COneStavePage {
    void Build() {
        image.emplace(BuildImage(bitmap));
        localizer.SetPageImage(&*image);
    }
    // The black pixels of `box`, as the matcher counts them.
    int Black(const TRect32& box) const {
        int n = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                n += bitmap.Get(x, y) ? 1 : 0;
        return n;
    }
    // Features that match `references` exactly, with `offset` added to the first invariant.
    TSymbolFeatures Features(const CSymbol::TReferences& references, const TRect32& box, int offset = 0) const {
        TSymbolFeatures f;
        f.invariants = references;
        f.invariants[0] += offset;
        f.black = Black(box);
        return f;
    }
    // Ink at rectangles given relative to `box`.
    void Draw(const TRect32& box, const std::vector<TRect32>& ink) {
        for (const TRect32& r : ink)
            bitmap.Fill(box.left + r.left, box.top + r.top, box.left + r.right, box.top + r.bottom);
    }
    // A band `width` pixels wide from the box's top right to its bottom left.
    void DrawBand(const TRect32& box, int width) {
        const int w = box.right - box.left;
        const int h = box.bottom - box.top;
        for (int i = 0; i < h; ++i) {
            const int x0 = (w - width) * (h - 1 - i) / (h - 1);
            bitmap.Fill(box.left + x0, box.top + i, box.left + x0 + width, box.top + i + 1);
        }
    }

    std::optional<CRleImage> image;
    CPageLocalizer localizer;
};

}  // namespace corv::test
