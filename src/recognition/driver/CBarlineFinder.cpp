#include "recognition/driver/CBarlineFinder.h"

#include "recognition/driver/CMeasureGrid.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>

namespace corv {

namespace {

// Windows this tall or wide are not profiled: no stave or barline is that large, and the profile of such a
// window costs more than the page is worth.
constexpr int kMaxWindowSide = 2000;

// A run wider than this left of the stave is a bracket's or a text's ink, not a barline piece.
constexpr int kMaxLeftRunWidth = 1000;

// Barline flag of a stave whose barlines the system pass found: the stave is not searched on its own.
constexpr int kBarlineSkip = 0x02;

const TStaveSample& FirstSample(const TStaveEntry& entry) {
    return entry.samples[0];
}
const TStaveSample& LastSample(const TStaveEntry& entry) {
    return entry.samples[std::max(0, std::min(entry.sampleCount, kMaxSamples) - 1)];
}
int FirstLine(const TStaveSample& s) {
    return s.y[0];
}
int LastLine(const TStaveSample& s) {
    return s.y[std::clamp(s.lineCount, 1, kMaxSampleLines) - 1];
}

}  // namespace

CBarlineFinder::CBarlineFinder(const CRleImage& image, const TPageScale& scale) : m_image(image), m_scale(scale) {}

TWindow CBarlineFinder::Clip(int left, int top, int right, int bottom) const {
    TWindow w{std::max(0, left), std::max(0, top), std::min(m_scale.width, right), std::min(m_scale.height, bottom)};
    return w;
}

TProfile CBarlineFinder::Profile(int left, int top, int right, int bottom, bool columns) const {
    TProfile profile;
    const TWindow w = Clip(left, top, right, bottom);
    if (w.left < w.right && w.top < w.bottom)
        (columns ? ColumnProfile : RowProfile)(m_image, w, profile);
    return profile;
}

void CBarlineFinder::Warn(const std::string& text) {
    m_warnings.push_back(text);
}

int CBarlineFinder::FindColumnRuns(int threshold, const TWindow& window, const std::vector<int>& profile,
                                   TColumnRuns& runs) {
    runs = TColumnRuns{};
    const int n = std::min<int>(window.right - window.left, static_cast<int>(profile.size()));
    int i = 0;
    while (i < n) {
        if (profile[i] < threshold) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && profile[i] >= threshold)
            ++i;
        ++runs.count;
        runs.left.push_back(window.left + start);
        runs.width.push_back(i - start);
    }
    return 2 * runs.count;
}

TWindow CBarlineFinder::StaveWindow(const TStaveEntry& entry) const {
    const int sp = entry.spacing;
    const int u = m_scale.unit;
    const TStaveSample& first = FirstSample(entry);
    const TStaveSample& last = LastSample(entry);
    TWindow w;
    w.left = std::max(0, first.x - 4 * sp);
    w.right = std::min(m_scale.width, entry.rightX + 2 * sp);
    if (first.lineCount > 3) {
        w.top = std::min(FirstLine(first), FirstLine(last));
        w.bottom = std::max(LastLine(first), LastLine(last));
    } else {
        // A stave of one to three lines reaches a space further up and down than its lines.
        auto top = [&](const TStaveSample& s) { return FirstLine(s) - (s.lineCount < 4 ? sp : 0); };
        auto bottom = [&](const TStaveSample& s) { return LastLine(s) + (s.lineCount < 4 ? sp : 0); };
        w.top = std::min(top(first), top(last));
        w.bottom = std::max(bottom(first), bottom(last));
    }
    w.top = std::max(0, w.top - u);
    w.bottom = std::min(m_scale.height, w.bottom + u);
    return w;
}

