// Time signatures on one stave: the search right of an x for cut time, common time or two stacked digits, the
// double-barline check, the re-tests of a symbol on another stave, and the guard of the key-signature reader.

#include "recognition/notes/TimeSignatures.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace corv {

namespace {

int At(const TDigitProfile& p, int i) {
    return p[static_cast<std::size_t>(i)];
}

int Count(const TDigitProfile& p) {
    return static_cast<int>(p.size());
}

int Line(const TStaveLines& lines, int k) {
    return lines.y[static_cast<std::size_t>(k - 1)];
}

TDigitStats Profile(const CRleImage& image, int left, int top, int right, int bottom, bool rows, TDigitProfile& p) {
    TRleRect r;
    SetRect16(r, left, top, right, bottom);
    return TakeDigitProfile(image, r, rows, p);
}

int StaveHeight(const TStaveEntry& entry) {
    return entry.samples[0].y[4] - entry.samples[0].y[0];
}

// From index `from`, the columns above a threshold that starts at `level` and rises to three quarters of every
// higher count met: the index after the last of them.
int WalkAbove(const TDigitProfile& p, int from, int& level) {
    int i = std::max(from, 0);
    while (i < Count(p) && At(p, i) > level) {
        level = std::max(level, At(p, i) * 3 / 4);
        ++i;
    }
    return i;
}

// The band of rows around `middle` (+- (H + 8) / 16) over the columns, as a row profile.
TDigitStats BandRows(const CRleImage& image, int left, int right, int middle, int h, TDigitProfile& p) {
    const int half = (h + 8) / 16;
    return Profile(image, left, middle - half, right, middle + half + 1, true, p);
}

bool HasWhiteRow(const TDigitProfile& p, const TDigitStats& stats) {
    return !p.empty() && stats.min == 0;
}

// Some row from y0 to y1 is white over the columns [x0, x1).
bool SomeWhiteRow(const CRleImage& image, int x0, int x1, int y0, int y1) {
    if (x1 <= x0)
        return false;
    TDigitProfile p;
    const TDigitStats s = Profile(image, x0, y0, x1, y1 + 1, true, p);
    return !p.empty() && s.min == 0;
}

// The cut-time symbol in the band's columns: a narrow stroke right of the glyph's first part, the symbol's
// ends beyond it, quiet outer spaces and an open side.
int TestCutTime(const TTimeReader& reader, const TRleRect& band, const TDigitProfile& bandColumns, int maxCount, int g,
                int e, int h, int& right) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const int left = band.left;
    int first = 0;
    CPageRecognizer::MaxOfRange(bandColumns, 0, Count(bandColumns) - 1, &first);
    int s0 = first;
    while (s0 > 0 && At(bandColumns, s0 - 1) >= maxCount / 2)
        --s0;
    int level = maxCount / 2;
    const int s1 = WalkAbove(bandColumns, first, level);
    if (left + s0 <= e || s1 - s0 >= 2 * u)
        return 0;
    int i = s1 + u / 2;
    while (i < Count(bandColumns) && At(bandColumns, i) < h / 4)
        ++i;
    const int k = i;
    int rising = h / 4 - 1;
    const int end = WalkAbove(bandColumns, k, rising);
    if (end <= k)
        return 0;
    const int b = left + end - 1;
    const TStaveLines lines = StaveLinesAt(reader.entry, left);
    TDigitProfile p;
    for (int space : {1, 4}) {
        const int middle = (Line(lines, space) + Line(lines, space + 1)) / 2;
        const TDigitStats s = BandRows(image, g, b + 1, middle, h, p);
        if (2 * s.min >= 3 * u || 2 * s.mean >= 3 * u)
            return 0;
    }
    const TStaveSample& first5 = reader.entry.samples[0];
    right = b + 1;
    return SomeWhiteRow(image, left + k, b + 1, first5.y[1], first5.y[3]) ? kTimeCut : 0;
}

