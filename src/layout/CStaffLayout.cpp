/*
 * Keeps one staff's row on a system line: it gathers the measures, derives the step range and
 * height, places the row on the page and converts between page positions and measures or steps.
 * AddMeasure has to run before Place, which works from the measures' widths and step range. No x
 * is stored per measure; each lookup adds up the widths from the left. Draw goes through the
 * measures for the staff lines and then draws the symbols from the row's layout boxes, which it
 * skips while the row is not laid out.
 */
#include "layout/CStaffLayout.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "layout/CSystemLayout.h"
#include "model/CChunk.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/StaffPosition.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// Measure geometry parameters (CMeasure::GetParam).
constexpr int kParamSpaceAbove = 0;
constexpr int kParamSpaceBelow = 1;
constexpr int kParamStaffSpace = 2;
constexpr int kParamLineCount = 4;
constexpr int kParamInvisibleLines = 6;
constexpr int kParamBottomStep = 5;

std::int32_t MeasureBottomStep(const CMeasure& measure) {
    return measure.GetParam(kParamBottomStep);
}

// Neighbouring lines are two steps apart, so five lines from 0x8000 reach 0x8000 + 2 * 4 = 0x8008.
// A line count below one is taken as one, and the sum is made in 64 bits and capped so that a huge
// count cannot wrap.
std::int32_t MeasureTopStep(const CMeasure& measure) {
    const std::int64_t lines = std::max<std::int32_t>(measure.GetParam(kParamLineCount), 1);
    const std::int64_t top = MeasureBottomStep(measure) + 2 * (lines - 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(top, 0x7fffffff));
}

}  // namespace

// The barline member bit is set even when the staff is null or has no grouping, so
// ComputeGroupFlags handles the barline group for every new entry.
CStaffLayout::CStaffLayout(CStaff* staff, CSystemLayout* line)
    : m_staff(staff), m_line(line), m_groupFlags((staff ? staff->GetGrouping() : 0) | kBarlineMember) {}

CStaffLayout::~CStaffLayout() {
    // Handles listed by hand (AddDragHandle) stay their lister's.
    if (m_handlesBuilt)
        ReleaseHandles();
    ReleaseBoxes(false);
    ReleaseVelocityItems();
    ReleaseTempoItems();
}

// Here x counts from the row's left edge. The result is not held to the measure's width, so it may
// be negative or lie past its end. An owner that is no measure chunk leaves measure null, which
// the test on each keeps from matching, and the answer is empty.
std::optional<std::int32_t> CStaffLayout::XInOwnerMeasure(ILayoutOwner& owner, std::int32_t x) const {
    const auto* chunk = dynamic_cast<const CMeasureChunk*>(&owner.GetLayoutObject());
    const auto* measure = chunk ? dynamic_cast<const CMeasure*>(chunk->GetMeasure()) : nullptr;
    std::int64_t before = 0;
    for (const CMeasure* each : m_measures) {
        if (each && each == measure)
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(x - before, INT32_MIN, INT32_MAX));
        before += each ? each->GetSystemWidth() : 0;
    }
    return std::nullopt;
}

std::optional<std::int32_t> CStaffLayout::XInMeasureAt(std::int32_t x) const {
    std::int32_t offset = 0;
    if (!FindMeasureAtX(x, offset, false))
        return std::nullopt;
    return offset;
}

void CStaffLayout::AddMeasure(CMeasure* measure) {
    if (!measure)
        return;
    // The first measure replaces the kInitialStep placeholders outright; merely widening from them
    // would keep 0x8004 in the range of a staff that lies wholly above or below it.
    if (m_measures.empty()) {
        m_staffSpace = std::max<std::int32_t>(measure->GetParam(kParamStaffSpace), 1);
        m_spaceAbove = measure->GetParam(kParamSpaceAbove);
        m_spaceBelow = measure->GetParam(kParamSpaceBelow);
        m_topStep = MeasureTopStep(*measure);
        m_bottomStep = MeasureBottomStep(*measure);
    }
    m_measures.push_back(measure);
    // Every measure gets the first one's staff space, so the whole row converts steps to lengths
    // by one scale.
    measure->SetScaledStaffSpace(m_staffSpace);
    m_topStep = std::max(m_topStep, MeasureTopStep(*measure));
    m_bottomStep = std::min(m_bottomStep, MeasureBottomStep(*measure));
}

