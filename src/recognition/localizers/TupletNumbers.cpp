/*
 * Reads a number from 2 to 10 out of a search box on the page's black runs. The box is narrowed to
 * the ink around its middle column, and up to four variants of that rectangle go to the text
 * reader until one gives a digit; the places left and right of it are then read for a second
 * digit. If no variant gives one, a box crossing the stave's first or fifth line is moved off it
 * and searched again. One reading record passes through all steps and keeps the rectangles already
 * tried, so none is read twice.
 */
#include "recognition/localizers/TupletNumbers.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace corv {

namespace {

// The pixels from start up to, but not including, end.
struct TRun {
    int start = 0;
    int end = 0;
};

// The widest a digit may be, in pixels, rounded down: 20 for a d of 12.
int WidestDigit(const TStaveFigures& f) {
    return static_cast<int>(1.7 * f.d);
}

// The black run of `row` through column c; when c is white, the nearer black run beside the gap (the one left of
// it when nearer and the gap does not start the row, else the one beginning at the gap's end).
std::optional<TRun> RunNear(const CRleImage& image, int c, int row) {
    if (row < 0 || row >= image.Height() || c < 0 || c >= image.Width())
        return std::nullopt;
    int start = 0;
    int end = 0;
    if (image.GetRowRun(c, row, start, end) == kRunBlack)
        return TRun{start, end};
    const int gapStart = start;
    const int gapEnd = end;
    // Both sides are distances from c to the nearest black pixel. In a gap 10 to 20, column 12 is
    // 3 from the left run and 8 from the right one, so the left is taken; on equal distances the
    // right one is.
    if (c - gapStart + 1 < gapEnd - c && gapStart != 0) {
        if (image.GetRowRun(gapStart - 1, row, start, end) == kRunBlack)
            return TRun{start, end};
        return std::nullopt;
    }
    if (gapEnd >= image.Width())
        return std::nullopt;
    if (image.GetRowRun(gapEnd, row, start, end) == kRunBlack)
        return TRun{start, end};
    return std::nullopt;
}

// The edges of a fit while it grows; unset until a row widens it.
struct TFitEdges {
    std::optional<int> left;
    std::optional<int> right;
    // Takes a run in without letting the fit grow wider than wmax. The left edge moves first and
    // the right is measured from the new left: with edges 10 to 20, wmax 17 and a run 5 to 24, the
    // left becomes 5 (width 15) but the right stays 20, since 19 is too wide.
    void Widen(const TRun& run, int wmax) {
        if (!right || *right - run.start <= wmax)
            if (!left || run.start < *left)
                left = run.start;
        if (!left || run.end - *left <= wmax)
            if (!right || run.end > *right)
                right = run.end;
    }
};

// What one row offers the fit. A staffLine row is usable too, but only to keep a walk going: its
// run must not widen the edges.
struct TRowLook {
    bool usable = false;
    bool staffLine = false;
    TRun run;
};

// Whether a row can belong to the fit at column c: it has a run there that is a staff line of the stave, or that
// starts or ends within the box's columns and is no wider than a digit may be.
TRowLook LookAtRow(const TDigitReading& reading, const TStaveLines& lines, int c, int row, const TRect32& box) {
    TRowLook look;
    const std::optional<TRun> run = RunNear(reading.image, c, row);
    if (!run)
        return look;
    look.run = *run;
    const int wmax = WidestDigit(reading.f);
    const int count = std::clamp(lines.lineCount, 0, kMaxSampleLines);
    // How far a row may lie from a line and still count as on it: with s 40 and five lines, fewer
    // than 8 rows. Without lines the loop below does not run.
    const int tol = count > 0 ? reading.f.s / count : 0;
    // Only a run too wide for a digit can count as a staff line; a narrower one on the same row is
    // judged by its ends like any other ink.
    if (run->end - run->start > wmax)
        for (int j = 0; j < count; ++j)
            if (std::abs(row - lines.y[static_cast<std::size_t>(j)]) < tol) {
                look.staffLine = true;
                look.usable = true;
                return look;
            }
    // RunNear may return a run beside the box, or one passing right through it. Neither has an end
    // inside, so both are refused however narrow they are.
    const bool startInside = run->start >= box.left && run->start < box.right;
    const bool endInside = run->end > box.left && run->end <= box.right;
    look.usable = (startInside || endInside) && run->end - run->start <= wmax;
    return look;
}

TStaveLines LinesAt(const TStaveFigures& f, int x) {
    TStaveLines lines;
    lines.x = x;
    if (f.entry)
        InterpolateStaveLines(lines, *f.entry);
    return lines;
}

// One walk from the box's middle row, up or down. The edges stay unset when it met nothing but
// staff lines.
struct TWalk {
    int top = 0;
    int bottom = 0;  // exclusive
    bool any = false;
    TFitEdges edges;
};

}  // namespace