// The common-time symbol: the glyph's left arc [g, e), a gap, its ends [k, b], white outer spaces, inked inner
// spaces and an open side on the right.
int TestCommonTime(const TTimeReader& reader, const TRleRect& region, const TDigitProfile& columns, int level, int g,
                   int e, int h, int& right) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    int i = e - region.left + u / 2;
    while (i < Count(columns) && At(columns, i) <= level) {
        level = std::min(level, 2 * At(columns, i));
        ++i;
    }
    const int k = region.left + i;
    const int end = WalkAbove(columns, i, level);
    const int b = region.left + end - 1;
    if (!(e > g && k > e && k - e <= (h + 2) / 4 && b - g <= (h + 1) / 2) || end <= i)
        return 0;
    right = b + 1;
    const TStaveLines lines = StaveLinesAt(reader.entry, region.left);
    auto spaceMiddle = [&](int space) { return (Line(lines, space) + Line(lines, space + 1)) / 2; };
    TDigitProfile p;
    for (int space : {1, 4}) {
        const TDigitStats s = BandRows(image, g - u, b + 1 + u, spaceMiddle(space), h, p);
        if (!HasWhiteRow(p, s) || s.mean >= u)
            return 0;
    }
    for (int space : {2, 3}) {
        const TDigitStats s = BandRows(image, g - u, b + 1 + u, spaceMiddle(space), h, p);
        if (p.empty() || s.min <= u || s.mean <= u)
            return 0;
    }
    const int half = (h + 8) / 16;
    const int bandHeight = 2 * half + 1;
    const TDigitStats upperArc =
        Profile(image, g - u, spaceMiddle(2) - half, g + 2 * u, spaceMiddle(2) + half + 1, false, p);
    const TDigitStats lowerArc =
        Profile(image, g - 2 * u, spaceMiddle(3) - half, g + 3 * u, spaceMiddle(3) + half + 1, true, p);
    if (2 * upperArc.max <= bandHeight || 2 * lowerArc.max <= bandHeight)
        return 0;
    // The open side: the columns between two units in from the body's end and four in from the glyph's start. On a
    // symbol only six units wide (a stave of 71 pixels at 300 dpi) the two meet, and the side is that one column.
    const int openLeft = std::min(b - 2 * u, g + 4 * u);
    const int openRight = std::max({b - 2 * u, g + 4 * u, openLeft + 1});
    if (SomeWhiteRow(image, openLeft, openRight, Line(lines, 2), Line(lines, 4)))
        return kTimeCommon;
    const TDigitStats top = BandRows(image, g, b + 1, spaceMiddle(1), h, p);
    const TDigitStats bottom = BandRows(image, g, b + 1, spaceMiddle(4), h, p);
    return bottom.max < top.max && bottom.mean < top.mean ? kTimeCommon : 0;
}

// The first glyph of a column profile from index `from`: the columns above `level`, as [start, end) indexes;
// false when there is none.
bool NextGlyph(const TDigitProfile& p, int from, int level, int& start, int& end) {
    int i = std::max(from, 0);
    while (i < Count(p) && At(p, i) <= level)
        ++i;
    if (i >= Count(p))
        return false;
    start = i;
    while (i < Count(p) && At(p, i) > level)
        ++i;
    end = i;
    return true;
}

// The band of one space over the box passes when the digits' ink crosses it.
bool SpaceBandPasses(const TDigitProfile& p, const TDigitStats& s, int u, int space, bool& onlyLeast) {
    const int q = (u + 4) / 8;
    const int pad = space == 1 || space == 3 ? 1 : 0;
    const bool meanFails = s.mean <= u - q;
    const bool maxFails = s.max <= u / 2 - q + u;
    const bool leastFails = s.min <= u / 2 - q - pad && s.mean <= 2 * u;
    onlyLeast = leastFails && !meanFails && !maxFails;
    return !p.empty() && !meanFails && !maxFails && !leastFails;
}

