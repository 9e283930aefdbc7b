/*
 * Keeps, for each pixel row, a sorted list of column spans with at least one free column between
 * neighbours. Rectangles and quadrilaterals are cut into rows and handed to AddSpan, which clips
 * to the mask's rows and merges. Covers and Row read that list back and rely on the order and the
 * gaps AddSpan leaves. Columns are not clipped, so a span may start below zero.
 */
#include "recognition/driver/CSpanMask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace corv {

void CSpanMask::AddSpan(int y, int left, int right) {
    if (y < 0 || y >= Height() || right < left)
        return;
    std::vector<TSpan>& row = m_rows[static_cast<std::size_t>(y)];
    TSpan span{left, right};
    // Spans that overlap or touch the new one merge into it.
    std::vector<TSpan> kept;
    kept.reserve(row.size() + 1);
    for (const TSpan& s : row) {
        // Both ends are inclusive, so the added 1 also joins neighbours: 3..5 and 6..9 become
        // 3..9, while 3..5 and 7..9 stay apart. One pass is enough, because the spans already in
        // the row do not touch each other.
        if (s.right + 1 < span.left || span.right + 1 < s.left) {
            kept.push_back(s);
        } else {
            span.left = std::min(span.left, s.left);
            span.right = std::max(span.right, s.right);
        }
    }
    kept.push_back(span);
    std::sort(kept.begin(), kept.end(), [](const TSpan& a, const TSpan& b) { return a.left < b.left; });
    row = std::move(kept);
}

void CSpanMask::AddRect(int left, int top, int right, int bottom) {
    if (right < left || bottom <= top)
        return;
    for (int y = std::max(0, top); y < std::min(bottom, Height()); ++y)
        AddSpan(y, left, right);
}

void CSpanMask::AddQuad(int x1, int top1, int bottom1, int x2, int top2, int bottom2) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(top1, top2);
        std::swap(bottom1, bottom2);
    }
    // Column by column the rows between the two edges; each row takes the columns it met as one span (the
    // edges are straight, so they are consecutive).
    const int width = x2 - x1;
    // The pair {1, 0} marks a row that no column has met; AddSpan drops it later because its right
    // end lies before its left.
    std::vector<std::pair<int, int>> reach(static_cast<std::size_t>(Height()), {1, 0});
    for (int x = x1; x <= x2; ++x) {
        const double f = width == 0 ? 0.0 : static_cast<double>(x - x1) / width;
        const int top = static_cast<int>(std::lround(top1 + f * (top2 - top1)));
        const int bottom = static_cast<int>(std::lround(bottom1 + f * (bottom2 - bottom1)));
        // The bottom row is included here, unlike in AddRect, and the min and max keep the range
        // valid when the two edges cross.
        for (int y = std::max(0, std::min(top, bottom)); y <= std::min(std::max(top, bottom), Height() - 1); ++y) {
            auto& [from, to] = reach[static_cast<std::size_t>(y)];
            if (to < from) {
                from = x;
                to = x;
            } else {
                from = std::min(from, x);
                to = std::max(to, x);
            }
        }
    }
    for (int y = 0; y < Height(); ++y) {
        const auto [from, to] = reach[static_cast<std::size_t>(y)];
        AddSpan(y, from, to);
    }
}

bool CSpanMask::Covers(int x, int y) const {
    if (y < 0 || y >= Height())
        return false;
    for (const TSpan& s : m_rows[static_cast<std::size_t>(y)])
        if (s.left <= x && x <= s.right)
            return true;
    return false;
}

std::vector<CSpanMask::TSpan> CSpanMask::Row(int y) const {
    if (y < 0 || y >= Height())
        return {};
    return m_rows[static_cast<std::size_t>(y)];
}

}  // namespace corv
