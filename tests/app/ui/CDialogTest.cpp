/*
 * Runs a dialog with three fields through opening, a refused OK and an accepted one. One exchange
 * function carries values both ways, from the members to the widgets and back.
 */
#include "app/ui/CDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace corv {
namespace {

class CSampleDialog : public CDialog {
public:
    void DoDataExchange(CDataExchange& exchange) override {
        exchange.Text(&name, nameValue);
        exchange.Check(&flag, flagValue);
        // The limits 1 to 10 are checked when the values come back, apart from the widget's own
        // range.
        exchange.Number(&count, countValue, 1, 10);
    }
    QLineEdit name;
    QCheckBox flag;
    QSpinBox count;
    std::string nameValue = "Song";
    int flagValue = 1;
    std::int32_t countValue = 3;
};

TEST(CDialogTest, ValuesGoInOnOpenAndComeBackOnOk) {
    CSampleDialog dialog;
    // The spin box itself must accept 50, or the exchange would never see a value to refuse.
    dialog.count.setRange(0, 100);
    // DoModal does not return until the dialog closes, so the steps are queued first and run
    // inside its event loop.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.name.text().toStdString(), "Song");
        EXPECT_TRUE(dialog.flag.isChecked());
        dialog.name.setText(QStringLiteral("Étude"));
        dialog.flag.setChecked(false);
        dialog.count.setValue(50);  // outside 1..10: OK refuses
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        dialog.count.setValue(7);
        dialog.accept();
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.nameValue, "Étude");
    EXPECT_EQ(dialog.flagValue, 0);
    EXPECT_EQ(dialog.countValue, 7);
}

}  // namespace
}  // namespace corv
