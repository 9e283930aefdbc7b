/*
 * Builds one line of a page from consecutive systems: their widths, the rows of shown staves, the
 * room for signs and the staff handles. AddSystem comes first, as it gathers the nominal widths
 * and shown staves that SetWidth and BuildStaffEntries work from. The rows must exist before
 * ComputeInsets, which takes its sizes from them and writes the results to both the line's records
 * and the systems. Heights, staff positions and hit tests are then derived from the rows. The line
 * owns its rows, but its handles are slots borrowed from a pool.
 */
#include "layout/CSystemLayout.h"

#include <algorithm>
#include <limits>

#include "layout/CScorePage.h"
#include "layout/ISignMeasurer.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

std::int32_t ClampToInt32(std::int64_t value) {
    // Positions and widths are summed in 64 bits and brought back here; a value out of range stops
    // at the limit instead of wrapping.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Barlines with repeat dots on their right side.
bool HasRepeatDotsAfter(const CBarlineChunk* barline) {
    if (!barline)
        return false;
    switch (barline->GetBarlineKind()) {
        case CBarlineChunk::kLeftRepeat:
        case CBarlineChunk::kDoubleRepeat:
        case CBarlineChunk::kLeftRepeatAfterDouble:
        case CBarlineChunk::kLeftRepeatAfterFinal:
            return true;
        default:
            return false;
    }
}

}  // namespace

CSystemLayout::CSystemLayout() {
    m_entries.reserve(10);
    m_records.reserve(10);
}

CSystemLayout::~CSystemLayout() {
    // The handles live in the pool, not in the line, so their slots are given back here; the pool
    // has to outlive the line.
    ReleaseStaffHandles();
}

void CSystemLayout::AddSystem(CSystem* system) {
    if (!system)
        return;
    // The line takes its spacing, indents and offsets from its first system alone; those of later
    // systems have no effect.
    if (m_records.empty()) {
        m_systemSpacing = system->GetSpacingParam(0);
        m_leftIndent = system->GetSpacingParam(1);
        m_rightIndent = system->GetSpacingParam(2);
        m_nameOffset = system->GetSpacingParam(3);
        m_topOffset = system->GetSpacingParam(4);
    }
    TSystemRecord record;
    record.system = system;
    m_records.push_back(record);
    // The same list goes through each system in turn, and BuildStaffEntries reads the result.
    system->MarkShownStaves(m_shownStaves);
    m_height = 0;
    m_totalWidth += system->GetNominalWidth();
}

void CSystemLayout::SetWidth(std::int32_t available) {
    // With 1000 available and indents of 50 and 30, the systems share 920; a nominal total of 460
    // then gives a factor of 2. Scaling starts from the nominal widths, so repeated calls don't
    // pile up rounding.
    m_systemsWidth = static_cast<std::int64_t>(available) - m_leftIndent - m_rightIndent;
    // The total divides below. Without one the systems keep their widths, though the new width of
    // the line is still stored.
    if (m_totalWidth <= 0)
        return;
    const double factor = static_cast<double>(m_systemsWidth) / static_cast<double>(m_totalWidth);
    for (const TSystemRecord& record : m_records) {
        // nominal x factor, truncated; a factor that would leave the 32-bit width a system stores is bounded.
        const double nominal = record.system->GetNominalWidth();
        const double limit = 2147483647.0 / nominal;
        record.system->ScaleWidth(std::clamp(factor, -limit, limit));
    }
}

