/*
 * Turns a bilevel image into lists of glyph components, one list per text line. Build drops
 * specks, sorts the rest by top row, applies the regions, joins marks to bodies and calls
 * ExtractLine until the pool is empty or nothing can begin a line. The passes share m_components
 * and shrink it in place; the region and merging passes rely on its order from the top, so sorting
 * must come first.
 */
#include "ocr/CTextLineBuilder.h"

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

constexpr int kMinComponentArea = 9;
constexpr int kMaxMergeDistance = 100;  // rows between a mark and its body
constexpr int kBandRows = 8;            // components starting this close to the topmost begin a line
constexpr std::size_t kMaxBand = 100;

}  // namespace

void CTextLineBuilder::Build() {
    m_components.clear();
    m_lines.clear();
    if (m_image == nullptr || !m_image->IsValid())
        return;
    m_imageHeight = m_image->Height();
    m_components = FindConnectedComponents(*m_image);
    std::erase_if(m_components, [](const CGlyphComponent& c) { return c.width * c.height < kMinComponentArea; });
    std::stable_sort(m_components.begin(), m_components.end(),
                     [](const CGlyphComponent& a, const CGlyphComponent& b) { return a.top < b.top; });
    KeepInRegions();
    MergeMarks();
    // Averaged after merging, so that an i and its dot count as one tall component instead of
    // pulling the mean down.
    long long heights = 0;
    for (const CGlyphComponent& c : m_components)
        heights += c.height;
    const int expectedHeight =
        m_components.empty() ? 0 : static_cast<int>(heights / static_cast<long long>(m_components.size()));
    while (!m_components.empty() && ExtractLine(expectedHeight)) {
    }
}

void CTextLineBuilder::KeepInRegions() {
    if (m_regions.empty())
        return;
    std::size_t region = 0;
    std::vector<CGlyphComponent> kept;
    for (CGlyphComponent& c : m_components) {
        if (c.top > m_regions[region].bottom) {
            // Later components start no higher, so once one lies below the last region none of the
            // rest can fit.
            if (region + 1 >= m_regions.size())
                break;
            ++region;
        }
        if (c.top >= m_regions[region].top && c.BottomRow() <= m_regions[region].bottom)
            kept.push_back(std::move(c));
    }
    m_components = std::move(kept);
}

bool CTextLineBuilder::IsRound(CGlyphComponent& component) const {
    // A negative value means not tested yet; the answer is kept in the component because
    // MergeMarks can ask again for many pairs.
    if (component.round >= 0)
        return component.round == 1;
    const auto test = [&]() {
        const int w = component.width;
        const int h = component.height;
        if (component.top + h > m_imageHeight - 2 || h == 0)
            return false;
        const double ratio = static_cast<double>(w) / h;
        if (std::max(w, h) >= 10 ? (ratio < 0.8 || ratio > 1.2) : (ratio < 0.65 || ratio > 1.4))
            return false;
        // The border is left out because the corners of a round dot are empty. A 12 x 12 dot has b
        // = 2, so 64 inner pixels are counted and at least 58 must be ink.
        const int b = w > 4 && h > 4 ? 2 : (w > 2 && h > 2 ? 1 : 0);
        const CImage* image = component.Image();
        int ink = 0;
        int total = 0;
        for (int y = b; y <= h - b - 1; ++y)
            for (int x = b; x <= w - b - 1; ++x) {
                ++total;
                ink += image != nullptr && image->GetPixel(x, y) == 0 ? 1 : 0;
            }
        return total > 0 && static_cast<double>(ink) / total >= 0.9;
    };
    component.round = test() ? 1 : 0;
    return component.round == 1;
}