void CStaffLayout::NormalizeStaffRange() {
    // Three lines span 4 steps and are widened to the five-line range; four lines span 6 and keep
    // their own. This belongs after the last AddMeasure, as a later measure could widen the range
    // again.
    if (static_cast<std::int64_t>(m_topStep) - m_bottomStep <= 4) {
        m_topStep = kTopLineStep;
        m_bottomStep = kBottomLineStep;
    }
}

// Bits are only added. Suppose staves 1 to 3 form a group and staff 1 is hidden: the entry of
// staff 2 walks up towards staff 0, meets the start bit on staff 1 first and takes the start over.
// With staff 1 shown, the walk stops there at once and nothing changes.
void CStaffLayout::ComputeGroupFlags(const CStaff* previous, const CStaff* next) {
    struct Group {
        std::uint32_t member, start, end;
    };
    static constexpr Group kGroups[] = {{kBarlineMember, kBarlineStart, kBarlineEnd},
                                        {kBraceMember, kBraceStart, kBraceEnd},
                                        {kGrandMember, kGrandStart, kGrandEnd}};
    // Walking from the own staff towards the neighbouring entry's staff: a staff that carries the bit, or the
    // end of the part, reached before that staff means the group's own start (end) is hidden on this line, so
    // this entry takes it over. Without a neighbour the entry always does.
    const auto takesOver = [this](const CStaff* neighbour, std::uint32_t bit, CStaff* (CStaff::*step)() const) {
        if (!neighbour)
            return true;
        for (const CStaff* staff = m_staff; staff != neighbour; staff = (staff->*step)()) {
            if (!staff || (staff->GetGrouping() & bit))
                return true;
        }
        return false;
    };
    for (const Group& group : kGroups) {
        if (!(m_groupFlags & group.member))
            continue;
        if (!(m_groupFlags & group.start) && takesOver(previous, group.start, &CStaff::GetPreviousStaff))
            m_groupFlags |= group.start;
        if (!(m_groupFlags & group.end) && takesOver(next, group.end, &CStaff::GetNextStaff))
            m_groupFlags |= group.end;
    }
}

bool CStaffLayout::IsOssia() const {
    return m_staff && m_staff->IsOssia();
}

int CStaffLayout::GetStaffIndex() const {
    return m_staff ? m_staff->GetIndex() : -1;
}

int CStaffLayout::GetNonOssiaIndex() const {
    return m_staff ? m_staff->GetNonOssiaIndex() : -1;
}

bool CStaffLayout::IsTablature() const {
    // Staves carry no tablature kind yet; every row is a line staff.
    return false;
}

void CStaffLayout::SetSpaces(std::int32_t above, std::int32_t below) {
    m_spaceAbove = above;
    m_spaceBelow = below;
}

std::int32_t CStaffLayout::GetStaffHeight() const {
    // Two steps make one staff space: a range of 8 steps at a staff space of 100 gives 400.
    const std::int64_t height = (static_cast<std::int64_t>(m_topStep) - m_bottomStep) * m_staffSpace / 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, 0x7fffffff));
}

std::int64_t CStaffLayout::GetRowHeight() const {
    return static_cast<std::int64_t>(m_spaceAbove) + GetStaffHeight() + m_spaceBelow;
}

void CStaffLayout::Place(std::int32_t leftX, std::int32_t topY) {
    m_leftX = leftX;
    // Set before the middle is computed, since StepToY reads it. The right x and middle y are
    // stored values: a measure added later does not change them until the row is placed again.
    m_topY = topY;
    std::int64_t right = leftX;
    // Relies on AddMeasure turning null away; the widths are read without a check.
    for (const CMeasure* measure : m_measures)
        right += measure->GetSystemWidth();
    m_rightX = static_cast<std::int32_t>(std::clamp<std::int64_t>(right, -0x7fffffff, 0x7fffffff));
    // In 64 bits: a damaged file may hold steps far apart.
    m_middleY =
        StepToY(static_cast<std::int32_t>(m_bottomStep + (static_cast<std::int64_t>(m_topStep) - m_bottomStep) / 2));
}

