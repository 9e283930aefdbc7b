// The rest manager: its records, the dot search beside a rest and the hand-over.

#include "recognition/localizers/CLocMgrRest.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>
#include <memory>

namespace corv {

namespace {

constexpr int kMaxDots = 3;

// Staff spaces, so the same window holds at every scan resolution.
constexpr double kDotGap = 0.3;       // a dot starts at least this far right of the rest
constexpr double kDotReach = 1.2;     // and ends within this of where its window starts
constexpr double kDotRise = 0.3;      // the window reaches this far above the rest's top
constexpr double kDotSmallest = 0.2;  // the smallest dot across
constexpr double kDotLargest = 0.7;   // the largest dot across

int Spaces(double spaces, int spacing) {
    return static_cast<int>(spaces * spacing);
}

bool WhiteOver(const CRleImage& image, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (image.IsBlack(x, y))
                return false;
    return true;
}

// The first dot in the window, scanning columns left to right: a blob between `smallest` and `largest` pixels
// both ways inside the window's rows, with white all around it. Answers the column right of the dot, -1 when
// the window holds none.
int FindDot(const CRleImage& image, const TRect32& window, int smallest, int largest) {
    const int right = std::min(window.right, image.Width());
    for (int c = std::max(0, window.left); c < right; ++c) {
        for (int y = window.top; y < window.bottom; ++y) {
            int s = 0;
            int e = 0;
            if (image.GetColumnRun(y, c, s, e) != kRunBlack) {
                y = std::max(y, e - 1);
                continue;
            }
            y = e;
            if (e - s < smallest || e - s > largest || s < window.top || e > window.bottom)
                continue;
            // Measured at its middle row past the window, so that ink reaching into it is no dot. A round dot's
            // first columns are shorter than its middle: its left edge is where its middle row starts, which may
            // lie left of the first column tall enough.
            const int middle = (s + e) / 2;
            int begin = c;
            while (begin > 0 && c - begin <= largest && image.IsBlack(begin - 1, middle))
                --begin;
            int end = c;
            while (end - begin <= largest && image.IsBlack(end, middle))
                ++end;
            if (end - begin < smallest || end - begin > largest)
                continue;
            int top = s;
            int bottom = e;
            image.GetColumnRun(middle, (begin + end) / 2, top, bottom);
            if (bottom - top > largest)
                continue;
            // A dot stands free: white on both sides and above and below it over its width.
            if (WhiteOver(image, begin - 1, top, begin, bottom) && WhiteOver(image, end, top, end + 1, bottom) &&
                WhiteOver(image, begin, top - 1, end, top) && WhiteOver(image, begin, bottom, end, bottom + 1))
                return end;
        }
    }
    return -1;
}

}  // namespace

void CLocMgrRest::AddRest(int stave, const TRect32& rect, int kind) {
    for (int i = 0; i < GetCount(); ++i)
        if (GetData(i).value == kind && RectsMeet(GetData(i).rect, rect))
            return;
    AddData(stave, rect, kind);
}

int CLocMgrRest::CountDots(const CRleImage& image, const TRect32& rest, int spacing) {
    if (spacing <= 0)
        return 0;
    const int smallest = std::max(1, Spaces(kDotSmallest, spacing));
    const int largest = Spaces(kDotLargest, spacing);
    TRect32 window{rest.right + Spaces(kDotGap, spacing), rest.top - Spaces(kDotRise, spacing),
                   rest.right + Spaces(kDotReach, spacing), rest.bottom};
    int dots = 0;
    while (dots < kMaxDots) {
        const int x = FindDot(image, window, smallest, largest);
        if (x < 0)
            break;
        ++dots;
        window.left = x;
        window.right = x + Spaces(kDotReach, spacing);
    }
    return dots;
}

void CLocMgrRest::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    const TLocMgrData& rest = GetData(i);
    int dots = 0;
    try {
        const CStaveParams& params = m_localizer.GetStemTable(rest.stave).Params();
        if (const CRleImage* image = m_localizer.PageImage(); image && params.entry)
            dots = CountDots(*image, rest.rect, params.entry->spacing);
    } catch (const CLocExc&) {
        // A stave the page localizer cannot serve: the rest goes over without dots.
        dots = 0;
    }
    builder.AddRestEvent(cursor, rest.rect.left, rest.value, dots, rest.rect);
}

}  // namespace corv
