/*
 * Builds the model of a recognized page from pixel measurements: staves become systems and
 * measures, grid boundaries become bars, and leftover space becomes page margins. The calls run in
 * the order AddPart, BeginPage, BuildSystems, ApplyMeasureGrid, EndPage, since each stage reads
 * what the one before stored. m_pageSystems holds the pixel view of each line and m_lineSystems
 * the first model system of the same line, so one line index serves both. Splitting a line adds
 * model systems behind that first one, and the pixel record stays as it was. The cursors at the
 * end turn a line and stave number back into model measures for later stages.
 */
#include "recognition/driver/CScoreBuilder.h"

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/TSystemTable.h"
#include "symbols/CBarlineChunk.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace corv {

namespace {

constexpr int kDefaultDpi = 300;
// Slots of a measure's parameters, in page units: the space above the staff, the space below it
// and the distance between two staff lines.
constexpr int kParamSpaceAbove = 0;
constexpr int kParamSpaceBelow = 1;
constexpr int kParamStaffSpace = 2;
constexpr int kDefaultLineCount = 5;

// A measure without a staff counts as a main one, as does null, so callers test for null
// themselves.
bool IsOssiaMeasure(const CMeasure* measure) {
    return measure && measure->GetStaff() && measure->GetStaff()->IsOssia();
}

// The staff's barline and group connections from its stave's links: the pair flags say where its barlines run
// on to the neighbouring staves, the stroke links (brackets, lines) and curve links (braces) which neighbours
// its group marks join.
std::uint32_t ConnectionFlags(std::uint32_t flags, const TStaveEntry& entry) {
    // A link on one side only clears that side's opposite bit and leaves the other as it came in:
    // 0x6 with a link below only becomes 0x2. Links on both sides clear both bits, and no link
    // sets both.
    const bool pairBelow = (entry.pairFlags & kLinkBelow) != 0;
    const bool pairAbove = (entry.pairFlags & kLinkAbove) != 0;
    if (pairBelow && !pairAbove)
        flags &= ~0x4u;
    else if (pairAbove && !pairBelow)
        flags &= ~0x2u;
    else if (pairAbove && pairBelow)
        flags &= ~0x6u;
    else
        flags |= 0x6u;
    // Only sets bits, so marks the staff already carries stay. With 0x10, 0x20 and 0x40, a link
    // below only adds 0x30, a link above only adds 0x50, and links on both sides add just 0x10,
    // the middle of a group.
    const auto links = [&flags](int linkFlags, std::uint32_t either, std::uint32_t belowOnly, std::uint32_t aboveOnly) {
        const bool below = (linkFlags & kLinkBelow) != 0;
        const bool above = (linkFlags & kLinkAbove) != 0;
        if (below || above)
            flags |= either;
        if (below && !above)
            flags |= belowOnly;
        if (above && !below)
            flags |= aboveOnly;
    };
    links(entry.strokeLinks, 0x10, 0x20, 0x40);
    links(entry.curveLinks[0], CStaff::kGroupMember, CStaff::kGroupStart, CStaff::kGroupEnd);
    return flags;
}

}  // namespace

// The counter holds the last id given. fetch_add answers the value before the addition, hence the
// + 1: a counter at 7 gives id 8 and then stands at 8.
TObjectId CDirectRecorder::NewId() {
    // The score's system manager reads the same counter through an atomic view; this one does too.
    return static_cast<TObjectId>(std::atomic_ref<std::int32_t>(*m_idCounter).fetch_add(1) + 1);
}

// Raising the new counter first keeps ids already given from coming up again: with 6 given so far
// and a new counter at 2, it is lifted to 6 and the next id is 7. Only the address is kept, so the
// counter must outlive its use here.
void CDirectRecorder::UseCounter(std::int32_t& counter) {
    if (&counter == m_idCounter)
        return;
    counter = std::max(counter, *m_idCounter);
    m_idCounter = &counter;
}

// Draws each id in a statement of its own, which fixes their order; as arguments of one call they
// would be evaluated in an unspecified order. The raw pointer is taken before the move because
// `part` is empty afterwards, and from then on the score owns the part.
CPart* CDirectRecorder::AddPart(CScore& score) {
    auto part = std::make_unique<CPart>(NewId());
    const TObjectId staffId = NewId();
    const TObjectId systemId = NewId();
    const TObjectId measureId = NewId();
    const TObjectId startId = NewId();
    const TObjectId endId = NewId();
    part->Init(&score, staffId, systemId, measureId, startId, endId);
    part->SetParam(0, 0);
    CPart* added = part.get();
    score.AddPart(std::move(part));
    return added;
}