void CSystemLayout::BuildStaffEntries() {
    // This destroys the old rows, so pointers to them end here, including those in the staff
    // handles. RegisterLayout renews the handles.
    m_entries.clear();
    const CSystem* first = GetFirstSystem();
    if (!first)
        return;
    const int count = first->GetMeasureCount();
    // The list can be shorter than the first system's number of measures; the missing slots count
    // as hidden.
    if (static_cast<int>(m_shownStaves.size()) < count)
        m_shownStaves.resize(count, false);
    const bool anyShown = std::any_of(m_shownStaves.begin(), m_shownStaves.begin() + count, [](bool b) { return b; });
    // A line can't be left without a row: if no staff is shown, the first non-ossia staff is, or
    // slot 0 when that staff or its slot can't be found.
    if (!anyShown && count > 0) {
        const CSystemManager* manager = first->GetSystemManager();
        const CStaff* main = manager ? manager->GetNonOssiaStaff(0) : nullptr;
        const int slot = manager && main ? manager->IndexOfStaff(main) : 0;
        m_shownStaves[slot >= 0 && slot < count ? slot : 0] = true;
    }
    for (int i = 0; i < count; ++i) {
        if (m_shownStaves[i]) {
            auto entry = std::make_unique<CStaffLayout>(first->GetStaffAt(i), this);
            // The row gets its measures in the order of the systems, and ComputeLeftInsets relies
            // on it when it reads measure i of a row for system i.
            for (const TSystemRecord& record : m_records) {
                CMeasure* measure = record.system->GetMeasure(i);
                entry->AddMeasure(measure);
                if (measure)
                    measure->SetShown(true);
            }
            entry->NormalizeStaffRange();
            m_entries.push_back(std::move(entry));
        } else {
            // Measures of hidden staves are told so explicitly, since an earlier layout may have
            // marked them as shown.
            for (const TSystemRecord& record : m_records) {
                if (CMeasure* measure = record.system->GetMeasure(i))
                    measure->SetShown(false);
            }
        }
    }
    m_height = 0;
    ComputeGroupFlags();
}

void CSystemLayout::ComputeGroupFlags() {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        CStaffLayout& entry = *m_entries[i];
        const CStaff* staff = entry.GetStaff();
        // The staff's own grouping is set first, and the start and end of groups are then worked
        // out from the neighbours. Those are the neighbouring rows of this line, so hidden staves
        // in between don't count.
        entry.SetGroupFlags((staff ? staff->GetGrouping() : 0) | CStaffLayout::kBarlineMember);
        const CStaff* previous = i > 0 ? m_entries[i - 1]->GetStaff() : nullptr;
        const CStaff* next = i + 1 < m_entries.size() ? m_entries[i + 1]->GetStaff() : nullptr;
        entry.ComputeGroupFlags(previous, next);
    }
}

void CSystemLayout::ComputeInsets(const ISignMeasurer* measurer) {
    // The two sides can be computed separately: each passes the other side's current inset back to
    // SetInsets unchanged.
    ComputeLeftInsets(measurer);
    ComputeRightInsets(measurer);
}

