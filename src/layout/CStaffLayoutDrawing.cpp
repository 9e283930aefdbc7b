// Painting of the laid-out pages: how a page, its system lines and their staff rows register with the score
// painter (which places the staves vertically) and draw themselves: page numbers, title and composer, grouping
// signs, staff names, staff lines and the barlines between systems.

#include <algorithm>
#include <cmath>
#include <string>

#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

namespace corv {

namespace {

// Values of the document's "Show part names:" setting.
enum class StaffNames { NamesAndAbbreviations, NamesOnly, Abbreviations, FirstLineAbbreviations, Numbers, None };
// Values of the page-number settings.
constexpr std::int32_t kNumbersOnAllPages = 0;
constexpr std::int32_t kNumbersNotOnFirstPage = 1;
// The value between these constants, 2, is Draw's default for the position across the page; no
// branch there tests for it, so the alignment stays 0.
constexpr std::int32_t kNumbersLeft = 0;
constexpr std::int32_t kNumbersRight = 1;
constexpr std::int32_t kNumbersInside = 3;
constexpr std::int32_t kNumbersOutside = 4;

// A document setting, or its default when there is no document or the setting is missing or out of range.
std::int32_t Setting(const IPropertiesOwner* properties, TPropertyId id, std::int32_t fallback, std::int32_t low,
                     std::int32_t high) {
    // A value outside the range is replaced, not clamped: with bounds 0 to 4 and a fallback of 2,
    // a stored 7 gives 2, not 4. DrawStaffNames relies on this when it casts the result to
    // StaffNames, whose first and last enumerators are its bounds.
    const std::int32_t value = properties ? properties->GetPrefInt(id) : fallback;
    return value < low || value > high ? fallback : value;
}

// The text of a staff label, and whether it is drawn small; empty when the setting shows none on this line.
std::string StaffLabel(StaffNames mode, bool firstLine, const CStaffLayout& entry, bool& small) {
    // The staff is dereferenced without a test, so the row must have one; DrawStaffNames passes
    // over rows that don't.
    const CStaff* staff = entry.GetStaff();
    small = true;
    switch (mode) {
        case StaffNames::NamesAndAbbreviations:
            small = !firstLine;
            return firstLine ? staff->GetName() : staff->GetAbbreviation();
        case StaffNames::NamesOnly:
            small = false;
            return firstLine ? staff->GetName() : std::string();
        case StaffNames::Abbreviations:
            return staff->GetAbbreviation();
        case StaffNames::FirstLineAbbreviations:
            return firstLine ? staff->GetAbbreviation() : std::string();
        case StaffNames::Numbers:
            // The index counts from 0 and the label from 1, so index 0 is drawn as "1.".
            return std::to_string(entry.GetNonOssiaIndex() + 1) + ".";
        case StaffNames::None:
            break;
    }
    return {};
}

}  // namespace

// Hands the painter the row's sizes and its place in the line, keyed by the row's own address.
// Later calls such as SetCurrentObject and DrawStaffLabel name the row by that same pointer, so
// the row has to stay where it is between registering and drawing.
void CStaffLayout::RegisterLayout(CScorePainter& painter) const {
    TStaffRegistration item;
    item.staffNumber = GetStaffIndex();
    item.key = this;
    // A row without a line counts as a system of one staff with no indent, and is neither first
    // nor last in it.
    item.indent = m_line ? m_line->GetLeftIndent() : 0;
    item.gapAbove = m_spaceAbove;
    item.space = m_staffSpace;
    item.gapBelow = m_spaceBelow;
    item.stavesInSystem = m_line ? m_line->GetStaffCount() : 1;
    // The barline runs on past a row unless the row opens or closes its barline group. A row in
    // the middle of a group has neither flag and so continues both ways.
    item.barlineContinuesAbove = (m_groupFlags & kBarlineStart) == 0;
    item.barlineContinuesBelow = (m_groupFlags & kBarlineEnd) == 0;
    item.firstInSystem = m_line && m_line->GetFirstStaff() == this;
    item.lastInSystem = m_line && m_line->GetLastStaff() == this;
    item.ossia = IsOssia();
    for (const TOssiaExtent& extent : m_ossiaExtents)
        item.ossiaRanges.emplace_back(extent.from, extent.to);
    item.topStep = m_topStep;
    item.bottomStep = m_bottomStep;
    painter.AddStaff(item);
}

// Reads back where the painter has put the row, so the rows must have been registered and placed
// before this. Making the row current comes first, because UseStaffOrigin names no staff itself.
void CStaffLayout::PrepareReferences(CScorePainter& painter) {
    painter.SetCurrentObject(this);
    painter.UseStaffOrigin();
    // Zoom is a percentage and divides below, so zero or a negative value is taken as 100. At a
    // zoom of 200 a device y of 300 becomes the page y 150.
    const double zoom = painter.Zoom() > 0 ? painter.Zoom() : 100;
    const auto toPage = [&](int deviceY) { return static_cast<std::int32_t>(std::lround(deviceY * 100.0 / zoom)); };
    m_topY = toPage(painter.StepToY(m_topStep));
    // The middle is found by adding half the distance to the bottom step, with the difference
    // taken in 64 bits so that it can't overflow. A top step of 4 and a bottom step of -5 give -5
    // + 9 / 2 = -1.
    m_middleY = toPage(painter.StepToY(
        static_cast<std::int32_t>(m_bottomStep + (static_cast<std::int64_t>(m_topStep) - m_bottomStep) / 2)));
    // Both edges get the painter's x origin, so the row has no width after this call.
    m_leftX = painter.OriginX();
    m_rightX = m_leftX;
}

void CSystemLayout::PrepareStaffReferences(CScorePainter& painter) {
    for (const auto& entry : m_entries)
        entry->PrepareReferences(painter);
}

void CScorePage::PrepareStaffReferences(CScorePainter& painter) {
    for (const auto& line : m_lines)
        line->PrepareStaffReferences(painter);
}

// Without a part the result is false, and path and pageInFile keep what the caller put in them.
bool CScorePage::GetPageImage(std::string& path, int& pageInFile) const {
    return m_part && m_part->GetPageImage(m_pageIndex, path, pageInFile);
}

// The background goes down first because the image is painted over it; with a null bitmap the page
// shows the background alone.
void CScorePage::DrawPageImage(CScorePainter& painter, const CBitmapView* bitmap, const CRect& visible) const {
    painter.DrawPageBackground(this, true);
    if (bitmap)
        painter.DrawPageImage(this, *bitmap, visible);
}

void CSystemLayout::DrawDialogMarks(CScorePainter& painter) const {
    if (!m_entries.empty())
        painter.DrawStaffBandHighlight(GetFirstStaff(), GetLastStaff());
}

void CSystemLayout::DrawSpacingMarks(CScorePainter& painter) const {
    if (!m_entries.empty())
        painter.DrawStaffBandLimits(GetFirstStaff(), GetLastStaff());
}

// The vertical order of these calls is the layout: top offset and spacing, the rows, then the
// spacing again. It adds up to the same sum as GetHeight, so a change to one needs the same change
// in the other. The handles come last and are rebuilt each time, since they point to the current
// rows.
void CSystemLayout::RegisterLayout(CScorePainter& painter) {
    painter.AddLayoutSpace(m_topOffset + m_systemSpacing);
    for (const auto& entry : m_entries)
        entry->RegisterLayout(painter);
    painter.AddLayoutSpace(m_systemSpacing);
    BuildStaffHandles();
}

// An empty line returns before the colour is pushed, which keeps PushColor and PopColor balanced.
// Any exit added further down has to pop the colour as well.
void CSystemLayout::Draw(CScorePainter& painter, const IPropertiesOwner* properties, bool staffHandles) const {
    if (m_entries.empty())
        return;
    painter.PushColor(kColorActiveStaff, -1);
    DrawGroupingSigns(painter);
    DrawStaffNames(painter, properties);
    for (const auto& entry : m_entries)
        entry->Draw(painter);
    DrawBarlines(painter);
    if (staffHandles)
        DrawStaffHandles(painter);
    painter.PopColor(1);
}

// Handle positions are measured from the line's first staff, so that staff's origin is set before
// the arrows are drawn. Each arrow's rectangle is kept in its handle, where FindStaffHandleAt
// looks for it; the loop ends at the null GetStaffHandle returns past the last index.
void CSystemLayout::DrawStaffHandles(CScorePainter& painter) const {
    painter.SetCurrentObject(GetFirstStaff());
    painter.PushOrigin();
    painter.UseStaffOrigin();
    for (int i = 0; CStaffHandle* handle = GetStaffHandle(i); ++i)
        handle->rect = painter.DrawMarginArrow(handle->x, handle->y);
    painter.PopOrigin();
}

// One pass down the rows remembers where the latest brace and grand staff began and draws each
// sign at its closing row. Start flags are tested before end flags, so a row that carries both
// gets a sign over itself alone.
void CSystemLayout::DrawGroupingSigns(CScorePainter& painter) const {
    constexpr std::uint32_t kAnyBrace =
        CStaffLayout::kBraceMember | CStaffLayout::kBraceStart | CStaffLayout::kBraceEnd;
    std::size_t braceStart = 0;
    std::size_t grandStart = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::uint32_t flags = m_entries[i]->GetGroupFlags();
        if (flags & CStaffLayout::kBraceStart)
            braceStart = i;
        if (flags & CStaffLayout::kBraceEnd)
            painter.DrawGroupBar(m_entries[braceStart].get(), m_entries[i].get());
        if (flags & CStaffLayout::kGrandStart)
            grandStart = i;
        if (flags & CStaffLayout::kGrandEnd) {
            // The grand staff brace is shifted as soon as one row in its range carries a brace
            // flag. With a group over rows 0 and 1 and a grand staff over rows 1 and 2, row 1 is
            // enough.
            bool shifted = false;
            for (std::size_t k = grandStart; k <= i; ++k)
                shifted = shifted || (m_entries[k]->GetGroupFlags() & kAnyBrace) != 0;
            painter.DrawGrandStaffBrace(m_entries[grandStart].get(), m_entries[i].get(), shifted);
        }
    }
}

