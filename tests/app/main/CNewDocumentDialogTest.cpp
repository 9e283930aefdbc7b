/*
 * Checks the new document dialog as a window over its CNewEmfDlg model. The model's modal call is
 * given a callback that builds the window, loads it with UpdateData(false), operates its controls
 * and returns 1 for OK or 2 for Cancel. The tests read the model's choice after that call returns,
 * so they cover the way from the controls to the model and, for OK, to the settings.
 */
#include "app/main/CNewDocumentDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "app/shell/CNewEmfDlg.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

struct CApp : IPropertiesOwner {
    // Declares the properties on construction, so each test has its own settings and inherits no
    // remembered values.
    CApp() { DeclareAppProperties(*this, {}); }
};

CSystemTemplateTable ShippedTable() {
    CSystemTemplateTable table;
    // EXPECT is used because the ASSERT macros need a function returning void; after a failed load
    // the table is still returned.
    EXPECT_TRUE(table.Load(std::string(CORV_SOURCE_DATA_DIR) + "/SysTempl.dat"));
    return table;
}

// Spin boxes are found by object name, and the name is added to the failure message when none
// matches.
QSpinBox* Spin(QWidget& dialog, const char* name) {
    auto* spin = dialog.findChild<QSpinBox*>(QString::fromLatin1(name));
    EXPECT_NE(spin, nullptr) << name;
    return spin;
}

TEST(CNewDocumentDialogTest, TheListDrivesTheValuesAndOkKeepsWhatTheUserTyped) {
    CApp app;
    CNewEmfDlg model(ShippedTable(), &app, kPaperLetter, kPortrait);
    // The callback stands in for the modal loop, so no events need to be queued.
    const int result = model.DoModal([](CNewEmfDlg& m) {
        CNewDocumentDialog window(m);
        EXPECT_TRUE(window.UpdateData(false));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("New Corvanelle Document"));
        auto* type = window.findChild<QComboBox*>(QStringLiteral("systemType"));
        EXPECT_EQ(type->count(), 18);
        EXPECT_EQ(type->currentText(), QStringLiteral("Solo / Part"));
        QSpinBox* staff = Spin(window, "Staff Spacing");
        QSpinBox* system = Spin(window, "System Spacing");
        EXPECT_EQ(staff->value(), 400);
        EXPECT_FALSE(staff->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("pageSetup"))->isEnabled());

        type->setCurrentIndex(1);  // Piano shows its template's values
        EXPECT_EQ(Spin(window, "Staves per System")->value(), 2);
        EXPECT_EQ(staff->value(), 317);

        type->setCurrentIndex(17);  // Custom: editable, the remembered values
        EXPECT_TRUE(staff->isEnabled());
        EXPECT_EQ(Spin(window, "Number of Systems")->value(), 3);
        // Both spacings are typed while Custom is selected, the type for which the staff field was
        // just found enabled. The system spacing goes in as 200, below the staff spacing of 500,
        // and the model is expected to hold 500.
        staff->setValue(500);
        system->setValue(200);
        window.findChild<QLineEdit*>(QStringLiteral("title"))->setText(QStringLiteral("Etude"));
        window.accept();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        return window.result() == QDialog::Accepted ? 1 : 2;
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(model.Choice().settings.title, "Etude");
    EXPECT_EQ(model.Choice().settings.systemType, CNewEmfDlg::kCustomType);
    EXPECT_EQ(model.Choice().settings.systemSpacing, 500);
    EXPECT_EQ(app.GetSettingInt(CNewEmfDlg::kSettingStaffSpacing), 500);
}

TEST(CNewDocumentDialogTest, PartInsertDisablesTheTitlesAndApplyInPageSetupIsNotTaken) {
    CApp app;
    CNewEmfDlg model(ShippedTable(), &app, kPaperLetter, kPortrait);
    int pageSetupRuns = 0;
    model.RunForPartInsert("Sonata", "", [&](CNewEmfDlg& m) {
        // Replaces the page setup dialog: it changes the list it is handed to landscape and
        // answers Apply, which gives the later orientation check something to detect.
        CNewDocumentDialog window(m, [&](CPageTemplateList& set) {
            ++pageSetupRuns;
            set.InitDefaults(kPaperA4, kLandscape);
            return CNewEmfDlg::kPageSetupApply;
        });
        EXPECT_TRUE(window.UpdateData(false));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("New Part Settings"));
        EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("systemType"))->count(), 2);
        auto* title = window.findChild<QLineEdit*>(QStringLiteral("title"));
        EXPECT_FALSE(title->isEnabled());
        EXPECT_EQ(title->text(), QStringLiteral("Sonata"));
        EXPECT_FALSE(window.findChild<QLineEdit*>(QStringLiteral("composer"))->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("tempo"))->isEnabled());
        // A real mouse click has no effect on a disabled button, so this also shows that page
        // setup is available for a part.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("pageSetup")), Qt::LeftButton);
        window.reject();
        return 2;
    });
    // Without this count the portrait check could pass simply because page setup was not run.
    EXPECT_EQ(pageSetupRuns, 1);
    EXPECT_EQ(model.Choice().pageTemplates.GetOrientation(), kPortrait);
}

}  // namespace
}  // namespace corv