void CSystemLayout::ComputeLeftInsets(const ISignMeasurer* measurer) {
    // Room for the clef, the key and time signatures and repeat dots at each system's start, from the line's
    // largest staff space (a tablature staff's counts a third).
    std::int32_t a = 0;
    for (const auto& entry : m_entries)
        a = std::max(a, entry->IsTablature() ? entry->GetStaffSpace() / 3 : entry->GetStaffSpace());
    // With ordinary staves of space 8 and a tablature staff of space 24, the largest space is 8
    // and this gap is 4.
    const std::int32_t h = a / 2;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        TSystemRecord& record = m_records[i];
        CSystem* system = record.system;
        record.startGap = h;
        const bool repeatDots = HasRepeatDotsAfter(system->GetBarline(true));
        std::int64_t barlineEnd = h;
        // In later systems the repeat dots stand before the signatures, so they widen this first
        // part: with a space of 8 it grows from 4 to 4 + 4 + 8 = 16. In the first system the clef
        // takes this place and the dots follow the signatures.
        if (i > 0) {
            if (repeatDots)
                barlineEnd = static_cast<std::int64_t>(h) + h + a;
        } else if (measurer) {
            for (const auto& entry : m_entries) {
                const CMeasure* first = entry->GetMeasures().empty() ? nullptr : entry->GetMeasures().front();
                if (first)
                    barlineEnd =
                        std::max<std::int64_t>(barlineEnd, h + measurer->ClefWidth(*first, entry->GetStaffSpace()));
            }
        }
        std::int64_t signsEnd = barlineEnd;
        if (measurer) {
            for (const auto& entry : m_entries) {
                if (i >= entry->GetMeasures().size())
                    continue;
                const CMeasure* measure = entry->GetMeasures()[i];
                const CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
                if (!key)
                    continue;
                std::int32_t width = 0;
                // The first system repeats the key in force without cancelling signs. Later
                // systems need room only if the key starts in that very measure, and there the
                // cancelling signs count too.
                if (i == 0)
                    width = measurer->KeyWidth(*key, entry->GetStaffSpace(), false);
                else if (key->GetFirstMeasure() == measure)
                    width = measurer->KeyWidth(*key, entry->GetStaffSpace(), true);
                // The widest signature sets the end for all rows, so that the music starts at the
                // same x on each staff.
                signsEnd = std::max<std::int64_t>(signsEnd, barlineEnd + width);
            }
        }
        const CTimeSignatureChunk* time = system->GetTimeSignature();
        const CMeasure* measure = system->GetMeasure(0);
        // A time signature takes room only where it starts, not in each system it governs.
        const bool newTime = time && measure && time->IsFirstMeasure(*measure);
        std::int64_t timeEnd = signsEnd + (newTime ? 2 * static_cast<std::int64_t>(a) : 0);
        std::int64_t contentLeft = timeEnd;
        // Here the dots come after the signs: with a space of 8 and signs ending at 40, the dots'
        // part ends at 48 and the content starts at 64.
        if (i == 0 && repeatDots) {
            timeEnd += a;
            contentLeft = timeEnd + 2 * static_cast<std::int64_t>(a);
        }
        record.barlineEnd = ClampToInt32(barlineEnd);
        record.signsEnd = ClampToInt32(signsEnd);
        record.timeEnd = ClampToInt32(timeEnd);
        record.contentLeft = ClampToInt32(contentLeft);
        system->SetInsets(record.contentLeft, system->GetRightInset());
    }
}

void CSystemLayout::ComputeRightInsets(const ISignMeasurer* measurer) {
    // Room for courtesy signatures at the end of the line when the next system changes them.
    std::int32_t a = 0;
    // A tablature staff counts with its full space here, unlike on the left.
    for (const auto& entry : m_entries)
        a = std::max(a, entry->GetStaffSpace());
    // Every record is cleared first, so a system that was last in an earlier layout doesn't keep
    // its reserve. Without a next system the zeros stand.
    for (TSystemRecord& record : m_records)
        record.courtesyTime = record.courtesyKeys = record.endRoom = record.rightReserve = 0;
    if (!m_records.empty()) {
        TSystemRecord& last = m_records.back();
        const CSystem* next = last.system->GetNext();
        if (next) {
            const CTimeSignatureChunk* nextTime = next->GetTimeSignature();
            // Signatures are compared as objects: the same one running on into the next system
            // needs no courtesy sign.
            const bool timeShown = nextTime && nextTime != last.system->GetTimeSignature() && nextTime->HasCourtesy();
            const std::int64_t courtesyTime = timeShown ? 2 * static_cast<std::int64_t>(a) : 0;
            std::int64_t courtesyKeys = courtesyTime;
            if (measurer) {
                for (const auto& entry : m_entries) {
                    // The row's last measure is compared with the same staff slot in the next
                    // system; a row without a staff has no slot and is left out.
                    const int slot = entry->GetStaff() ? entry->GetStaff()->GetIndex() : -1;
                    const CMeasure* measure = entry->GetMeasures().empty() ? nullptr : entry->GetMeasures().back();
                    const CMeasure* following = slot >= 0 ? next->GetMeasure(slot) : nullptr;
                    const CKeySignatureChunk* key = following ? following->GetKeySignature() : nullptr;
                    if (key && measure && key != measure->GetKeySignature() && key->HasCourtesy())
                        courtesyKeys = std::max<std::int64_t>(
                            courtesyKeys, courtesyTime + measurer->KeyWidth(*key, entry->GetStaffSpace(), true));
                }
            }
            // The half space after the keys is added only if a key takes room. With a space of 8,
            // a time signature needs 16; a key of 20 makes that 36, and the end room 40.
            const std::int64_t endRoom = courtesyKeys == courtesyTime ? courtesyKeys : courtesyKeys + a / 2;
            last.courtesyTime = ClampToInt32(courtesyTime);
            last.courtesyKeys = ClampToInt32(courtesyKeys);
            last.endRoom = last.rightReserve = ClampToInt32(endRoom);
        }
    }
    for (const TSystemRecord& record : m_records)
        record.system->SetInsets(record.system->GetLeftInset(), record.rightReserve);
}