std::int32_t CStaffLayout::StepToY(std::int32_t step) const {
    const std::int64_t y = m_topY + (static_cast<std::int64_t>(m_topStep) - step) * m_staffSpace / 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, -0x7fffffff, 0x7fffffff));
}

// The division drops the remainder, so with the same numbers y 1149 gives 149 * 2 / 100 = 2 and
// step 0x8006, not the nearer 0x8005. The step is limited to 0..0xFFFF before the flag is added.
std::int32_t CStaffLayout::YToStep(std::int32_t y) const {
    const std::int64_t below = m_staffSpace > 0 ? (static_cast<std::int64_t>(y) - m_topY) * 2 / m_staffSpace : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(m_topStep - below, 0, 0xFFFF)) | kStepOwnStaff;
}

int CStaffLayout::IndexOfMeasure(const CMeasure* measure) const {
    const auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    return found == m_measures.end() ? -1 : static_cast<int>(found - m_measures.begin());
}

CMeasure* CStaffLayout::FindMeasureAtX(std::int32_t x, std::int32_t& offset, bool clamp) const {
    if (m_measures.empty())
        return nullptr;
    if (x < 0) {
        if (!clamp)
            return nullptr;
        // The offset stays negative, so the caller still sees how far before the row the point
        // lies.
        offset = x;
        return m_measures.front();
    }
    std::int64_t sum = 0;
    for (CMeasure* measure : m_measures) {
        const std::int64_t width = measure->GetSystemWidth();
        // The right edge is excluded: an x on a boundary belongs to the measure that starts there,
        // and a measure of width zero is never found.
        if (x >= sum && x < sum + width) {
            offset = static_cast<std::int32_t>(x - sum);
            return measure;
        }
        sum += width;
    }
    if (!clamp)
        return nullptr;
    CMeasure* last = m_measures.back();
    // The offset counts from the last measure's start and exceeds its width: with widths 300 and
    // 200, x 520 gives 520 + 200 - 500 = 220.
    offset = static_cast<std::int32_t>(x + static_cast<std::int64_t>(last->GetSystemWidth()) - sum);
    return last;
}

bool CStaffLayout::FindMeasureAt(std::int32_t pageX, CMeasure*& measure, std::int32_t& offset, bool clamp) const {
    // The subtraction is made in 64 bits and then clamped, so extreme page positions cannot wrap
    // round into the row.
    const std::int64_t x = static_cast<std::int64_t>(pageX) - m_leftX;
    measure =
        FindMeasureAtX(static_cast<std::int32_t>(std::clamp<std::int64_t>(x, -0x7fffffff, 0x7fffffff)), offset, clamp);
    return measure != nullptr;
}

bool CStaffLayout::GetXInMeasure(const CMeasure* measure, std::int32_t pageX, std::int32_t& x) const {
    std::int64_t before = 0;
    for (const CMeasure* each : m_measures) {
        if (each == measure) {
            // No range check follows: a point outside the measure gives a negative x or one beyond
            // its width, and still true.
            x = static_cast<std::int32_t>(static_cast<std::int64_t>(pageX) - m_leftX - before);
            return true;
        }
        before += each->GetSystemWidth();
    }
    return false;
}

std::int32_t CStaffLayout::FindOssiaAt(std::int32_t x) const {
    for (const TOssiaExtent& extent : m_ossiaExtents) {
        // Both ends count, unlike the measure ranges, so where two extents touch the earlier in
        // the list wins.
        if (x >= extent.from && x <= extent.to)
            return extent.spanId;
    }
    return 0;
}

// On false both outputs keep the caller's values.
bool CStaffLayout::MeasureLinesAt(int x, int& firstLineStep, int& lineCount) const {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!FindMeasureAt(x, measure, offset, false))
        return false;
    firstLineStep = MeasureBottomStep(*measure);
    lineCount = measure->GetParam(kParamLineCount);
    return true;
}

