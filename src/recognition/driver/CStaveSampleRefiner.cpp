// Refining the system table's samples and ends against the image.

#include "recognition/driver/CStaveSampleRefiner.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>

namespace corv {

namespace {

// The count of column or row `index` of a profile; 0 outside it.
int CountAt(const TProfile& profile, int index) {
    return index >= 0 && index < static_cast<int>(profile.counts.size()) ? profile.counts[index] : 0;
}

int TopY(const TStaveSample& sample) {
    return sample.y[0];
}

int BottomY(const TStaveSample& sample) {
    return sample.y[std::clamp(sample.lineCount, 1, kMaxSampleLines) - 1];
}

}  // namespace

CStaveSampleRefiner::CStaveSampleRefiner(const CRleImage& image, const TPageScale& scale)
    : m_image(image), m_scale(scale) {}

void CStaveSampleRefiner::RefineStaveSamples(TSystemTable& table) {
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int i = 0; i < count; ++i) {
        table.cursor = i;
        RefineEntry(table.entries[i]);
    }
    bool stroke = false;
    for (int i = 0; i < count; ++i)
        stroke = AnalyseRightEnd(table.entries[i], 0) != 0 || stroke;
    if (stroke)
        for (int i = 0; i < count; ++i)
            if (table.entries[i].heavyStroke[0] == 0)
                AnalyseRightEnd(table.entries[i], 2 * m_scale.sixthInch);
}

// A window that leaves the page would profile as zeros, which moves nothing; such steps are skipped.
void CStaveSampleRefiner::RefineEntry(TStaveEntry& entry) {
    const int unit = m_scale.unit;
    const int sixth = m_scale.sixthInch;
    const int width = m_scale.width;
    const int height = m_scale.height;
    const int s = entry.spacing;
    const int n = entry.sampleCount;
    if (n < 1 || n > kMaxSamples || entry.samples[0].lineCount < 1)
        return;
    auto window = [&](int left, int right, const TStaveSample& sample) {
        return TWindow{left, std::max(0, TopY(sample) - 4 * unit), right, std::min(height, BottomY(sample) + 4 * unit)};
    };

    TStaveSample& first = entry.samples[0];
    const int x1 = first.x;
    const TWindow start = window(std::max(0, x1), std::min(width, x1 + 2 * sixth), first);
    if (RowProfile(m_image, start, m_profile))
        RefineSampleLines(start.top, m_profile.max, s, first, m_profile);
    const TWindow leftEnd{std::max(0, x1 - 8 * unit), start.top, std::min(width, x1 + 2 * sixth), start.bottom};
    if (ColumnProfile(m_image, leftEnd, m_profile))
        FixLeftEnd(leftEnd, m_profile.max, entry, m_profile);

    for (int k = 1; k < n - 1; ++k) {
        TStaveSample& sample = entry.samples[k];
        const TWindow w = window(std::max(0, sample.x - sixth), std::min(width, sample.x + sixth), sample);
        // Only where the lines cross most of the window: a sample under a beam or a chord is left alone.
        if (RowProfile(m_image, w, m_profile) && 2 * m_profile.max > w.right - w.left)
            RefineSampleLines(w.top, m_profile.max, s, sample, m_profile);
    }

    if (n > 1) {
        TStaveSample& last = entry.samples[n - 1];
        const TWindow w = window(std::max(0, last.x) - 2 * sixth, std::min(width, last.x), last);
        if (RowProfile(m_image, w, m_profile))
            RefineSampleLines(w.top, m_profile.max, s, last, m_profile);
    }

    const TStaveSample& last = entry.samples[n - 1];
    const int r = unit > 2 ? (unit + 1) / 2 : 2;
    const TWindow rightEnd{std::max(0, last.x) - 2 * sixth, std::max(0, TopY(last) - r),
                           std::min(width, last.x + 8 * unit), std::min(height, BottomY(last) + r)};
    if (ColumnProfile(m_image, rightEnd, m_profile))
        FixRightEnd(rightEnd, m_profile.max, entry, m_profile);
}