// Walks down from the middle row and then up from the row above it. Each walk skips unusable rows
// until it meets ink and ends at the first unusable row after that, so ink beyond a gap is left
// out.
TRect32 FitInk(const TDigitReading& reading, const TRect32& box) {
    if (IsRectEmpty32(box))
        return {};
    const int m = box.top + (box.bottom - box.top) / 2;
    const int c = box.left + (box.right - box.left) / 2;
    const int wmax = WidestDigit(reading.f);
    const TStaveLines lines = LinesAt(reading.f, c);
    TWalk down{m, box.bottom, false, {}};
    for (int row = m; row < box.bottom; ++row) {
        const TRowLook look = LookAtRow(reading, lines, c, row, box);
        if (!look.usable) {
            if (down.any) {
                down.bottom = row;
                break;
            }
            down.top = row + 1;
            continue;
        }
        down.any = true;
        if (!look.staffLine)
            down.edges.Widen(look.run, wmax);
    }
    TWalk up{box.top, m, false, {}};
    for (int row = m - 1; row >= box.top; --row) {
        const TRowLook look = LookAtRow(reading, lines, c, row, box);
        if (!look.usable) {
            if (up.any) {
                up.top = row + 1;
                break;
            }
            up.bottom = row;
            continue;
        }
        up.any = true;
        if (!look.staffLine)
            up.edges.Widen(look.run, wmax);
    }
    TRect32 fit{};
    const auto asRect = [](const TWalk& w) {
        // Rows of staff line alone give no edges, and so no rectangle.
        if (!w.any || !w.edges.left || !w.edges.right)
            return TRect32{};
        return TRect32{*w.edges.left, w.top, *w.edges.right, w.bottom};
    };
    // Both walks found ink right at the middle row, so it is one figure: in a box of rows 100 to
    // 120, ink from 104 to 116 comes as 110 to 116 and 104 to 110 and is joined again.
    if (down.any && up.any && down.top == m && up.bottom == m) {
        TFitEdges both = down.edges;
        if (up.edges.left && (!both.left || *up.edges.left < *both.left))
            both.left = up.edges.left;
        if (up.edges.right && (!both.right || *up.edges.right > *both.right))
            both.right = up.edges.right;
        if (!both.left || !both.right)
            return {};
        fit = {*both.left, up.top, *both.right, down.bottom};
    } else {
        // A gap at the middle parts the ink, and only the taller piece is kept; on equal heights
        // it is the upper one.
        const TRect32 a = asRect(down);
        const TRect32 b = asRect(up);
        const int ha = IsRectEmpty32(a) ? 0 : a.bottom - a.top;
        const int hb = IsRectEmpty32(b) ? 0 : b.bottom - b.top;
        fit = ha > hb ? a : b;
    }
    return fit;
}

// Follows a figure that the box cuts off. Only a side where the fit reaches the box's top or
// bottom is extended, row by row until an unusable row or the page's edge; otherwise the fit comes
// back unchanged and the caller's tried list skips it. The rows are still tested against the box's
// columns.
TRect32 ExtendPastBox(const TDigitReading& reading, const TRect32& box, TRect32 fit) {
    if (IsRectEmpty32(fit))
        return fit;
    const int c = box.left + (box.right - box.left) / 2;
    const int wmax = WidestDigit(reading.f);
    const TStaveLines lines = LinesAt(reading.f, c);
    TFitEdges edges{fit.left, fit.right};
    if (fit.top == box.top)
        while (fit.top - 1 >= 0) {
            const TRowLook look = LookAtRow(reading, lines, c, fit.top - 1, box);
            if (!look.usable)
                break;
            --fit.top;
            if (!look.staffLine)
                edges.Widen(look.run, wmax);
        }
    if (fit.bottom == box.bottom)
        while (fit.bottom < reading.image.Height()) {
            const TRowLook look = LookAtRow(reading, lines, c, fit.bottom, box);
            if (!look.usable)
                break;
            ++fit.bottom;
            if (!look.staffLine)
                edges.Widen(look.run, wmax);
        }
    fit.left = *edges.left;
    fit.right = *edges.right;
    return fit;
}

