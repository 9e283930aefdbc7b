#pragma once
// Our drop-down list: a thin layer over QComboBox whose items carry UTF-8 text and a 32-bit value, with -1 for
// "no item" wherever an index is asked or answered. OnSelChange is called when the user picks an item (with the
// mouse or the keys), never when the program sets the selection, so that a derived control can commit a choice
// without hearing its own updates.

#include <cstdint>
#include <functional>
#include <string>

#include <QComboBox>

namespace corv {

class CComboBox : public QComboBox {
public:
    static constexpr int kNone = -1;

    explicit CComboBox(QWidget* parent = nullptr);

    // Appends an item; answers its index.
    int AddString(const std::string& text, std::uint32_t value = 0);
    void ResetContent() { clear(); }
    int GetCount() const { return count(); }
    // The text of an item; empty for an index out of range.
    std::string GetLBText(int index) const;
    // The value of an item; 0 for an index out of range.
    std::uint32_t GetItemData(int index) const;
    void SetItemData(int index, std::uint32_t value);
    // The first item holding the value, kNone when none does.
    int FindItemData(std::uint32_t value) const;
    int GetCurSel() const { return currentIndex(); }
    // Selects the item (kNone or an index out of range: none) without calling OnSelChange.
    void SetCurSel(int index);
    // A host that does not derive from the control hears the user's picks here (after OnSelChange).
    void SetSelChangeHandler(std::function<void(int)> handler) { m_selChange = std::move(handler); }

protected:
    // The user picked the item at `index`.
    virtual void OnSelChange(int index);

private:
    std::function<void(int)> m_selChange;
};

}  // namespace corv
