/*
 * Checks how a worker thread's question reaches the UI thread and how its answer returns, and that
 * an exception in an event handler does not stop the event loop. The queue posts a job to Qt, the
 * job asks the message boxes, and a script answers in place of a user. The worker blocks
 * meanwhile, so the test thread must either pump events or close the queue before it joins the
 * worker.
 */
#include "app/ui/CMessageBoxes.h"
#include "app/ui/CQtApplication.h"
#include "app/ui/IDialogScript.h"
#include "progress/CUiRequestQueue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace corv {
namespace {

// Plays the user: it records each message text and gives a preset answer, so no real box opens.
class CScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        texts.push_back(text);
        return answer;
    }
    int CheckedMessageBox(const std::string& text, int& check) override {
        texts.push_back(text);
        check = 1;
        return 1;
    }
    std::optional<std::string> SaveFileName(const std::string&, int&) override { return {}; }
    std::optional<std::string> OpenFileName() override { return {}; }
    bool NewDocumentDialog() override { return false; }
    std::vector<std::string> texts;
    int answer = 2;
};

std::function<void(std::function<void()>)> PostToQt() {
    // A queued call runs later in the application object's thread, even when a worker posts it.
    return [](std::function<void()> job) { QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection); };
}

TEST(CUiThreadServicesTest, WorkerQuestionIsAnsweredByTheUiThreadsEventLoop) {
    CScript script;
    CMessageBoxes boxes;
    boxes.SetScript(&script);
    CUiRequestQueue queue(PostToQt(), boxes);
    // No answer is -1 here, so it marks a question still open; atomic because two threads use it.
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = queue.UiThreadMessageBox("Keep going?", "Recognition"); });
    QElapsedTimer timer;
    timer.start();
    while (answer == -1 && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, 2);
    ASSERT_EQ(script.texts.size(), 1u);
    EXPECT_EQ(script.texts[0], "Keep going?");
}

TEST(CUiThreadServicesTest, WorkerNeverWaitsForAClosingUiThread) {
    CScript script;
    CMessageBoxes boxes;
    boxes.SetScript(&script);
    // Held by pointer so that it can be destroyed while its posted job still waits in Qt's event
    // queue.
    auto queue = std::make_unique<CUiRequestQueue>(PostToQt(), boxes);
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = queue->UiThreadMessageBoxIds(35, 0); });
    // Gives the worker time to post its question; no events run here, so it stays unanswered.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue->Close();  // the UI thread shuts down without running its queue
    worker.join();
    EXPECT_EQ(answer, 0);
    // Only after the join, because the worker calls into the queue.
    queue.reset();
    QCoreApplication::processEvents();  // the stale request finds nothing to do
    EXPECT_TRUE(script.texts.empty());
}

// Throws on its first user event and handles the later ones, counting both kinds.
class CThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++seen;
            if (seen == 1)
                throw std::runtime_error("handler fault");
            return true;
        }
        return QObject::event(e);
    }
    int seen = 0;
};

TEST(CUiThreadServicesTest, ExceptionInAHandlerShowsTheCriticalTextOnceAndTheLoopGoesOn) {
    auto* app = dynamic_cast<CQtApplication*>(qApp);
    if (app == nullptr)
        GTEST_SKIP() << "the test program's application is not ours";
    std::vector<std::string> shown;
    app->SetCriticalErrorHandler([&](const std::string& text) { shown.push_back(text); });
    CThrowingObject target;
    // The first event throws; the second is counted only if the loop survives that. Qt owns posted
    // events.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The handler refers to a local vector, so it is removed before that vector goes.
    app->SetCriticalErrorHandler({});
    EXPECT_EQ(target.seen, 2);
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(shown[0].rfind("A critical error has occurred.", 0), 0u);
}

}  // namespace
}  // namespace corv