std::int32_t CSystemLayout::GetHeight() const {
    // Zero stands for a height not yet computed, so code that changes the rows or their spaces
    // must set m_height back to 0.
    if (m_height == 0) {
        std::int64_t height = static_cast<std::int64_t>(m_topOffset) + 2 * static_cast<std::int64_t>(m_systemSpacing);
        for (const auto& entry : m_entries)
            height += entry->GetRowHeight();
        m_height = ClampToInt32(height);
    }
    return m_height;
}

void CSystemLayout::Squeeze(std::int64_t amount) {
    std::int64_t spaces = 0;
    for (const auto& entry : m_entries)
        spaces += static_cast<std::int64_t>(entry->GetSpaceAbove()) + entry->GetSpaceBelow();
    // Staves themselves don't shrink, so if the spaces can't take the whole amount, nothing
    // changes.
    if (spaces < amount || spaces <= 0)
        return;
    // Taking 100 from spaces of 400 gives a factor of 0.75, and a space of 80 becomes 60. The new
    // spaces are truncated, so the line may lose slightly more than was asked.
    const double factor = 1.0 - static_cast<double>(amount) / static_cast<double>(spaces);
    for (const auto& entry : m_entries)
        entry->SetSpaces(static_cast<std::int32_t>(entry->GetSpaceAbove() * factor),
                         static_cast<std::int32_t>(entry->GetSpaceBelow() * factor));
    m_height = 0;
}

bool CSystemLayout::StartsWithForcedBreak() const {
    const CSystem* first = GetFirstSystem();
    return first && first->HasForcedBreak();
}

CSystem* CSystemLayout::GetSystem(int index) const {
    return index >= 0 && index < GetSystemCount() ? m_records[index].system : nullptr;
}

bool CSystemLayout::HoldsSystem(const CSystem* system) const {
    return std::any_of(m_records.begin(), m_records.end(),
                       [system](const TSystemRecord& record) { return record.system == system; });
}

CStaffLayout* CSystemLayout::GetStaff(int index) const {
    return index >= 0 && index < GetStaffCount() ? m_entries[index].get() : nullptr;
}

int CSystemLayout::IndexOfStaff(const CStaffLayout* entry) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == entry)
            return static_cast<int>(i);
    }
    return -1;
}

CStaffLayout* CSystemLayout::FindStaffEntry(const CStaff* staff) const {
    for (const auto& entry : m_entries) {
        if (entry->GetStaff() == staff)
            return entry.get();
    }
    return nullptr;
}

std::int32_t CSystemLayout::GetTop() const {
    return m_page ? m_page->GetLineTop(this) : 0;
}

std::int32_t CSystemLayout::GetStaffTop(const CStaffLayout* entry) const {
    // With a line top of 100, an offset of 10 and a spacing of 20, the rows begin at 130. A second
    // row under one of height 80, with 15 above it, has its staff at 225. A row not in this line
    // gets the position below the last row.
    std::int64_t top = static_cast<std::int64_t>(GetTop()) + m_topOffset + m_systemSpacing;
    for (const auto& each : m_entries) {
        if (each.get() == entry)
            return ClampToInt32(top + each->GetSpaceAbove());
        top += each->GetRowHeight();
    }
    return ClampToInt32(top);
}

