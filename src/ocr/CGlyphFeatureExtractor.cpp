/*
 * Measures a glyph on the normalised grid and lays the measurements out as one feature vector.
 * Compute copies the picture into m_cells and runs five passes over that copy, each leaving its
 * results in member tables. WriteVector turns those tables into features and adds the raw aspect
 * ratio, so it must follow Compute for the same glyph. The fixed table sizes fit a grid of 64 x 64
 * cells with four zones per side.
 */
#include "ocr/CGlyphFeatureExtractor.h"

#include <algorithm>
#include <cmath>

namespace corv {

// A negative n gives an empty vector. The buffer is zeroed before the copy, so `values` must not
// point into this vector's own data.
void CVector::Assign(int n, const double* values) {
    m_values.assign(static_cast<std::size_t>(std::max(0, n)), 0.0);
    if (values != nullptr)
        std::copy(values, values + m_values.size(), m_values.begin());
}

void CGlyphFeatureExtractor::Compute(int) {
    const int w = m_picture->Width();
    const int h = m_picture->Height();
    // Every pass reads the picture many times: read it once.
    m_width = w;
    // At uses both sizes for its bounds test and its index, so they must be set before the first
    // pass runs.
    m_height = h;
    m_cells.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m_cells[static_cast<std::size_t>(y * w + x)] = m_picture->Pixel(x, y);
    ComputeProjections(w, h);
    ComputeProfiles(w, h);
    ComputeDirectionMap(w, h);
    ComputeRunCounts(w, h);
    ComputeZoneDensities(w, h);
}

// Each bin averages the ink of four neighbouring columns or rows, and integer division drops the
// fraction: columns with 10, 11, 12 and 10 black cells give 43 / 4 = 10. Bins that lie wholly past
// the picture stay 0.
void CGlyphFeatureExtractor::ComputeProjections(int w, int h) {
    const int bin = m_zoneCount;
    std::fill(std::begin(m_columnProjection), std::end(m_columnProjection), 0);
    std::fill(std::begin(m_rowProjection), std::end(m_rowProjection), 0);
    for (int b = 0; b < 16; ++b) {
        int columns = 0;
        int rows = 0;
        for (int i = bin * b; i < bin * b + bin; ++i) {
            for (int k = 0; k < h && i < w; ++k)
                columns += At(i, k) == 1 ? 1 : 0;
            for (int k = 0; k < w && i < h; ++k)
                rows += At(k, i) == 1 ? 1 : 0;
        }
        m_columnProjection[b] = columns / bin;
        m_rowProjection[b] = rows / bin;
    }
}

void CGlyphFeatureExtractor::ComputeProfiles(int w, int h) {
    // Each bin of 8 columns (or rows) keeps the shortest stretch of white from its edge; a line whose edge
    // pixel is black makes the whole bin 0.
    const auto profile = [&](int* bins, int lines, int length, auto pixelAt) {
        for (int b = 0; b < 8; ++b) {
            // Starting from the full length means a bin without any ink reports the whole depth,
            // 64 on the grid.
            bins[b] = length;
            for (int line = 8 * b; line < 8 * b + 8 && line < lines; ++line) {
                if (pixelAt(line, 0) != 0) {
                    bins[b] = 0;
                    break;
                }
                int white = 0;
                while (white < length && pixelAt(line, white) == 0)
                    ++white;
                bins[b] = std::min(bins[b], white);
            }
        }
    };
    profile(m_topProfile, w, h, [&](int x, int k) { return At(x, k); });
    // Here k counts inwards from the far edge, so the same routine measures the bottom and, below,
    // the right side.
    profile(m_bottomProfile, w, h, [&](int x, int k) { return At(x, h - 1 - k); });
    profile(m_leftProfile, h, w, [&](int y, int k) { return At(k, y); });
    profile(m_rightProfile, h, w, [&](int y, int k) { return At(w - 1 - k, y); });
}

// Splits the line through (x, y) into runs of equal value and writes the length of each ink run
// into all of its pixels, 0 into white ones: 0 1 1 1 0 becomes 0 3 3 3 0. It then jumps past the
// whole run, so one walk measures each run once.
void CGlyphFeatureExtractor::WalkRuns(int x, int y, int dx, int dy, int direction) {
    std::vector<int>& run = m_map.run[direction];
    const int w = m_map.width;
    const int h = m_map.height;
    while (x >= 0 && x < w && y >= 0 && y < h) {
        const int value = At(x, y);
        int length = 0;
        int ex = x;
        int ey = y;
        while (ex >= 0 && ex < w && ey >= 0 && ey < h && At(ex, ey) == value) {
            ++length;
            ex += dx;
            ey += dy;
        }
        if (length == 0)  // a pixel outside the picture ends every run
            length = 1;
        for (int k = 0; k < length; ++k) {
            const int px = x + k * dx;
            const int py = y + k * dy;
            if (px >= 0 && px < w && py >= 0 && py < h)
                run[static_cast<std::size_t>(py * w + px)] = value == 1 ? length : 0;
        }
        x += length * dx;
        y += length * dy;
    }
}

void CGlyphFeatureExtractor::ComputeDirectionMap(int w, int h) {
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    m_map.width = w;
    m_map.height = h;
    m_map.code.assign(cells, 0);
    for (auto& run : m_map.run)
        run.assign(cells, 0);
    for (int x = 0; x < w; ++x)
        WalkRuns(x, 0, 0, 1, 0);
    for (int y = 0; y < h; ++y)
        WalkRuns(0, y, 1, 0, 1);
    // Diagonals start on the left column and on the top row. Leaving out y = 0 here keeps the
    // diagonal through the corner from being walked twice; the anti-diagonals below leave out x =
    // 0 for the same reason.
    for (int y = 1; y < h; ++y)
        WalkRuns(0, y, 1, 1, 2);
    for (int x = 0; x < w; ++x)
        WalkRuns(x, 0, 1, 1, 2);
    for (int y = 0; y < h; ++y)
        WalkRuns(0, y, 1, -1, 3);
    for (int x = 1; x < w; ++x)
        WalkRuns(x, h - 1, 1, -1, 3);

    for (int d = 0; d < 4; ++d) {
        m_map.codeCount[d] = 0;
        m_map.longest[d] = 0;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            if (At(x, y) != 1)
                continue;
            int best = 0;
            // The strict comparison lets the earlier direction win a tie: an isolated black pixel
            // has run 1 in all four directions and gets code 1, vertical.
            for (int d = 1; d < 4; ++d)
                if (m_map.run[d][i] > m_map.run[best][i])
                    best = d;
            m_map.code[i] = best + 1;
            m_map.codeCount[best] += 1;
            for (int d = 0; d < 4; ++d)
                m_map.longest[d] = std::max(m_map.longest[d], m_map.run[d][i]);
        }
}

void CGlyphFeatureExtractor::ComputeRunCounts(int w, int h) {
    m_columnRuns.assign(static_cast<std::size_t>(w), 0);
    m_rowRuns.assign(static_cast<std::size_t>(h), 0);
    m_columnRunTotal = 0;
    m_rowRunTotal = 0;
    // The runs of ink along each of `lines` lines of `length` pixels, `inked(line, i)` telling pixel i of a line.
    const auto countRuns = [](int lines, int length, std::vector<int>& runs, int& total, auto inked) {
        for (int line = 0; line < lines; ++line) {
            bool previous = false;
            for (int i = 0; i < length; ++i) {
                const bool ink = inked(line, i);
                // A run is counted at its first ink pixel, so 0 1 1 0 1 counts as 2, and ink at
                // the very start of a line counts too.
                if (ink && !previous)
                    ++runs[static_cast<std::size_t>(line)];
                previous = ink;
            }
            total += runs[static_cast<std::size_t>(line)];
        }
    };
    countRuns(h, w, m_rowRuns, m_rowRunTotal, [&](int y, int x) { return At(x, y) == 1; });
    countRuns(w, h, m_columnRuns, m_columnRunTotal, [&](int x, int y) { return At(x, y) == 1; });
}

void CGlyphFeatureExtractor::ComputeZoneDensities(int w, int h) {
    std::fill(std::begin(m_zoneDensity), std::end(m_zoneDensity), 0.0);
    if (w * h < 2)
        return;
    // On the 64 x 64 grid a zone is 16 x 16 cells, so 64 black cells give 64 / 256 = 0.25.
    const int zw = w / m_zoneCount;
    const int zh = h / m_zoneCount;
    for (int zy = 0; zy < m_zoneCount; ++zy)
        for (int zx = 0; zx < m_zoneCount; ++zx) {
            int black = 0;
            for (int y = zy * zh; y < zy * zh + zh; ++y)
                for (int x = zx * zw; x < zx * zw + zw; ++x)
                    black += At(x, y) == 1 ? 1 : 0;
            m_zoneDensity[zy * m_zoneCount + zx] = static_cast<double>(black) / (zw * zh);
        }
}

// Gives the share of a band's ink whose longest run goes in `direction` (0..3, stored as codes
// 1..4). White pixels land in counts[0] and stay out of the total, and a band without ink gives 0
// instead of dividing by zero. With 30 vertical and 10 horizontal pixels, direction 0 gives 30 /
// 40 = 0.75.
double CGlyphFeatureExtractor::BandFraction(bool horizontal, int band, int direction) const {
    const int w = m_map.width;
    const int h = m_map.height;
    const int bandSize = (horizontal ? h : w) / m_zoneCount;
    int counts[5] = {0, 0, 0, 0, 0};
    for (int k = band * bandSize; k < band * bandSize + bandSize; ++k)
        for (int j = 0; j < (horizontal ? w : h); ++j) {
            const int x = horizontal ? j : k;
            const int y = horizontal ? k : j;
            ++counts[m_map.code[static_cast<std::size_t>(y * w + x)]];
        }
    const int total = counts[1] + counts[2] + counts[3] + counts[4];
    return total == 0 ? 0.0 : static_cast<double>(counts[direction + 1]) / total;
}

// The sum is divided by the zone's whole area, not by its ink, so the mean reflects both run
// length and density. Runs were measured across the full grid and keep their full length in every
// zone they cross: a one-column stroke of 64 cells adds 16 * 64 / 256 = 4 to the vertical mean of
// each zone it passes.
double CGlyphFeatureExtractor::ZoneRunMean(int zx, int zy, int direction) const {
    const int w = m_map.width;
    const int zw = w / m_zoneCount;
    const int zh = m_map.height / m_zoneCount;
    double sum = 0;
    for (int y = zy * zh; y < zy * zh + zh; ++y)
        for (int x = zx * zw; x < zx * zw + zw; ++x)
            sum += m_map.run[direction][static_cast<std::size_t>(y * w + x)];
    return sum / (zw * zh);
}

void CGlyphFeatureExtractor::WriteVector(int count, CVector& out, int* rawWidth, int* rawHeight) {
    // In normalised mode the picture would report the grid size for every glyph, so the raw size
    // needs the other mode. It is switched back at once because Compute expects the grid for the
    // next glyph.
    m_picture->SetNormalized(false);
    *rawWidth = m_picture->Width();
    *rawHeight = m_picture->Height();
    m_picture->SetNormalized(true);

    double features[kFeatureCount];
    int n = 0;
    // Ten times height over width, cut to an integer and capped at 99: a reported size of 12 x 30
    // gives 25.
    features[n++] = std::min(99, static_cast<int>(std::trunc(10.0 * *rawHeight / *rawWidth)));
    for (int d = 0; d < 4; ++d)
        features[n++] = RoundTwoStep(m_map.longest[d]);
    // Zones go column by column here, while the densities below go row by row. The models read
    // features by position, so neither order can change without new model tables.
    for (int zx = 0; zx < 4; ++zx)
        for (int zy = 0; zy < 4; ++zy)
            for (int d = 0; d < 4; ++d)
                features[n++] = RoundTwoStep(ZoneRunMean(zx, zy, d));
    // Horizontal bands come first, then vertical ones. Fractions become percentages before
    // rounding, since RoundTwoStep returns an integer and would reduce them to 0 or 1.
    for (int horizontal = 1; horizontal >= 0; --horizontal)
        for (int b = 0; b < 4; ++b)
            for (int d = 0; d < 4; ++d)
                features[n++] = RoundTwoStep(100 * BandFraction(horizontal == 1, b, d));
    for (int z = 0; z < 16; ++z)
        features[n++] = RoundTwoStep(100 * m_zoneDensity[z]);
    features[n++] = m_rowRunTotal;
    features[n++] = m_columnRunTotal;
    for (const int* profile : {m_topProfile, m_bottomProfile, m_leftProfile, m_rightProfile})
        for (int b = 0; b < 8; ++b)
            features[n++] = profile[b];
    for (int b = 0; b < 16; ++b)
        features[n++] = m_columnProjection[b];
    for (int b = 0; b < 16; ++b)
        features[n++] = m_rowProjection[b];
    // The groups add up to 1 + 4 + 64 + 32 + 16 + 2 + 32 + 16 + 16 = 183 values, which fills the
    // array exactly. A shorter `out` or a smaller count receives just the leading features.
    const int written = std::min({count, m_featureCount, out.GetCount()});
    for (int i = 0; i < written; ++i)
        out.SetAt(i, features[i]);
}

}  // namespace corv
