#include "app/main/CScanDlg.h"

#include "app/main/ScanDialogs.h"
#include "app/ui/CPreviewWnd.h"
#include "imaging/ScanAdvice.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

#include <gtest/gtest.h>

#include "app/main/ModalDialogScript.h"
#include "app/main/SaneTestBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdlib.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace corv {
namespace {

using test::ButtonOf;
using test::CMarkingScript;
using test::CModalScript;

void Press(QDialog& dialog, const char* button) {
    QAbstractButton* found = ButtonOf(dialog, button);
    ASSERT_TRUE(found) << button;
    found->click();
}

// Lets queued work run until `done` holds (or 20 seconds pass).
void ProcessUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

class CScanDlgTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::UseSaneTestBackend(); }
    void SetUp() override {
        DeclareAppProperties(properties, {});
        // No automatic preview or multi-page mode, cropping on; bit 9 belongs to someone else.
        properties.SetSettingDword(kSettingScanFlags, 0x10 | 0x200);
        properties.SetSettingInt(kSettingScanResolution, 150);
        properties.SetSettingInt(kSettingScanBrightness, 0);
        properties.SetSettingInt(kSettingScanBits, 8);
        SetDefaultScanSource("");
    }
    static std::function<void(CScanRequest&)> Picture(const char* picture) {
        return [picture](CScanRequest& request) { request.SetSourceOption("test-picture", picture); };
    }

    IPropertiesOwner properties;
};

TEST_F(CScanDlgTest, PrescanShowsTheWholeBedAt100Dpi) {
    CScanDlg dialog(properties);
    dialog.SetSourcePreparation(Picture("Grid"));
    dialog.Prescan();
    ASSERT_TRUE(dialog.HasPrescan());
    // The backend's bed is 200 mm square: 787 pixels at 100 dpi, reduced 4 times into 200 x 250.
    EXPECT_EQ(dialog.Preview()->ImageWidth(), 787);
    EXPECT_EQ(dialog.Preview()->Scale(), 4);
    EXPECT_EQ(dialog.Preview()->Thumbnail().width(), 196);
    EXPECT_FALSE(dialog.CropRect().IsEmpty()) << "cropping is on: the printed area is framed";
}

TEST_F(CScanDlgTest, ABlankPrescanOffersBlackAndWhiteAndScansAgain) {
    CScanDlg dialog(properties);
    dialog.SetSourcePreparation(Picture("Solid white"));
    QString firstTitle;
    CModalScript script({
        [&firstTitle](QDialog& blank) {
            firstTitle = blank.windowTitle();
            Press(blank, "Scan in B/W");
        },
        [](QDialog& blank) { Press(blank, "Cancel"); },
    });
    dialog.Prescan();
    ProcessUntil([&] { return script.Done() == 2 && !dialog.isVisible() && dialog.result() == QDialog::Rejected; });
    EXPECT_EQ(script.Done(), 2u) << "the page was prescanned again in black and white";
    EXPECT_EQ(firstTitle, QStringLiteral("No image detected"));
    EXPECT_EQ(properties.GetSettingInt(kSettingScanBits), 1);
    EXPECT_FALSE(dialog.HasPrescan()) << "no blank page is kept";
}

TEST_F(CScanDlgTest, ACropRectangleDrawnWithTheMouseIsTheFinalFrame) {
    CScanDlg dialog(properties);
    dialog.SetSourcePreparation(Picture("Grid"));
    dialog.show();
    dialog.Prescan();
    ASSERT_TRUE(dialog.HasPrescan());
    CPreviewWnd* preview = dialog.Preview();
    const QPoint origin = preview->DrawOrigin();
    // A new rectangle from (40, 30) to (120, 160) in thumbnail pixels.
    QTest::mousePress(preview, Qt::LeftButton, {}, origin + QPoint(40, 30));
    const QPoint corner = origin + QPoint(120, 160);
    QMouseEvent drag(QEvent::MouseMove, QPointF(corner), preview->mapToGlobal(corner), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(preview, &drag);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, corner);
    EXPECT_EQ(dialog.CropRect(), (CEdgeRect{40, 30, 120, 160}));
    // Grabbing its left side within the margin drags it, with the left-right cursor.
    QTest::mousePress(preview, Qt::LeftButton, {}, origin + QPoint(44, 90));
    EXPECT_EQ(preview->cursor().shape(), Qt::SizeHorCursor);
    const QPoint side = origin + QPoint(20, 90);
    QMouseEvent left(QEvent::MouseMove, QPointF(side), preview->mapToGlobal(side), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(preview, &left);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, side);
    EXPECT_EQ(dialog.CropRect(), (CEdgeRect{20, 30, 120, 160}));

    // A thumbnail pixel is 4 prescan pixels at 100 dpi.
    const CScanFrame frame = dialog.FinalFrame();
    EXPECT_NEAR(frame.left, 20 * 4 / 100.0, 0.03);
    EXPECT_NEAR(frame.top, 30 * 4 / 100.0, 0.03);
    EXPECT_NEAR(frame.right, 120 * 4 / 100.0, 0.03);
    EXPECT_NEAR(frame.bottom, 160 * 4 / 100.0, 0.03);

    // The final scan at 150 dpi. The backend sets the frame to whole millimetres, here outwards (20.3 mm to 20,
    // 121.9 mm to 122): the page is cut back to the rectangle.
    dialog.FinalScan();
    EXPECT_EQ(dialog.result(), 1);
    std::vector<std::unique_ptr<RasterImage>> pages = dialog.TakePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(GetImageWidth(*pages[0]), (frame.right - frame.left) * 150, 1.5);
    EXPECT_NEAR(GetImageHeight(*pages[0]), (frame.bottom - frame.top) * 150, 1.5);
}