// Every existing system gets a measure for the new staff, so that each system keeps one measure
// per staff. Code that pairs the measures of two systems by slot, such as AddMeasure, relies on
// this.
CStaff* CDirectRecorder::CreateStaff(CSystemManager& manager, int index, std::int32_t ossiaKind) {
    CStaff* staff = manager.CreateStaff(NewId(), ossiaKind, index);
    for (CSystem* system : manager.GetSystems())
        (new CMeasure(NewId()))->AttachToSystemAndStaff(system, staff);
    return staff;
}

// The counterpart of CreateStaff: one measure per existing staff, ossia staves included.
// Renumbering comes last, once the new system has its measures.
CSystem* CDirectRecorder::InsertSystem(CSystemManager& manager, int index) {
    const TObjectId systemId = NewId();
    const TObjectId barlineId = NewId();
    CSystem* system = manager.InsertSystem(systemId, barlineId, index, false);
    for (CStaff* staff : manager.GetStaves())
        (new CMeasure(NewId()))->AttachToSystemAndStaff(system, staff);
    manager.RenumberMeasures();
    return system;
}

void CDirectRecorder::SetBarlineKind(CBarlineChunk& barline, std::int32_t kind) {
    barline.SetParam(0, kind);
}

// Scales so that one staff line distance is 512. Five lines from row 100 to row 140 have their
// middle at 120 and 2048 / 40 = 51.2 units per pixel, so row 110, one line up, gives 0x800400 +
// 512. Rows grow downwards and positions upwards, hence mid - y.
std::int32_t TPageStave::StavePitchEntry(int y) const {
    constexpr std::int32_t kMiddleLine = 0x800400;
    const int mid = (top + bottom) / 2;
    if (lineCount >= 2) {
        const int height = bottom - top;
        // A stave without height would divide by zero; every row then counts as the middle line.
        if (height <= 0)
            return kMiddleLine;
        return kMiddleLine + static_cast<std::int32_t>(static_cast<std::int64_t>(mid - y) *
                                                       ((lineCount - 1) * 512 / static_cast<double>(height)));
    }
    // With fewer than two lines there is no line distance to measure, so the recorded spacing sets
    // the scale: at spacing 10, five pixels above the middle add 256.
    if (spacing <= 0)
        return kMiddleLine;
    return kMiddleLine + (mid - y) * 512 / spacing;
}

// Answers a reference, not a value, because the recorder keeps its address and counts in place.
std::int32_t& CScoreBuilder::IdCounterOf(CScore& score, std::int32_t& own) {
    std::int32_t* counter = score.GetIdCounter();
    return counter ? *counter : own;
}

// The recorder may hold the address of m_ownCounter, which is why a copied or moved builder would
// leave it pointing into the old object.
CScoreBuilder::CScoreBuilder(CScore& score, bool addStavesAtBottom)
    : m_score(score), m_recorder(IdCounterOf(score, m_ownCounter)), m_addAtBottom(addStavesAtBottom) {}

// The product is formed in 64 bits and the division truncates toward zero. At 300 dpi, 100 pixels
// give 3048 units and 1 pixel gives 30, so lengths converted separately may add up to slightly
// less than their converted sum. m_dpi must not be zero; BeginPage sees to that.
std::int32_t CScoreBuilder::ToPageUnits(std::int64_t pixels) const {
    return static_cast<std::int32_t>(pixels * kPageUnitsPerInch / m_dpi);
}

CPart* CScoreBuilder::AddPart() {
    m_part = m_recorder.AddPart(m_score);
    // From here on the builder and the model's own id requests (pieces of beams and pedal lines) share one
    // counter.
    m_recorder.UseCounter(*m_part->GetIdCounter());
    // The stages are 0 without a part, 1 between pages, 2 once a page has begun and 3 once its
    // systems are built.
    m_state = 1;
    // BeginPage counts up before it uses the index, so the part's first page becomes 0.
    m_pageIndex = -1;
    return m_part;
}

// Only lets go of the part, which stays in the score. Until the next AddPart, BuildSystems and
// AddMeasure do nothing.
void CScoreBuilder::ClosePart() {
    m_part = nullptr;
    m_state = 0;
}

