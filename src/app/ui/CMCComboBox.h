#pragma once
// The console's drop-down combo box: a text part (an edit for an editable combo, else a centred label), for an
// editable one a drop-down button, and a pop-up window of its own with a hot-tracking list and a bitmap scroll bar.
// The pop-up shows at most nine rows, centres the selected entry on the combo and stays on the screen. The combo
// reports as a standard one: 1 an entry was chosen, then 9; 10 when the pop-up is left by Escape or a right click;
// 4 when the edit loses the focus; 5 when the edit text changes.

#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "app/ui/CMCButton.h"
#include "app/ui/CMCScrollBar.h"

class QComboBox;
class QLineEdit;

namespace corv {

class CMCComboBox;

// A window that wants to know while a drop-down of one of its combos hides (the console stops following the
// active document meanwhile, so that the focus change does not move it).
class IDropDownHost {
public:
    virtual ~IDropDownHost() = default;
    virtual void OnDropDownHiding(bool hiding) = 0;
};

class CMCStatic : public QLabel {
public:
    using QLabel::QLabel;
};

class CMCListBox : public QListWidget {
public:
    explicit CMCListBox(QWidget* parent);
};

class CMCPopUnrollWnd : public QWidget {
public:
    static constexpr int kVisibleRows = 9;
    static constexpr int kScrollBarWidth = 11;

    CMCPopUnrollWnd(CMCComboBox& combo, IToolTimerSource& timers);

    CMCListBox& List() const { return *m_list; }
    CMCScrollBar& ScrollBar() const { return *m_bar; }
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);
    // Places itself against the combo and shows, remembering the selection.
    void ShowUnder();
    // Hides; the selection returns to the remembered one unless an entry was chosen.
    void HideDropDown(bool chosen);
    int TopIndex() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(int row);
    void Cancel();
    void OnBarScroll(int code, int position);
    void SetTopIndex(int top);

    CMCComboBox& m_combo;
    CMCListBox* m_list;
    CMCScrollBar* m_bar;
    int m_itemHeight = 14;
    int m_savedSelection = -1;
    bool m_hiding = false;
};

class CMCComboBox : public QWidget {
public:
    static constexpr int kSimple = 1;
    static constexpr int kDropDown = 2;
    static constexpr int kDropDownList = 3;
    static constexpr int kSorted = 0x100;

    static constexpr int kSelChange = 1;
    static constexpr int kKillFocus = 4;
    static constexpr int kEditChange = 5;
    static constexpr int kSelEndOk = 9;
    static constexpr int kSelEndCancel = 10;

    using TNotify = std::function<void(int code)>;

    CMCComboBox(QWidget* parent, int id, int style = kDropDownList, IToolTimerSource& timers = QtToolTimers());
    ~CMCComboBox() override;

    // A combo of the style (low four bits: 1 simple, 2 drop-down, 3 drop-down list; kSorted) over `rect` of
    // `parent`, its parts laid out, shown. The parent owns it.
    static CMCComboBox* Create(int style, const QRect& rect, QWidget* parent, int id);
    // Takes the place, entries and selection of a standard combo box of a window, which is hidden.
    static CMCComboBox* ReplaceDialogCombo(QComboBox& combo, int id);

    int Id() const { return m_id; }
    bool IsEditable() const { return (m_style & 0xF) == kSimple || (m_style & 0xF) == kDropDown; }
    void SetNotify(TNotify notify) { m_notify = std::move(notify); }
    void Notify(int code);
    // Closed height: the top edge stays.
    void SetHeight(int height);
    int ClosedHeight() const { return m_closedHeight; }
    void SetItemHeight(int height) { m_popup->SetItemHeight(height); }
    void SetBackground(QColor colour);
    void SetLeftAligned();

    int GetCount() const;
    int GetCurSel() const;
    // Selects entry `index` and shows its text; -1 when out of range.
    int SetCurSel(int index);
    std::int64_t GetItemData(int index) const;
    void SetItemData(int index, std::int64_t data);
    int AddString(const QString& text);
    void ResetContent();
    int FindStringExact(const QString& text) const;
    // Selects the first entry beginning with the text; -1 when none.
    int SelectString(const QString& prefix);
    void CopyEntriesFrom(const QComboBox& combo);
    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }

    void ShowDropDown();
    bool IsDroppedDown() const;
    CMCPopUnrollWnd& Popup() const { return *m_popup; }
    IDropDownHost* Host() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayOut();

    int m_id;
    int m_style;
    TNotify m_notify;
    QLineEdit* m_edit = nullptr;
    CMCStatic* m_static = nullptr;
    CMCComboButton* m_button = nullptr;
    CMCPopUnrollWnd* m_popup = nullptr;
    int m_closedHeight = 14;
    QString m_text;
};

}  // namespace corv
