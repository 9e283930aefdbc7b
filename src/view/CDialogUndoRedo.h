#pragma once
// The drop-down list under the Undo and Redo buttons: the names of the edits that can be undone (or redone),
// the next one first. Pointing at the n-th name marks the first n and the count below reads "Undo n actions";
// a click undoes (or redoes) them all at once. Anything that takes the list's activation away closes it without
// a change. The main window makes one, hidden, and shows it under a button on demand.

#include <QDialog>
#include <QListWidget>

#include <functional>

class QLabel;

namespace corv {

class COperationHistory;

// A list that marks every row from the top down to the one under the mouse, and reports that row.
class CMenuListBox : public QListWidget {
public:
    explicit CMenuListBox(QWidget* parent = nullptr);

    // The marked rows are 0 .. HighlightedIndex(); -1 none.
    int HighlightedIndex() const { return m_highlighted; }
    void SetHighlightedIndex(int index);
    // Called with the new index whenever the marked rows change.
    void SetHighlightCallback(std::function<void(int)> callback) { m_onHighlight = std::move(callback); }
    // Called when the user clicks a row.
    void SetClickCallback(std::function<void()> callback) { m_onClick = std::move(callback); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_highlighted = -1;
    std::function<void(int)> m_onHighlight;
    std::function<void()> m_onClick;
};

class CDialogUndoRedo : public QDialog {
public:
    static constexpr int kWidth = 150;
    static constexpr int kMaxVisibleRows = 15;

    // What a click does: `steps` undos (or redos) on the active document, then its views refresh. The history is
    // the active document's, null when there is none.
    struct TOwner {
        std::function<COperationHistory*()> history;
        std::function<void(bool undo, int steps)> apply;
    };

    explicit CDialogUndoRedo(TOwner owner, QWidget* parent = nullptr);

    // Fills the list for command 57643 (undo) or 57644 (redo) from the active document's history, sizes it and
    // shows it with its top-left corner at `at` (screen coordinates); false when there is nothing to list.
    bool ShowFor(int command, QPoint at);
    int Command() const { return m_command; }
    CMenuListBox& List() const { return *m_list; }
    QString CountText() const;

protected:
    bool event(QEvent* event) override;

private:
    void OnHighlight(int index);
    void OnClick();
    void Close(int result);

    TOwner m_owner;
    CMenuListBox* m_list;
    QLabel* m_count;
    int m_command = 0;
};

}  // namespace corv