// Must come before BuildSystems, because all conversions to page units use the resolution set
// here. The page index advances even when there is no path, so it stays in step with the pages.
// The image entry's page number counts from 0: page 1 is stored as 0, and so is anything lower.
void CScoreBuilder::BeginPage(const std::string& path, int pageNumber, const CPageTemplate& format, int dpi) {
    m_state = 2;
    m_currentStem = nullptr;
    m_pageStems.clear();
    m_pageBeams.clear();
    m_pageSystems.clear();
    m_lineSystems.clear();
    m_lineWidths.clear();
    ++m_pageIndex;
    if (m_part && !path.empty())
        m_part->GetPageImages().SetEntry(m_pageIndex, path, std::max(pageNumber - 1, 0), {}, nullptr);
    m_format = format;
    // A page without a resolution is measured as the recognizer measures it.
    m_dpi = dpi > 0 ? dpi : kDefaultDpi;
}

// Cuts the table into runs of staves joined downwards, each run being one line. With five entries
// of which 0 and 2 are joined below, the lines are 0-1, 2-3 and 4. The count is clamped so that a
// bad one cannot read past the table.
void CScoreBuilder::BuildSystems(const TSystemTable& table) {
    if (!m_part)
        return;
    const int count = std::clamp(table.count, 0, kMaxStaves);
    int s = 0;
    while (s < count) {
        int n = 1;
        // The flag tested belongs to the last stave taken so far. The bound comes first, so a join
        // flag on the final entry has no effect.
        while (s + n < count && (table.entries[s + n - 1].systemFlags & kSystemJoinedBelow))
            ++n;
        BuildLine(table, s, n);
        s += n;
    }
    // Waits until every line exists, because a line's last stave shares its gap with the first
    // stave of the next line.
    VerticalGeometry();
    m_state = 3;
}

// Shows `count` main measures and hides the other main ones, leaving ossia measures alone. New
// staves go in at one end, so the staves in use are counted from the other: with four staves and
// two in use, slots 0 and 1 when adding at the bottom, slots 2 and 3 when adding at the top.
void CScoreBuilder::MarkUsedMeasures(CSystem& system, int count) const {
    std::vector<CMeasure*> main;
    for (CMeasure* measure : system.GetMeasures())
        if (measure && !IsOssiaMeasure(measure))
            main.push_back(measure);
    const int total = static_cast<int>(main.size());
    for (int i = 0; i < total; ++i) {
        const bool used = m_addAtBottom ? i < count : i >= total - count;
        main[static_cast<std::size_t>(i)]->SetShown(used);
    }
}

// Depends on MarkUsedMeasures having run for the system. The n-th measure answered then belongs to
// the n-th main stave of the line, which is how BuildLine and StaveMeasure pair them.
std::vector<CMeasure*> CScoreBuilder::UsedMeasures(const CSystem& system) const {
    std::vector<CMeasure*> used;
    for (CMeasure* measure : system.GetMeasures())
        if (measure && measure->IsShown() && !IsOssiaMeasure(measure))
            used.push_back(measure);
    return used;
}

// Takes the stave's rectangle from its first and last samples. On a slanted stave the top is the
// higher of the two first lines and the bottom the lower of the two last lines, so the rectangle
// covers both ends.
TPageStave CScoreBuilder::StaveFromEntry(const TStaveEntry& entry, int index) {
    const int samples = std::clamp(entry.sampleCount, 1, kMaxSamples);
    const TStaveSample& a = entry.samples[0];
    const TStaveSample& b = entry.samples[static_cast<std::size_t>(samples - 1)];
    const int lines = std::clamp(a.lineCount, 0, kMaxSampleLines);
    TPageStave stave;
    stave.tableIndex = index;
    stave.lineCount = lines;
    stave.left = a.x;
    stave.right = b.x;
    if (lines > 0) {
        // The last sample may have found fewer lines than the first, so the index is limited by
        // both counts.
        const int bottomLine = std::min(lines, std::clamp(b.lineCount, 1, kMaxSampleLines)) - 1;
        stave.top = std::min(a.y[0], b.y[0]);
        stave.bottom = std::max(a.y[static_cast<std::size_t>(lines - 1)], b.y[static_cast<std::size_t>(bottomLine)]);
    }
    // The line distance needs two lines to measure; otherwise the entry's own spacing is used.
    // Rows 100 to 142 over five lines give 42 / 4 = 10.
    stave.spacing = lines >= 2 ? (a.y[static_cast<std::size_t>(lines - 1)] - a.y[0]) / (lines - 1) : entry.spacing;
    // Three lines at spacing 10 are 20 pixels high and get (5 - 3) * 10 / 2 = 10 on each side,
    // making 40, the height of five lines.
    if (lines < 4) {
        const int pad = (5 - lines) * stave.spacing / 2;
        stave.top -= pad;
        stave.bottom += pad;
    }
    return stave;
}

