/*
 * Searches the free space over and under each usable stave for rows of short dashes introduced by
 * an octave text, and keeps the lines that fit their stave. Run selects a stave, scans the zone
 * above it and then the zone below it, and filters once after the loop. Within a scan, marks feed
 * rows and rows feed lines; marks and rows are emptied afterwards, while lines accumulate over the
 * page. The image and stave table are held by pointer, so both must stay alive while scanning and
 * filtering use them.
 */
#include "recognition/localizers/COctaveLineLocalizer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/ISymbolHandOver.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CSymbol.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corv {

namespace {

// Distance from the first to the last line in the first sample. The index is capped at
// kMaxSampleLines, and one line or none gives 0, which makes Run skip the stave.
int StaveHeightOf(const TStaveEntry& entry) {
    const TStaveSample& s = entry.samples[0];
    return s.lineCount > 0 ? s.y[std::min(s.lineCount, kMaxSampleLines) - 1] - s.y[0] : 0;
}

// A stave continues a system only when both neighbours agree: its own flag joins it upward and the
// previous entry's flag joins it downward. The test for 0 comes first because it guards entries[i
// - 1].
bool FirstOfSystem(const TSystemTable& t, int i) {
    return i == 0 || (t.entries[i].systemFlags & kSystemJoinedAbove) == 0 ||
           (t.entries[i - 1].systemFlags & kSystemJoinedBelow) == 0;
}

bool HasNextInSystem(const TSystemTable& t, int i) {
    return i + 1 < t.count && (t.entries[i].systemFlags & kSystemJoinedBelow) != 0;
}

}  // namespace

COctaveLineLocalizer::COctaveLineLocalizer(TTextLineReader reader) : m_reader(std::move(reader)) {
    // With an empty reader replaced here, ReadOctaveTexts can call m_reader without testing it.
    if (!m_reader)
        m_reader = ReadTextLines;
}

// Follows the stave's slant by spreading its drift evenly over its width. With leftX 100, rightX
// 1100, drift 10 and a first line at y 200, column 650 gives 200 + trunc(5.5) = 205. A stave
// without width counts as level.
int COctaveLineLocalizer::TopAt(int stave, int x) const {
    const TStaveEntry& e = m_staves->entries[stave];
    const double width = e.rightX - e.leftX;
    const double k = width > 0 ? e.drift / width : 0.0;
    return e.samples[0].y[0] + static_cast<int>(std::trunc((x - e.leftX) * k));
}

int COctaveLineLocalizer::BottomAt(int stave, int x) const {
    return TopAt(stave, x) + StaveHeightOf(m_staves->entries[stave]);
}

void COctaveLineLocalizer::SetStave(const CRleImage& image, const TSystemTable& staves, int stave) {
    m_image = &image;
    m_staves = &staves;
    m_stave = stave;
    // At least 1, so the size and gap limits derived from the spacing never collapse to zero.
    m_spacing = std::max(1, staves.entries[stave].spacing);
}

// Lines are appended to those already held, so a new page needs Clear first.
void COctaveLineLocalizer::Run(const CRleImage& image, const TSystemTable& staves,
                               const std::function<bool()>& cancelled) {
    for (int i = 0; i < staves.count; ++i) {
        SetStave(image, staves, i);
        const TStaveEntry& e = staves.entries[i];
        const int h = StaveHeightOf(e);
        if (e.samples[0].lineCount < 1 || h <= 0 || e.rightX <= e.leftX)
            continue;
        const int left = e.leftX;
        const int right = e.rightX;
        const int c = (left + right) / 2;
        int bottom = TopAt(i, c);
        // Inside a system the zone reaches up to the stave above; the first stave has no such
        // neighbour and gets two stave heights, cut at the page's top. The gap between two joined
        // staves is thus scanned once for each of them and may yield the same line twice, which
        // FilterLines settles.
        int top = FirstOfSystem(staves, i) ? std::max(0, TopAt(i, left) - 2 * h) : BottomAt(i - 1, left);
        if (bottom > top)
            ScanRegion({left, top, right, bottom});
        top = BottomAt(i, c);
        bottom = HasNextInSystem(staves, i) ? TopAt(i + 1, left) : std::min(BottomAt(i, left) + 2 * h, image.Height());
        if (bottom > top)
            ScanRegion({left, top, right, bottom});
        if (cancelled && cancelled())
            break;
    }
    // Also reached after a cancellation, so the lines already found get the same checks.
    FilterLines();
}

