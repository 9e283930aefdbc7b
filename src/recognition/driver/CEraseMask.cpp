// Erasing located symbols from the page bitmap, painting the staff lines back and rebuilding the runs.

#include "recognition/driver/CEraseMask.h"

#include "imaging/RasterImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

namespace corv {

namespace {

struct TPoint {
    int x = 0;
    int y = 0;
};

// The mean of two values rounded down, also for negative sums.
int FloorMean(int a, int b) {
    const int sum = a + b;
    return sum >= 0 ? sum / 2 : -((1 - sum) / 2);
}

// Sets (paper) or clears (ink) pixels x0 .. x1 - 1 of one packed row; x0 < x1, both inside the row.
void FillRow(std::uint8_t* row, int x0, int x1, bool paper) {
    const int firstByte = x0 >> 3;
    const int lastByte = (x1 - 1) >> 3;
    const auto leftMask = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    const auto rightMask = static_cast<std::uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    auto apply = [paper](std::uint8_t& byte, std::uint8_t mask) {
        byte = paper ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
    };
    if (firstByte == lastByte) {
        apply(row[firstByte], static_cast<std::uint8_t>(leftMask & rightMask));
        return;
    }
    apply(row[firstByte], leftMask);
    std::fill(row + firstByte + 1, row + lastByte, paper ? std::uint8_t{0xFF} : std::uint8_t{0});
    apply(row[lastByte], rightMask);
}

}  // namespace

void CEraseMask::Setup(RasterImage& page, CRleImage& runs, const TSystemTable& staves, int levels) {
    Forget();
    m_page = &page;
    m_runs = &runs;
    TakeBits();
    AddLineSegments(staves, levels);
}

void CEraseMask::Forget() noexcept {
    m_page = nullptr;
    m_runs = nullptr;
    m_bits = nullptr;
    m_rowBytes = m_rows = m_width = 0;
    m_desc = TRleBitmapDesc{};
    m_segments = {};
}

void CEraseMask::TakeBits() {
    m_bits = nullptr;
    m_rowBytes = m_rows = m_width = 0;
    m_desc = TRleBitmapDesc{};
    if (!m_page || !HasImageData(*m_page) || GetBitsPerPixel(*m_page) != 1)
        return;
    const int width = GetImageWidth(*m_page);
    const int rows = GetImageHeight(*m_page);
    const int stride = GetImageStride(*m_page);
    // A block shorter than its rows claim is taken as no bits at all rather than read past its end.
    const std::uint64_t need = m_page->m_bitsOffset + static_cast<std::uint64_t>(stride) * rows;
    if (width <= 0 || rows <= 0 || stride != RleStride(width) || need > m_page->m_block.size())
        return;
    m_bits = GetImageBits(*m_page);
    m_rowBytes = stride;
    m_rows = rows;
    m_width = width;
    m_desc.width = width;
    m_desc.height = rows;
    m_desc.stride = stride;
    m_desc.size = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(rows);
    m_desc.inkIsClear = 1;
}

void CEraseMask::AddLineSegments(const TSystemTable& staves, int levels) {
    levels = std::clamp(levels, 0, 8);
    const int pieces = 1 << levels;
    const int staveCount = std::clamp(staves.count, 0, kMaxStaves);
    std::size_t total = 0;
    for (int s = 0; s < staveCount; ++s) {
        const TStaveEntry& entry = staves.entries[static_cast<std::size_t>(s)];
        const int samples = std::clamp(entry.sampleCount, 0, kMaxSamples);
        for (int k = 0; k + 1 < samples; ++k) {
            const int lines =
                std::clamp(std::min(entry.samples[k].lineCount, entry.samples[k + 1].lineCount), 0, kMaxSampleLines);
            total += static_cast<std::size_t>(pieces) * static_cast<std::size_t>(lines);
        }
    }
    try {
        m_segments.reserve(total);
    } catch (const std::bad_alloc&) {
        m_segments = {};
        return;
    }
    std::vector<TPoint> points(static_cast<std::size_t>(pieces) + 1);
    for (int s = 0; s < staveCount; ++s) {
        const TStaveEntry& entry = staves.entries[static_cast<std::size_t>(s)];
        const int samples = std::clamp(entry.sampleCount, 0, kMaxSamples);
        // The typical black count crosses the stave's five lines: a tenth of it is half a line's thickness.
        const int half = std::max(0, entry.typicalBlack / 10);
        for (int k = 0; k + 1 < samples; ++k) {
            const TStaveSample& a = entry.samples[k];
            const TStaveSample& b = entry.samples[k + 1];
            const int lines = std::clamp(std::min(a.lineCount, b.lineCount), 0, kMaxSampleLines);
            for (int j = 0; j < lines; ++j) {
                points.front() = {a.x, a.y[j]};
                points.back() = {b.x, b.y[j]};
                // Each halving puts a point midway between the points already placed either side of it.
                for (int step = pieces / 2; step >= 1; step /= 2) {
                    for (int i = step; i < pieces; i += 2 * step) {
                        const TPoint& left = points[static_cast<std::size_t>(i - step)];
                        const TPoint& right = points[static_cast<std::size_t>(i + step)];
                        points[static_cast<std::size_t>(i)] = {FloorMean(left.x, right.x), FloorMean(left.y, right.y)};
                    }
                }
                for (int i = 0; i < pieces; ++i) {
                    const TPoint& p = points[static_cast<std::size_t>(i)];
                    const TPoint& q = points[static_cast<std::size_t>(i + 1)];
                    m_segments.push_back({p.x, std::min(p.y, q.y) - half, q.x, std::max(p.y, q.y) + half});
                }
            }
        }
    }
}

std::unique_ptr<RasterImage> CEraseMask::CopyBitmap() const {
    if (!m_page)
        return nullptr;
    try {
        return std::make_unique<RasterImage>(*m_page);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CEraseMask::SwapBitmap(RasterImage& other) {
    if (!m_page)
        return;
    std::swap(*m_page, other);
    TakeBits();
}

void CEraseMask::EraseRect(const TRect32& rect) {
    if (IsRectEmpty32(rect))
        return;
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, m_rows);
    for (int y = top; y < bottom; ++y)
        EraseRow(y, rect.left, rect.right);
}

void CEraseMask::EraseRow(int y, int x0, int x1) {
    if (!m_bits || y < 0 || y >= m_rows)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    if (x0 >= x1)
        return;
    // Bottom-up rows: row y from the top is scan line rows - 1 - y in memory.
    FillRow(m_bits + static_cast<std::size_t>(m_rows - 1 - y) * m_rowBytes, x0, x1, true);
}

void CEraseMask::EraseBand(int x0, int top0, int bottom0, int x1, int top1, int bottom1) {
    const int d = x1 - x0;
    const int first = std::min(top0, top1);
    const int end = std::max(bottom0, bottom1);
    // Only rows on the page cost time: a band reaching far beyond it is clipped before the walk.
    const int from = std::max(first, -1);
    const int to = std::min(end, m_rows + 1);
    const int bottomMin = std::min(bottom0, bottom1);
    for (int y = from; y < to; ++y) {
        const int c = y - first;
        // e: where the top edge crosses row y, f: where the bottom edge does, both from x0; -1 where it does not.
        int e = -1;
        if (y >= std::min(top0, top1) && y <= std::max(top0, top1)) {
            if (top1 < top0)
                e = d - static_cast<int>(static_cast<long long>(c) * d / (top0 - top1));
            else if (top0 < top1)
                e = static_cast<int>(static_cast<long long>(c) * d / (top1 - top0));
        }
        int f = -1;
        if (y >= bottomMin && y <= std::max(bottom0, bottom1)) {
            if (bottom1 < bottom0)
                f = d - static_cast<int>(static_cast<long long>(y - bottomMin) * d / (bottom0 - bottom1));
            else if (bottom0 < bottom1)
                f = static_cast<int>(static_cast<long long>(y - bottomMin) * d / (bottom1 - bottom0));
        }
        if (e >= 0 && f >= 0 && f < e)
            std::swap(e, f);
        // A bottom edge falling to the right leaves the band right of its crossing.
        if (y >= bottom0 && y <= bottom1 && f >= 0 && e < 0) {
            e = f;
            f = -1;
        }
        // A top edge falling to the right leaves the band left of its crossing.
        if (y >= top0 && y <= top1 && e >= 0 && f < 0) {
            f = e;
            e = 0;
        }
        if (e < 0)
            e = 0;
        const int left = x0 + e > x1 ? x0 : x0 + e;
        const int right = f < 0 ? x0 + d : std::min(x0 + f, x1);
        EraseRow(y, left, right);
    }
}

void CEraseMask::RedrawLines() {
    if (!m_bits)
        return;
    for (const TRect32& segment : m_segments) {
        const int x0 = std::max(segment.left, 0);
        const int x1 = std::min(segment.right, m_width);
        if (x0 >= x1)
            continue;
        const int top = std::max(segment.top, 0);
        const int bottom = std::min(segment.bottom, m_rows - 1);
        for (int y = top; y <= bottom; ++y)
            FillRow(m_bits + static_cast<std::size_t>(m_rows - 1 - y) * m_rowBytes, x0, x1, false);
    }
}

bool CEraseMask::RebuildRle() {
    if (!m_runs || !m_bits)
        return false;
    return m_runs->Build(m_desc, std::span<const std::uint8_t>(m_bits, m_desc.size));
}

}  // namespace corv