// Makes or takes over the model system for one line, records the line in pixels and fills in the
// measures in use. The steps are ordered: staves must exist before the system gets its measures,
// and the measures must be marked before UsedMeasures can pair them with staves.
void CScoreBuilder::BuildLine(const TSystemTable& table, int first, int count) {
    CSystemManager& manager = *m_part->GetSystemManager();
    const TStaveEntry& last = table.entries[static_cast<std::size_t>(first + count - 1)];
    const int lastSample = std::clamp(last.sampleCount, 1, kMaxSamples) - 1;
    // The line's width is that of its lowest stave, never negative.
    const std::int32_t width =
        std::max(0, ToPageUnits(last.samples[static_cast<std::size_t>(lastSample)].x - last.samples[0].x));

    // The part grows to the largest line seen and never shrinks; a smaller line hides what it does
    // not need. Ossia staves are left out of the count because they do not stand for main staves
    // of the table.
    while (manager.GetNonOssiaStaffCount() < count)
        m_recorder.CreateStaff(manager, m_addAtBottom ? -1 : 0);

    CSystem* system = nullptr;
    // The part's only system is the one it was made with; a later page of the same part never takes it over.
    if (first != 0 || manager.GetSystemCount() != 1 || m_pageIndex > 0)
        system = m_recorder.InsertSystem(manager, -1);
    else
        system = manager.GetSystem(0);
    MarkUsedMeasures(*system, count);
    system->SetWidth(width);

    TPageSystem line;
    line.originX = table.entries[static_cast<std::size_t>(first)].leftX;
    for (int i = 0; i < count; ++i) {
        const TPageStave stave = StaveFromEntry(table.entries[static_cast<std::size_t>(first + i)], first + i);
        // The first stave sets the bounds outright; starting from the zero defaults would pin left
        // and top to 0.
        if (i == 0) {
            line.left = stave.left;
            line.top = stave.top;
            line.right = stave.right;
            line.bottom = stave.bottom;
        } else {
            line.left = std::min(line.left, stave.left);
            line.top = std::min(line.top, stave.top);
            line.right = std::max(line.right, stave.right);
            line.bottom = std::max(line.bottom, stave.bottom);
        }
        line.staves.push_back(stave);
    }

    // A tie raises the count but keeps the page, so the page noted is the first with that size,
    // counting from 1. The smallest size starts at the largest int, so the first line always
    // replaces it.
    ++m_totals.systems;
    if (count < m_totals.smallestStaves) {
        m_totals.smallestStaves = count;
        m_totals.smallestCount = 1;
        m_totals.smallestPage = m_totals.pagesEnded + 1;
    } else if (count == m_totals.smallestStaves) {
        ++m_totals.smallestCount;
    }
    if (count > m_totals.largestStaves) {
        m_totals.largestStaves = count;
        m_totals.largestCount = 1;
        m_totals.largestPage = m_totals.pagesEnded + 1;
    } else if (count == m_totals.largestStaves) {
        ++m_totals.largestCount;
    }

    const std::int32_t leftMargin = ToPageUnits(line.left);
    system->SetSpacingParam(1, leftMargin);
    system->SetSpacingParam(2, m_format.GetWidth() - leftMargin - width - 1);

    const std::vector<CMeasure*> used = UsedMeasures(*system);
    for (std::size_t i = 0; i < used.size() && i < line.staves.size(); ++i) {
        CMeasure& measure = *used[i];
        const TPageStave& stave = line.staves[i];
        measure.SetParam(kParamStaffSpace, ToPageUnits(stave.spacing));
        SourceImageRect rect;
        rect.Set(static_cast<std::int16_t>(m_pageIndex), stave.left, stave.top, stave.right, stave.bottom);
        measure.SetSourceImageRect(rect);
        // A stave whose lines were not read takes the line count of the same staff in the previous
        // system, or five when there is none.
        int lines = stave.lineCount;
        if (lines == 0) {
            const CMeasure* previous = measure.GetMeasureInPreviousSystem();
            lines = previous ? previous->GetVisibleLineCount() : kDefaultLineCount;
        }
        measure.SetStaffLineCount(lines);
        // The grouping belongs to the staff, not to this one system, so each line starts from the
        // flags the line before left and changes them.
        if (CStaff* staff = measure.GetStaff())
            staff->SetGrouping(
                ConnectionFlags(staff->GetGrouping(), table.entries[static_cast<std::size_t>(stave.tableIndex)]));
    }

    // The three lists grow together, which keeps a line's index the same in all of them. The move
    // comes last because the loop above still reads `line`.
    m_pageSystems.push_back(std::move(line));
    m_lineSystems.push_back(system);
    m_lineWidths.push_back(width);
}