// Follows the ink that touches the fit's left and right columns outwards. Each row is probed at
// the original edges l0 and r0, while the width limit is measured on the fit as grown so far.
TRect32 WidenToInk(const TDigitReading& reading, TRect32 fit) {
    if (IsRectEmpty32(fit))
        return fit;
    const CRleImage& image = reading.image;
    const int wmax = WidestDigit(reading.f);
    const int l0 = fit.left;
    const int r0 = fit.right;
    for (int row = std::max(0, fit.top); row < std::min(fit.bottom, image.Height()); ++row) {
        int start = 0;
        int end = 0;
        if (l0 >= 0 && l0 < image.Width()) {
            const int kind = image.GetRowRun(l0, row, start, end);
            bool have = kind == kRunBlack;
            // A white run starting exactly at l0 means the pixel before it is black: that ink
            // touches the fit from outside and counts as well. The right side does the same at r0.
            if (!have && start == l0 && l0 > 0)
                have = image.GetRowRun(l0 - 1, row, start, end) == kRunBlack;
            if (have && start < fit.left && fit.right - start <= wmax)
                fit.left = start;
        }
        if (r0 - 1 >= 0 && r0 - 1 < image.Width()) {
            const int kind = image.GetRowRun(r0 - 1, row, start, end);
            bool have = kind == kRunBlack;
            if (!have && end == r0 && r0 < image.Width())
                have = image.GetRowRun(r0, row, start, end) == kRunBlack;
            if (have && end > fit.right && end - fit.left <= wmax)
                fit.right = end;
        }
    }
    return fit;
}

// Gives a box of the same columns above the first line or below the fifth, whichever crosses the
// box, the first being tested before the other. False when neither does, or when no room is left
// on the page.
bool EscapeStaffLine(const TDigitReading& reading, const TRect32& box, TRect32& moved) {
    const CRleImage& image = reading.image;
    const int c = box.left + (box.right - box.left) / 2;
    const TStaveLines lines = LinesAt(reading.f, c);
    const int count = std::clamp(lines.lineCount, 0, kMaxSampleLines);
    if (count == 0)
        return false;
    const int height = box.bottom - box.top;
    // A row whose run at the middle column covers the box's whole width: the line the box still stands on.
    const auto fullRow = [&](int row) {
        if (row < 0 || row >= image.Height())
            return false;
        int start = 0;
        int end = 0;
        return image.GetRowRun(c, row, start, end) == kRunBlack && start <= box.left && end >= box.right;
    };
    const int first = lines.y[0];
    if (box.top < first && first < box.bottom) {
        // Put above the line with its height kept, then raised past the line's own thickness: a
        // box of rows 90 to 110 on a line at 100 becomes 80 to 100, and 79 to 99 if row 99 is
        // still black across.
        moved = {box.left, first - height, box.right, first};
        while (moved.bottom > 0 && fullRow(moved.bottom - 1)) {
            --moved.top;
            --moved.bottom;
        }
        moved.top = std::max(0, moved.top);
        return !IsRectEmpty32(moved);
    }
    if (count >= 5) {
        const int fifth = lines.y[4];
        if (box.top < fifth && fifth < box.bottom) {
            moved = {box.left, fifth, box.right, fifth + height};
            while (moved.top < image.Height() && fullRow(moved.top)) {
                ++moved.top;
                ++moved.bottom;
            }
            moved.bottom = std::min(moved.bottom, image.Height());
            return !IsRectEmpty32(moved);
        }
    }
    return false;
}

// Only the first character of each result counts, and a letter O is taken as 0. The rect is
// written only when a digit is found.
int FirstDigit(const std::vector<TTextResult>& results, TRect32& rect) {
    for (const TTextResult& r : results) {
        if (r.text.empty())
            continue;
        const char ch = r.text[0];
        int value = -1;
        if (ch >= '0' && ch <= '9')
            value = ch - '0';
        else if (ch == 'O' || ch == 'o')
            value = 0;
        if (value < 0)
            continue;
        rect = {r.left, r.top, r.right, r.bottom};
        return value;
    }
    return -1;
}

int OcrDigit(TDigitReading& reading, TRect32& rect) {
    const int d = reading.f.d;
    const int height = rect.bottom - rect.top;
    // A digit is between one and three d tall, so with d 10 only heights 10 to 30 reach the
    // reader. The height is taken before clipping.
    if (IsRectEmpty32(rect) || height > 3 * d || height < d)
        return -1;
    // Kept on the page before it is read.
    TRect32 onPage = rect;
    ClipRect(onPage, reading.image.Width(), reading.image.Height());
    if (IsRectEmpty32(onPage))
        return -1;
    if (reading.calls)
        ++*reading.calls;
    const std::vector<TTextResult> results = reading.reader(reading.image, onPage);
    TRect32 glyph{};
    const int value = FirstDigit(results, glyph);
    // The caller's rectangle shrinks to the glyph only on success; after a failure it is as it
    // was.
    if (value >= 0)
        rect = glyph;
    return value;
}