void CSystemLayout::PlaceStaves() {
    const std::int64_t margin = m_page ? m_page->GetTemplate().GetMargins().left : 0;
    const std::int32_t left = ClampToInt32(margin + m_leftIndent);
    for (const auto& entry : m_entries)
        entry->Place(left, GetStaffTop(entry.get()));
}

CStaffLayout* CSystemLayout::HitTestStaff(std::int32_t x, std::int32_t y) const {
    for (const auto& entry : m_entries) {
        // The right edge is excluded, while both outer staff lines count as hits; the area above
        // and below them does not.
        if (x < entry->GetLeftX() || x >= entry->GetRightX())
            continue;
        if (y >= entry->StepToY(CStaffLayout::kTopLineStep) && y <= entry->StepToY(CStaffLayout::kBottomLineStep))
            return entry.get();
    }
    return nullptr;
}

// Works with squared distances, so a point 3 beside and 4 below a row is 25 away, and one inside
// is 0 away. The upper row wins a tie. The caller's distance isn't read before it is set, and it
// keeps its value if there are no rows.
CStaffLayout* CSystemLayout::FindNearestStaff(std::int32_t x, std::int32_t y, std::int64_t& distance) const {
    CStaffLayout* nearest = nullptr;
    for (const auto& entry : m_entries) {
        std::int64_t dx = 0;
        if (x < entry->GetLeftX())
            dx = static_cast<std::int64_t>(entry->GetLeftX()) - x;
        else if (x > entry->GetRightX())
            dx = static_cast<std::int64_t>(x) - entry->GetRightX();
        std::int64_t dy = 0;
        const std::int32_t top = entry->StepToY(entry->GetTopStep());
        const std::int32_t bottom = entry->StepToY(entry->GetBottomStep());
        if (y < top)
            dy = static_cast<std::int64_t>(top) - y;
        else if (y > bottom)
            dy = static_cast<std::int64_t>(y) - bottom;
        const std::int64_t squared = dx * dx + dy * dy;
        if (!nearest || squared < distance) {
            nearest = entry.get();
            distance = squared;
        }
    }
    return nearest;
}

void CSystemLayout::ReleaseStaffHandles() {
    if (m_staffHandlePool) {
        // Each slot is emptied before it is freed, so the pool keeps no pointers to this line or
        // its rows.
        for (const int index : m_staffHandles) {
            (*m_staffHandlePool)[index] = CStaffHandle();
            m_staffHandlePool->Free(index);
        }
    }
    m_staffHandles.clear();
}