// Follows the chain of systems up to the next line's first one; the last line runs to the end of
// the chain. This works because lines are appended at the end and AddMeasure inserts a new bar
// directly behind the one it splits. A line that does not exist gives an empty list.
std::vector<CSystem*> CScoreBuilder::SystemsOfLine(std::size_t line) const {
    std::vector<CSystem*> systems;
    if (line >= m_lineSystems.size())
        return systems;
    const CSystem* end = line + 1 < m_lineSystems.size() ? m_lineSystems[line + 1] : nullptr;
    for (CSystem* s = m_lineSystems[line]; s && s != end; s = s->GetNext())
        systems.push_back(s);
    return systems;
}

CMeasure* CScoreBuilder::StaveMeasure(const TPageSystem& line, int stave, const CSystem& system) const {
    if (stave < 0 || stave >= static_cast<int>(line.staves.size()))
        return nullptr;
    const TPageStave& record = line.staves[static_cast<std::size_t>(stave)];
    // An ossia is found by its staff, since it is not counted among the main measures; where it is
    // hidden the answer is null.
    if (record.ossia) {
        CMeasure* measure = nullptr;
        for (CMeasure* candidate : system.GetMeasures())
            if (candidate && candidate->GetStaff() == record.staff)
                measure = candidate;
        return measure && measure->IsShown() ? measure : nullptr;
    }
    // The place among the main measures is the number of main staves above. In a line of main,
    // ossia, main, stave 2 is main measure 1.
    int main = 0;
    for (int i = 0; i < stave; ++i)
        main += line.staves[static_cast<std::size_t>(i)].ossia ? 0 : 1;
    const std::vector<CMeasure*> used = UsedMeasures(system);
    return main < static_cast<int>(used.size()) ? used[static_cast<std::size_t>(main)] : nullptr;
}

// Writes the whole spaces, overwriting earlier ones, so it must run before EndPage takes the
// margins out of them. A gap of 100 pixels at 300 dpi is 3048 units, 1524 for each side; staves
// that overlap get 0. The first stave of the page takes all the space up to the page's top edge
// and the last all of it down to the bottom edge.
void CScoreBuilder::VerticalGeometry() {
    // Each stave's gap to its neighbours is shared: half above it, half below the one before. Within a bar an
    // ossia not shown there is no neighbour; across lines the neighbour is the next line's first stave.
    for (std::size_t l = 0; l < m_pageSystems.size() && l < m_lineSystems.size(); ++l) {
        const TPageSystem& line = m_pageSystems[l];
        const TPageStave* lineBefore =
            l > 0 && !m_pageSystems[l - 1].staves.empty() ? &m_pageSystems[l - 1].staves.back() : nullptr;
        const TPageStave* lineAfter = l + 1 < m_pageSystems.size() && !m_pageSystems[l + 1].staves.empty()
                                          ? &m_pageSystems[l + 1].staves.front()
                                          : nullptr;
        for (CSystem* system : SystemsOfLine(l)) {
            // Collected for each bar, because an ossia may be shown in one bar of a line and
            // hidden in the next, which changes who neighbours whom.
            std::vector<std::pair<const TPageStave*, CMeasure*>> shown;
            for (int i = 0; i < static_cast<int>(line.staves.size()); ++i)
                if (CMeasure* measure = StaveMeasure(line, i, *system))
                    shown.emplace_back(&line.staves[static_cast<std::size_t>(i)], measure);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const TPageStave& stave = *shown[i].first;
                const TPageStave* before = i > 0 ? shown[i - 1].first : lineBefore;
                const TPageStave* after = i + 1 < shown.size() ? shown[i + 1].first : lineAfter;
                const std::int32_t above = before ? std::max(0, ToPageUnits(stave.top - before->bottom)) / 2
                                                  : std::max(0, ToPageUnits(stave.top));
                const std::int32_t below = after ? std::max(0, ToPageUnits(after->top - stave.bottom)) / 2
                                                 : std::max(0, m_format.GetHeight() - ToPageUnits(stave.bottom));
                shown[i].second->SetParam(kParamSpaceAbove, above);
                shown[i].second->SetParam(kParamSpaceBelow, below);
            }
        }
    }
}

