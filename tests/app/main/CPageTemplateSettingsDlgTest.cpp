#include "app/main/CPageTemplateSettingsDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>

namespace corv {
namespace {

using S = CPageTemplateSettings;

// Delivers the event synchronously, so its effect can be checked on the next line. `button` is the
// one that caused the event and `buttons` those held after it: a drag move has NoButton and
// LeftButton, a release the reverse.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(CPageTemplateSettingsDlgTest, PaperComboShowsTheSizeAndTypingAMarginMovesItsSpin) {
    S model(false);
    model.Layout().SetPaper(kPaperLetter, kPortrait);
    model.Layout().SetName(" New Layout ");
    model.InitDialog();
    CPageTemplateSettingsDlg dialog(model);
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("name"))->text(), QStringLiteral("New Layout"));
    dialog.findChild<QComboBox*>(QStringLiteral("paper"))->setCurrentIndex(kPaperA4);
    auto* width = dialog.findChild<QLineEdit*>(QStringLiteral("width"));
    EXPECT_EQ(width->text(), QStringLiteral("8.3"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("height"))->text(), QStringLiteral("11.7"));
    EXPECT_FALSE(width->isEnabled());
    dialog.findChild<QComboBox*>(QStringLiteral("paper"))->setCurrentIndex(kPaperCustom);
    EXPECT_TRUE(width->isEnabled());

    auto* top = dialog.findChild<QLineEdit*>(QStringLiteral("top"));
    top->setText(QString());
    top->insert(QStringLiteral("1.5"));  // typed: the edit signals the change
    // 1.5 inches * 9144 = 13716 in the model, while the spin box counts tenths of an inch and so
    // stands at 15.
    EXPECT_EQ(model.Value(S::kTop), 13716);
    EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("topSpin"))->value(), 15);

    dialog.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Wide"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(model.Layout().GetName(), "Wide");
}

TEST(CPageTemplateSettingsDlgTest, DraggingNearACornerOfThePreviewMovesTwoMargins) {
    S model(false);
    model.Layout().SetPaper(kPaperLetter, kPortrait);
    model.Layout().SetMargins({9144, 9144, 9144, 9144});
    model.InitDialog();
    CPageTemplateSettingsDlg dialog(model);
    ASSERT_TRUE(dialog.UpdateData(false));
    CPagePreviewWnd* preview = dialog.Preview();
    preview->resize(400, 500);
    // Must be asked for the size the preview was just given, since at() relies on its offset and
    // scale to turn page units into widget pixels.
    const S::TPreviewPage page = model.PreviewPage(400, 500);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return QPoint(page.left + static_cast<int>(x * page.scale), page.top + static_cast<int>(y * page.scale));
    };
    // Near the bottom-right corner of the margin frame.
    const QPoint corner = at(77724 - 9144 + 500, 100584 - 9144 - 500);
    // The right margin line is at x = 68580 and the bottom one at y = 91440. The point lies 500
    // units (about 0.05 inch) off both, so hovering without a button already picks both sides.
    SendMouse(preview, QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(preview->DragState(), S::kDragRight | S::kDragBottom);
    EXPECT_EQ(preview->cursor().shape(), Qt::SizeFDiagCursor);
    SendMouse(preview, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    const QPoint inwards = at(77724 - 18288, 100584 - 18288);
    SendMouse(preview, QEvent::MouseMove, inwards, Qt::NoButton, Qt::LeftButton);
    SendMouse(preview, QEvent::MouseButtonRelease, inwards, Qt::LeftButton, Qt::NoButton);

    // One pixel in page units. at() cuts coordinates down to whole pixels, so the dragged margins
    // can only be compared within a tolerance.
    const double pixel = 1 / page.scale;
    EXPECT_NEAR(model.Value(S::kRight), 18288, 2 * pixel);
    EXPECT_NEAR(model.Value(S::kBottom), 18288, 2 * pixel);
    EXPECT_EQ(model.Value(S::kTop), 9144);
    EXPECT_EQ(model.Value(S::kLeft), 9144);
    // The boxes follow the drag.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("right"))->text().toStdString(), model.FieldText(S::kRight));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("bottom"))->text(), QStringLiteral("2.0"));
}

}  // namespace
}  // namespace corv
