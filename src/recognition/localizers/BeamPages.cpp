// One beam of the page: its stem references and its line operations.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/localizers/CLocMgrBeam.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace corv {

namespace {

// Holds a beam as the upper edge of a sloping bar, from (x0, y0) to (x1, y1), with a thickness,
// and a packed list of the stems attached to it. The list stores only stave, stem and end numbers,
// end 0 being the stem's top and 1 its bottom; the stems themselves stay in the stem tables.
// MatchStem tells whether a stem box fits the beam and by which end, leaving it to the caller to
// add the reference. Join takes a second piece of line into this one once position, slope and ink
// agree.
std::int16_t To16(int value) {
    return static_cast<std::int16_t>(std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

// Values outside 16 bits are pinned to the limit, 40000 becoming 32767, instead of wrapping to a
// negative coordinate.
TRleRect ToRle(const TRect32& r) {
    return {To16(r.left), To16(r.top), To16(r.right), To16(r.bottom)};
}

int RoundHalfUp(double v) {
    return static_cast<int>(v + 0.5);
}

}  // namespace

// The column may lie beyond the known point on either side. At slope 0.1, 25 columns to the right
// give 2.5, rounded to 3 rows.
int LineYAtFrom(int x, int px, int py, double slope) {
    return RoundHalfUp((x - px) * slope) + py;
}

// The distance is vertical, taken at column ax, not perpendicular to the line. With slope 0.1, ax
// 20 right of bx, by 100 and ay 105, the line is at 102 and the result 3.
int PointLineDistance(int ax, int ay, int bx, int by, double slope) {
    return std::abs(RoundHalfUp((ax - bx) * slope) + by - ay);
}

// A null table raises the same exception as a stave number out of range. The reference points into
// the table, so the beam owns no stem.
CLocStem& StemOfStave(const std::vector<CStemTable*>& tables, int stave, int stem) {
    if (stave < 0 || static_cast<std::size_t>(stave) >= tables.size() || !tables[static_cast<std::size_t>(stave)])
        throw CLocExc_BadNumStave(stave);
    return tables[static_cast<std::size_t>(stave)]->GetStem(stem);
}

// Both flags return to 1, the state in which AddStemRef applies no stave rule.
void CLocBeamPage::ClearStems() {
    stemCount = 0;
    previousStemCount = 0;
    stems.fill(TBeamStemRef{});
    crossStave = 1;
    secondLink = 1;
}

void CLocBeamPage::GetStemRef(int i, int& stave, int& stem, int& end) const {
    if (i < 0 || i >= stemCount)
        throw CLocExc_BadNumStem(i);
    const TBeamStemRef& ref = stems[static_cast<std::size_t>(i)];
    stave = ref.stave;
    stem = ref.stem;
    end = ref.end;
}

// Overwrites an existing reference only; the list grows through AddStemRef alone.
void CLocBeamPage::SetStemRef(int i, int stave, int stem, int end) {
    if (i < 0 || i >= stemCount)
        throw CLocExc_BadNumStem(i);
    stems[static_cast<std::size_t>(i)] = {stave, stem, end};
}

// Returns 0 when the list is full or the stave is refused, and does not look for duplicates;
// MergeStems asks HasStem first.
int CLocBeamPage::AddStemRef(int stave, int stem, int end) {
    if (stemCount >= kStems)
        return 0;
    if (stemCount > 0 && !(crossStave == 1 && secondLink == 1)) {
        // The staves the references span: the lowest, the highest and the one met between them.
        int lo = stems[0].stave;
        int hi = lo;
        int mid = lo;
        // For staves 0, 1, 2 in this order, hi moves to 1 and then 2, leaving mid at 1. For 2, 0,
        // 1 the last falls between the two and becomes mid.
        for (int k = 1; k < stemCount; ++k) {
            const int s = stems[static_cast<std::size_t>(k)].stave;
            if (s < lo) {
                lo = s;
            } else if (s > hi) {
                mid = hi;
                hi = s;
            } else if (lo < s && s < hi) {
                mid = s;
            }
        }
        // True only when three different staves are already referenced; a stave outside their
        // range is then refused.
        const bool spans = lo < mid && mid < hi;
        if (spans && (stave < lo || stave > hi))
            return 0;
        if (stave < mid && mid < hi && crossStave == 0)
            return 0;
        // With crossStave 0 only stave mid is accepted. While the references share one stave, mid
        // is that stave.
        if (stave != mid && crossStave == 0)
            return 0;
    }
    stems[static_cast<std::size_t>(stemCount++)] = {stave, stem, end};
    return 1;
}

int CLocBeamPage::HasStem(int stave, int stem) const {
    for (int k = 0; k < stemCount; ++k)
        if (stems[static_cast<std::size_t>(k)].stave == stave && stems[static_cast<std::size_t>(k)].stem == stem)
            return 1;
    return 0;
}

int CLocBeamPage::HasStemEnd(int stave, int stem, int end) const {
    for (int k = 0; k < stemCount; ++k) {
        const TBeamStemRef& ref = stems[static_cast<std::size_t>(k)];
        if (ref.stave == stave && ref.stem == stem && ref.end == end)
            return 1;
    }
    return 0;
}

// Later references move down one place, keeping their order, so an index held by a caller then
// names the next stem.
void CLocBeamPage::RemoveStemRef(int i) {
    if (i < 0 || i >= stemCount)
        throw CLocExc_BadNumStem(i);
    for (int k = i; k + 1 < stemCount; ++k)
        stems[static_cast<std::size_t>(k)] = stems[static_cast<std::size_t>(k + 1)];
    TBeamStemRef& freed = stems[static_cast<std::size_t>(--stemCount)];
    freed.stave = -1;
    freed.stem = -1;
}

void CLocBeamPage::SortStemRefs() {
    if (stemCount < 2)
        return;
    for (int i = 0; i < stemCount; ++i) {
        int best = i;
        for (int k = i + 1; k < stemCount; ++k) {
            const TBeamStemRef& a = stems[static_cast<std::size_t>(k)];
            const TBeamStemRef& b = stems[static_cast<std::size_t>(best)];
            // Staves ascend but stems within a stave descend: (1,2), (0,3), (0,5) becomes (0,5),
            // (0,3), (1,2).
            if (a.stave < b.stave || (a.stave == b.stave && a.stem > b.stem))
                best = k;
        }
        std::swap(stems[static_cast<std::size_t>(i)], stems[static_cast<std::size_t>(best)]);
    }
}

// A stem already referenced keeps its present end. The result is the other beam's count, not the
// number added, as AddStemRef may refuse some.
int CLocBeamPage::MergeStems(const CLocBeamPage& other) {
    for (int k = 0; k < other.stemCount; ++k) {
        const TBeamStemRef& ref = other.stems[static_cast<std::size_t>(k)];
        if (!HasStem(ref.stave, ref.stem))
            AddStemRef(ref.stave, ref.stem, ref.end);
    }
    return other.stemCount;
}

CLocStem& CLocBeamPage::GetStem(int i, const std::vector<CStemTable*>& tables) const {
    int stave = 0;
    int stem = 0;
    int end = 0;
    GetStemRef(i, stave, stem, end);
    return StemOfStave(tables, stave, stem);
}

int CLocBeamPage::GetMajority(int& stave, int& bottom) const {
    if (stemCount <= 0)
        throw CLocExc_NoStemsInBeam();
    int best = 0;
    int tops = 0;
    for (int k = 0; k < stemCount; ++k) {
        const TBeamStemRef& ref = stems[static_cast<std::size_t>(k)];
        tops += ref.end == 0 ? 1 : 0;
        int n = 0;
        for (int m = 0; m < stemCount; ++m)
            n += stems[static_cast<std::size_t>(m)].stave == ref.stave ? 1 : 0;
        // The strict comparison lets the stave listed first win a tie.
        if (n > best) {
            best = n;
            stave = ref.stave;
        }
    }
    // An equal split of tops and bottoms counts as bottom.
    bottom = stemCount - tops >= tops ? 1 : 0;
    return bottom;
}

int CLocBeamPage::MatchStem(const TRect32& rect, int tolerance, int& end, const CStaveParams& params,
                            const CRleImage& image) const {
    const int left = rect.left;
    const int right = rect.right - 1;
    const int top = rect.top;
    const int bottom = rect.bottom - 1;
    if (left > x1 + tolerance || right < x0 - tolerance)
        return 0;
    // The beam's upper edge at the stem's middle column, carried on along the slope when the stem
    // stands beyond an end.
    const int y = y0 + static_cast<int>((((left + right + 1) / 2) - x0) * slope + 0.5);
    const int height = params.staveHeight;
    // A twentieth of the stave height, rounded, but at least 4: height 100 gives 5, height 60
    // gives 4.
    const int g = std::max(4, (height + 10) / 20);
    const int o = std::abs(thickness);
    std::vector<int> buffer;
    if (left > x1 + g || right < x0 - g) {
        // The stem stands apart from the beam's end: the gap between them must be ink.
        const bool onRight = left > x1 + g;
        const int endY = onRight ? y1 : y0;
        TRect32 gap{onRight ? x1 + 1 : right + 1, std::min(y, endY), onRight ? left : x0, std::max(y, endY) + o + 1};
        params.ClampRect(gap);
        if (!IsFilled(gap, buffer, image))
            return 0;
    }
    const int a = (o + 1) / 2;
    // A stem shorter than the stave gets twice the slack on the side where it may overrun the
    // beam. With thickness 7, a is 4 and b is 8.
    int b = bottom - top + 1 < height ? 2 * a : a;
    if (top >= y - a && top <= y + o + b) {
        end = 0;
    } else if (bottom >= y - b && bottom <= y + o + a) {
        end = 1;
    } else if (top < y && y + o < bottom) {
        // The stem crosses the whole beam, so the end nearer the beam's middle is taken. For rows
        // 50 to 110, y 90 and thickness 6, the distances are 43 and 17, giving the bottom.
        end = o / 2 + y - top >= bottom - o / 2 - y ? 1 : 0;
    } else if (top > y + o + height || bottom < y - height) {
        return 0;
    } else {
        // The stem stops short of the line: the stripe of its columns up to the line must be ink.
        const bool below = top > y + o;  // the line lies above the stem
        end = below ? 0 : 1;
        const TRect32 stripe{left, below ? y + o + 1 : bottom + 1, right + 1, below ? top : y};
        const int rows = stripe.bottom - stripe.top;
        // White rows are tolerated up to b or a third of the stripe, whichever is more: with b 8
        // and 30 rows, 10 may be empty.
        b = std::max(b, (rows + 2) / 3);
        if (rows > 0) {
            int mn = 0;
            int mx = 0;
            int mean = 0;
            image.RowProfile(ToRle(stripe), mn, mx, mean, buffer);
            const auto empty = std::count(buffer.begin(), buffer.end(), 0);
            if (empty > b)
                return 0;
        }
    }
    const bool meets = y + o >= top && y <= bottom && left >= x0 && right <= x1;
    // A stem not plainly overlapping the beam must agree with the stems it has: if they all hang
    // by one end, only that end is accepted, and if both ends occur, either is.
    if (!meets) {
        int z = 0;
        for (int k = 0; k < stemCount; ++k)
            z += stems[static_cast<std::size_t>(k)].end == 0 ? 1 : 0;
        const bool bothEnds = stemCount > 0 && z > 0 && z < stemCount;
        if (!bothEnds && end != (z == 0 ? 1 : 0))
            return 0;
    }
    return 1;
}

void CLocBeamPage::SetEnds(int newX0, int newX1) {
    y0 = LineYAt(newX0);
    // Projected from the old right end, so x1 may change only afterwards. The slope stays as it
    // was.
    y1 = LineYAtFrom(newX1, x1, y1, slope);
    x0 = newX0;
    x1 = newX1;
}

// A beam one column wide keeps its old slope, avoiding a division by zero; the returned 0 tells
// the caller so.
int CLocBeamPage::UpdateSlope() {
    if (x1 != x0)
        slope = static_cast<double>(y1 - y0) / (x1 - x0);
    return x1 - x0;
}

bool CLocBeamPage::IsFilled(const TRect32& rect, std::vector<int>& buffer, const CRleImage& image) {
    const int width = rect.right - rect.left;
    // Too small a box to judge, an empty or inverted one included, counts as filled without the
    // image being read.
    const int height = rect.bottom - rect.top;
    if (width < 3 || height < 3)
        return true;
    int mn = 0;
    int mx = 0;
    int mean = 0;
    buffer.assign(static_cast<std::size_t>(height), 0);
    image.RowProfile(ToRle(rect), mn, mx, mean, buffer);
    const long black = std::accumulate(buffer.begin(), buffer.end(), 0L);
    // Five eighths of the pixels must be black, rounded: a box of 10 by 8 needs 50.
    return black >= (5L * width * height + 4) / 8;
}

// Returns 0 with this beam unchanged, since its fields are written only after the last test. After
// 1 it covers both pieces.
int CLocBeamPage::Join(const TBeamLine& other, int gap, const CStaveParams& params, const CRleImage& image) {
    const int t = std::abs(thickness);
    const int u = std::abs(other.thickness);
    if (x1 + gap < other.x0 || other.x1 + gap < x0)
        return 0;
    if (std::max(y0, y1) + t < std::min(other.y0, other.y1) || std::max(other.y0, other.y1) + u < std::min(y0, y1))
        return 0;
    // Neither may be less than half as thick as the other: 9 accepts 4 but not 3.
    if (u < t / 2 || t < u / 2 || !SlopesAgree(slope, other.slope))
        return 0;
    // The allowed offset follows this beam's thickness, 8 giving 7. Each piece's ends are measured
    // against the other's line, since the slopes may differ slightly.
    const int e = static_cast<int>(0.75 * t + 1.5);
    if (PointLineDistance(other.x0, other.y0, x0, y0, slope) > e ||
        PointLineDistance(other.x1, other.y1, x0, y0, slope) > e ||
        PointLineDistance(x0, y0, other.x0, other.y0, other.slope) > e ||
        PointLineDistance(x1, y1, other.x0, other.y0, other.slope) > e)
        return 0;
    if (other.x0 > x1 || other.x1 < x0) {
        // The gap between the nearer ends, from one end column to the other, must be ink.
        const bool otherRight = other.x0 > x1;
        const int la = otherRight ? x1 : other.x1;
        const int ra = otherRight ? other.x0 : x0;
        const int ly = otherRight ? y1 : other.y1;
        const int lt = otherRight ? t : u;
        const int ry = otherRight ? other.y0 : y0;
        const int rt = otherRight ? u : t;
        TRect32 fill{la, std::min(ly, ry), ra + 1, std::max(ly + lt, ry + rt)};
        // IsFilled would pass a box under 3 columns unread, so a narrow gap is widened to 5. For
        // ends at 100 and 101 the centre is 101 and the columns tested are 99 to 103.
        if (fill.right - fill.left <= 3) {
            const int centre = (fill.left + fill.right) / 2;
            fill.left = centre - 2;
            fill.right = centre + 3;
        }
        params.ClampRect(fill);
        std::vector<int> buffer;
        if (!IsFilled(fill, buffer, image))
            return 0;
    }
    // Called while the ends and thickness still describe this piece alone, before the other's are
    // taken over.
    BlendSlope(other);
    if (other.x0 < x0) {
        x0 = other.x0;
        y0 = other.y0;
    }
    if (other.x1 > x1) {
        x1 = other.x1;
        y1 = other.y1;
    }
    // The mean rounds up, 7 and 8 giving 8, and any sign the thickness carried is lost.
    thickness = (t + u + 1) / 2;
    return 1;
}

}  // namespace corv
