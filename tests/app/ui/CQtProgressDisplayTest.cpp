/*
 * Runs progress tasks against the real Qt display and checks when its window appears, how closing
 * it reaches the work, and that it shows the entries' texts. The work runs beside the event loop
 * that Run keeps going, so timers set up before Run can play the user or inspect the window
 * meanwhile. Run returns the value the work returned.
 */
#include "app/ui/CQtProgressDisplay.h"

#include "progress/CMultithreadProgressDlg.h"
#include "progress/CProgressTask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <thread>

namespace corv {
namespace {

TEST(CQtProgressDisplayTest, ShortWorkNeverShowsTheWindow) {
    CQtProgressDisplay display;
    CProgressTask task(
        [](CProgressTask& t, void*) {
            t.PushStage(3);
            t.Step(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return 9;
        },
        nullptr, &display);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(task.Run(), 9);
    EXPECT_FALSE(display.LastRunShowedWindow());
    // The limit leaves ample room over the 50 ms of work, yet is short enough to notice a Run that
    // waits on after the work has ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450))
        << "the window closes when the work ends, not at its next tick";
}

TEST(CQtProgressDisplayTest, LongWorkShowsTheWindowAndCancelReachesTheWorker) {
    CQtProgressDisplay display;
    CProgressTask task(
        [](CProgressTask& t, void*) {
            t.SetText("Page 1");
            // Cancelling is the only way out of this loop, so Run can return only after the
            // window's closing has reached the worker.
            while (!t.IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return -1;
        },
        nullptr, &display);
    // The user presses Escape on the window once it is up.
    QTimer user;
    user.setInterval(100);
    QObject::connect(&user, &QTimer::timeout, [] {
        // The window belongs to the display and is found by its title, whose leading space is part
        // of the match. The timer repeats, as the window is not up at the first ticks.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == QStringLiteral(" Please Wait"))
                window->close();
    });
    user.start();
    EXPECT_EQ(task.Run(), -1);
    EXPECT_TRUE(display.LastRunShowedWindow());
}

TEST(CQtProgressDisplayTest, MultithreadRunShowsItsEntries) {
    CQtProgressDisplay display;
    // Set by the timer in the event loop and read by the coordinator at work, hence atomic.
    std::atomic<bool> sawEntry{false};
    CMultithreadProgressDlg dialog(
        2, 2,
        [&sawEntry](CMultithreadProgressDlg& d, void*) {
            d.Task(0).SetText("first");
            // The coordinator keeps working until the window has shown the entry (at most five seconds).
            for (int i = 0; i < 500 && !sawEntry; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            d.SetCompletedUnits(2);
            return 3;
        },
        nullptr, &display);
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QLabel* label : window->findChildren<QLabel*>())
                if (label->text() == QStringLiteral("first"))
                    sawEntry = true;
    });
    look.start();
    EXPECT_EQ(dialog.Run(), 3);
    EXPECT_TRUE(sawEntry);
}

}  // namespace
}  // namespace corv