// The columns of the digit pair's box: from the pair's middle start c left and right while the counts stay above
// P. A box narrower than H/4 (a 1 split from its foot by a hairline) is joined to an ink run that begins within
// 3u + 2u columns of its right end; a glyph farther away stays apart.
bool PairBox(const TTimeReader& reader, const TRleRect& search, int c, int upperEnd, int lowerEnd, int h,
             const TStaveLines& lines, TRleRect& box) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const int left = std::max(c - h / 4, static_cast<int>(search.left));
    const int right = (upperEnd + lowerEnd) / 2 + h / 2;
    TDigitProfile p;
    const TDigitStats s = Profile(image, left, Line(lines, 1), right, Line(lines, 5), false, p);
    if (p.empty())
        return false;
    const int level = std::max(3 * s.min / 2, (s.min + s.mean) / 2);
    int a = std::clamp(c - left, 0, Count(p) - 1);
    int z = a;
    while (a > 0 && At(p, a - 1) > level)
        --a;
    while (z < Count(p) && At(p, z) > level)
        ++z;
    // Joins the ink run that begins within `reach` columns of the box's right end.
    auto joinRun = [&](int reach) {
        int k = z;
        while (k < Count(p) && k < z + reach && At(p, k) <= level)
            ++k;
        if (k >= Count(p) || k >= z + reach)
            return false;
        while (k < Count(p) && At(p, k) > level)
            z = ++k;
        return true;
    };
    if (z - a < h / 4)
        joinRun(5 * u);
    // Past that, a dip of at most u columns lies inside a glyph, not between glyphs (between the stem of a 1 and
    // the loop of the 6 of a 16, the 3 above ending there), and the run after it is joined too.
    while (joinRun(u + 1)) {
    }
    SetRect16(box, left + a, Line(lines, 1), left + z, Line(lines, 5));
    return true;
}

// The digits of a pair: white rows just outside the stave, ink across every space, not a solid block, not a
// double barline, and two accepted numbers.
int ReadPair(const TTimeReader& reader, TRleRect& box, int h) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const int width = box.right - box.left;
    if (width < h / 8)
        return 0;
    const TStaveLines lines = StaveLinesAt(reader.entry, box.left);
    TDigitProfile p;
    const int reach = (h + 4) / 8;
    for (int y : {Line(lines, 1) - reach, Line(lines, 5) + reach}) {
        const TDigitStats s = BandRows(image, box.left - u, box.right + u, y, h, p);
        if (!HasWhiteRow(p, s))
            return 0;
    }
    for (int space = 1; space <= 4; ++space) {
        const int middle = (Line(lines, space) + Line(lines, space + 1)) / 2;
        TDigitStats s = BandRows(image, box.left, box.right, middle, h, p);
        bool onlyLeast = false;
        if (SpaceBandPasses(p, s, u, space, onlyLeast))
            continue;
        if (!onlyLeast)
            return 0;
        s = BandRows(image, box.left, box.right, middle + (space == 1 || space == 3 ? 1 : -1), h, p);
        if (!SpaceBandPasses(p, s, u, space, onlyLeast))
            return 0;
    }
    const int inset = (width + 4) / 8;
    const int height = box.bottom - box.top;
    const TDigitStats inner = Profile(image, box.left + inset, box.top, box.right - inset, box.bottom, false, p);
    if (p.empty() || inner.mean >= height - height / 16)
        return 0;
    if (!CPageRecognizer::IsDoubleBar(reader, box))
        return 0;
    int numerator = 0;
    int denominator = 0;
    if (!CPageRecognizer::ReadTimeSignature(reader, box, numerator, denominator))
        return 0;
    return TimeCode(numerator, denominator);
}

}  // namespace

