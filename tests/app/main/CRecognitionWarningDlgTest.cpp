/*
 * Shows the recognition warning modally once for each way of leaving it and compares what
 * DoModal() returns.
 */
#include "app/main/CRecognitionWarningDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace corv {
namespace {

// The dialog shows exactly the caller's texts; its first button answers 1, the second and the close box 2.
TEST(CRecognitionWarningDlgTest, ShowsTheCallersTextsAndAnswersWithItsButtons) {
    // Closing the window must give the same answer as the second button, so both rows expect 2.
    const struct {
        const char* how;
        int answer;
    } endings[] = {{"first", 1}, {"second", 2}, {"close box", 2}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        CRecognitionWarningDlg dialog;
        dialog.m_message = "This image was scanned at original 150 dpi.";
        dialog.m_first = "Rescan";
        dialog.m_second = "Continue";
        // Has to be queued before DoModal(), which blocks: the timer fires inside its event loop,
        // when the dialog is up. Capturing by reference works because DoModal() returns before
        // `dialog` and `ending` go out of scope.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(dialog.Message()->text(), QStringLiteral("This image was scanned at original 150 dpi."));
            EXPECT_EQ(dialog.FirstButton()->text(), QStringLiteral("Rescan"));
            EXPECT_EQ(dialog.SecondButton()->text(), QStringLiteral("Continue"));
            if (std::string(ending.how) == "first")
                dialog.FirstButton()->click();
            else if (std::string(ending.how) == "second")
                dialog.SecondButton()->click();
            else
                dialog.close();
        });
        EXPECT_EQ(dialog.DoModal(), ending.answer);
    }
}

}  // namespace
}  // namespace corv
