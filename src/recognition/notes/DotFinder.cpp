// The dot finder: bands of the row profile, probes along each band's middle row, the blob's outer and inner
// extent, a sweep of its rows and columns that counts reversals of the outline, and the decision.

#include "recognition/notes/DotFinder.h"
#include "recognition/driver/CPageRecognizer.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <climits>

namespace corv {

namespace {

// The sizes and the window one search works with.
struct TDotSearch {
    const CRleImage& image;
    TRleRect window;
    int m;  // minSize
    int u;  // maxSize
    int b;  // rightMargin
};

// Walks from row yc one row at a time (step -1 up, +1 down) as long as a row holds, within the scan range, a run
// wider than m / 2; runs m to u wide narrow the range to themselves. Returns the last row that continued the walk
// (yc when none did). `limit` is the last row the walk may reach.
int OuterEdge(const TDotSearch& s, int xm, int yc, int step, int limit) {
    int from = xm;
    int to = xm;
    int recorded = xm;
    int edge = yc;
    for (int y = yc; step < 0 ? y >= limit : y <= limit; y += step) {
        bool goOn = false;
        for (int x = from; x <= to && !goOn;) {
            int start = 0;
            int end = 0;
            const int kind = s.image.GetRowRun(x, y, start, end);
            const int width = end - start;
            if (kind != kRunBlack || width <= 2) {
                x = std::max(end, x + 1);
                continue;
            }
            if (width >= s.m && width <= s.u) {
                recorded = start;
                to = end;
            }
            if (width > s.m / 2)
                goOn = true;
            else
                x = end;
        }
        if (!goOn)
            break;
        edge = y;
        from = recorded;
    }
    return edge;
}

// The first row from `outer` towards yc where column xm is black with a row run at most u wide (yc when none);
// `outer` moves there when column xm is black at `outer` itself.
int InnerEdge(const TDotSearch& s, int xm, int yc, int& outer) {
    const int step = outer <= yc ? 1 : -1;
    int start = 0;
    int end = 0;
    int first = outer;
    if (s.image.GetColumnRun(outer, xm, start, end) != kRunBlack)
        first = step > 0 ? end : start - 1;
    int inner = yc;
    for (int y = first; step > 0 ? y <= yc : y >= yc; y += step) {
        if (s.image.GetRowRun(xm, y, start, end) == kRunBlack && end - start <= s.u) {
            inner = y;
            break;
        }
    }
    if (first == outer)
        outer = inner;
    return inner;
}

// Adds a move of an edge to the penalty when it goes the wrong way (`wrong` > 0 its distance), else a good step.
void Score(int wrong, int& penalty, int& good) {
    if (wrong > 0)
        penalty += wrong;
    else if (wrong < 0)
        ++good;
}

struct TBlob {
    int H = 0;  // inner top row
    int C = 0;  // inner bottom row
    int yM = 0;
    int P = 0;
    int G = 0;
    int Ls = 0;
    int Rs = 0;
    int maxRight = 0;
};

// Sweeps the rows H to C - 1 at column xm, storing the edges in `edges`; false when the blob is dropped.
bool SweepRows(const TDotSearch& s, int xm, TBlob& blob, std::vector<std::int16_t>& edges) {
    const int h = blob.C - blob.H + 1;
    const int rows = std::max(blob.yM, blob.C - 1) - blob.H + 1;
    if (edges.size() < static_cast<std::size_t>(2 * rows))
        edges.resize(static_cast<std::size_t>(2 * rows));
    int L = xm;
    int R = xm;
    int K = 0;
    for (int y = blob.H, i = 0; i < rows; ++y, ++i) {
        int start = 0;
        int end = 0;
        if (s.image.GetRowRun(xm, y, start, end) != kRunBlack)
            return false;
        const int left = start;
        const int right = end - 1;
        if (right - left > s.u) {
            ++K;
        } else {
            // The upper half widens going down, the lower half narrows.
            const int sense = y <= blob.yM ? 1 : -1;
            Score(sense * (left - L), blob.P, blob.G);
            Score(sense * (R - right), blob.P, blob.G);
            L = left;
            R = right;
        }
        edges[2 * i] = static_cast<std::int16_t>(L);
        edges[2 * i + 1] = static_cast<std::int16_t>(R);
    }
    return 2 * K < h;
}

// The column sweep over [Ls, Rs]: each column's top and bottom among the swept rows should rise towards the
// centre column and fall after it.
void SweepColumns(const TBlob& blob, int xc, const std::vector<std::int16_t>& edges, int rows, int& P, int& G) {
    const int middle = blob.yM - blob.H;
    int previousTop = blob.yM;
    int previousBottom = blob.yM;
    for (int x = blob.Ls; x <= blob.Rs; ++x) {
        const bool leftHalf = x <= xc;
        auto reaches = [&](int i) { return leftHalf ? edges[2 * i] <= x : edges[2 * i + 1] >= x; };
        int top = -1;
        for (int i = 0; i <= middle && top < 0; ++i)
            if (reaches(i))
                top = blob.H + i;
        int bottom = -1;
        for (int i = rows - 1; i >= middle && bottom < 0; --i)
            if (reaches(i))
                bottom = blob.H + i;
        if (top < 0 && bottom < 0) {
            P += 2;
            continue;
        }
        if (top < 0)
            top = bottom;
        if (bottom < 0)
            bottom = top;
        const int sense = leftHalf ? 1 : -1;
        Score(sense * (top - previousTop), P, G);
        Score(sense * (previousBottom - bottom), P, G);
        previousTop = top;
        previousBottom = bottom;
    }
}

// Measures the blob around the probe at (x, yc) with centre column xm. `nextX` gets where the probing goes on.
bool MeasureBlob(const TDotSearch& s, int x, int xm, int yc, std::vector<std::int16_t>& edges, TBlob& blob,
                 int& nextX) {
    const TRleRect& w = s.window;
    const int height = s.image.Height();
    int T = OuterEdge(s, xm, yc, -1, std::max({0, 2 * w.top - w.bottom}));
    int B = OuterEdge(s, xm, yc, 1, std::min(height - 1, 2 * w.bottom - w.top - 1));
    blob.H = InnerEdge(s, xm, yc, T);
    blob.C = InnerEdge(s, xm, yc, B);
    const int h = blob.C - blob.H + 1;
    if (h < s.m || h + h / 4 < B - T + 1)
        return false;
    blob.yM = blob.H + (blob.C - blob.H) / 2;
    blob.P = 0;
    blob.G = 0;
    if (!SweepRows(s, xm, blob, edges))
        return false;
    const int rows = std::max(blob.yM, blob.C - 1) - blob.H + 1;

    int min1 = edges[0];
    int min2 = edges[0];
    int max1 = edges[1];
    int max2 = edges[1];
    for (int i = 1; i < rows; ++i) {
        const int l = edges[2 * i];
        const int r = edges[2 * i + 1];
        if (l < min1) {
            min2 = min1;
            min1 = l;
        } else if (l < min2) {
            min2 = l;
        }
        if (r > max1) {
            max2 = max1;
            max1 = r;
        } else if (r > max2) {
            max2 = r;
        }
    }
    blob.Ls = min2;
    blob.Rs = max2;
    blob.maxRight = max1;
    nextX = std::max(x, blob.Rs) + s.m;

    const int width = blob.Rs - blob.Ls + 1;
    const int xc = blob.Ls + (blob.Rs - blob.Ls) / 2;
    if (std::max(width, h) >= 2 * std::min(width, h))
        return false;
    const int middle = blob.yM - blob.H;
    const int a = xc - edges[2 * middle];
    const int c = edges[2 * middle + 1] - xc;
    const int smaller = std::min(a, c);
    const int larger = std::max(a, c);
    if (2 * smaller < larger || width >= larger + (larger + smaller + 1) / 2 + smaller + 1)
        return false;
    if (width < s.m || h < s.m || width > s.u || h > s.u)
        return false;
    if (s.b > 0 && blob.Rs >= w.right - s.b)
        return false;

    SweepColumns(blob, xc, edges, rows, blob.P, blob.G);
    if (blob.P == 0)
        return true;
    const double q = 2.0 * ((blob.Rs - blob.Ls) + (blob.C - blob.H)) + 4;
    return blob.P / q <= 0.3 && blob.G / q >= 0.16 && (blob.G - blob.P) / q >= 0.05;
}

}  // namespace

int FindDot(const CRleImage& image, const TRleRect& window, std::vector<std::int16_t>& profileBuffer,
            std::vector<std::int16_t>& edgeBuffer, int minSize, int maxSize, int rightMargin, TRleRect& result) {
    TRleRect w;
    if (!CPageRecognizer::ClipRectToPage(w, window, image.Width(), image.Height()))
        return 0;
    // A step of 0 would probe one column for ever.
    const TDotSearch s{image, w, std::max(1, minSize), maxSize, rightMargin};
    const int rows = w.bottom - w.top;
    profileBuffer.resize(static_cast<std::size_t>(rows) + 1);
    for (int i = 0; i < rows; ++i)
        profileBuffer[i] = static_cast<std::int16_t>(CRleImage::CountBlack(w.left, w.right, image.RowLine(w.top + i)));
    const int firstProbe = w.left + s.m - 1;
    const int lastProbe = w.right - s.m;  // exclusive
    for (int y = w.top; y < w.bottom;) {
        if (profileBuffer[y - w.top] < s.m) {
            ++y;
            continue;
        }
        const int d = y;
        while (y < w.bottom && profileBuffer[y - w.top] >= s.m)
            ++y;
        const int e = y;
        if (e - d < s.m || firstProbe >= lastProbe)
            continue;
        const int yc = d + (e - d) / 2;
        int previousStart = INT_MIN;
        for (int x = firstProbe; x < lastProbe;) {
            int start = 0;
            int end = 0;
            const int kind = image.GetRowRun(x, yc, start, end);
            start = std::max<int>(start, w.left);
            if (kind != kRunBlack || start == previousStart) {
                previousStart = start;
                x += s.m;
                continue;
            }
            previousStart = start;
            end = std::min<int>(end, w.right);
            const int xm = start + (end - start) / 2;
            TBlob blob;
            int nextX = x + s.m;
            if (MeasureBlob(s, x, xm, yc, edgeBuffer, blob, nextX)) {
                SetRect16(result, blob.Ls, blob.H, blob.Rs, blob.C + 1);
                return std::max(1, blob.maxRight);
            }
            x = nextX;
        }
    }
    return 0;
}

bool DotStandsFree(const CRleImage& image, int left, int right, int top, int bottom) {
    constexpr int kStep = 1;  // the most a side grows, in pixels
    auto black = [&image](int l, int t, int r, int b) {
        for (int y = std::max(t, 0); y < std::min(b, image.Height()); ++y)
            for (int x = std::max(l, 0); x < std::min(r, image.Width()); ++x)
                if (image.IsBlack(x, y))
                    return true;
        return false;
    };
    const int firstTop = top;
    const int firstBottom = bottom;
    const int firstRight = right;
    for (;;) {
        const bool up = black(left, top - 1, right, top);
        const bool down = black(left, bottom, right, bottom + 1);
        const bool on = black(right, top, right + 1, bottom);
        if (!up && !down && !on)
            return true;
        if ((up && firstTop - top >= kStep) || (down && bottom - firstBottom >= kStep) ||
            (on && right - firstRight >= kStep))
            return false;
        top -= up ? 1 : 0;
        bottom += down ? 1 : 0;
        right += on ? 1 : 0;
    }
}

}  // namespace corv