void CScoreBuilder::ApplyMeasureGrid(const CMeasureGrid& grid) {
    for (const TGridSystem& gridSystem : grid.Systems()) {
        // A grid system is matched by the table index of its first stave, not by position. One
        // that matches no line is skipped.
        int line = -1;
        for (std::size_t l = 0; l < m_pageSystems.size(); ++l)
            if (!m_pageSystems[l].staves.empty() && m_pageSystems[l].staves[0].tableIndex == gridSystem.firstStave)
                line = static_cast<int>(l);
        if (line < 0)
            continue;
        const TPageSystem& pageSystem = m_pageSystems[static_cast<std::size_t>(line)];
        for (const TGridBoundary& boundary : gridSystem.boundaries) {
            // The grid measures from originX, while AddMeasure counts from the first stave's left
            // edge. With originX 100, that edge at 104 and a boundary from 496 to 500, x is 100 +
            // 498 - 104 = 494.
            const int x = pageSystem.originX + (boundary.left + boundary.right) / 2 - pageSystem.staves[0].left;
            CBarlineChunk* barline = AddMeasure(line, x);
            const int kind = CMeasureGrid::BarlineTypeFromCode(boundary.code);
            // A plain boundary sets nothing, so a start or end barline that already has a kind
            // keeps it.
            if (barline && kind != CBarlineChunk::kPlain)
                m_recorder.SetBarlineKind(*barline, kind);
        }
    }
}

CBarlineChunk* CScoreBuilder::AddMeasure(int line, int x) {
    if (!m_part || line < 0 || line >= static_cast<int>(m_lineSystems.size()))
        return nullptr;
    CSystemManager& manager = *m_part->GetSystemManager();
    std::int32_t at = 0;
    CSystem* system = LineSystemAtX(line, ToPageUnits(x), at);
    const TPageStave& stave = m_pageSystems[static_cast<std::size_t>(line)].staves[0];
    // Half a stave height is the tolerance at either end: a stave of 40 pixels at 300 dpi gives
    // 609 units. A boundary closer than that to an existing barline means that barline, and no
    // sliver of a bar is made.
    const std::int32_t half = ToPageUnits(stave.bottom - stave.top) / 2;
    const std::int32_t width = system->GetNominalWidth();
    if (at < half)
        return system->GetStartBarline();
    // The width test also protects the split below, which divides by the width.
    if (width - at < half || width <= 0)
        return system->GetEndBarline();

    // Placing the new system directly behind the old one keeps the line's systems adjacent, and
    // the line's entry in m_lineSystems still names its first bar.
    CSystem* added = m_recorder.InsertSystem(manager, manager.IndexOfSystem(system) + 1);
    for (int slot = 0; slot < system->GetMeasureCount() && slot < added->GetMeasureCount(); ++slot) {
        CMeasure* old = system->GetMeasure(slot);
        CMeasure* fresh = added->GetMeasure(slot);
        if (!old || !fresh)
            continue;
        // Spaces, staff space and the lines as they are drawn (a two-line staff is three with one hidden).
        for (int p = 0; p < CMeasure::kParamCount; ++p)
            fresh->SetParam(p, old->GetParam(p));
        fresh->SetShown(old->IsShown());
        SourceImageRect rect = old->GetSourceImageRect();
        // Shares the source image in proportion to the bar widths: a rectangle from 100 to 500
        // split at 3048 of 12192 units is cut at 200. The product is taken in 64 bits because
        // pixels times page units can exceed 32.
        const std::int32_t split =
            rect.left + static_cast<std::int32_t>(static_cast<std::int64_t>(rect.right - rect.left) * at / width);
        SourceImageRect right = rect;
        right.left = split;
        rect.right = split;
        old->SetSourceImageRect(rect);
        fresh->SetSourceImageRect(right);
    }
    // The two widths add up to the old one, so x positions further along the line still find the
    // same place.
    added->SetWidth(width - at);
    system->SetWidth(at);
    return added->GetStartBarline();
}

