#pragma once
// A pop-up menu with a title row on top: the title in bold, in the caption text colour over a gradient from the
// caption colour to a lighter one, as the score view's context menus show what they are about. The row is an
// item that cannot be chosen.

#include <QMenu>
#include <QString>

class QWidgetAction;

namespace corv {

class CTitleMenu : public QMenu {
public:
    explicit CTitleMenu(QWidget* parent = nullptr);

    // Puts the title row at the top of the menu and makes the text the menu's title.
    void AddTitle(const QString& text);
    // The title row's action, null before AddTitle.
    QWidgetAction* TitleAction() const { return m_title; }

    // The row's size for a title text in the menu's font: the text's width in bold plus the width of a check
    // mark and 10 pixels, the text's height plus 2.
    QSize TitleSize(const QString& text) const;

private:
    QWidgetAction* m_title = nullptr;
};

}  // namespace corv
