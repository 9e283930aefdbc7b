/*
 * Exercises the threshold dialog directly, through the static AskThreshold() and from a worker
 * thread. Because a modal dialog blocks its caller, each test first registers an action with
 * WhenShown() and then opens the dialog; the action runs inside the modal loop and ends it. The
 * results are checked after the call returns. The worker test also needs the main thread to keep
 * processing events, since the dialog is shown there.
 */
#include "app/main/CThresholdDlg.h"

#include "progress/CUiRequestQueue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>

namespace corv {
namespace {

// Recognizes the label by its trailing percent sign, so it finds it only once a percentage is
// displayed.
QLabel* PercentLabel(const QWidget& dialog) {
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().endsWith(QLatin1Char('%')))
            return label;
    return nullptr;
}

// Does `action` to the threshold dialog as soon as it is shown modally.
void WhenShown(std::function<void(CThresholdDlg&)> action) {
    // Outlives this function, which is why the lambda holds copies of the pointer and the action.
    // It deletes itself after its one use.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = dynamic_cast<CThresholdDlg*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, so that events processed by the action can't start
            // it a second time.
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        }
    });
    timer->start();
}

TEST(CThresholdDlgTest, PercentFollowsTheSlider) {
    CThresholdDlg dialog;
    dialog.SetThreshold(255);
    ASSERT_TRUE(dialog.UpdateData(false));
    QLabel* percent = PercentLabel(dialog);
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->text(), QStringLiteral("100%"));
    auto* slider = dialog.findChild<QSlider*>();
    slider->setValue(128);
    // 128 of 255 is 50.2 percent, shown as 50.
    EXPECT_EQ(percent->text(), QStringLiteral("50%"));
    EXPECT_EQ(slider->maximum(), 255);
}

TEST(CThresholdDlgTest, AskedThresholdIsTheChosenOneOnlyAfterOk) {
    WhenShown([](CThresholdDlg& dialog) { dialog.reject(); });
    EXPECT_EQ(CThresholdDlg::AskThreshold(120), 120) << "cancelled";
    WhenShown([](CThresholdDlg& dialog) {
        EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isVisible()) << "no all-pages box for a plain question";
        dialog.findChild<QSlider*>()->setValue(200);
        dialog.accept();
    });
    EXPECT_EQ(CThresholdDlg::AskThreshold(120), 200);
    // Preview closes the dialog too, but the 10 set on the slider is dropped and the proposed 120
    // comes back.
    WhenShown([](CThresholdDlg& dialog) {
        dialog.findChild<QSlider*>()->setValue(10);
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Preview"))
                button->click();
    });
    EXPECT_EQ(CThresholdDlg::AskThreshold(120), 120) << "Preview is no answer to the question";
}

TEST(CThresholdDlgTest, PreviewEndsTheDialogAndTheNextOneOpensWhereItStood) {
    CThresholdDlg first;
    WhenShown([](CThresholdDlg& dialog) {
        dialog.move(140, 90);
        dialog.findChild<QSlider*>()->setValue(99);
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Preview"))
                button->click();
    });
    EXPECT_EQ(first.DoModal(), CThresholdDlg::kPreview);
    EXPECT_EQ(first.Threshold(), 99);
    EXPECT_TRUE(first.ApplyToAllPages());
    // Read after the dialog has closed: the rectangle outlives the window so that the next dialog
    // can take it over.
    const QRect where = first.WindowRect();
    EXPECT_GT(where.width(), 0);

    CThresholdDlg second;
    second.SetWindowRect(where);
    second.SetThreshold(first.Threshold());
    QRect shownAt;
    WhenShown([&](CThresholdDlg& dialog) {
        shownAt = dialog.geometry();
        dialog.reject();
    });
    // 2 is the answer of a rejected dialog, distinct from kPreview.
    EXPECT_EQ(second.DoModal(), 2);
    EXPECT_EQ(shownAt, where);
}

// Gives the queue the message boxes it requires and answers 1 without showing anything.
class CNoBoxes : public IUiMessageBoxes {
public:
    int OkCancelBox(const std::string&, const std::string&) override { return 1; }
};

TEST(CThresholdDlgTest, AWorkerAsksThroughTheUiThreadAndWaits) {
    CNoBoxes boxes;
    // Each job is posted to the application object's thread with a zero timer, so a request made
    // by the worker runs on the UI thread.
    CUiRequestQueue queue([](std::function<void()> job) { QTimer::singleShot(0, qApp, std::move(job)); }, boxes);
    CThresholdQuestion question(queue, nullptr);
    WhenShown([](CThresholdDlg& dialog) {
        dialog.findChild<QSlider*>()->setValue(77);
        dialog.accept();
    });
    std::future<int> answer = std::async(std::launch::async, [&] { return question.AskThreshold(120); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The worker blocks in AskThreshold() until the dialog is answered, so this thread must keep
    // processing events meanwhile. The 20-second limit turns a hang into a failure.
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until)
        QApplication::processEvents();
    // Checked before get(), which would otherwise wait without a limit.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 77);
    // With the queue closed the question returns its proposal at once, even when asked from this
    // thread.
    queue.Close();
    EXPECT_EQ(question.AskThreshold(120), 120) << "no UI thread left: the proposal stands";
}

}  // namespace
}  // namespace corv
