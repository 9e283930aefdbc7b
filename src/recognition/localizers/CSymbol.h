#pragma once
// The symbol verifiers: each decides whether one leftover box of ink on a stave is one particular small mark
// (a pedal mark, a dynamic) and collects the boxes it accepted until the page is handed over. The page
// localizer owns one verifier of each kind; the matcher that offers the boxes keeps, for each box, the verifier
// with the smallest answer. CPedalSymbol.h and CDynamicSymbol.h hold the two branches.

#include "recognition/localizers/CLocMgr.h"
#include "recognition/localizers/MarkReferences.h"

#include <array>
#include <optional>
#include <vector>

namespace corv {

class CPageLocalizer;
class CRleImage;
struct TRleRect;
struct TSystemTable;

// What the matcher measured of a candidate box: its moment invariants 1 to 6 times 1000, truncated, and its
// black pixels.
struct TSymbolFeatures {
    std::array<int, 6> invariants{};
    int black = 0;
};

class CSymbol : public CLocMgr {
public:
    static constexpr int kDefaultTolerance = 20;
    using TReferences = std::array<int, 6>;

    // A verifier that never accepts: no kind, no references.
    explicit CSymbol(CPageLocalizer& localizer) : m_localizer(localizer) {}
    // A verifier of kind `kindCode` measuring candidates against `references` and against the rows fitted to the
    // music fonts for its kind.
    CSymbol(CPageLocalizer& localizer, int kindCode, const TReferences& references, int tolerance);

    // The page's stave table, set by the matcher before the first test; not owned.
    void SetStaves(const TSystemTable* staves) { m_staves = staves; }
    // -1 when `box` (page pixels, right and bottom exclusive) on stave `stave` is not this symbol; else the
    // feature distance to the references, truncated: the smaller, the better the match.
    virtual int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const;

    int KindCode() const { return m_kindCode; }
    int Tolerance() const { return m_tolerance; }
    const TReferences& References() const { return m_references; }
    // The feature distance to `references`.
    static double Distance(const TSymbolFeatures& features, const TReferences& references);

protected:
    // What the tests of a box read: the page image, the stave's staff space and the box's width and height.
    struct TCandidate {
        const CRleImage& image;
        double sp;
        int w;
        int h;
    };
    // None (and the caller rejects the box) when the page has no image, the stave is not in the table or the
    // box does not lie wholly in the image.
    std::optional<TCandidate> Candidate(const TRect32& box, int stave) const;
    // The y of stave `stave`'s top line at x.
    int TopLineAt(int stave, int x) const;
    // The distance to the nearest of this verifier's references and the rows fitted for its kind.
    double Distance(const TSymbolFeatures& features) const;

private:
    CPageLocalizer& m_localizer;
    const TSystemTable* m_staves = nullptr;
    int m_kindCode = 0;
    TReferences m_references{};
    std::span<const TMarkReferences> m_fitted;
    int m_tolerance = kDefaultTolerance;
};

// A profile of a box of the page: per row (or per column) its black pixels, with the least and the most.
struct TBoxProfile {
    std::vector<int> counts;
    int min = 0;
    int max = 0;
    int mean = 0;
};
// A box that does not lie wholly in the image reads one zero per row (column), min, max and mean 0.
TBoxProfile RowProfileOf(const CRleImage& image, const TRect32& box);
TBoxProfile ColumnProfileOf(const CRleImage& image, const TRect32& box);

}  // namespace corv