void CSystemLayout::DrawStaffNames(CScorePainter& painter, const IPropertiesOwner* properties) const {
    const auto mode = static_cast<StaffNames>(Setting(properties, kPropShowPartNames,
                                                      static_cast<std::int32_t>(StaffNames::FirstLineAbbreviations), 0,
                                                      static_cast<std::int32_t>(StaffNames::None)));
    if (mode == StaffNames::None)
        return;
    const CSystem* first = GetFirstSystem();
    // The first line is the one that starts with system 0, so the first line of a later page
    // counts as a following line.
    const bool firstLine = first && first->GetIndex() == 0;
    // Labels start at the page's left margin plus the name offset that AddSystem took from the
    // line's first system; the line's indent plays no part.
    const std::int64_t margin = m_page ? m_page->GetTemplate().GetMargins().left : 0;
    const auto x = static_cast<int>(margin + m_nameOffset);
    for (const auto& entry : m_entries) {
        if (entry->IsOssia() || !entry->GetStaff())
            continue;
        bool small = true;
        const std::string text = StaffLabel(mode, firstLine, *entry, small);
        if (!text.empty())
            painter.DrawStaffLabel(entry.get(), text, x, small);
    }
}

void CSystemLayout::DrawBarlines(CScorePainter& painter) const {
    // The painter joins the barline across the staves of each barline group from the line's first staff.
    const CStaffLayout* first = GetFirstStaff();
    // The origin is pushed after it has moved to the first staff, so PopOrigin returns to that
    // staff's origin and undoes just the steps to the right made below.
    painter.SetCurrentObject(first);
    painter.UseStaffOrigin();
    painter.PushOrigin();
    if (m_entries.size() > 1)
        painter.DrawBarline(1, true, false);  // the line's start joins all its staves
    // Laid-out barlines draw themselves through their boxes, with their kinds.
    const CStaffLayout* last = GetLastStaff();
    // The last row decides for the whole line. This exit needs its own PopOrigin to match the push
    // above.
    if (last && last->IsLaidOut()) {
        painter.PopOrigin();
        return;
    }
    // The origin moves on by each system's width before the barline is drawn, so the barline
    // stands at the system's end. Widths of 300 and 200 put barlines 300 and 500 from the start,
    // and the last one is flagged as such.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        painter.SetOriginX(painter.OriginX() + m_records[i].system->GetScaledWidth());
        painter.DrawBarline(1, false, i + 1 == m_records.size());
    }
    painter.PopOrigin();
}

