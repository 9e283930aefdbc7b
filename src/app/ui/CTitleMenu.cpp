/*
 * AddTitle puts a disabled widget action in front of the menu's other actions, and its widget
 * paints the bold title on a gradient band. TitleSize and the painting use the same bold font and
 * check mark width, so a change to the margins in one must be matched in the other.
 */
#include "app/ui/CTitleMenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <QWidgetAction>

namespace corv {

namespace {

QFont BoldFont(const QFont& font) {
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

int CheckMarkWidth(const QWidget* widget) {
    return QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
}

// The title row: a gradient band with the bold title, left-aligned after the room of a check mark.
class CTitleRow : public QWidget {
public:
    // The height is fixed but the width is a minimum, so the band can stretch to a wider menu.
    CTitleRow(const QString& text, QSize size, QWidget* parent) : QWidget(parent), m_text(text) {
        setFixedHeight(size.height());
        setMinimumWidth(size.width());
        setFont(BoldFont(font()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The Active group is named because the disabled action disables this row, whose palette
        // would then give the greyed colours.
        const QColor caption = palette().color(QPalette::Active, QPalette::Highlight);
        const QColor end = caption.lighter(160);
        // One pixel in from the right and bottom edges.
        const QRect band = rect().adjusted(0, 0, -1, -1);
        // lighter leaves black unchanged, and a plain fill then does.
        if (caption != end) {
            QLinearGradient gradient(band.topLeft(), band.topRight());
            gradient.setColorAt(0, caption);
            gradient.setColorAt(1, end);
            painter.fillRect(band, gradient);
        } else {
            painter.fillRect(band, caption);
        }
        painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
        painter.setFont(font());
        // With a text 100 wide and a mark of 13, the row is at least 123 wide, the band 122, and
        // the text starts at 21, which leaves it 101.
        const QRect text = band.adjusted(CheckMarkWidth(this) + 8, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

}  // namespace

CTitleMenu::CTitleMenu(QWidget* parent) : QMenu(parent) {}

QSize CTitleMenu::TitleSize(const QString& text) const {
    const QFontMetrics metrics(BoldFont(font()));
    return {metrics.horizontalAdvance(text) + CheckMarkWidth(this) + 10, metrics.height() + 2};
}

void CTitleMenu::AddTitle(const QString& text) {
    setTitle(text);
    m_title = new QWidgetAction(this);
    m_title->setText(text);
    // The action takes ownership of the row, so it needs no parent.
    m_title->setDefaultWidget(new CTitleRow(text, TitleSize(text), nullptr));
    m_title->setEnabled(false);
    // In an empty menu the null position makes insertAction append.
    QAction* first = actions().isEmpty() ? nullptr : actions().front();
    insertAction(first, m_title);
}

}  // namespace corv