TEST_F(CScanDlgTest, ARunOfTwoPagesEndsWithOneAndStoresTheSettings) {
    CScanDlg dialog(properties);
    dialog.SetSourcePreparation(Picture("Grid"));
    dialog.SetPages(2);
    CModalScript script({[](QDialog& next) { Press(next, "Next Page"); }});
    dialog.FinalScan();
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_NE(dialog.result(), 1) << "the run goes on";
    dialog.FinalScan();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.TakePages().size(), 2u);
    EXPECT_EQ(properties.GetSettingInt(kSettingScanResolution), 150);
    EXPECT_EQ(properties.GetSettingDword(kSettingScanFlags), 0x10u | 0x200u) << "other bits of 208 kept";
}

// The document feeder in multi-page mode: each press of Final Scan takes the next sheet and "Next Page" waits for
// the next press, until the feeder is empty. The backend's feeder holds ten sheets but starts full in every
// session, and each scan opens its own: the eleventh scan is told "no documents" as the scanner tells it.
// "Scanner not ready." answered with Cancel ends the run with 1, and the ten pages are handed over.
TEST_F(CScanDlgTest, AFeederRunEndsWhenTheFeederIsEmptyAndHandsOverItsPages) {
    properties.SetSettingDword(kSettingScanFlags, 0x10 | 0x100 | 0x200);
    CScanDlg dialog(properties);
    int sheets = 0;
    dialog.SetSourcePreparation([&sheets](CScanRequest& request) {
        request.SetSourceOption("source", "Automatic Document Feeder");
        request.SetSourceOption("test-picture", "Solid white");
        if (++sheets > 10)
            request.SetSourceOption("read-return-value", "SANE_STATUS_NO_DOCS");
    });
    std::vector<std::function<void(QDialog&)>> steps(10, [](QDialog& next) { Press(next, "Next Page"); });
    QString text;
    steps.push_back([&text](QDialog& box) {
        text = static_cast<QMessageBox&>(box).text();
        static_cast<QMessageBox&>(box).button(QMessageBox::Cancel)->click();
    });
    CMarkingScript script(std::move(steps));
    for (int press = 0; press < 11 && dialog.result() != 1; ++press)
        dialog.FinalScan();
    EXPECT_EQ(script.Done(), 11u) << "ten next-page questions in multi-page mode, then the empty feeder";
    EXPECT_EQ(text, QStringLiteral("Scanner not ready."));
    EXPECT_EQ(dialog.result(), 1) << "the pages scanned before the feeder ran out are kept";
    std::vector<std::unique_ptr<RasterImage>> pages = dialog.TakePages();
    ASSERT_EQ(pages.size(), 10u);
    for (const auto& page : pages)
        EXPECT_EQ(GetImageRow(*page, 10)[10], 0) << "white paper, held inverted";
    EXPECT_EQ(properties.GetSettingDword(kSettingScanFlags) & 0x100, 0x100u);
}

// Cancel pressed as soon as a slow final scan has started (while the scanner is still being opened, before the
// first line is read) stops that scan: no page, no "Scanner not ready.", and the dialog is left with 2.
TEST_F(CScanDlgTest, CancelPressedAsTheScanStartsStopsIt) {
    CScanDlg dialog(properties);
    dialog.SetSourcePreparation([](CScanRequest& request) {
        request.SetSourceOption("test-picture", "Grid");
        request.SetSourceNumber("read-delay", 1);
        request.SetSourceNumber("read-delay-duration", 50000);  // the whole bed takes seconds
    });
    bool messageShown = false;
    CModalScript script({[&messageShown](QDialog& box) {
        messageShown = true;
        box.reject();
    }});
    QTimer::singleShot(0, &dialog, [&dialog] { ButtonOf(dialog, "Cancel")->click(); });
    dialog.FinalScan();
    EXPECT_FALSE(messageShown) << "a cancelled scan is not a failure";
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_TRUE(dialog.TakePages().empty());
}

TEST_F(CScanDlgTest, AJamSaysScannerNotReadyWithRetry) {
    CScanDlg dialog(properties);
    dialog.SetSourcePreparation(
        [](CScanRequest& request) { request.SetSourceOption("read-return-value", "SANE_STATUS_JAMMED"); });
    QString text;
    bool retryOffered = false;
    CModalScript script({[&](QDialog& box) {
        text = static_cast<QMessageBox&>(box).text();
        retryOffered = static_cast<QMessageBox&>(box).button(QMessageBox::Retry) != nullptr;
        static_cast<QMessageBox&>(box).button(QMessageBox::Cancel)->click();
    }});
    dialog.FinalScan();
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_EQ(text, QStringLiteral("Scanner not ready."));
    EXPECT_TRUE(retryOffered);
    EXPECT_EQ(dialog.result(), 2) << "no page scanned: the dialog is left";
    EXPECT_TRUE(dialog.TakePages().empty());
}

}  // namespace
}  // namespace corv
