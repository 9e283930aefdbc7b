#pragma once
// The "Text Styles" dialog's logic: it edits a working copy of a style array (the caller's), shows it as a list
// sorted by name, and writes it back on OK. The user changes a style's font and colour, adds styles, removes the
// document's own styles (the five fixed ones stay), saves a style to the user's text style library and brings
// styles in from it. A lock keeps the user on the style given: only its font can change then. The window
// (ITextStylesWindows::RunStylesDialog) shows the rows and the enable states and passes every press on.

#include <string>
#include <utility>
#include <vector>

#include "doctables/CETextStyleMgr.h"

namespace corv {

class ITextStylesWindows;

class CTextStylesDlg {
public:
    static constexpr int kDialogId = 208;
    static constexpr int kListId = 1120;
    static constexpr int kPreviewId = 1076;
    static constexpr int kNewId = 1024;
    static constexpr int kFontId = 1025;
    static constexpr int kRemoveId = 1026;
    static constexpr int kSaveToLibraryId = 2012;
    static constexpr int kLoadFromLibraryId = 2016;

    static constexpr int kStrCannotDeleteStandard = 34000;
    static constexpr int kStrTextsGoToDefault = 34001;
    static constexpr int kStrSampleText = 45000;
    static constexpr int kStrStyleExistsCaption = 63061;
    static constexpr int kStrStyleExistsQuestion = 63062;
    static constexpr int kStrStyleAddedToLibrary = 63063;
    static constexpr int kStrLibraryNotWritten = 90912;

    // One row of the list: the style's name, and its index in the working array.
    struct TRow {
        std::string name;
        int item = 0;
    };

    // Works on a copy of `styles`, which OnOK writes back; `current` is the style shown first.
    CTextStylesDlg(CETextStyleMgr& styles, std::string sample, int current, bool locked, ITextStylesWindows& windows);

    // Lists the working styles sorted by name and selects the current style's row.
    void OnInitDialog();

    const std::vector<TRow>& Rows() const { return m_rows; }
    int GetSelectedRow() const;
    // The working index of the current style, and that style.
    int GetCurrent() const { return m_current; }
    const tagETextStyle& GetCurrentStyle() const { return m_working.GetAt(m_current); }
    const CETextStyleMgr& GetWorking() const { return m_working; }
    const std::string& GetSample() const { return m_sample; }
    bool IsLocked() const { return m_locked; }
    bool IsChanged() const { return m_changed; }
    // The indexes in the caller's array of the styles removed so far.
    const std::vector<int>& GetRemoved() const { return m_removed; }

    bool IsListEnabled() const { return !m_locked; }
    bool IsNewEnabled() const { return !m_locked; }
    bool IsRemoveEnabled() const { return !m_locked && m_current >= CETextStyleMgr::kFixedStyleCount; }
    bool IsSaveToLibraryEnabled() const { return m_current >= CETextStyleMgr::kFixedStyleCount; }

    // The user's presses.
    void SelectRow(int row);
    void OnFont();
    void OnNew();
    void OnRemove();
    void OnSaveToLibrary();
    void OnLoadFromLibrary();
    // Writes the working styles back: those that came from the caller's array at their places there, the added
    // ones appended in working order. Removed styles keep their entries unchanged.
    void OnOK();
    // After OnOK: the current style's index in the caller's array.
    int GetChosenIndex() const { return m_chosen; }

private:
    int RowOfItem(int item) const;
    // Adds the row of working style `item` at its sorted place.
    int InsertRow(int item);
    void SelectItem(int item);
    bool NameIsTaken(const std::string& name) const;

    CETextStyleMgr& m_styles;
    CETextStyleMgr m_working;
    // For each working style, its index in the caller's array, -1 for a style added here.
    std::vector<int> m_fromCaller;
    std::vector<int> m_removed;
    std::vector<TRow> m_rows;
    int m_selectedRow = -1;
    int m_current;
    bool m_locked;
    bool m_changed = false;
    std::string m_sample;
    int m_chosen = -1;
    ITextStylesWindows& m_windows;
};

}  // namespace corv
