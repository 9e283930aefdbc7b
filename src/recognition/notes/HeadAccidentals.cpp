// The accidental finders beside note heads and the search over the heads of a stem.

#include "recognition/notes/HeadAccidentals.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/notes/AccidentalScores.h"
#include "recognition/notes/TimeSignatures.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corv {

namespace {

std::span<const int> Values(const std::vector<int>& p, int count) {
    return {p.data(), static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(p.size())))};
}

int Top(const TAccidentalSearch& s) {
    return s.lines.y[0];
}

int Bottom(const TAccidentalSearch& s) {
    return s.lines.y[4];
}

// The white run through (x, y) along a row (`alongRow`) or a column: its length, 0 when (x, y) is black.
int WhiteGap(const CRleImage& image, int x, int y, bool alongRow) {
    int start = 0;
    int end = 0;
    const int kind = alongRow ? image.GetRowRun(x, y, start, end) : image.GetColumnRun(y, x, start, end);
    return kind == kRunBlack ? 0 : end - start;
}

// A stem or barline crossing the whole stave left of a head, on a page straightened by shears: the stroke steps
// sideways every few rows, so no single column holds all of its rows, while two neighbouring columns do. The
// last column (from the left of `box`) of the rightmost pair of columns black together on at least `rows` of the
// box's rows, or -1. `profile` holds the box's column profile: a pair is counted only where the two columns' counts
// add up to `rows` at least.
int SteppedStrokeEnd(const CRleImage& image, const TRleRect& box, std::span<const int> profile, int rows) {
    for (int k = static_cast<int>(profile.size()) - 1; k > 0; --k) {
        if (profile[static_cast<std::size_t>(k - 1)] + profile[static_cast<std::size_t>(k)] < rows)
            continue;
        const int x = box.left + k;
        int covered = 0;
        for (int y = box.top; y < box.bottom; ++y)
            covered += image.IsBlack(x - 1, y) || image.IsBlack(x, y) ? 1 : 0;
        if (covered >= rows)
            return k;
    }
    return -1;
}

// Which rows of `box` a stave line fills: rows no further than H / 16 from one of the five lines that are black
// across at least three quarters of the box's width (a sign standing on the line blackens a row next to it over
// its own columns only). One flag per row from the box's top.
std::vector<bool> StaveLineRows(const TAccidentalSearch& search, const TRleRect& box) {
    const int rows = std::max(0, box.bottom - box.top);
    std::vector<bool> lineRows(static_cast<std::size_t>(rows), false);
    const int reach = std::max(1, search.staveHeight / 16);
    for (int k = 0; k < rows; ++k) {
        const int y = box.top + k;
        bool nearLine = false;
        for (int line = 0; line < 5; ++line)
            nearLine = nearLine || std::abs(y - search.lines.y[static_cast<std::size_t>(line)]) <= reach;
        if (!nearLine)
            continue;
        int black = 0;
        for (int x = box.left; x < box.right; ++x)
            black += search.image.IsBlack(x, y);
        lineRows[static_cast<std::size_t>(k)] = 4 * black >= 3 * (box.right - box.left);
    }
    return lineRows;
}

// True when column x of `box` holds ink only in the rows a stave line fills (or none).
bool OnlyLineInk(const CRleImage& image, const TRleRect& box, int x, const std::vector<bool>& lineRows) {
    for (int y = box.top; y < box.bottom; ++y) {
        const std::size_t k = static_cast<std::size_t>(y - box.top);
        if ((k >= lineRows.size() || !lineRows[k]) && image.IsBlack(x, y))
            return false;
    }
    return true;
}

// The white run through (x, y) down a column, where the rows of `box` a stave line fills count as white: a line
// through the middle of a sign fills the notches at its sides. 0 when (x, y) is black off the line's rows. Off the
// box's rows the column's own runs count; the run is measured no further than the box's height past either end.
int ColumnGapOffLine(const CRleImage& image, const TRleRect& box, int x, int y, const std::vector<bool>& lineRows) {
    const auto clear = [&](int row) {
        const int k = row - box.top;
        const bool line = k >= 0 && k < static_cast<int>(lineRows.size()) && lineRows[static_cast<std::size_t>(k)];
        return line || image.IsBlack(x, row) == 0;
    };
    if (!clear(y))
        return 0;
    const int reach = box.bottom - box.top;
    int top = y;
    while (top > box.top - reach && clear(top - 1))
        --top;
    int bottom = y + 1;
    while (bottom < box.bottom + reach && clear(bottom))
        ++bottom;
    return bottom - top;
}