void COctaveLineLocalizer::ScanRegion(const TRect32& region) {
    CollectMarks(region);
    GroupDashes();
    ReadOctaveTexts();
    m_rows.clear();
    m_marks.clear();
}

void COctaveLineLocalizer::CollectMarks(const TRect32& wanted) {
    TRect32 region = wanted;
    ClipRect(region, m_image->Width(), m_image->Height());
    const int w = region.right - region.left;
    const int hr = region.bottom - region.top;
    if (w <= 0 || hr <= 0)
        return;
    // One byte per pixel of the clipped region, in region coordinates. The fill below uses it up
    // by clearing ink as it goes.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(hr), 0);
    const auto at = [&](int x, int y) -> std::uint8_t& {
        return bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < hr; ++y) {
        int x = region.left;
        while (x < region.right) {
            int start = 0;
            int end = 0;
            const int kind = m_image->GetRowRun(x, region.top + y, start, end);
            // A run that does not advance past x would keep this loop going forever.
            if (end <= x)
                break;
            if (kind == kRunBlack)
                for (int k = std::max(start, region.left); k < std::min(end, region.right); ++k)
                    at(k - region.left, y) = 1;
            x = end;
        }
    }
    const int limit = m_spacing / 2 + 1;
    std::vector<std::pair<int, int>> queue;
    for (int y = 0; y < hr; ++y)
        for (int x = 0; x < w; ++x) {
            if (!at(x, y))
                continue;
            // Pixels are cleared when they are queued, not when they are visited, so none enters
            // the queue twice.
            at(x, y) = 0;
            queue.assign(1, {x, y});
            TRect32 box{x, y, x + 1, y + 1};
            for (std::size_t q = 0; q < queue.size(); ++q) {
                // Copied rather than referenced, because emplace_back below may reallocate the
                // queue.
                const auto [px, py] = queue[q];
                box = UnionRect32(box, {px, py, px + 1, py + 1});
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= hr || !at(nx, ny))
                            continue;
                        at(nx, ny) = 0;
                        queue.emplace_back(nx, ny);
                    }
            }
            // Keeps low components clear of the region's upper and lower edges, where a shape may
            // be cut off. With a spacing of 20 the limit is 11, so heights up to 10 pass. Width is
            // not limited here; GroupDashes compares it between neighbours.
            if (box.bottom - box.top < limit && box.top > 0 && box.bottom < hr - 1)
                m_marks.push_back(
                    {box.left + region.left, box.top + region.top, box.right + region.left, box.bottom + region.top});
        }
    // GroupDashes compares a mark only with the last dash of each row, which works because marks
    // arrive from left to right.
    std::stable_sort(m_marks.begin(), m_marks.end(),
                     [](const TRect32& a, const TRect32& b) { return a.left < b.left; });
}

void COctaveLineLocalizer::GroupDashes() {
    const int d = m_spacing;
    for (const TRect32& q : m_marks) {
        const int qh = q.bottom - q.top;
        const int qw = q.right - q.left;
        bool joined = false;
        for (auto& row : m_rows) {
            const TRect32& p = row.back();
            const int ph = p.bottom - p.top;
            const int pw = p.right - p.left;
            const int g = q.left - p.right;
            // Height and width may each differ by about a factor of two either way, and a real gap
            // must separate the marks. After a dash 10 wide and 4 high, the next may be 5 to 21
            // wide and 2 to 9 high. The first row that fits takes the mark.
            if (qh + 2 < 2 * ph + 4 && ph + 2 < 2 * qh + 4 && qw + 2 < 2 * pw + 4 && pw + 2 < 2 * qw + 4 &&
                std::abs(p.top - q.top) < ph && g > 0 && g < 2 * d && g < 3 * qw) {
                row.push_back(q);
                joined = true;
                break;
            }
        }
        if (!joined)
            m_rows.push_back({q});
    }
    // A single mark is no evidence of a dashed line.
    std::erase_if(m_rows, [](const std::vector<TRect32>& row) { return row.size() < 2; });
}

void COctaveLineLocalizer::ReadOctaveTexts() {
    const int s = m_spacing;
    for (const auto& row : m_rows) {
        const TRect32& f = row.front();
        // The window lies mostly left of the first dash, where the text stands, and reaches three
        // spacings over and under it.
        TRect32 text{f.left - 6 * s, f.top - 3 * s, f.left + 3 * s, f.bottom + 3 * s};
        ClipRect(text, m_image->Width(), m_image->Height());
        if (IsRectEmpty32(text))
            continue;
        const std::vector<TTextResult> results = m_reader(*m_image, text);
        const auto found = std::find_if(results.begin(), results.end(), [](const TTextResult& r) {
            return !r.text.empty() && (r.text[0] == '8' || r.text[0] == 'g');
        });
        if (found == results.end())
            continue;
        COctaveLine line;
        // Height comes from the text and not from the dashes, so later overlap and position tests
        // work with the text's top and bottom.
        line.rect = {found->left, found->top, row.back().right - m_spacing, found->bottom};
        line.stave = m_stave;
        line.dashes = row;
        line.side = FindHookSide(line);
        m_lines.push_back(std::move(line));
    }
}

