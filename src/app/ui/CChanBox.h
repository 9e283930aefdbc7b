#pragma once
// The coloured box of a console row that shows a channel or voice number ("%2d" of the number + 1, empty for a
// negative one) on the row's voice or channel colour, in black or white, whichever reads on it.

#include <QColor>
#include <QLabel>

#include <functional>

namespace corv {

class CChanBox : public QLabel {
public:
    explicit CChanBox(QWidget* parent = nullptr);

    void SetColor(QColor colour);
    QColor Color() const { return m_colour; }
    // White on dark colours (2 green + red + blue below 385), else black.
    QColor TextColor() const { return m_textColour; }
    void SetNumber(int number);
    int Number() const { return m_number; }
    void SetClickHandler(std::function<void()> handler) { m_onClick = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_colour = Qt::white;
    QColor m_textColour = Qt::black;
    int m_number = -1;
    std::function<void()> m_onClick;
};

}  // namespace corv