void CBarlineFinder::GetBarlines(TSystemTable& table, TBarlineTable& barlines, TBarlineTable& space,
                                 int& alignTolerance) {
    barlines.Clear();
    space.Clear();
    m_warnings.clear();
    m_fullWarned = false;
    m_table = &table;
    const int u = m_scale.unit;
    const int count = std::clamp(table.count, 0, kMaxStaves);

    // Empty-column pass: the typical count of a column that crosses only the stave lines.
    for (int i = 0; i < count; ++i) {
        TStaveEntry& entry = table.entries[i];
        const TWindow w = StaveWindow(entry);
        entry.typicalBlack = u >= 4 ? u / 2 : 2;
        if (w.bottom - w.top >= kMaxWindowSide || w.left >= w.right || w.top >= w.bottom)
            continue;
        TProfile profile;
        ColumnProfile(m_image, w, profile);
        THistogramRecord record;
        const TRleRect rect = ToRect(w);
        record.peakCount = CRleImage::HeightHistogram(rect, profile.counts, record);
        record.referenceHeight = entry.spacing;
        const int peak = CRleImage::HistogramPeakHeight(record);
        // A window in which no height stands out gives no peak; the preset stays rather than a count taller
        // than the window, which would make every threshold below unreachable.
        if (peak > 0 && peak < w.bottom - w.top)
            entry.typicalBlack = peak;
    }

    FindSpaceBarlines(table, space);
    MergeSpaceBarlines(table, space);
    ApplySystemBarlines(table, barlines, space);

    // Barline pass, stave by stave; a system's blocks are lined up when its last stave is done.
    int first = 0;
    int searched = 0;
    for (int i = 0; i < count; ++i) {
        TStaveEntry& entry = table.entries[i];
        if (!(entry.systemFlags & kSystemJoinedAbove)) {
            first = i;
            searched = 0;
        }
        table.cursor = i;
        if (!(entry.barlineFlags & kBarlineSkip)) {
            SearchStave(i, table, barlines[i]);
            ++searched;
        }
        if (!(entry.systemFlags & kSystemJoinedBelow) && searched > 0) {
            CMeasureGrid::AlignBarlines(table, barlines, first, i + 1 - first, u, alignTolerance);
            ClassifyBarlineWidths(barlines, first, i + 1);
        }
    }
    PairDoubleBarlines(table, barlines);
    FindLeftGroupMarks(table);
    table.cursor = 0;
}

int CBarlineFinder::SearchStave(int stave, TSystemTable& table, TBarlineBlock& block) {
    TStaveEntry& entry = table.entries[stave];
    m_block = &block;
    block.SetNextFree(1);
    const int u = m_scale.unit;
    const int sp = entry.spacing;
    const int e = entry.typicalBlack;
    const int left = entry.leftX;
    const TWindow w = StaveWindow(entry);
    if (w.left >= w.right || w.top >= w.bottom)
        return 0;
    TProfile profile;
    ColumnProfile(m_image, w, profile);
    int t = 2 * e - e / 8;
    if (m_scale.dpi > 192)
        t = std::max(t, 2 * sp);
    FindColumnRuns(t, w, profile.counts, m_runs);
    if (m_runs.count == 0)
        return 0;
    const int r = e / 8 + sp;
    const bool lone = !(entry.systemFlags & (kSystemJoinedAbove | kSystemJoinedBelow));
    int next = 1;
    auto full = [&]() {
        if (next < kBarlineBlockEntries)
            return false;
        if (!m_fullWarned)
            Warn("A stave holds more barline candidates than its list keeps; the rest of the stave is ignored.");
        m_fullWarned = true;
        return true;
    };
    int run = 1;
    // Runs far left of the stave: brackets, braces and text; tested so that their entries hold their place,
    // then rejected.
    for (; run <= m_runs.count && m_runs.left[run] <= left - (u + 2) / 4 - 2 * u && !full(); ++run) {
        block[next] = TBarlineEntry{};
        if (m_runs.width[run] < kMaxLeftRunWidth)
            TestBarlineInSystem(run, next, r, block[next], false, false);
        block[next].kind = 0;
        ++next;
    }
    // Opening runs at the stave's left end.
    for (; run <= m_runs.count && m_runs.left[run] < left + u + u / 2 && m_runs.width[run] < 4 * u && !full(); ++run) {
        block[next] = TBarlineEntry{};
        const int g = TestBarlineInSystem(run, next, r, block[next], false, false);
        if (g == 0)
            continue;
        block[next].kind = static_cast<std::uint16_t>(g == 1 ? 1 : kBarlineOpening);
        if (g != 1 && m_runs.width[run] > 2 * u) {
            block[next].left = static_cast<std::int16_t>(left);
            block[next].right = static_cast<std::int16_t>(left + u);
        }
        ++next;
    }
    for (; run <= m_runs.count && !full(); ++run) {
        if (m_runs.width[run] >= 4 * u)
            continue;
        block[next] = TBarlineEntry{};
        const bool last = run == m_runs.count;
        const int g = lone ? TestBarlineLone(run, next, r, block[next])
                           : TestBarlineInSystem(run, next, r, block[next], (entry.pairFlags & 0x02) && last,
                                                 (entry.pairFlags & 0x04) && last);
        if (g == 0)
            continue;
        block[next].kind = static_cast<std::uint16_t>(g);
        ++next;
    }
    block.SetNextFree(next);
    return next - 1;
}

}  // namespace corv
