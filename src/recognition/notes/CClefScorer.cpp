// The F clef scorer and what the three scorers share.

#include "recognition/notes/CClefScorer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/ClefFeatures.h"
#include "recognition/notes/DotFinder.h"
#include "recognition/notes/PeakRuns.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace corv {

namespace {

double MeanOf(std::span<const int> values, int from, int to) {
    from = std::max(from, 0);
    to = std::min<int>(to, static_cast<int>(values.size()));
    if (to <= from)
        return 0;
    return std::accumulate(values.begin() + from, values.begin() + to, 0.0) / (to - from);
}

// The bands of `band` rows of a strip's row counts that hold a dot: a run of more than 2 and at most `most` rows at
// or above `level`, counted for the band that holds its middle row. The rows of a stave line taken out of the
// counts (`lineRows`) cannot tell whether ink goes on under the line: where the run's rows stand right above and
// right below them, one stroke crosses the line and its rows are part of that run (a flag's tail drawn through a
// line is one long stroke, not a dot on either side of the line).
int DotBandsOfStrip(std::span<const int> counts, std::span<const std::uint8_t> lineRows, double level, int band,
                    int most) {
    const int n = static_cast<int>(counts.size());
    const auto dense = [&](int r) { return counts[r] >= level; };
    std::uint32_t held = 0;
    int r = 0;
    while (r < n) {
        if (!dense(r)) {
            ++r;
            continue;
        }
        const int first = r;
        int last = r;
        for (int k = r + 1; k < n; ++k) {
            if (dense(k)) {
                last = k;
                continue;
            }
            if (!lineRows[k])
                break;
            int past = k;
            while (past < n && (lineRows[past] || (dense(past) && past + 1 < n && lineRows[past + 1])))
                ++past;
            if (past >= n || !dense(past))
                break;
            k = past - 1;
        }
        const int rows = last - first + 1;
        if (rows > 2 && rows <= most)
            held |= 1U << std::min((first + last) / 2 / band, 31);
        r = last + 1;
    }
    return std::popcount(held);
}

}  // namespace

CClefScorer::CClefScorer(const CRleImage& image, const TSystemTable& table, int unit)
    : m_image(image), m_table(table), m_unit(unit) {
    m_rows.reserve(static_cast<std::size_t>(image.Height()));
    m_rows2.reserve(static_cast<std::size_t>(image.Height()));
    m_columns.reserve(static_cast<std::size_t>(image.Width()));
    m_columns2.reserve(static_cast<std::size_t>(image.Width()));
    m_lineRows.reserve(static_cast<std::size_t>(image.Height()));
}

double CClefScorer::Finish(std::span<const TClefFeature> table) {
    m_last.assign(table.begin(), table.end());
    m_last.push_back({});
    return FuzzyScore(m_last);
}

void CClefScorer::MarkLineRows(std::span<const int> counts, int lineCount) {
    const int n = static_cast<int>(counts.size());
    m_lineRows.assign(static_cast<std::size_t>(n), 0);
    for (int r = 0; r < n; ++r) {
        if (counts[r] < lineCount)
            continue;
        for (int k = std::max(0, r - 1); k <= std::min(n - 1, r + 1); ++k)
            m_lineRows[k] = 1;
    }
}

