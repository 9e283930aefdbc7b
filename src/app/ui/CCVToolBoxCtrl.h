#pragma once
// The controls a tool box holds: the base every button, separator and slider derives from, and the separator
// itself. A control has a fixed size the box lays out; right clicks go on to the box (its context menu).

#include <QWidget>

namespace corv {

class CCVToolBox;

class CCVToolBoxCtrl : public QWidget {
public:
    CCVToolBoxCtrl(CCVToolBox& box, int width, int height);

    CCVToolBox& Box() const { return m_box; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetSize(int width, int height);

    virtual int CommandId() const { return 0; }
    virtual void SetChecked(bool /*checked*/) {}
    virtual bool IsChecked() const { return false; }
    virtual bool IsSeparator() const { return false; }
    // `command` was chosen somewhere: a button whose sub-palette holds it takes its look.
    virtual void ToolChanged(int /*command*/) {}
    virtual void CloseSubPalette() {}
    virtual CCVToolBox* SubPalette() const { return nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CCVToolBox& m_box;
    int m_width;
    int m_height;
};

// A gap of 10 pixels between groups; the box can be dragged by it.
class CCVToolBoxSeparator : public CCVToolBoxCtrl {
public:
    CCVToolBoxSeparator(CCVToolBox& box, int width, int height) : CCVToolBoxCtrl(box, width, height) {}
    bool IsSeparator() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corv