void CTextLineBuilder::MergeMarks() {
    std::vector<CGlyphComponent>& list = m_components;
    // gapBelow becomes the distance to the nearest lower component spanning p's columns. It keeps
    // a mark from being joined past that body, and a dot from joining the body above when the one
    // below is nearer.
    for (std::size_t i = 0; i < list.size(); ++i) {
        CGlyphComponent& p = list[i];
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            const CGlyphComponent& q = list[j];
            const int d = q.top - p.BottomRow();
            if (d <= kMaxMergeDistance && p.left >= q.left && p.Right() <= q.Right() + 5)
                p.gapBelow = std::min(p.gapBelow, d);
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            CGlyphComponent& q = list[i];
            CGlyphComponent& r = list[j];
            const int dist = r.top - q.BottomRow();
            if (dist > kMaxMergeDistance)
                continue;
            // r stands low at the right of a taller q. The gap is recorded before r itself takes
            // the role of q, where it stops a dot nearer to its left neighbour from joining the
            // body below.
            if (r.left > q.left && r.top < q.BottomRow() && q.top < r.top - r.height)
                r.gapLeft = std::min(r.gapLeft, r.left - q.Right());
            if (dist > q.gapBelow)
                continue;
            bool merge = false;
            const int m = std::min(q.height, r.height);
            const bool besideRight = r.left > q.Right() && r.left - q.Right() < 2 * m;
            const bool besideLeft = r.Right() < q.left && q.left - r.Right() < 2 * m;
            if (IsRound(q) && IsRound(r) && m / 2.0 > r.top - q.top && (besideRight || besideLeft)) {
                merge = true;
            } else if (dist < 0 && r.left >= q.left && r.Right() <= q.Right() && q.height > -dist) {
                merge = IsRound(r);
            } else if (dist > 0 && q.left >= r.left && q.Right() <= r.Right() + 5 && dist < r.height / 2.0 &&
                       dist < q.gapLeft && dist < 3 * q.height && 2 * q.height < r.height) {
                // A dot above its body: a dot 5 rows high, 8 rows above a 30-row stem, passes
                // because 8 is below both limits of 15 and 10 is below 30.
                merge = IsRound(q);
            } else if (dist > 0 && r.left >= q.left - 5 && r.Right() <= q.Right() + 5 && dist < q.height / 2.0 &&
                       dist < r.gapBelow && dist < 3 * r.height && 2 * r.height < q.height) {
                merge = IsRound(r);
            } else if (dist > 0 && q.left >= r.left - 5 && q.Right() <= r.Right() + 5 && dist < 2 * r.height) {
                merge = IsRound(q) && IsRound(r);
            }
            if (merge) {
                q.Merge(r);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                // After the erase r no longer refers to the merged component, so the search for q
                // ends here; each q takes in at most one other.
                break;
            }
        }
    }
}

bool CTextLineBuilder::ExtractLine(int expectedHeight) {
    std::vector<CGlyphComponent>& pool = m_components;
    int m = pool.front().top;
    for (const CGlyphComponent& c : pool)
        m = std::min(m, c.top);
    double sumTop = 0;
    double sumBottom = 0;
    std::size_t band = 0;
    for (const CGlyphComponent& c : pool) {
        if (band >= kMaxBand)
            break;
        if (c.top < m + kBandRows) {
            sumTop += c.top;
            sumBottom += c.BottomRow();
            ++band;
        }
    }
    const double meanTop = sumTop / static_cast<double>(band);
    const double meanBottom = sumBottom / static_cast<double>(band);
    int lineHeight = static_cast<int>(meanBottom - meanTop + 0.5);
    int limit = 0;
    if (band > 7) {
        limit = static_cast<int>(meanBottom + 0.5);
    } else {
        // With few components the band's height is averaged with the expected one: mean top 10,
        // mean bottom 30 and an expected 40 give a line height of 30 and a limit of row 40.
        lineHeight = (expectedHeight + lineHeight) / 2;
        limit = static_cast<int>(meanTop + lineHeight + 0.5);
    }

    std::ptrdiff_t first = -1;
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (pool[i].top + pool[i].height / 2 <= limit &&
            (first < 0 || pool[i].left < pool[static_cast<std::size_t>(first)].left))
            first = static_cast<std::ptrdiff_t>(i);
    if (first < 0)
        return false;

    int centre = static_cast<int>((meanBottom + meanTop) / 2 + 0.5);
    std::vector<CGlyphComponent> line;
    line.push_back(std::move(pool[static_cast<std::size_t>(first)]));
    pool.erase(pool.begin() + first);
    int x = line.back().left;
    for (;;) {
        std::ptrdiff_t next = -1;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            const CGlyphComponent& c = pool[i];
            // Only the downward distance is bounded, so raised marks join the line; a line height
            // of 30 admits centres less than 22 rows below.
            if (c.top + c.height / 2 - centre < 3 * lineHeight / 4 && c.left >= x &&
                (next < 0 || c.left < pool[static_cast<std::size_t>(next)].left))
                next = static_cast<std::ptrdiff_t>(i);
        }
        if (next < 0)
            break;
        line.push_back(std::move(pool[static_cast<std::size_t>(next)]));
        pool.erase(pool.begin() + next);
        const CGlyphComponent& added = line.back();
        x = added.left;
        // The centre follows a sloping line by a quarter of each step: from 40, a component
        // centred at 48 moves it to 42. Small marks are left out, since they can sit far from the
        // middle.
        if (!(added.width <= 5 && lineHeight / 2 >= added.height))
            centre = (added.height / 2 + added.top + 3 * centre) / 4;
    }
    m_lines.push_back(std::move(line));
    return true;
}

}  // namespace corv