// Moves the space common to all lines out of the systems and measures into the page's margins,
// leaving each with only its remainder. Running it twice on one page would subtract twice. A page
// without lines keeps the margins of its format.
void CScoreBuilder::EndPage() {
    m_state = 1;
    TPageMargins margins = m_format.GetMargins();
    if (!m_lineSystems.empty()) {
        std::int32_t left = std::numeric_limits<std::int32_t>::max();
        std::int32_t right = std::numeric_limits<std::int32_t>::max();
        for (const CSystem* system : m_lineSystems) {
            // The smallest distance becomes the margin, so no remainder is negative unless the
            // distance itself was: lines at 9144 and 9500 give a margin of 9144 and keep 0 and
            // 356.
            left = std::min(left, system->GetSpacingParam(1));
            right = std::min(right, system->GetSpacingParam(2));
        }
        margins.left = std::max(0, left);
        margins.right = std::max(0, right);
        for (CSystem* system : m_lineSystems) {
            system->SetSpacingParam(1, system->GetSpacingParam(1) - margins.left);
            system->SetSpacingParam(3, kSystemIndent - margins.left);
            system->SetSpacingParam(2, system->GetSpacingParam(2) - margins.right);
        }

        // A line split into bars keeps one top and one bottom space across all its bars.
        const std::vector<CMeasure*> top = UsedMeasures(*m_lineSystems.front());
        if (!top.empty()) {
            const int slot = m_lineSystems.front()->IndexOfMeasure(top.front());
            // The margin is capped and the rest stays with the measure: 8000 units above give a
            // margin of 6858 and leave 1142.
            margins.top = std::clamp(top.front()->GetParam(kParamSpaceAbove), 0, kMaxTopMargin);
            for (CSystem* system : SystemsOfLine(0))
                if (CMeasure* measure = system->GetMeasure(slot))
                    measure->SetParam(kParamSpaceAbove, measure->GetParam(kParamSpaceAbove) - margins.top);
        }
        const std::vector<CMeasure*> bottom = UsedMeasures(*m_lineSystems.back());
        if (!bottom.empty()) {
            const int slot = m_lineSystems.back()->IndexOfMeasure(bottom.back());
            // Four staff spaces stay below the last staff before anything counts as margin. With a
            // staff space of 300, 5000 units below give a margin of 3800 and leave 1200; 10000
            // reach the cap of 6858; 1200 or less give none.
            const std::int32_t b = 4 * bottom.back()->GetParam(kParamStaffSpace);
            const std::int32_t below = bottom.back()->GetParam(kParamSpaceBelow);
            margins.bottom = std::max(0, std::min(b + kMaxTopMargin, below) - b);
            for (CSystem* system : SystemsOfLine(m_lineSystems.size() - 1))
                if (CMeasure* measure = system->GetMeasure(slot))
                    measure->SetParam(kParamSpaceBelow, measure->GetParam(kParamSpaceBelow) - margins.bottom);
        }
    }
    m_format.SetMargins(margins);
    if (m_part)
        m_part->GetPageTemplates().AddRecognizedPage(m_format);
    // Counted after the page's lines, which is why BuildLine adds one to name the current page.
    ++m_totals.pagesEnded;
    // With no line records the cursors find nothing until the next page is built.
    m_pageSystems.clear();
}

// Walks the line's bars, taking each width off x. With bars of 1000 and 800, x 1300 is 300 in the
// second, while exactly 1000 stays at the end of the first. An x beyond the line stays in the last
// bar with `inner` larger than its width, and a negative x stays in the first.
CSystem* CScoreBuilder::LineSystemAtX(int line, std::int32_t x, std::int32_t& inner) const {
    inner = x;
    if (line < 0 || line >= static_cast<int>(m_lineSystems.size()))
        return nullptr;
    const CSystem* nextLine =
        line + 1 < static_cast<int>(m_lineSystems.size()) ? m_lineSystems[static_cast<std::size_t>(line) + 1] : nullptr;
    CSystem* system = m_lineSystems[static_cast<std::size_t>(line)];
    while (inner > system->GetNominalWidth() && system->GetNext() && system->GetNext() != nextLine) {
        inner -= system->GetNominalWidth();
        system = system->GetNext();
    }
    return system;
}

CScoreBuilder::TCursor* CScoreBuilder::Cursor(int cursor) {
    return cursor >= 0 && cursor < kCursorCount ? &m_cursors[cursor] : nullptr;
}

const CScoreBuilder::TCursor* CScoreBuilder::Cursor(int cursor) const {
    return cursor >= 0 && cursor < kCursorCount ? &m_cursors[cursor] : nullptr;
}

void CScoreBuilder::ResetCursor(int cursor) {
    if (TCursor* c = Cursor(cursor))
        *c = TCursor{};
}

void CScoreBuilder::ResetStave(int cursor) {
    if (TCursor* c = Cursor(cursor))
        c->stave = -1;
}

void CScoreBuilder::CopyCursor(int to, int from) {
    TCursor* target = Cursor(to);
    const TCursor* source = Cursor(from);
    if (target && source)
        *target = *source;
}

