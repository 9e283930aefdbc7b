// The Tempo dialog's controls, offscreen: a base-note change keeps the speed, typed and slid values are held to
// 30..200, the slider follows the typed value to the nearest ten, and the preview shows what OK returns.

#include "app/main/CTempoDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace corv {
namespace {

// Default values open as a quarter at 120. Changing the base note converts the beats so that the
// music keeps its pace, then holds the result to the range.
TEST(CTempoDlgTest, ABaseNoteChangeKeepsTheSpeedWithinTheRange) {
    struct TCase {
        const char* row;
        int beats;
        int unit;
        int dots;
    };
    // 120 quarters are 240 eighths, held to 200; they are 60 halves, or 120 / 1.5 = 80 dotted
    // quarters. `unit` is 3 for a half, 4 for a quarter and 5 for an eighth.
    for (const TCase& c : {TCase{"eighth", 200, 5, 0}, TCase{"half", 60, 3, 0}, TCase{"dotted quarter", 80, 4, 1}}) {
        CTempoValues values;
        CTempoDlg dialog(values);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.BaseNoteBox()->currentText(), QStringLiteral("quarter"));
        EXPECT_EQ(dialog.TempoEdit()->text(), QStringLiteral("120"));
        dialog.BaseNoteBox()->setCurrentIndex(dialog.BaseNoteBox()->findText(QString::fromLatin1(c.row)));
        EXPECT_EQ(dialog.TempoEdit()->text(), QString::number(c.beats)) << c.row;
        EXPECT_EQ(dialog.Preview()->BeatsPerMinute(), c.beats) << c.row;
        dialog.accept();
        EXPECT_EQ(values.beatsPerMinute, c.beats) << c.row;
        EXPECT_EQ(values.beatUnit, c.unit) << c.row;
        EXPECT_EQ(values.dots, c.dots) << c.row;
    }
}

TEST(CTempoDlgTest, TypedAndSlidValuesAreHeldToTheRange) {
    struct TCase {
        const char* typed;
        int beats;
        int slider;
    };
    // The slider counts tens: 74 rounds down to 7 and 75 up to 8, while the returned tempo keeps
    // the exact 74 or 75. Empty text counts as the lowest tempo, 30.
    for (const TCase& c :
         {TCase{"25", 30, 3}, TCase{"250", 200, 20}, TCase{"", 30, 3}, TCase{"74", 74, 7}, TCase{"75", 75, 8}}) {
        CTempoValues values;
        CTempoDlg dialog(values);
        dialog.OnInitDialog();
        dialog.TempoEdit()->clear();
        QTest::keyClicks(dialog.TempoEdit(), QString::fromLatin1(c.typed));
        // keyClicks() sends no key for an empty string, so the signal of an edit is emitted by
        // hand.
        if (*c.typed == '\0')
            emit dialog.TempoEdit()->textEdited(QString());
        EXPECT_EQ(dialog.Slider()->value(), c.slider) << c.typed;
        dialog.accept();
        EXPECT_EQ(values.beatsPerMinute, c.beats) << c.typed;
    }
    // The other direction: a slider step of 7 writes 70 into the edit.
    CTempoValues values;
    CTempoDlg dialog(values);
    dialog.OnInitDialog();
    dialog.Slider()->setValue(7);
    EXPECT_EQ(dialog.TempoEdit()->text(), QStringLiteral("70"));
    dialog.Slider()->setValue(3);
    EXPECT_EQ(dialog.TempoEdit()->text(), QStringLiteral("30"));
}

// No base note row stands for two dots, so the dialog falls back to the plain quarter. The 90
// beats are taken over as they are, without conversion.
TEST(CTempoDlgTest, AUnitWithTwoDotsShowsAQuarterAndReturnsNoDots) {
    CTempoValues values;
    values.dots = 2;
    values.beatsPerMinute = 90;
    CTempoDlg dialog(values);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.BaseNoteBox()->currentText(), QStringLiteral("quarter"));
    dialog.accept();
    EXPECT_EQ(values.dots, 0);
    EXPECT_EQ(values.beatUnit, 4);
    EXPECT_EQ(values.beatsPerMinute, 90);
}

// OnInitDialog() is left out on purpose here. OK must then write nothing back, so even the 250
// beyond the range stays as it was.
TEST(CTempoDlgTest, OkBeforeTheDialogIsSetUpKeepsItOpenAndTheValues) {
    CTempoValues values;
    values.beatUnit = 3;
    values.beatsPerMinute = 250;
    CTempoDlg dialog(values);
    EXPECT_FALSE(dialog.SyncBaseNote(true));
    dialog.OnOK();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(values.beatUnit, 3);
    EXPECT_EQ(values.beatsPerMinute, 250);
}

}  // namespace
}  // namespace corv
