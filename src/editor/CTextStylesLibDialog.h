#pragma once
// The "Text Style Library" dialog's logic: the library's styles listed by name, several rows chosen at once; OK
// takes the chosen rows' styles, Remove takes them out of the library, and Cancel puts what was removed back at
// the library's end. The window (ITextStylesWindows::RunLibraryDialog) shows the rows and passes the user's
// selection and presses on; the caller reads the chosen styles after OK.

#include <string>
#include <vector>

#include "doctables/tagETextStyle.h"

namespace corv {

class CETextStyleMgr;

class CTextStylesLibDialog {
public:
    static constexpr int kTemplateId = 341;
    static constexpr int kListId = 2034;
    static constexpr int kLabelId = 2035;
    static constexpr int kRemoveId = 2012;

    explicit CTextStylesLibDialog(CETextStyleMgr& library) : m_library(library) {}

    // Empties both arrays and lists the library's style names in library order, none selected.
    void OnInitDialog();

    const std::vector<std::string>& Rows() const { return m_rows; }
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);

    // Every library style whose row is selected moves to the removed styles; the list is filled again.
    void OnRemove();
    // Every library style whose row is selected becomes a chosen style.
    void OnOK();
    // The removed styles go back to the library, at its end.
    void OnCancel();

    const std::vector<tagETextStyle>& GetChosen() const { return m_chosen; }
    const std::vector<tagETextStyle>& GetRemoved() const { return m_removed; }

private:
    // The row of a style's name: the first row equal to it ignoring case, else the first row that begins with it;
    // -1 when none does.
    int FindRow(const std::string& name) const;
    void FillRows();

    CETextStyleMgr& m_library;
    std::vector<std::string> m_rows;
    std::vector<bool> m_selected;
    std::vector<tagETextStyle> m_chosen;
    std::vector<tagETextStyle> m_removed;
};

}  // namespace corv
