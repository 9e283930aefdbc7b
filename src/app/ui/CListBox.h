#pragma once
// Our list box: a thin layer over QListWidget whose items carry UTF-8 text and a 32-bit value, with -1 for "no
// item". Whether several items may be selected is the host's choice (SetMultipleSelection).

#include <cstdint>
#include <string>

#include <QListWidget>

namespace corv {

class CListBox : public QListWidget {
public:
    static constexpr int kNone = -1;

    explicit CListBox(QWidget* parent = nullptr) : QListWidget(parent) {}

    void SetMultipleSelection(bool multiple);
    // Appends an item; answers its index.
    int AddString(const std::string& text, std::uint32_t value = 0);
    void ResetContent() { clear(); }
    int GetCount() const { return count(); }
    std::string GetText(int index) const;
    // The value of an item; 0 for an index out of range.
    std::uint32_t GetItemData(int index) const;
    // The current item, kNone when there is none.
    int GetCurSel() const { return currentRow(); }
    void SetCurSel(int index);
    bool GetSel(int index) const;
    void SetSel(int index, bool selected);
    int GetSelCount() const { return static_cast<int>(selectedItems().size()); }
};

}  // namespace corv