double CClefScorer::ScoreFClef(TRleRect& window, bool staveStart) {
    const int h = window.bottom - window.top;
    const int w = window.right - window.left;
    if (h <= 0 || w <= 0)
        return 0;
    ClippedRowProfile(m_image, window, m_rows);
    std::vector<int>& p = m_rows;
    const auto inBody = [w](int count) { return count > 1 && count < w - 2; };
    const auto at = [&p, h](int r) { return p[std::clamp(r, 0, h - 1)]; };

    // The body's top: the first rows that are neither white nor a stave line, below a white gap under them
    // when there is one (the ink above the gap is not the clef's).
    int i = 0;
    while (i < h / 2 && !(inBody(at(i)) && inBody(at(i + 1)) && (i < 1 || inBody(at(i - 1)))))
        ++i;
    int u = window.top + i;
    int scan = i;
    int j = i + 2;
    while (j < h && p[j] < 2)
        ++j;
    if (j > i + 2) {
        u = window.top + j;
        scan = j;
    }
    if (scan > (3 * h + 4) / 8)
        u = window.top;

    // The body's bottom: upwards from near the window's bottom to the first body rows, then up to a white gap
    // below the middle (a note or stroke under the clef is not the clef).
    int v = window.top + h / 2;
    for (int r = staveStart ? h - h / 8 - 2 : h - h / 4 - 2; r > h / 2; --r) {
        if (inBody(at(r)) && inBody(at(r - 1)) && inBody(at(r + 1))) {
            v = window.top + r + 1;
            break;
        }
    }
    for (int r = h / 2 + 1; r < v - window.top - 2; ++r) {
        if (p[r] < 2) {
            v = window.top + r;
            break;
        }
    }
    if (v - u < h / 4 || w < h / 4 || w > 2 * h)
        return 0;

    // Rows that hold a stave line, before the lines are taken out of the profile.
    m_lineRows.assign(static_cast<std::size_t>(h), 0);
    for (int r = 0; r < h; ++r)
        m_lineRows[r] = p[r] >= (5 * w + 3) / 6 ? 1 : 0;
    TSpaceBands bands;
    StaveSpaceBands(m_table, m_unit, window, bands);
    const auto cap = [&](int from, int to, int limitRow) {
        const int limit = at(limitRow);
        for (int r = std::max(from, 0); r < std::min(to, h); ++r)
            p[r] = std::min(p[r], limit);
    };
    cap(0, bands[0][0], bands[0][0]);
    for (int k = 0; k < 3; ++k)
        cap(bands[k][1] + 1, bands[k + 1][0], bands[k + 1][0]);
    cap(bands[3][1] + 1, h, bands[3][1]);

    std::array<TClefFeature, kFClefFeatureCount> f = kFClefFeatures;
    const int bu = u - window.top;
    const int bv = v - window.top;
    const int body = bv - bu;
    const int mid = bu + body / 2;
    const int quarter = (body + 2) / 4;
    f[0].value = static_cast<double>(bu) / h;
    f[1].value = static_cast<double>(body) / h;
    f[2].value = static_cast<double>(body) / w;
    const double lower = MeanOf(p, mid, bv);
    f[3].value = lower == 0 ? 6.0 : MeanOf(p, bu, mid) / lower;
    f[4].value = MeanOf(p, bu, bu + quarter) / w;
    f[5].value = MeanOf(p, bv - quarter, bv) / w;
    const double below = MeanOf(p, mid, mid + quarter);
    f[6].value = below == 0 ? 0.8 : MeanOf(p, mid - quarter, mid) / below;
    f[7].value = FClefEdgeDrift(m_image, window, u + body / 2, v - 4, m_lineRows);

    // The two dots right of the body, one in each of the two spaces around the clef's line.
    const int band = (h + 2) / 4;
    int dots = 0;
    int penalties = 0;
    int rightmost = window.right;
    int firstDotTop = -1;
    bool dotBefore = false;
    for (int k = 0; k < 4; ++k) {
        const int top = window.top + k * band + 3;
        const int bottom = window.top + (k + 1) * band - 3;
        if (bottom <= top || bottom <= u || top >= v) {
            dotBefore = false;
            continue;
        }
        TRleRect dot;
        const struct {
            int left, width, maxSize;
        } strips[] = {{window.right - 2, band / 2, band / 2},
                      {window.right + 1, band / 2, band / 2},
                      {window.right + 1, band, band}};
        bool found = false;
        for (const auto& s : strips) {
            const TRleRect strip{static_cast<std::int16_t>(s.left), static_cast<std::int16_t>(top),
                                 static_cast<std::int16_t>(s.left + s.width), static_cast<std::int16_t>(bottom)};
            if (FindDot(m_image, strip, m_dotProfile, m_dotEdges, 3, std::max(3, s.maxSize), 0, dot) > 0 &&
                dot.right <= s.left + band + band / 16) {
                found = true;
                break;
            }
        }
        if (found) {
            ++dots;
            if (dots == 1)
                firstDotTop = top;
            if (dots == 2) {
                penalties += dotBefore ? 0 : 1;
                penalties += firstDotTop >= u + (v - u + 2) / 3 ? 1 : 0;
            }
            rightmost = std::max(rightmost, dot.right + 1);
        }
        dotBefore = found;
    }
    int rightLimit = window.right;
    if (dots > 0) {
        f[8].value = std::min(2.0, dots - 0.55 * penalties);
    } else {
        // Dots the window already holds: short dense row runs in the body's right quarter, stave lines left out.
        const int stripLeft = window.right - (w + 2) / 4;
        const int stripWidth = window.right - 2 - stripLeft;
        std::vector<int>& counts = m_rows2;
        ClippedRowProfile(m_image,
                          {static_cast<std::int16_t>(stripLeft), static_cast<std::int16_t>(u),
                           static_cast<std::int16_t>(window.right - 2), static_cast<std::int16_t>(v)},
                          counts);
        const int halfSpace = (h + 4) / 8;
        std::vector<std::uint8_t>& lineRows = m_stripLineRows;
        lineRows.assign(counts.size(), 0);
        for (int r = 0; r < static_cast<int>(counts.size()); ++r) {
            const int y = u + r;
            for (int m = 0; m <= 4; ++m)
                if (counts[r] >= stripWidth - 1 && std::abs(y - (window.top + m * (h + 2) / 4)) <= halfSpace / 2 + 1) {
                    counts[r] = 0;
                    lineRows[r] = 1;
                }
        }
        const double level = std::max(MeanOf(counts, 0, static_cast<int>(counts.size())), stripWidth / 2.0);
        int bandsWithDot = DotBandsOfStrip(counts, lineRows, level, std::max(band, 1), h / 6);
        if (bandsWithDot > 2)
            bandsWithDot = 4 - bandsWithDot;
        f[8].value = 0.5 * bandsWithDot;
        if (bandsWithDot > 0)
            rightLimit = stripLeft;
    }
    f[9].value = FClefSwing(m_image, window, u, v, rightLimit, m_lineRows);
    f[10].value = FClefCurl(m_image, window, u, v, m_lineRows);
    window = {window.left, static_cast<std::int16_t>(u), static_cast<std::int16_t>(rightmost),
              static_cast<std::int16_t>(v)};
    return Finish(f);
}

}  // namespace corv
