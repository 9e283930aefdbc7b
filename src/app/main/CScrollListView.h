#pragma once
// The window of a set-up dialog's column list: paints the rows of a CScrollListBox cell by cell as its drawing
// rules say, scrolls it by the wheel and the keys, and tells the dialog of every click (list pixels) and scroll.

#include <functional>

#include <QWidget>

#include "editor/CScrollListBox.h"

namespace corv {

class CScrollListView : public QWidget {
public:
    CScrollListView(CScrollListBox& list, QWidget* parent = nullptr);
    // A press on the list, after the list selected the row under it.
    std::function<void(CPoint)> onClick;
    // The list scrolled or a key moved it; the scroll code the dialog hears.
    std::function<void(int)> onScroll;
    // Rows that fit the window; the list learns them at every resize.
    int VisibleRows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ScrollTo(int top, int code);

    CScrollListBox& m_list;
};

}  // namespace corv
