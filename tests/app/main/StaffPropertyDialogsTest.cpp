// The staff properties dialog and its custom tablature dialogs as widgets, offscreen: the controls the rules
// enable, the measures per line refused outside 1..20, the question before a staff is hidden, and the string
// lists with the template name that follows them, loaded from and saved to real template files.

#include "app/main/CDrumSetDlg.h"
#include "app/main/StaffPropertyDialogs.h"
#include "app/shell/CCheckedMessageBox.h"
#include "midi/NoteNames.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace corv {
namespace {

namespace fs = std::filesystem;

constexpr int kPrefNotify = CStaffPropDlg::kPrefNotifyDataLoss;

class CPreferences : public IPropertiesOwner {
public:
    CPreferences() {
        NewPreferenceSet(false);
        AddBool(kPrefNotify, false, true);
    }
};

// Answers the checked message box with a button and a check box state, and records the text it was shown.
class CBoxAnswer : public ICheckedMessageBoxView {
public:
    int Exec(const CCheckedMessageBox& box, int& check) override {
        texts.push_back(box.Text());
        check = tick;
        return button;
    }
    int button = 1;  // the second button: No
    int tick = 0;
    std::vector<std::string> texts;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StaffPropertyDialogsTest, TheControlsFollowTheRulesAndTheMeasuresMustLieWithinOneToTwenty) {
    // Opened beside the lines: Hide Staff preselected, no line spacing to apply, the type controls off.
    TStaffPropValues values;
    values.showHide = TStaffPropValues::kHide;
    values.partName = "Violin";
    CStaffPropDlg dialog(values, {});
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.PartName()->text(), QStringLiteral("Violin"));
    EXPECT_TRUE(dialog.HideButton()->isChecked());
    EXPECT_FALSE(dialog.LineSpacingBox()->isEnabled());
    EXPECT_FALSE(dialog.TypeList()->isEnabled());
    EXPECT_FALSE(dialog.CustomTabButton()->isEnabled());
    EXPECT_FALSE(dialog.PercussionMapButton()->isEnabled());
    EXPECT_FALSE(dialog.MeasuresEdit()->isEnabled());
    EXPECT_EQ(dialog.TypeList()->count(), kStaffTypeCount);

    // A type chosen with "Apply to:" untouched switches it to "Entire part"; the buttons follow the row.
    dialog.ApplyToList()->setCurrentIndex(TStaffPropValues::kCurrentLine);
    values.applyToTouched = false;
    dialog.ApplyTypeBox()->click();
    EXPECT_TRUE(dialog.TypeList()->isEnabled());
    dialog.TypeList()->setCurrentIndex(7);
    EXPECT_EQ(dialog.ApplyToList()->currentIndex(), TStaffPropValues::kEntirePart);
    EXPECT_TRUE(dialog.PercussionMapButton()->isEnabled());
    EXPECT_FALSE(dialog.CustomTabButton()->isEnabled());
    // Picked once, "Apply to:" stays through later type changes.
    dialog.ApplyToList()->setCurrentIndex(TStaffPropValues::kSystemOn);
    dialog.TypeList()->setCurrentIndex(kStaffTypeCustomTab);
    EXPECT_EQ(dialog.ApplyToList()->currentIndex(), TStaffPropValues::kSystemOn);
    EXPECT_TRUE(dialog.CustomTabButton()->isEnabled());
    EXPECT_FALSE(dialog.PercussionMapButton()->isEnabled());

    // Visibility over all parts cannot hide.
    dialog.VisibilityBox()->click();
    dialog.ApplyToList()->setCurrentIndex(TStaffPropValues::kAllParts);
    EXPECT_TRUE(dialog.ShowButton()->isChecked());
    EXPECT_FALSE(dialog.HideButton()->isEnabled());
    dialog.VisibilityBox()->click();