// Spreads the change over the systems in proportion to their widths. With a total of 1000 and a
// delta of 500 the factor is 1.5, and a system of 300 becomes 450. Widths are truncated one by
// one, so the new total can fall slightly short.
void CSystemLayout::ResizeSystems(COperationRecorder* recorder, std::int32_t delta) const {
    std::int64_t total = 0;
    for (const TSystemRecord& record : m_records)
        total += record.system->GetScaledWidth();
    // The total divides below, and without any width there are no proportions to keep.
    if (total <= 0)
        return;
    const double factor = (static_cast<double>(total) + delta) / static_cast<double>(total);
    for (const TSystemRecord& record : m_records) {
        const double width = std::trunc(record.system->GetScaledWidth() * factor);
        // A delta that takes away the whole total or more still leaves each system a width of 1;
        // the upper bound keeps the conversion to 32 bits defined.
        record.system->SetWidthWithUndo(recorder, static_cast<std::int32_t>(std::clamp(width, 1.0, 2147483647.0)));
    }
}

void CSystemLayout::BuildLayoutBoxes(CLayoutBoxPool& pool) {
    for (const auto& entry : m_entries)
        entry->BuildLayoutBoxes(pool);
}

void CScorePage::BuildLayoutBoxes(CLayoutBoxPool& pool) {
    for (const auto& line : m_lines)
        line->BuildLayoutBoxes(pool);
}