// Double sharp: the points of an x of two crossing diagonals, symmetric both ways and notched in the middle of
// every side.
int DoubleSharpPoints(const TAccidentalSearch& search, const TRleRect& b, int m, const std::vector<bool>& lineRows) {
    const CRleImage& image = search.image;
    std::vector<int>& p = search.buffer;
    const int H = search.staveHeight;
    const int W = b.right - 1 - b.left;
    const int N = b.bottom - b.top;
    int points = 0;

    const TProfileStats columns = AccidentalProfile(image, b, false, p);
    std::vector<int> column(p.begin(), p.begin() + columns.count);
    int pairs = 0;
    for (int j = 0; j < W / 2; ++j)
        pairs += std::abs(ProfileAt(column, j) - ProfileAt(column, W - 1 - j)) <= 1 ? 1 : 0;
    points += pairs >= W / 3 ? 2 : 0;
    const TProfileStats rows = AccidentalProfile(image, b, true, p);
    pairs = 0;
    for (int k = 0; k < N / 2; ++k)
        pairs += std::abs(ProfileAt(p, k) - ProfileAt(p, N - 1 - k)) <= 1 ? 1 : 0;
    points += pairs * 3 >= rows.count ? 2 : 0;

    // The two diagonals cross inside the box: their run heights agree column by column.
    int max1 = 0;
    int min1 = 0;
    int max2 = 0;
    int min2 = 0;
    CPageRecognizer::DiagonalRunHeights(image, b, p, max1, min1, 1);
    std::vector<int> falling(p.begin(), p.begin() + std::max(0, b.right - b.left));
    CPageRecognizer::DiagonalRunHeights(image, b, p, max2, min2, -1);
    if (max1 > 3 * H / 8 || max2 > 3 * H / 8)
        return -1;
    const int wanted = W - W / 8 - 1;
    int agree = 0;
    for (int i = 0; i < b.right - b.left; ++i)
        agree += std::abs(ProfileAt(falling, i) - ProfileAt(p, i)) <= 5 ? 1 : 0;
    points += agree >= wanted ? 2 : 0;

    // The upper and the lower half, the left and the right half alike.
    AccidentalProfile(image, MakeRect16(b.left, b.top, b.right, m), false, p);
    std::vector<int> upper(p.begin(), p.begin() + std::max(0, b.right - b.left));
    AccidentalProfile(image, MakeRect16(b.left, m, b.right, b.bottom), false, p);
    agree = 0;
    for (int i = 0; i < b.right - b.left; ++i)
        agree += std::abs(ProfileAt(upper, i) - ProfileAt(p, i)) <= 3 ? 1 : 0;
    points += agree >= wanted ? 2 : 0;
    const int middle = (b.left + b.right) / 2;
    AccidentalProfile(image, MakeRect16(b.left, b.top, middle, b.bottom), true, p);
    std::vector<int> leftHalf(p.begin(), p.begin() + std::max(0, N));
    AccidentalProfile(image, MakeRect16(middle, b.top, b.right, b.bottom), true, p);
    agree = 0;
    for (int k = 0; k < N; ++k)
        agree += std::abs(ProfileAt(leftHalf, k) - ProfileAt(p, k)) <= 3 ? 1 : 0;
    points += agree >= N - N / 8 - 1 ? 2 : 0;

    // Notches: white reaching in from the middle of each side, closed before it crosses the sign.
    const int centreX = b.left + W / 2;
    const auto rowNotch = [&](int from, int step) {
        for (int k = 0; k < std::max(1, N / 3); ++k) {
            const int y = from + step * k;
            const int gap = WhiteGap(image, centreX, y, true);
            if (gap > 0 && gap < W - W / 4)
                return 3;
        }
        return 0;
    };
    points += rowNotch(b.top, 1) + rowNotch(b.bottom - 1, -1);
    const int centreY = (b.top + b.bottom) / 2;
    const auto columnNotch = [&](int from, int step) {
        for (int i = 0; i < std::max(1, (W + 1) / 3); ++i) {
            const int x = from + step * i;
            for (int y = centreY - 3; y <= centreY + 3; ++y) {
                const int gap = ColumnGapOffLine(image, b, x, y, lineRows);
                if (gap > 0 && gap < N - N / 4)
                    return 3;
            }
        }
        return 0;
    };
    points += columnNotch(b.left, 1) + columnNotch(b.right - 1, -1);
    return points;
}

