/*
 * Edits grouping words in a table of rows and leaves the staves alone until Apply writes the words
 * back. Rows come from the constructor or the insert methods; JoinGroup shifts a group's edge from
 * a neighbour to a new row, and Normalize fills in edges once member bits are set. Apply takes the
 * words as they stand and does not normalise them first.
 */
#include "layout/CStaffGroupingTable.h"

#include <algorithm>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {

CStaffGroupingTable::CStaffGroupingTable(const CSystemManager& manager) {
    for (CStaff* staff : manager.GetStaves())
        InsertRow(RowCount(), staff, static_cast<std::int32_t>(staff->GetGrouping()));
}

bool CStaffGroupingTable::Apply(COperationRecorder* recorder) const {
    const bool history = recorder && recorder->HasHistory();
    if (history)
        recorder->Begin(kUndoChangeBracketing);
    bool done = true;
    CSystemManager* manager = nullptr;
    for (const TRow& row : m_rows) {
        if (!row.staff)
            continue;
        // The last row with a staff decides which manager is refreshed below, so all rows are
        // taken to belong to one part.
        manager = row.staff->GetSystemManager();
        const auto word = static_cast<std::uint32_t>(row.word);
        // The call stands before "&& done", so a refused change does not keep the later rows from
        // being tried.
        if (word != row.staff->GetGrouping())
            done = row.staff->SetBracketingWithUndo(recorder, word) && done;
    }
    if (history)
        done = recorder->End() && done;
    if (manager)
        manager->RefreshPedalsAll();
    return done;
}

void CStaffGroupingTable::InsertRow(int index, CStaff* staff, std::int32_t word) {
    index = std::clamp(index, 0, RowCount());
    m_rows.insert(m_rows.begin() + index, TRow{staff, word});
}

void CStaffGroupingTable::InsertRowJoined(int index, CStaff* staff, std::int32_t word, StaffJoin join, bool isOssia) {
    // Clamped here as well as in InsertRow, because the join below needs the index the row really
    // got.
    index = std::clamp(index, 0, RowCount());
    InsertRow(index, staff, word);
    if (join == StaffJoin::Above)
        JoinGroup(index, index - 1, false, isOssia);
    else if (join == StaffJoin::Below)
        JoinGroup(index, index + 1, true, isOssia);
}

void CStaffGroupingTable::JoinGroup(int row, int neighbour, bool neighbourBelow, bool isOssia) {
    std::int32_t& word = m_rows[static_cast<std::size_t>(row)].word;
    const bool hasNeighbour = neighbour >= 0 && neighbour < RowCount();
    for (const TStaffGrouping& g : kStaffGroupings) {
        const std::int32_t all = g.member | g.start | g.end;
        std::int32_t* other = hasNeighbour ? &m_rows[static_cast<std::size_t>(neighbour)].word : nullptr;
        // A grouping the neighbour is not in, or a missing neighbour, takes the new row out of
        // that grouping altogether.
        if (other == nullptr || (*other & g.member) == 0) {
            word &= ~all;
            continue;
        }
        // The neighbour's edge that faces the new row: its start when it lies below, its end when above.
        const std::int32_t edge = neighbourBelow ? g.start : g.end;
        word &= ~(g.start | g.end);
        // Without the facing edge the group runs on past the neighbour, so the new row lies inside
        // it and needs the member bit only.
        if ((*other & edge) == 0) {
            word |= g.member;
        } else if (isOssia) {
            const bool barlineGroup = g.member == kBarlineGrouping.member;
            word = barlineGroup ? (word | all) : (word & ~all);
        } else {
            // The edge moves over: a row 0x7 joined below a neighbour 0x5 becomes 0x5 and leaves
            // the neighbour 0x1.
            word |= g.member | edge;
            *other &= ~edge;
        }
    }
}

void CStaffGroupingTable::Normalize() {
    for (const TStaffGrouping& g : kStaffGroupings) {
        for (int i = 0; i < RowCount(); ++i) {
            std::int32_t& word = m_rows[static_cast<std::size_t>(i)].word;
            if ((word & g.member) == 0)
                continue;
            // The row above is already normalised, the row below not yet.
            const std::int32_t above = i > 0 ? m_rows[static_cast<std::size_t>(i - 1)].word : 0;
            const std::int32_t below = i + 1 < RowCount() ? m_rows[static_cast<std::size_t>(i + 1)].word : 0;
            // A group also begins where the row above already ends one. Member bits 1, 1, 0, 1
            // thus become 0x3, 0x5, 0, 0x7.
            if ((above & g.member) == 0 || (above & g.end) != 0)
                word |= g.start;
            if ((below & g.member) == 0 || (below & g.start) != 0)
                word |= g.end;
        }
    }
}

std::string CStaffGroupingTable::GetStaffName(int row) const {
    if (row < 0 || row >= RowCount() || !m_rows[static_cast<std::size_t>(row)].staff)
        return {};
    return m_rows[static_cast<std::size_t>(row)].staff->GetName();
}

}  // namespace corv
