#pragma once
// A working copy of the grouping words of a part's staves (which staves a barline group, a brace or a grand
// staff joins), edited as a whole by the bracketing commands and by staff insertion, then applied back to the
// staves in one undo step. Each grouping has a member, a start and an end bit; the topmost staff of a group
// has the start bit, the lowest the end bit, a group of one staff all three.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class COperationRecorder;
class CStaff;
class CSystemManager;

// The three groupings of a grouping word, by member, start and end bit.
struct TStaffGrouping {
    std::int32_t member;
    std::int32_t start;
    std::int32_t end;
};
constexpr TStaffGrouping kBarlineGrouping = {0x1, 0x2, 0x4};
constexpr TStaffGrouping kBraceGrouping = {0x10, 0x20, 0x40};
constexpr TStaffGrouping kGrandStaffGrouping = {0x100, 0x200, 0x400};
constexpr TStaffGrouping kStaffGroupings[] = {kBarlineGrouping, kBraceGrouping, kGrandStaffGrouping};

// A new staff forms a barline group of its own.
constexpr std::int32_t kNewStaffGrouping = 0x7;
// The bits the bracketing commands clear before they set a brace or grand-staff group.
constexpr std::int32_t kBraceAndGrandStaffBits = 0x770;

// Which neighbouring row a newly inserted staff joins the groups of.
enum class StaffJoin { None, Above, Below };

class CStaffGroupingTable {
public:
    struct TRow {
        CStaff* staff;      // not owned
        std::int32_t word;  // the grouping word being edited
    };

    CStaffGroupingTable() = default;
    // One row per staff of the part, in order, with its current grouping word.
    explicit CStaffGroupingTable(const CSystemManager& manager);

    // Inserts a row at index (0..row count; later rows move down) for a staff with its current grouping word.
    void InsertRow(int index, CStaff* staff, std::int32_t word);
    // InsertRow, then the new row joins the groups of the row above or below, for each grouping: it becomes a
    // member, and when it is inserted at the edge of a group it becomes that edge instead of its neighbour. An
    // ossia staff inserted at the edge of a group stays a barline group of its own and outside the brace and
    // grand-staff groups.
    void InsertRowJoined(int index, CStaff* staff, std::int32_t word, StaffJoin join, bool isOssia);
    // Adds the start and end bits that rows with a member bit lack; bits are only added.
    void Normalize();
    // Gives every staff whose word changed its new word, in one undo step "Change bracketing" (directly without
    // an undo history), then refreshes the pedal copies of the staves' part, which follow the grand-staff
    // groups. False when a change was refused.
    bool Apply(COperationRecorder* recorder) const;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const TRow& GetRow(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    void SetWord(int row, std::int32_t word) { m_rows[static_cast<std::size_t>(row)].word = word; }
    // The name of the row's staff, as the bracketing dialog lists it; empty for a row out of range.
    std::string GetStaffName(int row) const;

private:
    void JoinGroup(int row, int neighbour, bool neighbourBelow, bool isOssia);

    std::vector<TRow> m_rows;  // in staff order
};

}  // namespace corv