int ColumnMax(const CRleImage& image, const TRleRect& rect, std::vector<int>& p) {
    return AccidentalProfile(image, rect, false, p).max;
}

}  // namespace

// Settles one head's blocks: a flat that is the top of the sharp or natural below it goes; a double sharp wins;
// else the better of the flat and the sharp or natural. True when the first block holds a result.
//
// Whether the flat goes on down as a stroke of the sign below is read in the flat's own columns. Over the columns
// of both boxes it also reads whatever else the first block's box holds: where a flat stands over a sharp a third
// below, the flat's stem touching the sharp's stroke makes a false sharp at the flat's head whose box takes in the
// real sharp's stroke going down, which would drop the real flat.
bool CPageRecognizer::ChooseAccidental(const CRleImage& image, TAccidentalCandidate& c, std::vector<int>& p) {
    TAccidentalBlock& first = c.First();
    TAccidentalBlock& flat = c.Flat();
    if (first.score > 0 && (first.kind == kAccidentalNatural || first.kind == kAccidentalSharp) && flat.score > 0 &&
        flat.kind == kAccidentalFlat) {
        const TRleRect below = MakeRect16(flat.rect.left, flat.rect.bottom - (flat.rect.bottom - flat.rect.top) / 4,
                                          flat.rect.right, first.rect.bottom);
        if (below.bottom > below.top && ColumnMax(image, below, p) * 4 >= 3 * (below.bottom - below.top))
            flat.score = 0;
    }
    if (c.DoubleSharp().score > 0) {
        first = c.DoubleSharp();
        return true;
    }
    if (flat.score > first.score) {
        first = flat;
        return true;
    }
    return first.score > 0;
}

namespace {

// One search pass over the heads whose search is due. True when a head got a result.
bool SearchPass(TAccidentalSearch& search, const TStaveEntry& entry, std::span<TRleRect> heads,
                std::span<int> positions, std::span<TAccidentalCandidate> candidates) {
    bool found = false;
    for (std::size_t i = 0; i < heads.size(); ++i) {
        TAccidentalCandidate& c = candidates[i];
        if (c.First().score > 0 || !c.search)
            continue;
        c.search = false;
        TAccidentalHead head{heads[i].left, positions[i], (heads[i].top + heads[i].bottom) / 2};
        search.lines = StaveLinesAt(entry, head.hx);
        c.blocks = {};
        TAccidentalBlock& ds = c.DoubleSharp();
        ds.score = CPageRecognizer::ScoreDoubleSharp(search, head, ds.rect);
        ds.kind = ds.score > 0 ? kAccidentalDoubleSharp : 0;
        TAccidentalBlock& first = c.First();
        first.score = CPageRecognizer::FindSharpOrNatural(search, head, first.rect, first.kind);
        TAccidentalBlock& flat = c.Flat();
        flat.score = CPageRecognizer::FindFlat(search, head, flat.rect);
        // A flat whose bowl runs on up to the search limit has no white between it and the head: it is the right
        // stroke of a natural (or sharp) with the rim of the head, which the limit cuts when it lies inside the
        // head's outline. A real flat stands clear of its head.
        if (flat.score > 0 && flat.rect.right >= head.hx)
            flat.score = 0;
        if (flat.score > 0) {
            flat.kind = kAccidentalFlat;
            const int saved = head.hx;
            // The limit is exclusive: a flat touching this one ends in the column just left of it, and a limit
            // one column further left cuts off the last column of its bowl, which at 200 dpi leaves the bowl too
            // narrow to measure.
            head.hx = flat.rect.left;
            TAccidentalBlock& second = c.Second();
            second.score = CPageRecognizer::FindFlat(search, head, second.rect);
            const int near = (flat.rect.right - flat.rect.left) / 4;
            if (second.score > 0 && flat.rect.left - second.rect.right <= near) {
                flat.kind = kAccidentalDoubleFlat;
                flat.score = std::max(flat.score, second.score);
                flat.rect = UnionOfRects(flat.rect, second.rect);
            } else {
                second.score = CPageRecognizer::FindSharpOrNatural(search, head, second.rect, second.kind);
                if (second.score > 0 && flat.rect.left - second.rect.right <= near) {
                    flat.score = (flat.score + second.score) / 2;
                    flat.rect = UnionOfRects(flat.rect, second.rect);
                } else {
                    head.hx = saved;
                }
            }
            heads[i].left = static_cast<std::int16_t>(head.hx);
        }
        found = CPageRecognizer::ChooseAccidental(search.image, c, search.buffer) || found;
    }
    return found;
}

}  // namespace

