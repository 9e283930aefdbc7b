// The verifier base: the feature distance and the page a verifier's tests read.

#include "recognition/localizers/CSymbol.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corv {

// Measures how far a candidate box's six moment invariants lie from the reference sets of one mark
// kind, and gives derived verifiers the page data their own tests read. The constructor picks the
// fitted rows of its kind once, and the protected distance then takes the nearest set. Candidate
// checks box and stave before a test goes on to TopLineAt or the profiles. The stave table must be
// set before that.
CSymbol::CSymbol(CPageLocalizer& localizer, int kindCode, const TReferences& references, int tolerance)
    : m_localizer(localizer), m_kindCode(kindCode), m_references(references), m_tolerance(tolerance) {
    const std::span<const TMarkReferences> rows = FittedMarkReferences();
    const auto first =
        std::find_if(rows.begin(), rows.end(), [kindCode](const auto& r) { return r.kindCode == kindCode; });
    // Only the first unbroken run of the kind is taken, so the table must keep the rows of one
    // kind together. A kind without rows gives an empty span, leaving the verifier its own
    // references alone.
    const auto last = std::find_if(first, rows.end(), [kindCode](const auto& r) { return r.kindCode != kindCode; });
    m_fitted = rows.subspan(static_cast<std::size_t>(first - rows.begin()), static_cast<std::size_t>(last - first));
}

int CSymbol::TestCandidate(const TRect32&, int, const TSymbolFeatures&) const {
    return -1;
}

// Euclidean, with all six invariants weighing the same: differences of 3 and 4 with the rest equal
// give 5. The black pixel count plays no part.
double CSymbol::Distance(const TSymbolFeatures& features, const TReferences& references) {
    double sum = 0;
    for (std::size_t k = 0; k < references.size(); ++k) {
        const double d = static_cast<double>(features.invariants[k]) - references[k];
        sum += d * d;
    }
    return std::sqrt(sum);
}

double CSymbol::Distance(const TSymbolFeatures& features) const {
    double nearest = Distance(features, m_references);
    for (const TMarkReferences& row : m_fitted)
        nearest = std::min(nearest, Distance(features, row.references));
    return nearest;
}

std::optional<CSymbol::TCandidate> CSymbol::Candidate(const TRect32& box, int stave) const {
    const CRleImage* image = m_localizer.PageImage();
    if (!image || !m_staves || stave < 0 || stave >= m_staves->count)
        return std::nullopt;
    const int spacing = m_staves->entries[static_cast<std::size_t>(stave)].spacing;
    // Right and bottom are exclusive, so they may equal the image's width and height. Refusing a
    // spacing of 0 keeps `sp` positive for the tests.
    if (spacing <= 0 || box.left < 0 || box.top < 0 || box.right > image->Width() || box.bottom > image->Height() ||
        box.right <= box.left || box.bottom <= box.top)
        return std::nullopt;
    return TCandidate{*image, static_cast<double>(spacing), box.right - box.left, box.bottom - box.top};
}

// Checks neither the table nor the index; call it only for a stave that Candidate has accepted.
int CSymbol::TopLineAt(int stave, int x) const {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, m_staves->entries[static_cast<std::size_t>(stave)]);
    return lines.y[0];
}

namespace {

// The image leaves the counts as they were for a box that does not lie wholly in it: such a box reads one zero
// per row (or column), never what an earlier profile left.
TBoxProfile Zeros(int n) {
    TBoxProfile p;
    // An inverted box gives a negative n, which would turn into a huge size without the clamp.
    p.counts.assign(static_cast<std::size_t>(std::max(0, n)), 0);
    return p;
}

bool InImage(const CRleImage& image, const TRect32& box) {
    return box.left >= 0 && box.top >= 0 && box.left < box.right && box.top < box.bottom &&
           box.right <= image.Width() && box.bottom <= image.Height();
}

}  // namespace

TBoxProfile RowProfileOf(const CRleImage& image, const TRect32& box) {
    if (!InImage(image, box))
        return Zeros(box.bottom - box.top);
    TBoxProfile p;
    image.RowProfile(RectToRleRect(box), p.min, p.max, p.mean, p.counts);
    return p;
}

TBoxProfile ColumnProfileOf(const CRleImage& image, const TRect32& box) {
    if (!InImage(image, box))
        return Zeros(box.right - box.left);
    TBoxProfile p;
    image.ColumnProfile(RectToRleRect(box), p.min, p.max, p.mean, p.counts);
    return p;
}

}  // namespace corv