    // 0 and 21 measures per line keep the dialog open; 5 closes it.
    dialog.SetMeasuresBox()->click();
    EXPECT_TRUE(dialog.MeasuresEdit()->isEnabled());
    for (const char* refused : {"0", "21"}) {
        dialog.MeasuresEdit()->setText(QString::fromLatin1(refused));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << refused;
    }
    dialog.MeasuresSpin()->setValue(5);
    EXPECT_EQ(dialog.MeasuresEdit()->text(), QStringLiteral("5"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(values.measuresPerLine, 5);
    EXPECT_EQ(values.setMeasures, 1);
    EXPECT_EQ(values.typeIndex, kStaffTypeCustomTab);
    EXPECT_EQ(values.applyStaffType, 1);
}

TEST(StaffPropertyDialogsTest, HidingAsksFirstAndNoReturnsWithEveryChoiceKept) {
    CPreferences preferences;
    CBoxAnswer boxes;
    TStaffPropValues values;
    TStaffPropServices services;
    services.settings = &preferences;
    services.boxes = &boxes;
    CStaffPropDlg dialog(values, services);
    dialog.OnInitDialog();
    dialog.VisibilityBox()->click();
    dialog.HideButton()->click();
    dialog.ApplyTypeBox()->click();
    dialog.TypeList()->setCurrentIndex(5);

    dialog.accept();
    ASSERT_EQ(boxes.texts.size(), 1U);
    EXPECT_EQ(boxes.texts[0],
              "Removing visibility of a staff will result in loss of notation information.\nDo you "
              "want to remove visibility of this staff?");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.HideButton()->isChecked());
    EXPECT_EQ(dialog.TypeList()->currentIndex(), 5);
    EXPECT_TRUE(preferences.GetPrefBool(kPrefNotify));

    // Yes with "do not ask again" ticked: the dialog closes and the preference goes off.
    boxes.button = 0;
    boxes.tick = 1;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(preferences.GetPrefBool(kPrefNotify));
    EXPECT_EQ(values.showHide, TStaffPropValues::kHide);
    EXPECT_EQ(values.typeIndex, 5);

    // With the preference off nothing is asked.
    CStaffPropDlg again(values, services);
    again.OnInitDialog();
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts.size(), 2U);
}

class CustomTabDialog : public testing::Test {
protected:
    CustomTabDialog() {
        fs::create_directories(folder / "program");
        fs::create_directories(folder / "user");
        paths = {(folder / "program" / "tab_templates.dat").string(), (folder / "user" / "tab_templates.dat").string()};
        std::ofstream(paths.programCopy) << "Guitar 6 76 71 67 62 57 52\nSeven_string 7 76 71 67 62 57 52 47\n";
    }
    // Sub-dialogs answered by `answer`.
    std::function<int(CDialog&)> Runner() {
        return [this](CDialog& dialog) {
            if (auto* prepared = dynamic_cast<CScoreDialog*>(&dialog))
                prepared->OnInitDialog();
            const int result = answer ? answer(dialog) : 2;
            if (result == 1)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result() == QDialog::Accepted ? 1 : 2;
        };
    }

    test::CTempFolder folder;
    TTabTemplatePaths paths;
    std::function<int(CDialog&)> answer;
};

TEST_F(CustomTabDialog, TheSpinShowsTheNewStringAndTheNameFollowsTheListsAfterTheyRest) {
    TTabTuning tuning;
    CCustTabDlg dialog(tuning, paths, Runner());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Custom tabulature"));
    EXPECT_EQ(dialog.TemplateLabel()->text(), QStringLiteral("Guitar"));
    EXPECT_FALSE(dialog.StringList(7)->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.StringList(1)->currentText().toStdString(), FormatNoteName(76));

    // 6 to 7 strings: string 7 shows key 64, and the name follows at once.
    dialog.CountSpin()->setValue(7);
    EXPECT_TRUE(dialog.StringList(7)->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.StringList(7)->currentText().toStdString(), FormatNoteName(64));
    EXPECT_EQ(dialog.TemplateLabel()->text(), QString());

    // A list change starts the 200 ms wait; the name changes only when it ends.
    dialog.StringList(7)->setCurrentIndex(127 - 47);
    EXPECT_TRUE(dialog.LabelTimer()->isActive());
    EXPECT_EQ(dialog.LabelTimer()->interval(), CCustTabDlg::kLabelDelayMs);
    EXPECT_EQ(dialog.TemplateLabel()->text(), QString());
    dialog.OnLabelTimer();
    EXPECT_FALSE(dialog.LabelTimer()->isActive());
    EXPECT_EQ(dialog.TemplateLabel()->text(), QStringLiteral("Seven string"));

    dialog.accept();
    EXPECT_EQ(tuning.count, 7);
    EXPECT_EQ(tuning.pitches[6], 47);
}