namespace {

bool Tried(const std::vector<TRect32>& tried, const TRect32& r) {
    return std::any_of(tried.begin(), tried.end(), [&](const TRect32& t) {
        return t.left == r.left && t.top == r.top && t.right == r.right && t.bottom == r.bottom;
    });
}

// Looks for a neighbour digit in boxes of the fit's size, a quarter of its width away: for a fit
// 100 to 112 these are 85 to 97 and 115 to 127. The left is tried first, and a box not wholly on
// the page is skipped.
int AddSecondDigit(TDigitReading& reading, TRect32& digit, const TRect32& fit, int v) {
    const int w = fit.right - fit.left;
    const int width = reading.image.Width();
    const auto inPage = [&](const TRect32& r) {
        return r.left >= 0 && r.left <= width - 1 && r.right >= 0 && r.right <= width - 1;
    };
    const TRect32 leftBox{fit.left - w / 4 - w, fit.top, fit.left - w / 4, fit.bottom};
    if (inPage(leftBox)) {
        TRect32 second{};
        // Read as single, so the neighbour does not look for neighbours of its own.
        const int u = ReadDigitInBox(reading, second, leftBox, true);
        if (u > 0) {
            digit = UnionRect32(digit, second);
            // A 1 found to the left of a 0 gives 10 * 1 + 0 = 10, and digit then covers both
            // glyphs.
            return 10 * u + v;
        }
    }
    const TRect32 rightBox{fit.right + w / 4, fit.top, fit.right + w / 4 + w, fit.bottom};
    if (inPage(rightBox)) {
        TRect32 second{};
        const int u = ReadDigitInBox(reading, second, rightBox, true);
        if (u > 0) {
            digit = UnionRect32(digit, second);
            return 10 * v + u;
        }
    }
    return v;
}

}  // namespace

// Tries the fits from the tightest to the widest and stops at the first that reads as a digit.
// With single set, it neither looks for a second digit nor moves the box off a staff line.
int ReadDigitInBox(TDigitReading& reading, TRect32& digit, const TRect32& box, bool single) {
    const auto attempt = [&](const TRect32& fit, int& value) {
        if (IsRectEmpty32(fit) || Tried(reading.tried, fit))
            return false;
        // Noted before the reading, so a rectangle that failed is not read again, nor the first
        // digit's own fit when its neighbours are searched.
        reading.tried.push_back(fit);
        TRect32 glyph = fit;
        const int v = OcrDigit(reading, glyph);
        if (v < 0)
            return false;
        digit = glyph;
        value = single ? v : AddSecondDigit(reading, digit, fit, v);
        return true;
    };
    int value = -1;
    const TRect32 f1 = FitInk(reading, box);
    if (attempt(f1, value))
        return value;
    const TRect32 f2 = ExtendPastBox(reading, box, f1);
    if (attempt(f2, value))
        return value;
    const TRect32 f3 = WidenToInk(reading, f1);
    if (attempt(f3, value))
        return value;
    if (!IsRectEmpty32(f3) && !IsRectEmpty32(f2) && attempt(UnionRect32(f3, f2), value))
        return value;
    if (!single) {
        TRect32 moved{};
        if (EscapeStaffLine(reading, box, moved)) {
            const bool same = moved.left == box.left && moved.top == box.top && moved.right == box.right &&
                              moved.bottom == box.bottom;
            if (same || Tried(reading.tried, moved))
                return -1;
            // The moved box is noted as well: meeting it again ends the search instead of
            // repeating it.
            reading.tried.push_back(moved);
            return ReadDigitInBox(reading, digit, moved, false);
        }
    }
    return -1;
}

// The tried list starts empty for each call. The calls counter may be null; it counts the
// rectangles given to the reader.
int ReadTupletNumber(const CRleImage& image, const TStaveFigures& f, const TTextLineReader& reader, TRect32& digit,
                     const TRect32& box, int* calls) {
    if (!f.valid || !reader)
        return -1;
    TDigitReading reading{image, f, reader, {}, calls};
    const int r = ReadDigitInBox(reading, digit, box, false);
    // A lone 0 or 1 and numbers above 10 are refused. The digit rectangle may already be written
    // by then, so it has a meaning only when the result is not -1.
    return r >= 2 && r <= 10 ? r : -1;
}

}  // namespace corv