int CPageRecognizer::RecognizeTimeSignature(const TTimeReader& reader, TRleRect& region) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const int h = StaveHeight(reader.entry);
    if (reader.entry.samples[0].lineCount < 5 || h <= 0)
        return kTimeNone;
    TStaveLines lines = StaveLinesAt(reader.entry, region.left);
    // 1 and 2. The glyph start g: the first column of the band from line 2 to line 4 holding most of its ink.
    const int r = region.right;
    const int searchLeft = r + 2 * u;
    const int searchRight = std::min(r + 2 * h, image.Width() - u);
    TDigitProfile p;
    TDigitStats s = Profile(image, searchLeft, Line(lines, 2), searchRight, Line(lines, 4), false, p);
    TRleRect search;
    SetRect16(search, searchLeft, Line(lines, 2), searchRight, Line(lines, 4));
    int code = kTimeNone;
    if (!p.empty() && s.max > 0) {
        int gi = 0;
        while (gi < Count(p) && At(p, gi) <= s.max - s.max / 4)
            ++gi;
        const int g = searchLeft + gi;
        const int left = std::max(searchLeft, g - h / 4);
        lines = StaveLinesAt(reader.entry, left);
        TRleRect glyph;
        SetRect16(glyph, left, Line(lines, 2), g + h / 2, Line(lines, 4));
        s = Profile(image, glyph.left, glyph.top, glyph.right, glyph.bottom, false, p);
        // 3. The glyph's first part [g, e).
        const int gAt = g - glyph.left;
        int level = std::min(gAt + 1 < Count(p) ? At(p, gAt + 1) : 0, s.max - s.max / 4);
        const int e = glyph.left + WalkAbove(p, gAt, level);
        // 4. Symbols.
        TRleRect band;
        const int reach = (h + 4) / 8;
        SetRect16(band, glyph.left, Line(lines, 2) - reach, glyph.right, Line(lines, 4) + reach);
        TDigitProfile bandColumns;
        const TDigitStats bandStats = TakeDigitProfile(image, band, false, bandColumns);
        const int bandHeight = band.bottom - band.top;
        int right = g;
        if (!bandColumns.empty() && bandStats.max >= bandHeight - h / 8)
            code = TestCutTime(reader, band, bandColumns, bandStats.max, g, e, h, right);
        if (code == kTimeNone && !p.empty() && bandStats.max < bandHeight - h / 16)
            code = TestCommonTime(reader, glyph, p, level, g, e, h, right);
        // The symbol's columns go back in the region as a digit pair's box does: the staves' vote re-tests a
        // symbol over the columns where it was found.
        if (code != kTimeNone) {
            SetRect16(region, g, Line(lines, 1), right, Line(lines, 5));
            return code;
        }
    }
    // 5. Digits: the first glyph of the upper half and of the lower half.
    lines = StaveLinesAt(reader.entry, region.left);
    TDigitProfile upper;
    TDigitProfile lower;
    Profile(image, searchLeft, Line(lines, 1), searchRight, Line(lines, 3), false, upper);
    Profile(image, searchLeft, Line(lines, 3), searchRight, Line(lines, 5), false, lower);
    int us = 0;
    int ue = 0;
    int ls = 0;
    int le = 0;
    bool haveUpper = NextGlyph(upper, 0, h / 4, us, ue);
    bool haveLower = NextGlyph(lower, 0, h / 4, ls, le);
    // 6. Pairs of glyphs that start together.
    while (haveUpper && haveLower) {
        if (std::abs(us - ls) < h / 4) {
            TRleRect box;
            const int c = searchLeft + (us + ls) / 2;
            if (!PairBox(reader, search, c, searchLeft + ue, searchLeft + le, h, lines, box))
                return kTimeNone;
            code = ReadPair(reader, box, h);
            if (code != kTimeNone)
                region = box;
            return code;
        }
        if (us < ls)
            haveUpper = NextGlyph(upper, ue + u, h / 4, us, ue);
        else
            haveLower = NextGlyph(lower, le + u, h / 4, ls, le);
    }
    return kTimeNone;
}

int CPageRecognizer::IsDoubleBar(const TTimeReader& reader, const TRleRect& region) {
    const int u = reader.unit;
    const int h = StaveHeight(reader.entry);
    TDigitProfile p;
    const TDigitStats s = Profile(reader.image, region.left - u, region.top, region.right + u, region.bottom, false, p);
    if (p.empty() || s.max <= h - h / 8)
        return 1;
    int a0 = 0;
    int a1 = 0;
    if (!NextGlyph(p, 0, s.mean, a0, a1))
        return 1;
    int b0 = 0;
    int b1 = 0;
    if (!NextGlyph(p, a1, s.mean, b0, b1))
        return 1;
    // Both bars must stand as tall as the stave: a digit over a digit (a 6 over a 4) can hold one such column
    // where their strokes line up, and a second run of three quarters of it beside.
    const int firstTall = MaxOfRange(p, a0, a1 - 1);
    const int secondTall = MaxOfRange(p, b0, b1 - 1);
    const bool bars = firstTall > h - h / 8 && secondTall > h - h / 8 && 2 * (b0 - a1) < 3 * u;
    return bars ? 0 : 1;
}

namespace {

// The first run of columns at the profile's maximum, widened to at least `least` columns: [start, end).
void RunAtMax(const TDigitProfile& p, int max, int least, int& start, int& end) {
    start = 0;
    while (start < Count(p) && At(p, start) < max)
        ++start;
    end = start;
    while (end < Count(p) && At(p, end) >= max)
        ++end;
    while (end - start < least) {
        start -= 1;
        end += 1;
    }
}

}  // namespace