void CStaveSampleRefiner::RefineSampleLines(int top, int maximum, int spacing, TStaveSample& sample,
                                            const TProfile& rows) const {
    const int unit = m_scale.unit;
    const int d = maximum - 4 * unit;
    const int size = static_cast<int>(rows.counts.size());
    const int lines = std::min(5, std::clamp(sample.lineCount, 0, kMaxSampleLines));
    if (spacing < 4)
        return;
    for (int j = 0; j < lines; ++j) {
        // Each line is looked for one spacing below where the line above it was found.
        const int r = j == 0 ? sample.y[0] - top : sample.y[j - 1] + spacing - top;
        int found = -1;
        for (int step = 0; step <= spacing / 2 - 1 && found < 0; ++step) {
            if (r - step >= 0 && r - step < size && rows.counts[r - step] > d)
                found = r - step;
            else if (r + step >= 0 && r + step < size && rows.counts[r + step] > d)
                found = r + step;
        }
        if (found < 0)
            continue;
        int first = found;
        int last = found;
        while (last + 1 < size && rows.counts[last + 1] >= d)
            ++last;
        while (first > 0 && rows.counts[first - 1] >= d)
            --first;
        // A band as tall as two units is no single stave line (a beam or a note head lies on it).
        if (last - first + 1 < 2 * unit)
            sample.y[j] = top + (first + last) / 2;
    }
}

void CStaveSampleRefiner::FixLeftEnd(const TWindow& window, int maximum, TStaveEntry& entry,
                                     const TProfile& columns) const {
    const int b = maximum - (m_scale.unit + 1) / 2;
    const int size = std::min(static_cast<int>(columns.counts.size()), window.right - window.left);
    int c = 0;
    while (c < size && columns.counts[c] < b)
        ++c;
    // A mark before the stave (a bracket, brace or barline) starts at the stave's left x or left of it; a tall
    // stroke further in is the clef, and a white column after it is a break in the lines, not the stave's start.
    if (c >= size || window.left + c > entry.samples[0].x + m_scale.unit)
        return;
    // The stroke ends where the counts stay below b for three columns: a dip of one or two columns inside the
    // window is part of it (a bracket's ink thins where its serif leaves it).
    int d = c + 1;
    while (d < size && !(columns.counts[d] < b && (d + 1 >= size || columns.counts[d + 1] < b) &&
                         (d + 2 >= size || columns.counts[d + 2] < b)))
        ++d;
    int e = d;
    while (e < size && columns.counts[e] != 0)
        ++e;
    int i = e + 1;
    while (i < size && columns.counts[i] == 0)
        ++i;
    if (e >= size || i >= size)
        return;
    const int ink = window.left + i;
    if (c < d && d <= e && e < i && ink < window.right - 1) {
        entry.leftX = ink;
        entry.samples[0].x = ink;
    }
}

int CStaveSampleRefiner::FixRightEnd(const TWindow& window, int maximum, TStaveEntry& entry,
                                     const TProfile& columns) const {
    const int unit = m_scale.unit;
    const int l = window.left;
    const int g = maximum + (unit + 2) / 4 - unit;
    auto at = [&](int x) { return CountAt(columns, x - l); };
    const int n = entry.sampleCount;
    int e = window.right - 1;
    while (e >= l && at(e) < g)
        --e;
    if (e < l)
        return entry.rightX;
    // The stroke's left side: a column below g with three more below g left of it.
    int f = e - 1;
    while (f >= l && !(at(f) < g && at(f - 1) < g && at(f - 2) < g && at(f - 3) < g))
        --f;
    if (f < l)
        f = l;  // none: neither test below can hold
    int d = f - 1;
    while (d >= l && at(d) != 0)
        --d;
    if (d < l)
        d = 0;
    // Where the stave lines resume left of the white gap.
    int resume = 0;
    if (d > 0) {
        const int floor = std::max(1, (unit + 1) / 2);
        int sum = 0;
        for (int x = d - 1; x >= l; --x) {
            if (at(x) > floor)
                sum += at(x);
            if (sum > 2 * unit) {
                resume = x;
                break;
            }
        }
    }
    if (l < resume && resume < d && d <= f && f < e) {
        entry.rightX = resume;
        entry.samples[n - 1].x = resume;
    } else if (resume == 0 && d == 0 && l < f && f < e) {
        // The lines run into the stroke: the stave ends at the stroke, or earlier where the lines stop.
        const int thin = std::max(unit, (entry.spacing + 2) / 4);
        int end = e;
        for (int x = l; x + 1 < window.right; ++x)
            if (at(x) <= thin && at(x + 1) <= thin) {
                end = std::max(x, e);
                break;
            }
        entry.rightX = end;
        entry.samples[n - 1].x = end;
    }
    return entry.rightX;
}

