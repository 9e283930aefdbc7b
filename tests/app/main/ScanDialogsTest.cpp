/*
 * Drives scanner selection and the small scan dialogs on SANE's test backend, with scripted
 * answers in place of a user. A CModalScript holds one handler for each expected dialog, in order,
 * and must exist before SelectScanner is called, because that call returns only after its dialogs
 * are closed; Done() then gives the number of dialogs answered. The outcome is read from the
 * properties and from DefaultScanSource, which lives outside the fixture.
 */
#include "app/main/ScanDialogs.h"

#include "imaging/CScanDriver.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

#include <gtest/gtest.h>

#include "app/main/ModalDialogScript.h"
#include "app/main/SaneTestBackend.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <stdlib.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corv {
namespace {

using test::ButtonOf;
using test::CModalScript;

// SANE's "test" backend (two devices) through a private configuration folder.
class ScanDialogsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::UseSaneTestBackend(); }
    void SetUp() override {
        DeclareAppProperties(properties, {});
        // The default source outlives a test, so it is cleared here; otherwise "test:1" chosen in
        // one test could reach another that expects none.
        SetDefaultScanSource("");
    }
    IPropertiesOwner properties;
};

TEST_F(ScanDialogsTest, SelectScannerAdvisesThenListsTheBackendsDevices) {
    // Starts at 1 so that the 8 found afterwards can only come from SelectScanner.
    properties.SetSettingInt(kSettingScanBits, 1);
    ASSERT_TRUE(properties.GetSettingBool(kSettingScannerAdvice));
    QStringList listed;
    CModalScript script({
        [](QDialog& advice) {
            ASSERT_EQ(advice.windowTitle(), QStringLiteral("Select Scanner"));
            // The box is ticked before the click, since the click ends the dialog; the tick is
            // what turns the advice setting off.
            advice.findChild<QCheckBox*>()->setChecked(true);
            ButtonOf(advice, "Select Scanner")->click();
        },
        [&listed](QDialog& sources) {
            auto* list = sources.findChild<QListWidget*>();
            ASSERT_TRUE(list);
            for (int row = 0; row < list->count(); ++row)
                listed << list->item(row)->text();
            // Row 0 is "test:0", so choosing row 1 must make "test:1" the default source.
            list->setCurrentRow(1);
            sources.accept();
        },
    });
    SelectScanner(properties, nullptr);
    EXPECT_EQ(script.Done(), 2u);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].endsWith(QStringLiteral("(test:0)"))) << listed[0].toStdString();
    EXPECT_EQ(DefaultScanSource(), "test:1");
    EXPECT_FALSE(properties.GetSettingBool(kSettingScannerAdvice)) << "never shown again";
    EXPECT_EQ(properties.GetSettingInt(kSettingScanBits), 8);

    // Without the advice the list comes at once; cancelling it keeps the scanner.
    CModalScript again({[](QDialog& sources) { sources.reject(); }});
    SelectScanner(properties, nullptr);
    EXPECT_EQ(again.Done(), 1u);
    EXPECT_EQ(DefaultScanSource(), "test:1");
}

TEST_F(ScanDialogsTest, CancellingTheAdviceChangesNothing) {
    properties.SetSettingInt(kSettingScanBits, 1);
    CModalScript script({[](QDialog& advice) { ButtonOf(advice, "Cancel")->click(); }});
    SelectScanner(properties, nullptr);
    EXPECT_EQ(script.Done(), 1u);
    // Still 1 and not 8: cancelling the advice leaves before the bit depth is touched.
    EXPECT_EQ(properties.GetSettingInt(kSettingScanBits), 1);
    EXPECT_TRUE(properties.GetSettingBool(kSettingScannerAdvice));
    EXPECT_EQ(DefaultScanSource(), "");
}

TEST_F(ScanDialogsTest, SmallDialogsEndWithTheirButtonsIds) {
    struct Case {
        std::function<QDialog*()> make;
        const char* button;
        int result;
    };
    // The table holds factories, not dialogs, so every case runs on a fresh dialog that is built
    // and destroyed within its own turn of the loop.
    const Case cases[] = {
        {[] { return new CScanBlankPageDlg; }, "Select driver", CScanBlankPageDlg::kSelectDriver},
        {[] { return new CScanBlankPageDlg; }, "Scan in B/W", CScanBlankPageDlg::kScanBlackAndWhite},
        {[] { return new CScanNextPage(3); }, "Next Page", CScanNextPage::kNextPage},
        {[] { return new CScanNextPage(3); }, "Finish", CScanNextPage::kFinish},
        {[] { return new CScanNextPage(3); }, "Cancel", 2},
        {[] { return new CPostScanUIDlg; }, "Scan &Next Page", CPostScanDlg::kScanNext},
        {[] { return new CPostScanDlg(false); }, "Open Pages in Image Editor", CPostScanDlg::kOpenInEditor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::unique_ptr<QDialog> dialog(c.make());
        QAbstractButton* button = ButtonOf(*dialog, c.button);
        ASSERT_TRUE(button);
        // exec() blocks, so the click is queued first and is delivered once the dialog's own event
        // loop runs.
        QTimer::singleShot(0, button, &QAbstractButton::click);
        EXPECT_EQ(dialog->exec(), c.result);
    }
    // Built with false, the dialog lacks the button that CPostScanUIDlg has in the table above.
    EXPECT_FALSE(ButtonOf(CPostScanDlg(false), "Scan &Next Page"));
    CScanNextPage next(3);
    EXPECT_EQ(next.findChild<QLabel*>(QStringLiteral("scanned"))->text(), QStringLiteral("3"));
}

}  // namespace
}  // namespace corv