int CPageRecognizer::VerifyCutTime(const TTimeReader& reader, const TRleRect& region, const TStaveLines& lines) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const int l1 = Line(lines, 1);
    const int l3 = Line(lines, 3);
    const int l4 = Line(lines, 4);
    const int l5 = Line(lines, 5);
    const int h = l5 - l1;
    TDigitProfile p;
    const TDigitStats s = Profile(image, region.left, l1, region.right, l5, false, p);
    // The stroke must stand as tall as the search took it to be (line 2 to line 4 and an eighth of the stave
    // beyond each, less an eighth): a font whose stroke stops short of lines 1 and 5 is still cut time.
    const int reach = (h + 4) / 8;
    if (p.empty() || s.max < std::min(l4 - l1, l4 - Line(lines, 2) + 2 * reach - h / 8))
        return 0;
    int stroke0 = 0;
    int stroke1 = 0;
    RunAtMax(p, s.max, (u + 1) / 2, stroke0, stroke1);
    if (MaxOfRange(p, 0, stroke0 - 1) < (h + 4) / 4 || stroke0 <= 0)
        return 0;
    const int low = (h + 8) / 16;
    const int high = low + (h + 1) / 2;
    for (auto [top, bottom] : {std::pair{l1 - (h + 4) / 8, l3}, std::pair{l3, l5 + (h + 4) / 8}}) {
        const TDigitStats band = Profile(image, region.left, top, region.right, bottom, false, p);
        if (p.empty() || band.max < low || band.max > high)
            return 0;
        int a = 0;
        int b = 0;
        RunAtMax(p, band.max, (u + 1) / 2, a, b);
        if (b <= stroke0 || a >= stroke1)
            return 0;
    }
    return 1;
}

int CPageRecognizer::VerifyCommonTime(const TTimeReader& reader, const TRleRect& region, const TStaveLines& lines) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const int l1 = Line(lines, 1);
    const int l2 = Line(lines, 2);
    const int l3 = Line(lines, 3);
    const int l4 = Line(lines, 4);
    const int l5 = Line(lines, 5);
    const int h = l5 - l1;
    const int c = (h + 8) / 16;
    const int q = (h + 4) / 8;
    const int x0 = region.left;
    const int x1 = region.right;
    TDigitProfile p;
    auto rowsMean = [&](int top, int bottom) {
        const TDigitStats s = Profile(image, x0, top, x1, bottom, true, p);
        return p.empty() ? -1 : s.mean;
    };
    auto columnsFlat = [&](int top, int bottom) {
        const TDigitStats s = Profile(image, x0, top, x1, bottom, false, p);
        return !p.empty() && s.mean + 4 >= s.max;
    };
    if (rowsMean(l1 + c, l2 - c) != 0) {
        const int shift = (u + 2) / 4;
        if (rowsMean(l1 + c - shift, l2 - c - shift) != 0)
            return 0;
    }
    if (!columnsFlat(l1 + q, l2) || rowsMean(l4 + c, l5 - c) != 0 || !columnsFlat(l4, l5 - q))
        return 0;
    if (rowsMean(l2 + c, l4 - c) < c)
        return 0;
    const int middle = (x0 + x1) / 2;
    TDigitStats s = Profile(image, middle, l3 + c, x1, l4, false, p);
    if (p.empty() || s.max < s.mean + 2)
        return 0;
    for (auto [top, bottom] : {std::pair{l2, l3}, std::pair{l3, l4}}) {
        s = Profile(image, x0, top, middle, bottom, true, p);
        if (p.empty() || s.min <= 0)
            return 0;
    }
    return 1;
}

namespace {

// The guard's answers besides a digit code.
constexpr int kGuardStrokeFigure = 2;
constexpr int kGuardMiddleSymbol = 4;

}  // namespace

int CPageRecognizer::CountEmptyRows(const TRleRect& rect, std::span<const int> rows) {
    if (rect.top >= rect.bottom)
        return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(rect.bottom - rect.top), rows.size());
    return static_cast<int>(std::count(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n), 0));
}

namespace {

// The runs of columns holding at least `level` in a profile, up to two, the second sought `gap` columns after
// the first: [start, end) each, -1 when absent.
struct TTwoRuns {
    int a0 = -1, a1 = -1, b0 = -1, b1 = -1;
};

TTwoRuns TwoRuns(const TDigitProfile& p, int level, int gap) {
    TTwoRuns runs;
    int start = 0;
    int end = 0;
    if (!NextGlyph(p, 0, level - 1, start, end))
        return runs;
    runs.a0 = start;
    runs.a1 = end;
    if (NextGlyph(p, end + gap, level - 1, start, end)) {
        runs.b0 = start;
        runs.b1 = end;
    }
    return runs;
}

}  // namespace

