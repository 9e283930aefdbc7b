#pragma once
// The staff rows of the System Manager: one row per ordinary staff of a part (its ossia staves left out), with
// the name, abbreviation, instrument template and the four voices' programs the dialog edits, and whether the
// staff is in the editor's current line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class CPart;
class CStaff;
class CStaffLayout;
class CSystemLayout;

struct TStaffRow {
    CStaff* staff = nullptr;
    CStaffLayout* lineEntry = nullptr;
    std::string name;
    std::string abbreviation;
    int templateIndex = 0;
    std::array<int, 4> programs{};
    bool inLine = false;
    bool ossia = false;
};

class CStaffRowList {
public:
    // One row per ordinary staff of the part, in the part's order.
    void FillFromPart(CPart& part);
    // One row per ordinary staff entry of the line, marked as in the line.
    void FillFromLine(const CSystemLayout& line);
    // The part's rows, those of the line's staves marked.
    void MarkLineStaves(CPart& part, const CStaffRowList& lineRows);
    // Adds the row of the part's ordinary staff k, kept in staff order, marked as in the line; a row already
    // there is marked only. Answers its position, -1 when the part has no such staff.
    int InsertLineRow(int k);
    // Takes the staff out of the line: its row stays, unmarked.
    void RemoveLineMark(const CStaff* staff);

    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    TStaffRow& At(int index) { return m_rows[static_cast<std::size_t>(index)]; }
    const TStaffRow& At(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    CStaff* GetStaff(int index) const { return At(index).staff; }
    const std::string& GetName(int index) const { return At(index).name; }
    const std::string& GetAbbreviation(int index) const { return At(index).abbreviation; }
    int GetTemplateIndex(int index) const { return At(index).templateIndex; }
    int GetVoiceProgram(int index, int voice) const { return At(index).programs[static_cast<std::size_t>(voice)]; }
    int IndexOfStaff(const CStaff* staff) const;

private:
    static TStaffRow MakeRow(CStaff& staff);

    CPart* m_part = nullptr;
    std::vector<TStaffRow> m_rows;
};

}  // namespace corv
