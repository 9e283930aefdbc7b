#pragma once
// A picture with clickable rectangles: each button has a rectangle of the picture, the command it sends and the
// key (a virtual-key number, with or without Ctrl) that presses it from the keyboard. A mouse click that is let go
// over the button it pressed sends its command to the owner; a button pressed from the keyboard, by the mouse, or
// chosen for good (the selected one) is drawn sunken, the one under the mouse raised.

#include <functional>
#include <vector>

#include <QImage>
#include <QWidget>

class QPainter;

namespace corv {

class CBtnBmpStatic : public QWidget {
public:
    struct CBtnData {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int command = 0;
        int key = 0;
        int ctrl = 0;  // 1: the key counts only with Ctrl held
    };

    explicit CBtnBmpStatic(QWidget* parent = nullptr);

    void AddButton(int left, int top, int right, int bottom, int command, int key, int ctrl);
    // Takes the picture and its size; false (nothing changed) for a null picture.
    bool LoadPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    // Index of the first button whose rectangle holds the point, or -1.
    int HitTest(int x, int y) const;
    // Index of the first button with this key and Ctrl value, or -1.
    int FindButtonByKey(int key, int ctrl) const;
    // A key of a button goes down (it is drawn pressed, and a note-value button becomes the selected one) or up.
    void PressKey(int key, int ctrl, bool down);
    // Where a released click sends its button's command.
    void SetNotify(std::function<void(int command)> notify) { m_notify = std::move(notify); }

    const std::vector<CBtnData>& Buttons() const { return m_buttons; }
    int KeyButton() const { return m_keyButton; }
    int MouseButton() const { return m_mouseButton; }
    int HoverButton() const { return m_hoverButton; }
    int SelectedButton() const { return m_selectedButton; }
    bool HasPressedLook() const { return m_pressedLook; }

    QSize sizeHint() const override { return m_picture.size(); }

    // Draws the frame of a button over its area: a sunken button's picture moves one pixel right and down first;
    // grey (0x808080) lines on the top and left and white on the bottom and right when sunken, the other way
    // round when raised.
    static void DrawButtonFrame(QPainter& painter, const QImage& picture, int left, int top, int right, int bottom,
                                bool sunken);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Buttons 0 to 12 choose the note value of the next step and stay sunken.
    static constexpr int kLastValueButton = 12;

    std::vector<CBtnData> m_buttons;
    QImage m_picture;
    bool m_pressedLook = false;
    int m_mouseButton = -1;
    int m_hoverButton = -1;
    int m_keyButton = -1;
    int m_selectedButton = 10;
    std::function<void(int)> m_notify;
};

}  // namespace corv
