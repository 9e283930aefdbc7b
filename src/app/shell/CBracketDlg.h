#pragma once
// The grouping step behind Edit > Bracketing: over a working table of a part's grouping words, it clears the
// brace and grand-staff groups of the staves or makes them one group of a kind. It is never shown; the command
// builds it over the table, runs the steps it needs and applies the table.

#include <cstdint>

namespace corv {

class CStaffGroupingTable;

class CBracketDlg {
public:
    // The grouping kinds, as the step takes them.
    static constexpr int kNone = 0;
    static constexpr int kBrace = 0x10;
    static constexpr int kGrandStaff = 0x100;

    explicit CBracketDlg(CStaffGroupingTable& table) : m_table(table) {}

    // kNone: every staff loses the bits 0x770. kBrace / kGrandStaff with `set`: the staves become one group of
    // that kind (one staff gets member, start and end; the first start, the middle ones member, the last end).
    void GroupStaves(int kind, bool set);

private:
    CStaffGroupingTable& m_table;
};

// The commands' kinds: what Edit > Bracketing > None, Brace and Grand Staff run.
void ApplyBracketingKind(CStaffGroupingTable& table, int kind);
// Whether the command of `kind` shows as chosen for a staff's grouping word.
bool IsBracketingKind(std::int32_t word, int kind);

}  // namespace corv
