#pragma once
// A hyperlink label: its text underlined in blue with the hand cursor; a click opens the link target (or the text,
// as a mail address when it holds an at sign) through the callback the owner gives.

#include <functional>
#include <string>

#include <QLabel>

namespace corv {

class CLinkStatic : public QLabel {
public:
    CLinkStatic(const QString& text, QWidget* parent, std::function<void(const std::string&)> open);

    void SetTarget(std::string target) { m_target = std::move(target); }
    // What a click opens.
    std::string LinkTarget() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string m_target;
    bool m_pressed = false;
    std::function<void(const std::string&)> m_open;
};

}  // namespace corv