// A reset cursor stands at -1, so kNextOne then selects system 0 and a loop can start from
// ResetCursor. Running past the end resets the cursor, so a further kNextOne starts over at 0.
bool CScoreBuilder::NextSystem(int cursor, int system) {
    TCursor* c = Cursor(cursor);
    if (!c)
        return false;
    const int wanted = system == kNextOne ? c->system + 1 : system;
    if (wanted < 0 || wanted >= GetSystemCount()) {
        *c = TCursor{};
        return false;
    }
    c->system = wanted;
    c->stave = -1;
    return true;
}

// Failure resets the stave but keeps the system, unlike NextSystem. From -1, kNextOne gives stave
// 0; going back from stave 0 fails.
bool CScoreBuilder::NextStave(int cursor, int stave) {
    TCursor* c = Cursor(cursor);
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    if (!c || !line)
        return false;
    const int wanted = stave == kNextOne ? c->stave + 1 : stave == -1 ? c->stave - 1 : stave;
    if (wanted < 0 || wanted >= static_cast<int>(line->staves.size())) {
        c->stave = -1;
        return false;
    }
    c->stave = wanted;
    return true;
}

bool CScoreBuilder::SelectStave(int cursor, int stave) {
    TCursor* c = Cursor(cursor);
    if (!c)
        return false;
    int first = 0;
    for (int l = 0; l < GetSystemCount(); ++l) {
        const int count = static_cast<int>(m_pageSystems[static_cast<std::size_t>(l)].staves.size());
        if (stave >= first && stave < first + count) {
            c->system = l;
            c->stave = stave - first;
            return true;
        }
        first += count;
    }
    // A stave the page does not have leaves the cursor nowhere, so that what follows it is dropped.
    *c = TCursor{};
    return false;
}

// Checks the system again at each call, since the cursor may be older than the current line
// records. The pointer goes straight into m_pageSystems and holds only until that list changes.
const TPageSystem* CScoreBuilder::GetCursorSystemRecord(int cursor) const {
    const TCursor* c = Cursor(cursor);
    if (!c || c->system < 0 || c->system >= GetSystemCount())
        return nullptr;
    return &m_pageSystems[static_cast<std::size_t>(c->system)];
}

const TPageStave* CScoreBuilder::GetCursorStaveRecord(int cursor) const {
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    const int stave = GetCursorStave(cursor);
    if (!line || stave < 0 || stave >= static_cast<int>(line->staves.size()))
        return nullptr;
    return &line->staves[static_cast<std::size_t>(stave)];
}

int CScoreBuilder::GetCursorStave(int cursor) const {
    const TCursor* c = Cursor(cursor);
    return c ? c->stave : -1;
}

int CScoreBuilder::GetCursorStaveIndex(int cursor) const {
    const TPageStave* stave = GetCursorStaveRecord(cursor);
    return stave ? stave->tableIndex : -1;
}

int CScoreBuilder::GetStavesInCursorSystem(int cursor) const {
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    return line ? static_cast<int>(line->staves.size()) : 0;
}

CSystem* CScoreBuilder::GetSystemAtX(int cursor, std::int32_t x, std::int32_t& inner) const {
    const TCursor* c = Cursor(cursor);
    return LineSystemAtX(c ? c->system : -1, x, inner);
}

// Page x becomes line x by taking off the leftmost stave edge of the line, converted to page
// units. Null also comes back for an ossia stave hidden in the bar found.
CMeasure* CScoreBuilder::GetMeasureAtX(int cursor, std::int32_t x, std::int32_t& inner) const {
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    const int stave = GetCursorStave(cursor);
    if (!line || stave < 0)
        return nullptr;
    CSystem* system = GetSystemAtX(cursor, x - ToPageUnits(line->left), inner);
    return system ? StaveMeasure(*line, stave, *system) : nullptr;
}

// Adds to what `list` already holds. Bars where the stave has no measure, such as those outside an
// ossia, are passed over.
void CScoreBuilder::CollectStaveChunks(std::vector<CMeasureChunk*>& list, int cursor) {
    const TCursor* c = Cursor(cursor);
    const TPageSystem* line = GetCursorSystemRecord(cursor);
    const int stave = GetCursorStave(cursor);
    if (!c || !line || stave < 0)
        return;
    for (const CSystem* system : SystemsOfLine(static_cast<std::size_t>(c->system)))
        if (const CMeasure* measure = StaveMeasure(*line, stave, *system))
            list.insert(list.end(), measure->GetChunks().begin(), measure->GetChunks().end());
}

}  // namespace corv