void CSystemLayout::BuildStaffHandles() {
    // Giving back the earlier handles first lets this run on each registration without using up
    // more slots.
    ReleaseStaffHandles();
    const CSystem* first = GetFirstSystem();
    if (!m_staffHandlePool || !first)
        return;
    CStaffHandlePool& pool = *m_staffHandlePool;
    const int count = first->GetMeasureCount();
    // Hidden staves get a handle too, so there is one for each staff slot at this stage.
    for (int i = 0; i < count; ++i) {
        const int index = pool.Alloc();
        pool[index].staff = first->GetStaffAt(i);
        pool[index].line = this;
        m_staffHandles.push_back(index);
    }
    // Shown staves: the middle of each staff, from the top line of the first.
    std::int32_t s = 0;
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        const CStaffLayout& entry = *m_entries[k];
        if (k > 0)
            s += entry.GetSpaceAbove();
        const std::int32_t height = entry.GetStaffHeight();
        // With two staves of height 40, the first has its middle at 20. If 10 lies below it and 15
        // above the next, the second has its middle at 40 + 10 + 15 + 20 = 85.
        s += height / 2;
        for (const int index : m_staffHandles) {
            // A handle that already has a row is passed over, so rows of the same staff would each
            // take a handle of their own.
            if (pool[index].staff == entry.GetStaff() && !pool[index].entry) {
                pool[index].entry = m_entries[k].get();
                pool[index].y = s;
                break;
            }
        }
        // Subtracting the half already added keeps odd heights whole: 41 is counted as 20 and 21.
        s += height - height / 2 + entry.GetSpaceBelow();
    }
    // Hidden staves: in proportion between the shown staves around them, the step taken in whole units first.
    int i0 = 0;
    std::int32_t y0 = 0;
    // Hidden staves above the first shown one are spread from a point above the line, its space
    // above and half its height over the top line.
    if (const CStaffLayout* top = GetFirstStaff())
        y0 = -top->GetSpaceAbove() - top->GetStaffHeight() / 2;
    // Position i in m_staffHandles is still staff slot i here. The ossia handles may be removed
    // only after this loop, because that shifts the positions.
    for (int i = 0; i < count; ++i) {
        CStaffHandle& handle = pool[m_staffHandles[static_cast<std::size_t>(i)]];
        if (handle.entry) {
            i0 = i;
            y0 = handle.y;
            continue;
        }
        // With no shown staff further down, the range ends at the bottom of the last row.
        int i1 = count;
        std::int32_t y1 = s;
        for (int j = i + 1; j < count; ++j) {
            const CStaffHandle& next = pool[m_staffHandles[static_cast<std::size_t>(j)]];
            if (next.entry) {
                i1 = j;
                y1 = next.y;
                break;
            }
        }
        // Between a staff at slot 1 with y 20 and one at slot 4 with y 80 the step is 20, so slots
        // 2 and 3 get 40 and 60. The divisor is at least 1, since i1 lies beyond i and i0 never
        // does.
        handle.y = static_cast<std::int32_t>(y0 + static_cast<std::int64_t>((y1 - y0) / (i1 - i0)) * (i - i0));
    }
    // Ossia staves have no handle.
    std::erase_if(m_staffHandles, [&](int index) {
        const CStaff* staff = pool[index].staff;
        if (!staff || !staff->IsOssia())
            return false;
        // Erasing drops just the index from the list, so the slot has to be emptied and freed by
        // hand.
        pool[index] = CStaffHandle();
        pool.Free(index);
        return true;
    });
}

CStaffHandle* CSystemLayout::GetStaffHandle(int index) const {
    // The null past the end is what stops the loops that walk the handles by index.
    if (!m_staffHandlePool || index < 0 || index >= static_cast<int>(m_staffHandles.size()))
        return nullptr;
    return &(*m_staffHandlePool)[m_staffHandles[static_cast<std::size_t>(index)]];
}

CStaffHandle* CSystemLayout::FindStaffHandleAt(int deviceX, int deviceY) const {
    for (int i = 0; CStaffHandle* handle = GetStaffHandle(i); ++i) {
        // This is the rectangle from the last time DrawStaffHandles drew the arrow, in device
        // units; its right and bottom edges are excluded.
        const CRect& r = handle->rect;
        if (deviceX >= r.left && deviceX < r.right && deviceY >= r.top && deviceY < r.bottom)
            return handle;
    }
    return nullptr;
}

CStaffHandle* CSystemLayout::FindStaffHandle(const CStaff* staff) const {
    for (int i = 0; CStaffHandle* handle = GetStaffHandle(i); ++i) {
        if (handle->staff == staff)
            return handle;
    }
    return nullptr;
}

void CSystemLayout::CollectMeasuresInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                          std::vector<CMeasure*>& measures) const {
    // Each row turns the two heights into its own steps, so one rectangle covers different steps
    // on different staves, while x is passed on as it is.
    for (const auto& entry : m_entries) {
        entry->CollectMeasuresInRect(x1, entry->YToStep(y1), x2, entry->YToStep(y2), measures);
    }
}

void CSystemLayout::SelectBoxesInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                      const std::vector<TKindCode>* filter) const {
    for (const auto& entry : m_entries) {
        entry->SelectBoxesInRect(x1, entry->YToStep(y1), x2, entry->YToStep(y2), filter);
    }
}

}  // namespace corv
