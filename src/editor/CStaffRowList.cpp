// The System Manager's staff rows.

#include "editor/CStaffRowList.h"

#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {

// Copies a staff's names, template, four voice programs and ossia flag into a row, so later
// changes to the staff don't show until the row is rebuilt. The row also keeps the staff's
// address, by which IndexOfStaff finds it. The callers add the line mark and layout entry
// themselves.
TStaffRow CStaffRowList::MakeRow(CStaff& staff) {
    TStaffRow row;
    row.staff = &staff;
    row.name = staff.GetName();
    row.abbreviation = staff.GetAbbreviation();
    row.templateIndex = staff.GetTemplate();
    for (int voice = 0; voice < 4; ++voice)
        row.programs[static_cast<std::size_t>(voice)] = staff.GetVoiceProgram(voice);
    row.ossia = staff.IsOssia();
    return row;
}

void CStaffRowList::FillFromPart(CPart& part) {
    m_part = &part;
    m_rows.clear();
    const CSystemManager& manager = *part.GetSystemManager();
    for (int i = 0; i < manager.GetNonOssiaStaffCount(); ++i)
        if (CStaff* staff = manager.GetNonOssiaStaff(i))
            m_rows.push_back(MakeRow(*staff));
}

void CStaffRowList::FillFromLine(const CSystemLayout& line) {
    m_rows.clear();
    m_part = nullptr;
    for (int i = 0; i < line.GetStaffCount(); ++i) {
        CStaffLayout* entry = line.GetStaff(i);
        CStaff* staff = entry->GetStaff();
        // Skipped entries make row indices differ from the line's staff indices.
        if (!staff || staff->IsOssia())
            continue;
        TStaffRow row = MakeRow(*staff);
        row.lineEntry = entry;
        row.inLine = true;
        m_rows.push_back(std::move(row));
    }
    // The part is taken from the first row's staff. It stays null for an empty list or another
    // kind of owner, and InsertLineRow then answers -1.
    if (!m_rows.empty())
        m_part = dynamic_cast<CPart*>(m_rows.front().staff->GetOwner());
}

void CStaffRowList::MarkLineStaves(CPart& part, const CStaffRowList& lineRows) {
    // This replaces the rows here, so lineRows must be a different list.
    FillFromPart(part);
    for (const TStaffRow& lineRow : lineRows.m_rows) {
        const int index = IndexOfStaff(lineRow.staff);
        if (index < 0)
            continue;
        m_rows[static_cast<std::size_t>(index)].inLine = true;
        m_rows[static_cast<std::size_t>(index)].lineEntry = lineRow.lineEntry;
    }
}

int CStaffRowList::IndexOfStaff(const CStaff* staff) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_rows[static_cast<std::size_t>(i)].staff == staff)
            return i;
    return -1;
}

// Here k counts the manager's non-ossia staves, not rows. A staff already listed is only marked,
// so it never appears twice.
int CStaffRowList::InsertLineRow(int k) {
    if (!m_part)
        return -1;
    const CSystemManager& manager = *m_part->GetSystemManager();
    CStaff* staff = manager.GetNonOssiaStaff(k);
    if (!staff)
        return -1;
    const int present = IndexOfStaff(staff);
    if (present >= 0) {
        m_rows[static_cast<std::size_t>(present)].inLine = true;
        return present;
    }
    int position = 0;
    // Finds the place that keeps the manager's order, assuming the rows already follow it: with
    // staves 0, 1 and 4 listed, k = 3 goes in at position 2.
    while (position < GetCount() && manager.IndexOfNonOssiaStaff(GetStaff(position)) < k)
        ++position;
    TStaffRow row = MakeRow(*staff);
    row.inLine = true;
    m_rows.insert(m_rows.begin() + position, std::move(row));
    return position;
}

// Clears only the mark; the row stays, so InsertLineRow can mark it again.
void CStaffRowList::RemoveLineMark(const CStaff* staff) {
    const int index = IndexOfStaff(staff);
    if (index >= 0)
        m_rows[static_cast<std::size_t>(index)].inLine = false;
}

}  // namespace corv