int CStaveSampleRefiner::AnalyseRightEnd(TStaveEntry& entry, int reach) {
    const int unit = m_scale.unit;
    const int sixth = m_scale.sixthInch;
    const int width = m_scale.width;
    const int s = entry.spacing;
    const int n = entry.sampleCount;
    if (n < 1 || n > kMaxSamples)
        return 0;
    TStaveSample& last = entry.samples[n - 1];
    const int xn = last.x;
    TWindow w{std::max(0, xn) - 4 * sixth, std::max(0, TopY(last) - 2 * s), std::min(width, xn),
              std::min(m_scale.height, BottomY(last) + 2 * s)};
    RowProfile(m_image, w, m_profile);
    // Rows black nearly across the window: the stroke is wider than the window, look further left.
    for (int widen = 0; widen < 2 && (w.right - w.left) - m_profile.mean < (s + 1) / 2; ++widen) {
        w.left = std::max(0, w.left - 4 * sixth);
        RowProfile(m_image, w, m_profile);
    }
    w.right = std::min(width, xn + reach);
    ColumnProfile(m_image, w, m_profile);
    entry.rightEndClear = {0, 0};
    entry.heavyStroke = {0, 0};
    const int height = w.bottom - w.top;
    auto at = [&](int x) { return CountAt(m_profile, x - w.left); };

    const int wanted = std::min((unit + 1) / 2, 3);
    int i = w.left - 1;
    int open = 0;  // columns with at least two white pixels
    for (int x = w.right - 1; x >= w.left; --x)
        if (at(x) + 1 < height && ++open >= wanted) {
            i = x - 1;
            break;
        }
    if (w.right - i > 2 * s) {
        entry.heavyStroke[0] = i;
        // The stroke's left edge: the first column left of i that is taller than the three right of it.
        int x = i;
        while (x >= w.left && at(x) <= std::max({at(x + 1), at(x + 2), at(x + 3)}))
            --x;
        entry.heavyStroke[1] = x + 1;
        entry.rightX = x + 1;
        last.x = x + 1;
        return 1;
    }
    if (reach > 0) {
        entry.heavyStroke[0] = w.right;
        entry.heavyStroke[1] = entry.rightX;
        return 1;
    }
    RowProfile(m_image, w, m_profile);
    if (!(m_profile.min > 2 * s || m_profile.mean > 4 * s))
        return 0;
    // Heavy rows: narrow the window to the black block at the right and measure it again.
    w.left = w.right - m_profile.mean;
    RowProfile(m_image, w, m_profile);
    const int oldLeft = w.left;
    const int oldRight = w.right;
    w.right -= s;
    w.left -= std::max(0, oldRight - m_profile.mean - oldLeft - s);
    RowProfile(m_image, w, m_profile);
    const int q = w.right;
    const int p = w.left;
    if (q - (q - p + 4) / 8 - p < m_profile.mean) {
        entry.heavyStroke[1] = q - (m_profile.max + m_profile.mean + 1) / 2;
        entry.heavyStroke[0] = q - (m_profile.min + m_profile.mean + 1) / 2;
        const int right = std::max(entry.leftX, std::min(entry.heavyStroke[1] - 2 * s, entry.rightX));
        entry.rightX = right;
        last.x = right;
        return 1;
    }
    return 0;
}

void CStaveSampleRefiner::RemoveNonIncreasingSamples(TSystemTable& table) {
    for (int i = 0; i < std::clamp(table.count, 0, kMaxStaves); ++i) {
        TStaveEntry& entry = table.entries[i];
        int n = std::clamp(entry.sampleCount, 0, kMaxSamples);
        for (int k = 0; k + 1 < n;) {
            if (entry.samples[k].x >= entry.samples[k + 1].x) {
                std::copy(entry.samples.begin() + k + 2, entry.samples.begin() + n, entry.samples.begin() + k + 1);
                entry.samples[n - 1] = TStaveSample{};
                --n;
            } else {
                ++k;
            }
        }
        entry.sampleCount = n;
        if (n > 0)
            entry.rightX = entry.samples[n - 1].x;
    }
}

}  // namespace corv
