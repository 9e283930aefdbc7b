// Grace notes beside a stem: the window left of the stem, the short stem in it, and the staff position of its
// head.

#include "recognition/notes/GraceNotes.h"

#include "ocr/CImage.h"
#include "ocr/CTriClassifier.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/ColumnRunAcross.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corv {

namespace {

int Spacing(const CStaveParams& params) {
    return params.entry ? params.entry->spacing : 0;
}

// The stave's lines at x, top first; false without an entry or lines.
bool LinesAt(const CStaveParams& params, int x, TStaveLines& lines) {
    if (!params.entry)
        return false;
    lines.x = x;
    InterpolateStaveLines(lines, *params.entry);
    return lines.lineCount > 0 && lines.lineCount <= kMaxSampleLines;
}

TRleRect ToRle(const TRect32& rect) {
    TRleRect r;
    SetRect16(r, rect.left, rect.top, rect.right, rect.bottom);
    return r;
}

// The black pixels of every column of `rect`. A run that starts above the window's top lifts the top to its
// start (a grace stem may rise above the stave), as long as the window stays below `tallest` rows.
long CountInkLiftingTop(TRect32& rect, int tallest, const CRleImage& image) {
    long black = 0;
    for (int x = rect.left; x < rect.right; ++x) {
        ForBlackRuns(image, x, rect.top, rect.bottom, [&](int start, int end) {
            if (start < rect.top && rect.bottom - rect.top < tallest)
                rect.top = std::max(start, rect.bottom - tallest);
            black += std::min(end, rect.bottom) - std::max(start, rect.top);
        });
    }
    return black;
}

// The longest black run of column x inside rows [top, bottom): its length (0 when none) and its first row.
int LongestColumnRun(int x, int top, int bottom, const CRleImage& image, int& runTop) {
    int longest = 0;
    runTop = top;
    ForBlackRuns(image, x, top, bottom, [&](int start, int end) {
        const int from = std::max(start, top);
        if (std::min(end, bottom) - from > longest) {
            longest = std::min(end, bottom) - from;
            runTop = from;
        }
    });
    return longest;
}

}  // namespace

std::unique_ptr<CImage> CStemSideClassifier::CutWindow(const CRleImage& page, const TRect32& window) {
    TRect32 r = window;
    ClipRect(r, page.Width(), page.Height());
    if (IsRectEmpty32(r))
        return nullptr;
    auto glyph = std::make_unique<CImage>(r.right - r.left, r.bottom - r.top);
    if (!glyph->IsValid())
        return nullptr;
    glyph->Fill(0);
    for (int x = r.left; x < r.right; ++x)
        ForBlackRuns(page, x, r.top, r.bottom, [&](int start, int end) {
            for (int y = std::max(start, r.top); y < std::min(end, r.bottom); ++y)
                glyph->SetPixel(x - r.left, y - r.top, 1);
        });
    return glyph;
}

char CStemSideClassifier::ReadStemSide(const CRleImage& page, const TRect32& window) {
    const std::unique_ptr<CImage> glyph = CutWindow(page, window);
    if (!glyph)
        return ' ';
    CTriClassifier classifier;
    classifier.InitStemSide();
    return classifier.Recognize(*glyph);
}

int StaffPositionOfY(const CStaveParams& params, const TRect32& rect) {
    TStaveLines lines;
    const int spacing = Spacing(params);
    if (spacing <= 0 || !LinesAt(params, (rect.left + rect.right) / 2, lines))
        return kBottomLinePosition;
    const int n = lines.lineCount;
    const double c = spacing / 2.0;
    const double m = (rect.top + rect.bottom) / 2.0;
    const double top = lines.y[0];
    const double bottom = lines.y[static_cast<std::size_t>(n - 1)];
    // Outside the stave the position is the nearest point, as inside it: a centre measured a pixel or two short
    // of its point (the head's box is the window's bottom half head-width, whose centre lies a little below the
    // head's) still reads that point, not the one nearer the stave.
    if (m < top - c)
        return 132 + n + static_cast<int>(std::lround((top - c - m) / c));
    if (m > bottom + c)
        return 132 - n - static_cast<int>(std::lround((m - bottom - c) / c));
    // From the bottom line up: each line, then the point half a space above it.
    std::vector<double> points;
    for (int k = n - 1; k >= 0; --k) {
        points.push_back(lines.y[static_cast<std::size_t>(k)]);
        points.push_back(lines.y[static_cast<std::size_t>(k)] - c);
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (std::abs(points[i + 1] - m) > std::abs(points[i] - m))
            return 133 - n + static_cast<int>(i);
    return 132 + n;
}

int CLocStem::FitGraceStem(TRect32& rect, const CRleImage& image, const CStaveParams& params) {
    const int s = Spacing(params);
    const int w = params.openHeadWidth;
    ClipRect(rect, image.Width(), image.Height());
    if (s <= 0 || w <= 0 || IsRectEmpty32(rect))
        return 0;
    if (CountInkLiftingTop(rect, 8 * s, image) < static_cast<long>(w) * w)
        return 0;
    int least = 0;
    int most = 0;
    int mean = 0;
    std::vector<int> profile;
    image.ColumnProfile(ToRle(rect), least, most, mean, profile);
    if (profile.empty() || most < 1.6 * s)
        return 0;
    const int x = rect.left + static_cast<int>(std::find(profile.begin(), profile.end(), most) - profile.begin());
    int stemTop = rect.top;
    const int length = LongestColumnRun(x, rect.top, rect.bottom, image, stemTop);
    if (length > 3.1 * s || length < 1.5 * s)
        return 0;
    TRleRect fitted;
    SetRect16(fitted, x - w / 2, stemTop, x + w / 2, stemTop + length);
    ClipRect16(fitted, image.Width(), image.Height());
    image.GrowDown(fitted, static_cast<int>(0.2 * (fitted.right - fitted.left)));
    TRleRectToRect(rect, fitted);
    return rect.bottom - rect.top > 3.5 * s ? 0 : 1;
}

int CLocStem::FindGraceNote(const CStaveParams& params, const CRleImage& image, IStemSideReader* reader, TRect32& rect,
                            int& position) const {
    const int w = params.openHeadWidth;
    if (!reader || w <= 0 || Spacing(params) <= 0)
        return 0;
    int left = std::max(0, BoundsRect.left - static_cast<int>(1.5 * w));
    if (left < 1)
        left = 0;
    const int right = BoundsRect.left - 5;
    // A stem at the page's left edge leaves no room for a grace note before it.
    if (right - left < w / 2)
        return 0;
    TStaveLines lines;
    if (!LinesAt(params, (left + right) / 2, lines))
        return 0;
    // The window holds the stave's rows down to the bottom line's own row, as it holds the bounds' last row.
    TRect32 window{left, std::min(BoundsRect.top, lines.y[0]), right,
                   std::max(BoundsRect.bottom, lines.y[static_cast<std::size_t>(lines.lineCount - 1)] + 1)};
    if (!FitGraceStem(window, image, params))
        return 0;
    const char kind = reader->ReadStemSide(image, window);
    if (kind != '1' && kind != '2')
        return 0;
    const TRect32 head{window.left, window.bottom - w / 2, window.right, window.bottom};
    rect = window;
    position = StaffPositionOfY(params, head);
    return 1;
}

}  // namespace corv