int CPageRecognizer::IsTimeSignatureAt(const TTimeReader& reader, const TRleRect& region, int leftLimit) {
    const CRleImage& image = reader.image;
    const int u = reader.unit;
    const TStaveLines lines = StaveLinesAt(reader.entry, region.left);
    if (reader.entry.samples[0].lineCount < 5)
        return 0;
    const int h = Line(lines, 5) - Line(lines, 1);
    const int l3 = Line(lines, 3);
    const int sliceLeft = region.left;
    const int sliceRight = std::min(region.left + h / 4 - (h + 8) / 16, static_cast<int>(region.right));
    if (sliceRight <= sliceLeft || h <= 0)
        return 0;
    // 1. Three bands over the slice: centred on line 3, and half the stave height above and below. The digit
    // test counts the bands' inked rows over the whole sign as well (below).
    const int half = (h + 2) / 4;
    const int bandHeight = 2 * half;
    const int offsets[3] = {0, -(h + 1) / 2, (h + 1) / 2};  // middle, upper, lower
    int inked[3] = {};
    int signInked[3] = {};
    TDigitStats columnStats[3];
    TDigitProfile middleColumns;
    int middleEmpty = 0;
    auto inkedRows = [&](const TRleRect& band) {
        TDigitProfile rows;
        TakeDigitProfile(image, band, true, rows);
        return rows.empty() ? 0 : bandHeight - CPageRecognizer::CountEmptyRows(band, rows);
    };
    for (int k = 0; k < 3; ++k) {
        TRleRect band;
        SetRect16(band, sliceLeft, l3 + offsets[k] - half, sliceRight, l3 + offsets[k] + half);
        inked[k] = inkedRows(band);
        TDigitProfile columns;
        columnStats[k] = TakeDigitProfile(image, band, false, columns);
        if (k == 0) {
            middleEmpty = bandHeight - inked[0];
            middleColumns = columns;
        }
        band.right = std::max(band.right, region.right);
        signInked[k] = inkedRows(band);
    }
    const int m = inked[0];
    const int a = inked[1];
    const int b = inked[2];
    // 2. A symbol confined to the middle of the stave.
    const bool quietAbove = a < std::min(h / 4 - h / 16, columnStats[1].min + columnStats[1].mean);
    const bool quietBelow = b < std::min(h / 4 - h / 16, columnStats[2].min + columnStats[2].mean);
    if (middleEmpty <= u && quietAbove && quietBelow) {
        int level = m / 16 + m / 2;
        int i = 0;
        const int n = Count(middleColumns);
        while (i < n && At(middleColumns, i) <= level)
            ++i;
        const int first0 = i;
        while (i < n && At(middleColumns, i) > level) {
            level = std::max(level, At(middleColumns, i) * 3 / 4);
            ++i;
        }
        const int first1 = i;
        while (i < n && At(middleColumns, i) <= level)
            ++i;
        const int second0 = i;
        while (i < n && At(middleColumns, i) > level)
            ++i;
        const int second1 = i;
        const int widest = std::clamp((columnStats[1].min + columnStats[2].min) / 2, 3 * u / 2, 2 * u);
        if (first1 == first0 || first1 - first0 > widest || second0 == first1 || (second1 == second0 && second0 < n) ||
            2 * (second1 - second0) > 3 * u)
            return kGuardMiddleSymbol;
    }
    // 3. Digits: ink in both outer bands over about half their rows, inside the stave and none beyond it.
    // The bounds are whole halves, rounded down: a band of 34 rows and a unit of 4 takes 15 inked rows.
    // The rows are counted over the whole sign the caller boxed, not over the slice: every row of a digit holds
    // ink somewhere across its width, but a digit open on its left (a 2, a 3, the diagonal of a 4, or a 3 centred
    // over a wider 16) leaves rows of its left part white, and over the slice alone most engraved signatures
    // were not seen. At a key the box is one accidental's, which never fills both bands' inner halves.
    const int fewest = (bandHeight - u + 1) / 2;
    const int most = (bandHeight + 2 * u + 1) / 2;
    const bool half1 = signInked[1] >= fewest && signInked[1] <= most;
    const bool half2 = signInked[2] >= fewest && signInked[2] <= most;
    if (bandHeight - signInked[0] < u && half1 && half2) {
        int numerator = 0;
        int denominator = 0;
        // The numbers are read between the stave's outer lines whatever rows the caller's box had (an
        // accidental's box spans only the rows round its own staff position): from one pixel inside line 1 to
        // one pixel inside line 5, the bottom exclusive. A bottom one row higher cut off the lowest row of a
        // denominator sitting on line 5, and at 200 dpi the thin left stroke of an 8 then read as no digit.
        const TStaveSample& first = reader.entry.samples[0];
        TRleRect box = region;
        box.top = static_cast<std::int16_t>(first.y[0] + 1);
        box.bottom = static_cast<std::int16_t>(first.y[4]);
        return CPageRecognizer::ReadTimeSignature(reader, box, numerator, denominator)
                   ? TimeCode(numerator, denominator)
                   : 0;
    }
    // 4. A tall stroke figure through the middle of the stave.
    const int widen = (h + 4) / 8;
    const int tallHalf = half + (h + 4) / 8;
    // At a later accidental of a key, the slice widened to the left reached the right stroke of the accidental
    // before it (at 200 dpi the fifth sharp of a tenor key stands 11 pixels right of the fourth), and a sharp was
    // taken for a stroke figure of two bars of different heights.
    const int tallLeft = std::max(sliceLeft - widen, leftLimit);
    TDigitProfile p;
    const TDigitStats tall = Profile(image, tallLeft, l3 - tallHalf, sliceRight + widen, l3 + tallHalf, false, p);
    const int tallHeight = 2 * tallHalf;
    const TTwoRuns runs = TwoRuns(p, h / 2, u);
    if (runs.a0 >= 0 && runs.a1 - runs.a0 < 2 * u && tallHeight - tall.max < (h + 16) / 32) {
        const int step = (h + 8) / 16;
        const bool secondNarrow = runs.b0 >= 0 && runs.b1 - runs.b0 < 2 * u;
        const int tallA = CPageRecognizer::MaxOfRange(p, runs.a0, runs.a1 - 1);
        const int tallB = secondNarrow ? CPageRecognizer::MaxOfRange(p, runs.b0, runs.b1 - 1) : 0;
        if (!secondNarrow || std::abs(tallA - tallB) >= step || tallHeight - tallA >= step ||
            tallHeight - tallB >= step)
            return kGuardStrokeFigure;
    }
    // 5. Two runs of different widths around the centre column: the middle of the taller of the two runs, or
    // of the slice when the runs spread wide.
    int centre = (sliceLeft + sliceRight) / 2;
    if (runs.a0 >= 0) {
        const int spread = (runs.b0 >= 0 ? runs.b1 : runs.a1) - runs.a0;
        const bool secondTaller = runs.b0 >= 0 && CPageRecognizer::MaxOfRange(p, runs.b0, runs.b1 - 1) >
                                                      CPageRecognizer::MaxOfRange(p, runs.a0, runs.a1 - 1);
        const int middle = secondTaller ? (runs.b0 + runs.b1) / 2 : (runs.a0 + runs.a1) / 2;
        if (spread <= h / 4 + h / 16)
            centre = tallLeft + middle;
    }
    const int dx = (h + 16) / 32 + (h + 2) / 4;
    const int dy = (h + 4) / 8 + (h + 2) / 4;
    const TDigitStats box = Profile(image, std::max(centre - dx, leftLimit), l3 - dy, centre + dx, l3 + dy, false, p);
    // The level stays at the stated floor; it does not follow the columns.
    const int level = std::max({dy, box.max / 2, (box.max + box.mean) / 2});
    const TTwoRuns two = TwoRuns(p, level + 1, 1);
    if (two.a0 >= 0 && two.b0 >= 0) {
        const int wa = two.a1 - two.a0;
        const int wb = two.b1 - two.b0;
        if (2 * wa > 3 * u && 2 * wb <= 3 * u && two.b0 - two.a1 >= u &&
            std::abs((two.b0 - two.a0) - (two.b1 - two.a1)) >= u)
            return kGuardStrokeFigure;
    }
    return 0;
}

}  // namespace corv