TEST_F(CustomTabDialog, SavedTemplatesReplaceShippedOnesAndLoadBack) {
    TTabTuning tuning;
    tuning.pitches[5] = 50;  // drop D on the lowest string
    tuning.count = 7;
    CCustTabDlg dialog(tuning, paths, Runner());
    dialog.OnInitDialog();

    // A blank name keeps the save dialog open; "Drop D 7" is written with underscores, in the user's copy only.
    answer = [](CDialog& shown) {
        auto& save = dynamic_cast<CCustTabSaveTemplateDlg&>(shown);
        EXPECT_EQ(save.NameBox()->count(), 2);
        save.NameBox()->setEditText(QStringLiteral("   "));
        save.accept();
        EXPECT_NE(save.result(), QDialog::Accepted);
        save.NameBox()->setEditText(QStringLiteral(" Drop D 7 "));
        return 1;
    };
    dialog.SaveButton()->click();
    EXPECT_EQ(Read(paths.userCopy), "Drop_D_7 7 76 71 67 62 57 50 64\n");
    EXPECT_EQ(dialog.TemplateLabel()->text(), QStringLiteral("Drop D 7"));

    // A user template named like a shipped one replaces it; the shipped copy is never written.
    answer = [](CDialog& shown) {
        dynamic_cast<CCustTabSaveTemplateDlg&>(shown).NameBox()->setEditText(QStringLiteral("Guitar"));
        return 1;
    };
    dialog.SaveButton()->click();
    EXPECT_EQ(Read(paths.userCopy), "Drop_D_7 7 76 71 67 62 57 50 64\nGuitar 7 76 71 67 62 57 50 64\n");
    EXPECT_EQ(Read(paths.programCopy), "Guitar 6 76 71 67 62 57 52\nSeven_string 7 76 71 67 62 57 52 47\n");

    // Loading: the list holds each name once; the chosen template fills the strings.
    answer = [](CDialog& shown) {
        auto& load = dynamic_cast<CCustTabLoadTemplateDlg&>(shown);
        EXPECT_EQ(load.List()->count(), 3);
        EXPECT_EQ(load.List()->currentText(), QStringLiteral("Drop D 7"));
        load.List()->setCurrentIndex(load.List()->findText(QStringLiteral("Seven string")));
        return 1;
    };
    dialog.LoadButton()->click();
    EXPECT_EQ(dialog.CountSpin()->value(), 7);
    EXPECT_EQ(dialog.StringList(6)->currentText().toStdString(), FormatNoteName(52));
    EXPECT_EQ(dialog.StringList(7)->currentText().toStdString(), FormatNoteName(47));
    EXPECT_EQ(dialog.TemplateLabel()->text(), QStringLiteral("Seven string"));
    dialog.reject();
}

// The percussion map dialog: a drag with the mouse links a drum, each tab keeps its edits, "Default" restores
// only its own tab, OK hands every tab back and Cancel none.
TEST(DrumSetDialogTest, TabsKeepTheirEditsOkHandsThemBackAndCancelDropsThem) {
    TDrumKeyMaps maps{};
    InitDrumKeyMaps(maps);
    const TDrumKeyMaps original = maps;
    const auto middle = [](const CDrumField& field) {
        return QPoint((field.left + field.right) / 2, (field.top + field.bottom) / 2);
    };
    const auto edit = [&](CDrumSetDlg& dialog) {
        CDrumStatic& picture = *dialog.Picture();
        CDrumMapEditor& editor = picture.Editor();
        // On the three-line tab: drum 56 dragged with the mouse onto position 3.
        EXPECT_EQ(dialog.Tabs()->currentIndex(), 2);
        const QPoint from = middle(*editor.DrumFieldOf(56));
        const QPoint to = middle(editor.PositionFields()[3]);
        QTest::mousePress(&picture, Qt::LeftButton, {}, from);
        QTest::mouseMove(&picture, to);
        QTest::mouseRelease(&picture, Qt::LeftButton, {}, to);
        EXPECT_EQ(editor.GetMap()[3], 56);
        // A right click on the linked position takes it off again, on a name changes nothing.
        QTest::mouseClick(&picture, Qt::RightButton, {}, middle(*editor.DrumFieldOf(56)));
        EXPECT_EQ(editor.GetMap()[3], 56);
        // The one-line tab, edited and restored by "Default", leaves the three-line edit alone.
        dialog.Tabs()->setCurrentIndex(0);
        EXPECT_EQ(editor.GetLineCount(), 1);
        editor.Link(0, 81);
        dialog.DefaultButton()->click();
        EXPECT_EQ(editor.GetMap()[0], GetDefaultDrumKeyMap(1)[0]);
        dialog.Tabs()->setCurrentIndex(1);
        editor.Link(24, 75);
        dialog.Tabs()->setCurrentIndex(2);
        EXPECT_EQ(editor.GetMap()[3], 56);
    };

    CDrumSetDlg cancelled(maps, 3);
    cancelled.OnInitDialog();
    edit(cancelled);
    cancelled.reject();
    EXPECT_EQ(maps, original);

    CDrumSetDlg accepted(maps, 3);
    accepted.OnInitDialog();
    edit(accepted);
    accepted.accept();
    EXPECT_EQ(maps[2 * kDrumMapSlots + 3], 56);
    EXPECT_EQ(maps[1 * kDrumMapSlots + 24], 75);
    EXPECT_EQ(maps[0], original[0]);

    // A line count outside 1..5 opens the nearest tab.
    CDrumSetDlg clamped(maps, 8);
    clamped.OnInitDialog();
    EXPECT_EQ(clamped.Tabs()->currentIndex(), 4);
}

}  // namespace
}  // namespace corv
