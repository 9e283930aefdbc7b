/*
 * Rewrites the brace and grand-staff bits in a table's grouping words, one row per staff;
 * ApplyBracketingKind clears both groups before it sets one, so the two kinds never mix.
 */
#include "app/shell/CBracketDlg.h"

#include "layout/CStaffGroupingTable.h"

namespace corv {

void CBracketDlg::GroupStaves(int kind, bool set) {
    const int count = m_table.RowCount();
    if (kind == kNone) {
        for (int row = 0; row < count; ++row)
            m_table.SetWord(row, m_table.GetRow(row).word & ~kBraceAndGrandStaffBits);
        return;
    }
    if (!set || count == 0)
        return;
    const TStaffGrouping& group = kind == kBrace ? kBraceGrouping : kGrandStaffGrouping;
    const std::int32_t all = group.member | group.start | group.end;
    for (int row = 0; row < count; ++row) {
        std::int32_t word = m_table.GetRow(row).word;
        if (count == 1)
            word |= all;
        else if (row == 0)
            word = (word & ~group.end) | group.member | group.start;
        else if (row == count - 1)
            word = (word & ~group.start) | group.member | group.end;
        else
            word = (word & ~(group.start | group.end)) | group.member;
        m_table.SetWord(row, word);
    }
}

void ApplyBracketingKind(CStaffGroupingTable& table, int kind) {
    CBracketDlg step(table);
    step.GroupStaves(CBracketDlg::kNone, false);
    if (kind != CBracketDlg::kNone)
        step.GroupStaves(kind, true);
}

bool IsBracketingKind(std::int32_t word, int kind) {
    switch (kind) {
        case CBracketDlg::kBrace:
            // One bit of the group is enough: 0x10 alone counts as a brace, and so does 0x40.
            return (word & 0x70) != 0;
        case CBracketDlg::kGrandStaff:
            return (word & 0x700) != 0;
        default:
            return (word & kBraceAndGrandStaffBits) == 0;
    }
}

}  // namespace corv