void CPageRecognizer::DiagonalRunHeights(const CRleImage& image, const TRleRect& box, std::vector<int>& buffer,
                                         int& max, int& min, int direction) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    max = 0;
    min = 4095;
    if (width <= 0)
        return;
    if (static_cast<int>(buffer.size()) < width)
        buffer.resize(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        const int step = i * height / width;
        const int y = direction > 0 ? box.top + step : box.top + height - step;
        int start = 0;
        int end = 0;
        const int x = box.left + i;
        int value = 0;
        if (x >= 0 && x < image.Width() && y >= 0 && y < image.Height() &&
            image.GetColumnRun(y, x, start, end) == kRunBlack)
            value = end - start;
        buffer[static_cast<std::size_t>(i)] = value;
        max = std::max(max, value);
        min = std::min(min, value);
    }
}

int CPageRecognizer::OverlapPermille(const TRleRect& a, const TRleRect& b) {
    if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom)
        return 0;
    const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    const long area = static_cast<long>(a.right - a.left) * (a.bottom - a.top);
    return area > 0 ? static_cast<int>(h * w * 1000 / area) : 0;
}

TRleRect UnionOfRects(const TRleRect& a, const TRleRect& b) {
    return MakeRect16(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
}

int CPageRecognizer::ScoreDoubleSharp(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result) {
    const int H = search.staveHeight;
    const int hx = head.hx;
    const int m = head.row;
    std::vector<int>& p = search.buffer;
    TRleRect b = MakeRect16(hx - H / 2 - 1, m - H / 8, hx, m + H / 8);
    if (H <= 0)
        return 0;
    const std::vector<bool> lineRows = StaveLineRows(search, b);
    const TProfileStats s = AccidentalProfile(search.image, b, false, p);
    const int from = hx - H / 4 - b.left;
    if (s.count <= 0 || from < 0 || from >= s.count)
        return 0;
    // The sign's columns: more ink than a thin stroke, and some of it off the stave line's rows. A stave line
    // through the head's row is thicker than H / 16 at low resolutions, and the walk would run on along it.
    const auto inSign = [&](int i) {
        return ProfileAt(p, i) > H / 16 && !OnlyLineInk(search.image, b, b.left + i, lineRows);
    };
    int l = from;
    while (l > 0 && inSign(l - 1))
        --l;
    int r = from;
    while (r + 1 < s.count && inSign(r + 1))
        ++r;
    const int W = r - l;
    if (W < H / 8 || W > 3 * H / 8)
        return 0;
    b = MakeRect16(b.left + l, b.top, b.left + r + 1, b.bottom);
    const int N = b.bottom - b.top;
    const TRleRect inner = MakeRect16(b.left + W / 4, b.top + N / 3, b.left + 3 * W / 4, b.top + 2 * N / 3);
    const TProfileStats in = AccidentalProfile(search.image, inner, false, p);
    if (in.count <= 0 || 2 * in.mean < inner.bottom - inner.top)
        return 0;
    const TProfileStats whole = AccidentalProfile(search.image, b, false, p);
    if (whole.mean == whole.min || whole.mean == whole.max)
        return 0;
    const int points = DoubleSharpPoints(search, b, m, lineRows);
    if (points < 18)
        return 0;
    result = b;
    return points * 1000 / 22;
}

int CPageRecognizer::FindFlat(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result) {
    const CRleImage& image = search.image;
    std::vector<int>& p = search.buffer;
    const int H = search.staveHeight;
    const int hx = head.hx;
    const int m = head.row;
    if (H <= 0)
        return 0;
    int left = hx - H / 2;
    // A barline or a stem in the window: the flat lies right of it.
    const TRleRect window = MakeRect16(left, Top(search), hx - 2, Bottom(search));
    const TProfileStats whole = AccidentalProfile(image, window, false, p);
    if (whole.count <= 0)
        return 0;
    const int stepped = whole.max >= H - 2 ? -1 : SteppedStrokeEnd(image, window, Values(p, whole.count), H - 2);
    if (whole.max >= H - 2 || stepped >= 0) {
        int k = stepped >= 0 ? stepped
                             : CPageRecognizer::LastPeakIndex(Values(p, whole.count), whole.count - 1, whole.max, 2);
        while (k >= 0 && k < whole.count && ProfileAt(p, k) > whole.mean)
            ++k;
        left += std::max(k, 0);
    }
    // The flat's stem: the columns at the mean or above ending at the tallest one.
    const TProfileStats stemBand = AccidentalProfile(image, MakeRect16(left, m - H / 2, hx - 3, m + H / 4), false, p);
    if (stemBand.count <= 0)
        return 0;
    const int j = CPageRecognizer::LastPeakIndex(Values(p, stemBand.count), stemBand.count - 1, stemBand.max, H / 8);
    if (j < 0)
        return 0;
    int s = j;
    while (s > 0 && ProfileAt(p, s - 1) >= stemBand.mean)
        --s;
    // A flat touching this one on the left (the two flats of a double flat) holds the stretch above the mean
    // through its bowl to its own stem, and the box measured from there is refused as too wide or taken for one
    // flat. The stem alone is the columns each of three quarters of the column right of it or more (a stem's edge
    // falls off gently, a bowl stands well below it); it is taken when a flat stands left of it.
    int tall = j;
    while (tall > s && 4 * ProfileAt(p, tall - 1) >= 3 * ProfileAt(p, tall))
        --tall;
    if (tall > s) {
        TRleRect touching;  // searched up to the narrow stem, exclusive, as the double-flat step does
        if (CPageRecognizer::FindFlat(search, TAccidentalHead{left + tall, head.position, head.row}, touching) > 0)
            s = tall;
    }
    left += s;
    int right = std::min(left + H / 8 + H / 2, hx);
    // The bowl right of the stem.
    const TProfileStats bowl = AccidentalProfile(image, MakeRect16(left, m - H / 4, right, m + H / 4), false, p);
    if (!(bowl.min + 1 < bowl.mean && bowl.mean < bowl.max - 1))
        return 0;
    const int t = head.position >= 128 ? (bowl.mean + bowl.min) / 2 : (bowl.mean + 3 * bowl.min) / 4;
    const int c = H / 8 + H / 32;
    int r = c;
    while (r < bowl.count && ProfileAt(p, r) > t)
        ++r;
    if (r == c || r < H / 16 || r > 3 * H / 8)
        return 0;
    right = left + r;
    const TProfileStats box = AccidentalProfile(image, MakeRect16(left, m - H / 4, right, m + H / 4), false, p);
    if (box.max <= H / 4)
        return 0;
    int max = 0;
    int min = 0;
    CPageRecognizer::BridgedColumnRunHeights(image, left, right, m, p, max, min, 3, H / 8);
    if (max < H / 4 || max > 3 * H / 4)
        return 0;
    CPageRecognizer::ColumnRunHeights(image, left, right, m, p, max, min);
    const int n = right - left;
    for (int i = n / 2; i < n; ++i)
        if (4 * ProfileAt(p, i) >= 3 * max)
            return 0;
    bool closed = false;
    for (int i = n - n / 4; i < n && !closed; ++i)
        closed = ProfileAt(p, i) > (box.mean + min) / 2;
    if (!closed)
        return 0;
    TAccidentalBox sign;
    sign.box = MakeRect16(left, m - H / 4, right, m + H / 4);
    sign.y = m;
    sign.staveHeight = H;
    return CPageRecognizer::ScoreFlat(image, sign, p, result);
}

int CPageRecognizer::FindSharpOrNatural(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result,
                                        int& kind) {
    const CRleImage& image = search.image;
    std::vector<int>& p = search.buffer;
    const int H = search.staveHeight;
    const int h = 2 * H / 5;
    const int hx = head.hx;
    const int m = head.row;
    kind = kAccidentalNone;
    if (H <= 0 || h <= 0)
        return 0;
    int left = hx - H / 2 - H / 4;
    bool barline = false;
    const TRleRect window = MakeRect16(left, Top(search), hx - 3, Bottom(search));
    const TProfileStats whole = AccidentalProfile(image, window, false, p);
    if (whole.count <= 0)
        return 0;
    if (whole.max > H - 1) {
        const int k = CPageRecognizer::LastPeakIndex(Values(p, whole.count), whole.count - 1, whole.max, 1);
        left += std::max(k, 0) + 2;
        barline = true;
    } else if (const int k = SteppedStrokeEnd(image, window, Values(p, whole.count), H); k >= 0) {
        left += k + 2;
        barline = true;
    }
    const TProfileStats band = AccidentalProfile(image, MakeRect16(left, m - h, hx - 3, m + h), false, p);
    if (band.count <= 0 || !(band.min < band.mean - 2 && band.max > band.mean + 2))
        return 0;
    const int o = left + CPageRecognizer::LastPeakIndex(Values(p, band.count), band.count - 1, band.max, H / 8);
    const int boxLeft = barline ? std::max(o - h, left) : o - h;
    const int boxRight = std::min(o + h, hx);
    if (o < left || boxRight <= boxLeft)
        return 0;

    // The strokes' ends in the upper and the lower half band round the right stroke.
    const int at = o - boxLeft;
    const auto ends = [&](int top, int bottom, int& a, int& b) {
        const TProfileStats s = AccidentalProfile(image, MakeRect16(boxLeft, top, boxRight, bottom), false, p);
        if (!(s.min < s.mean - 1 || s.max > s.mean + 1))
            return false;
        const int minLeft = CPageRecognizer::MinInRange(Values(p, s.count), 0, at);
        const int minRight = CPageRecognizer::MinInRange(Values(p, s.count), at, s.count);
        const int t = std::max(1, head.position % 2 == 0 ? (s.mean + minRight) / 2 : (s.mean + 3 * minRight) / 4);
        a = at;
        while (a > 0 && ProfileAt(p, a - 1) > (s.mean + minLeft) / 2)
            --a;
        b = at;
        while (b + 1 < s.count && ProfileAt(p, b + 1) > t)
            ++b;
        // The walk left crosses the gap between the two strokes where a crossing bar fills it; on a small sign
        // (or with a neighbour's ink raising the mean) the bar's columns barely rise above the staff lines there.
        // While a band would be narrower than the narrowest sign, the walk bridges a gap of up to a quarter of
        // the half band width and walks on.
        while (b + 1 - a < 7 * h / 16) {
            int next = a - 1;
            while (next > 0 && a - next <= h / 4 && ProfileAt(p, next - 1) <= (s.mean + minLeft) / 2)
                --next;
            if (next <= 0 || a - next > h / 4)
                break;
            a = next;
            while (a > 0 && ProfileAt(p, a - 1) > (s.mean + minLeft) / 2)
                --a;
        }
        a += boxLeft;
        b += boxLeft + 1;
        return true;
    };
    int a1 = 0;
    int b1 = 0;
    int a2 = 0;
    int b2 = 0;
    if (!ends(m - H / 4, m, a1, b1) || !ends(m, m + H / 4, a2, b2))
        return 0;
    const int signLeft = std::max(a1, a2);
    const int signRight = std::min(b1, b2);
    if (signLeft == boxLeft)
        return 0;
    const int W = signRight - signLeft;
    if (W < 7 * h / 16 || W > 2 * h)
        return 0;
    if (2 * ColumnMax(image, MakeRect16(signLeft, m - h, signRight, m), p) < h ||
        2 * ColumnMax(image, MakeRect16(signLeft, m, signRight, m + h), p) < h)
        return 0;
    int max = 0;
    int min = 0;
    CPageRecognizer::BridgedColumnRunHeights(image, signLeft, signRight, m, p, max, min, H / 8, H / 8);
    if (max < H / 4 || 16 * max > 15 * H)
        return 0;
    // Two strokes reach the tallest height, one in each half, with a lower column between them.
    const int first = CPageRecognizer::FirstPeakIndex(Values(p, W), max, max / 4);
    const int last = CPageRecognizer::LastPeakIndex(Values(p, W), W - 1, max, max / 4);
    if (first < 0 || last < 0 || first == last || first >= W / 2 || last < W / 2)
        return 0;
    bool dip = false;
    for (int i = first + 1; i < last && !dip; ++i)
        dip = 4 * ProfileAt(p, i) < 3 * max;
    if (!dip)
        return 0;

    const TAccidentalBox sign = StrokeSignBox(signLeft, signRight, m, W >> 1, h, H);
    TRleRect sharpBox;
    TRleRect naturalBox;
    const int sharp = CPageRecognizer::ScoreSharp(image, sign, p, sharpBox);
    const int natural = CPageRecognizer::ScoreNatural(image, sign, p, naturalBox);
    const int score = SharpOrNatural(sharp, natural, kind);
    if (kind == kAccidentalSharp)
        result = sharpBox;
    else if (kind == kAccidentalNatural)
        result = naturalBox;
    return score;
}

int SharpOrNatural(int sharp, int natural, int& kind) {
    // A sharp's score is trusted only from 150 on: below it the two strokes and bars are as likely a natural's.
    if (sharp < 150)
        sharp = 0;
    if (sharp >= natural) {
        kind = sharp > 0 ? kAccidentalSharp : kAccidentalNone;
        return sharp;
    }
    kind = kAccidentalNatural;
    return natural;
}

bool CPageRecognizer::FindAccidentals(const CRleImage& image, const TStaveEntry& entry, std::span<TRleRect> heads,
                                      std::span<int> positions, std::vector<int>& buffer) {
    constexpr std::size_t kHeads = 16;
    const std::size_t count = std::min({heads.size(), positions.size(), kHeads});
    std::array<TAccidentalCandidate, kHeads> candidates{};
    TAccidentalSearch search{image, entry.samples[0], entry.samples[0].y[4] - entry.samples[0].y[0], buffer};
    for (std::size_t i = 0; i < count; ++i)
        candidates[i].search = true;
    const std::span<TRleRect> h = heads.first(count);
    const std::span<int> pos = positions.first(count);
    const std::span<TAccidentalCandidate> c(candidates.data(), count);
    const auto limitOf = [&](std::size_t i) { return static_cast<int>(h[i].left); };
    const auto setLimit = [&](std::size_t i, int x) {
        c[i].search = true;
        h[i].left = static_cast<std::int16_t>(x);
    };
    const auto has = [&](std::size_t i) { return c[i].First().score > 0; };
    while (SearchPass(search, entry, h, pos, c)) {
        // Overlapping results of two heads: the lower score searches again left of the winner.
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                if (!has(i) || !has(j) || CPageRecognizer::OverlapPermille(c[i].First().rect, c[j].First().rect) <= 500)
                    continue;
                std::size_t loser = c[i].First().score < c[j].First().score ? i : j;
                if (c[i].First().score == c[j].First().score) {
                    const int mi = ColumnMax(image, c[i].First().rect, buffer);
                    const int mj = ColumnMax(image, c[j].First().rect, buffer);
                    loser = mj < mi ? j : i;
                }
                const std::size_t winner = loser == i ? j : i;
                c[loser].First().score = 0;
                setLimit(loser, c[winner].First().rect.left);
            }
        }
        // Heads of a chord placed side by side: the search of a neighbour moves to the head further left.
        for (std::size_t e = 0; e < count; ++e) {
            for (std::size_t k = e >= 2 ? e - 2 : 0; k <= std::min(count - 1, e + 2); ++k) {
                if (k == e || has(k) || std::abs(pos[e] - pos[k]) > 5)
                    continue;
                if (!has(e)) {
                    if (limitOf(k) > limitOf(e))
                        setLimit(k, limitOf(e));
                } else if (c[e].First().rect.left < limitOf(k)) {
                    // The limit is exclusive, as for the second flat of a double flat: the sign sought may end in
                    // the column just left of the neighbour's. The finders keep a head's clearance short of the
                    // limit, and a limit one column further left cuts off the right stroke of a natural standing
                    // two columns from its neighbour at 200 dpi.
                    setLimit(k, c[e].First().rect.left);
                }
            }
        }
    }
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (has(i)) {
            h[i] = c[i].First().rect;
            pos[i] = c[i].First().kind;
            any = true;
        } else {
            pos[i] = kAccidentalNone;
        }
    }
    return any;
}

}  // namespace corv