// The page is added before its lines, whose own calls to the painter pass no page.
void CScorePage::RegisterLayout(CScorePainter& painter) {
    const TPageMargins& margins = m_template.GetMargins();
    const std::int32_t role = m_template.GetPageRole();
    painter.AddPage(this, m_template.GetWidth(), m_template.GetHeight(), margins.left, margins.top, margins.right,
                    margins.bottom, m_titleHeight, m_composerHeight, role == kRoleHeader || role == kRoleRight);
    for (const auto& line : m_lines)
        line->RegisterLayout(painter);
}

void CScorePage::Draw(CScorePainter& painter, const IPropertiesOwner* properties,
                      const CSystemLayout* handlesLine) const {
    const TPageMargins& margins = m_template.GetMargins();
    // The default, 2, matches neither of the values tested next, so a document without this
    // setting shows no page numbers.
    const std::int32_t shown = Setting(properties, kPropPageNumbersShown, 2, 0, 2);
    if (shown == kNumbersOnAllPages || (shown == kNumbersNotOnFirstPage && m_pageIndex != 0)) {
        const std::int32_t across = Setting(properties, kPropPageNumbersAcross, 2, 0, 4);
        const bool atBottom = Setting(properties, kPropPageNumbersAtBottom, 1, 0, 1) == 1;
        // The page index counts from 0 and is added to this number: with a first number of 5, the
        // third page shows 7.
        const std::int32_t first = Setting(properties, kPropFirstPageNumber, 1, 1, 10000);
        // Pages of any role but the left one are treated as right pages. Inside numbers therefore
        // go right on a left page and left on the others, and outside numbers the other way round.
        const bool leftPage = m_template.GetPageRole() == kRoleLeft;
        int alignment = 0;
        if (across == kNumbersLeft)
            alignment = -1;
        else if (across == kNumbersRight)
            alignment = 1;
        else if (across == kNumbersInside)
            alignment = leftPage ? 1 : -1;
        else if (across == kNumbersOutside)
            alignment = leftPage ? -1 : 1;
        painter.DrawPageNumber(this, !atBottom, atBottom ? margins.bottom : margins.top, margins.left, margins.right,
                               alignment, first + m_pageIndex);
    }
    // The header texts are placed on the painter's current page.
    if (const CSystemLayout* line = GetLine(0); line && line->GetFirstStaff())
        painter.SetCurrentObject(line->GetFirstStaff());
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    // A title height of 0 means that the page carries no title; the composer's height works the
    // same way.
    if (score && m_titleHeight != 0) {
        std::string title = score->GetTitle();
        // The part's name is added just when the score has several parts and the name isn't empty:
        // title "Suite" and part "Flute" give "Suite - Flute".
        if (score->GetPartCount() > 1 && !m_part->GetName().empty())
            title += " - " + m_part->GetName();
        painter.DrawTitle(m_part->GetParam(2) + m_titleHeight, title);
    }
    // The composer's offset includes the title height too, so the composer moves down as the title
    // block grows.
    if (score && m_composerHeight != 0)
        painter.DrawComposer(m_part->GetParam(3) + m_titleHeight + m_composerHeight, score->GetComposer());
    // The lines draw from the painter's x origin, so it is put on the left margin after the header
    // texts and before the first line. A null handlesLine matches no line, and then no handles are
    // drawn.
    painter.SetOriginX(margins.left);
    for (const auto& line : m_lines)
        line->Draw(painter, properties, line.get() == handlesLine);
}

}  // namespace corv