void CStaffLayout::Draw(CScorePainter& painter) const {
    painter.SetCurrentObject(this);
    painter.UseStaffOrigin();
    painter.PushOrigin();
    // An ossia staff shows only over its ossia pieces; with none, nothing of it is drawn.
    const bool clipped = IsOssia();
    if (clipped) {
        std::vector<std::pair<int, int>> columns;
        for (const TOssiaExtent& extent : m_ossiaExtents)
            columns.emplace_back(extent.from, extent.to);
        painter.ClipToColumns(columns);
    }
    // A printed or black page shows no selection.
    const int flags = painter.Printing() || painter.BlackOutput() ? kColorBlack : 0;
    // The loop moves the origin right by each measure's width. It is put back afterwards because
    // the symbols are drawn from the row's start.
    const int entryOrigin = painter.OriginX();
    for (const CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        measure->DrawStaff(painter, flags, false);
        painter.SetOriginX(painter.OriginX() + measure->GetSystemWidth());
    }
    painter.SetOriginX(entryOrigin);
    MeasureTexts(painter);
    DrawSymbols(painter, flags | kColorActiveStaff);
    if (clipped)
        painter.ResetClip();
    painter.PopOrigin();
}

// Without a pool or a finished layout the row shows its staff lines only.
void CStaffLayout::DrawSymbols(CScorePainter& painter, int flags) const {
    if (!m_boxPool || !m_laidOut)
        return;
    // The columns lay their ledger lines over the staff lines first, from the row's start.
    for (const CMeasure* measure : m_measures) {
        if (measure)
            measure->DrawEventOverlays(painter);
    }
    DrawBoxes(painter, flags);
    DrawBarlines(painter, flags);
    if (ShowsLyrics())
        DrawLyrics(painter);
}

void CStaffLayout::MeasureTexts(CScorePainter& painter) const {
    // Static, so that the reference below has an empty list to bind to when the painter has no
    // styles.
    static const std::vector<tagETextStyle> kNoStyles;
    CDeviceContext* device = painter.Device();
    if (!device)
        return;
    const std::vector<tagETextStyle>& styles = painter.TextStyles() ? *painter.TextStyles() : kNoStyles;
    for (const CMeasure* measure : m_measures) {
        for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>{}) {
            // The lyric count is part of the condition, so events without lyrics are not measured.
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk); event && event->GetLyricCount() != 0)
                event->MeasureLyrics(*device, styles);
            else if (auto* text = dynamic_cast<CTextChunk*>(chunk))
                text->Measure(*device, styles);
        }
    }
}

// The first measure gives access to the document's properties. With no measure or no properties
// the lyrics are shown; otherwise only the value 0 shows them.
bool CStaffLayout::ShowsLyrics() const {
    const CMeasure* first = m_measures.empty() ? nullptr : m_measures.front();
    const IPropertiesOwner* properties = first ? first->GetDocumentProperties() : nullptr;
    return !properties || properties->GetPrefInt(kPropLyricAppearance) == 0;
}

void CStaffLayout::DrawLyrics(CScorePainter& painter) const {
    if (!m_boxPool)
        return;
    // A copy: the owners never change the list while drawing, but the indices stay the record of truth.
    const std::vector<int> boxes = m_lyricBoxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // The neighbours are taken by place in the list, so the joins depend on the lyric boxes
        // being listed in row order.
        const CLayoutBox* previous = i > 0 ? &(*m_boxPool)[boxes[i - 1]] : nullptr;
        const CLayoutBox* next = i + 1 < boxes.size() ? &(*m_boxPool)[boxes[i + 1]] : nullptr;
        (*m_boxPool)[boxes[i]].DrawColumnJoin(painter, previous, next);
    }
}

// One baseline serves the whole row: the first measure decides, and an empty row uses the default.
std::int32_t CStaffLayout::GetLyricBaseline() const {
    const CMeasure* first = m_measures.empty() ? nullptr : m_measures.front();
    return first ? first->GetParam(CMeasure::kParamLowPosition) : CMeasure::kDefaultLowPosition;
}

// Added up anew on each call, so it follows width changes at once, while the right x waits for
// Place.
std::int32_t CStaffLayout::GetRowWidth() const {
    std::int64_t width = 0;
    for (const CMeasure* measure : m_measures)
        width += measure ? measure->GetSystemWidth() : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, INT32_MAX));
}

}  // namespace corv