// Compares the ink over and under the right end of the last dash. A side counts only if its column
// profile's maximum exceeds a third of the clipped box height: with a spacing of 20 the box is 40
// high and needs at least 14. If both sides pass, the larger wins and a tie means down.
int COctaveLineLocalizer::FindHookSide(const COctaveLine& line) const {
    if (line.dashes.empty())
        return 0;
    const int d = m_spacing;
    const TRect32& e = line.dashes.back();
    // With three or more dashes the one before last sets the height of the boxes, so an odd-shaped
    // final mark does not shift them.
    const TRect32& ref = line.dashes.size() < 3 ? e : line.dashes[line.dashes.size() - 2];
    const int r = e.right;
    TRect32 below{r - d / 2, ref.bottom, r + d / 2, ref.bottom + 2 * d};
    TRect32 above{r - d / 2, ref.top - 2 * d, r + d / 2, ref.top};
    const auto largest = [&](TRect32 box, int& third) {
        ClipRect(box, m_image->Width(), m_image->Height());
        third = (box.bottom - box.top) / 3;
        if (IsRectEmpty32(box))
            return 0;
        return ColumnProfileOf(*m_image, box).max;
    };
    int hB = 0;
    int hA = 0;
    const int mB = largest(below, hB);
    const int mA = largest(above, hA);
    if (mA > hA && mB > hB)
        return mB >= mA ? 1 : -1;
    return mB > hB ? 1 : mA > hA ? -1 : 0;
}

// Works in two rounds, using stave -1 as the removal mark. First a hook must point towards its
// stave: a line with an upward hook has to lie under the stave, one with a downward hook over it.
// Lines without a hook skip this test.
void COctaveLineLocalizer::FilterLines() {
    if (!m_staves)
        return;
    for (COctaveLine& line : m_lines) {
        if (line.side == -1 && line.rect.top < BottomAt(line.stave, line.rect.left))
            line.stave = -1;
        else if (line.side == 1 && line.rect.bottom > TopAt(line.stave, line.rect.left))
            line.stave = -1;
    }
    // Must precede the second round, since distance uses the stave as an index.
    std::erase_if(m_lines, [](const COctaveLine& l) { return l.stave < 0; });
    const auto distance = [&](const COctaveLine& l) {
        const int centre = (l.rect.top + l.rect.bottom) / 2;
        const int middle = (TopAt(l.stave, l.rect.left) + BottomAt(l.stave, l.rect.left)) / 2;
        return std::abs(centre - middle);
    };
    // Where lines of different staves meet, the one farther from its stave's middle goes; on a tie
    // the earlier one goes. At distances 100 and 120 the second is dropped. Overlapping lines of
    // the same stave both stay.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        for (std::size_t j = i + 1; j < m_lines.size() && m_lines[i].stave >= 0; ++j) {
            if (m_lines[j].stave < 0 || m_lines[j].stave == m_lines[i].stave ||
                !RectsMeet(m_lines[i].rect, m_lines[j].rect))
                continue;
            if (distance(m_lines[j]) > distance(m_lines[i]))
                m_lines[j].stave = -1;
            else
                m_lines[i].stave = -1;
        }
    std::erase_if(m_lines, [](const COctaveLine& l) { return l.stave < 0; });
}

void COctaveLineLocalizer::MakeScoreObjects(ISymbolHandOver& builder, int cursor) const {
    for (const COctaveLine& line : m_lines) {
        builder.SelectStave(cursor, line.stave);
        builder.AddOctaveLine(cursor, line.rect);
    }
}

bool COctaveLineLocalizer::IntersectsLine(const TRect32& rect) const {
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const COctaveLine& l) { return RectsMeet(l.rect, rect); });
}

// The reader is kept for the next page. SetStave or Run must come before another ScanRegion, which
// dereferences the image pointer reset here.
void COctaveLineLocalizer::Clear() {
    m_marks.clear();
    m_rows.clear();
    m_lines.clear();
    m_image = nullptr;
    m_staves = nullptr;
}

}  // namespace corv
