/*
 * Checks the image information dialog twice: driven directly on a page built in memory, and opened
 * by ShowImageInfo on a saved file. The first test fills the fields with UpdateData(false),
 * switches the unit buttons, and stores the unit with UpdateData(true). The second works from a
 * timer, because the modal dialog blocks its caller.
 */
#include "app/main/CImageInfoDlg.h"

#include "app/ui/CPreviewWnd.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

namespace corv {
namespace {

// The label must match exactly, including the spelling "Milimeter"; without a match the result is
// null.
QRadioButton* Unit(const QWidget& dialog, const char* text) {
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
        if (button->text() == QString::fromLatin1(text))
            return button;
    return nullptr;
}

TEST(CImageInfoDlgTest, ValuesFollowTheUnitWhichComesFromAndGoesToItsSetting) {
    IPropertiesOwner properties;
    DeclareAppProperties(properties, {});
    properties.SetSettingInt(CImageInfoDlg::kSettingUnit, 2);
    RasterImage page;
    // The row count comes first: this page is 3508 high and 2480 wide.
    ASSERT_EQ(CreateImage(page, 3508, 2480, IMG_BILEVEL), kRasterOk);
    SetPelsPerMeterX(page, 7800);
    SetPelsPerMeterY(page, 11811);

    CImageInfoDlg dialog(properties);
    dialog.SetImage(&page);
    dialog.SetFileInfo("/home/ann/scans/Song.tif", 3);
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_TRUE(Unit(dialog, "Milimeter")->isChecked());
    EXPECT_EQ(dialog.FieldText("folder"), "/home/ann/scans");
    EXPECT_EQ(dialog.FieldText("title"), "Song");
    EXPECT_EQ(dialog.FieldText("type"), "TIF");
    EXPECT_EQ(dialog.FieldText("page"), "3");
    // 7800 pixels per metre are 7.8 per millimetre, shown as 8. For the height, 3508 rows at 11811
    // per metre give 0.297 m, shown as 297.
    EXPECT_EQ(dialog.FieldText("xres"), "8");
    EXPECT_EQ(dialog.FieldText("resunit"), "dpmm");
    EXPECT_EQ(dialog.FieldText("height"), "297");

    Unit(dialog, "Pixel")->setChecked(true);
    // In pixel mode the resolution is still per inch: 7800 * 0.0254 = 198.12, shown as 198.
    EXPECT_EQ(dialog.FieldText("xres"), "198");
    EXPECT_EQ(dialog.FieldText("width"), "2480");
    EXPECT_EQ(dialog.FieldText("sizeunit"), "pixels");
    EXPECT_EQ(dialog.FieldText("bits"), "1");
    EXPECT_TRUE(dialog.Preview()->HasThumbnail());
    Unit(dialog, "Inch")->setChecked(true);
    // 2480 / 7800 is 0.318 m, or 12.52 inches, shown with one decimal.
    EXPECT_EQ(dialog.FieldText("width"), "12.5");
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(properties.GetSettingInt(CImageInfoDlg::kSettingUnit), 1);
}

TEST(CImageInfoDlgTest, AGrayPageIsShownAsItsBilevelCopyWithItsOwnBits) {
    IPropertiesOwner properties;
    DeclareAppProperties(properties, {});
    test::CTempFolder folder;
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 120, 90, IMG_GRAY8), kRasterOk);
    // A checkerboard of 10-pixel blocks that starts light (220) at the top left, so thumbnail
    // pixel (0, 0) has to come out white.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 90; ++x)
            GetImageRow(gray, y)[x] = (x / 10 + y / 10) % 2 != 0 ? 30 : 220;
    SetDpiX(gray, 150);
    SetDpiY(gray, 150);
    const auto path = folder / "gray.tif";
    ASSERT_EQ(SaveImagePage(path, gray, 40), kRasterOk);

    int shown = 0;
    QTimer timer;
    timer.setInterval(10);
    // Ticks without an active image dialog do nothing. Rejecting the dialog ends the modal loop,
    // so each opened dialog is counted once.
    QObject::connect(&timer, &QTimer::timeout, [&shown] {
        auto* dialog = dynamic_cast<CImageInfoDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        ++shown;
        EXPECT_EQ(dialog->FieldText("bits"), "8");
        EXPECT_EQ(dialog->FieldText("type"), "TIF");
        EXPECT_EQ(dialog->FieldText("page"), "1");
        EXPECT_EQ(dialog->FieldText("width"), "90");
        EXPECT_TRUE(dialog->Preview()->HasThumbnail());
        const QImage& thumbnail = dialog->Preview()->Thumbnail();
        // Black and white only: the square law gives the darkest block black and blocks without ink white.
        EXPECT_EQ(thumbnail.pixelColor(0, 0).value(), 255);
        dialog->reject();
    });
    timer.start();
    ShowImageInfo(path.string(), 0, properties);
    EXPECT_EQ(shown, 1);
    // The file holds one page, so index 1 does not exist. The timer is still running and would
    // count a dialog opened by either of these calls.
    ShowImageInfo(path.string(), 1, properties);
    ShowImageInfo((folder / "missing.tif").string(), 0, properties);
    EXPECT_EQ(shown, 1) << "no page, no dialog";
}

}  // namespace
}  // namespace corv
