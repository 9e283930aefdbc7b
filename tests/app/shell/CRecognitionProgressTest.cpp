#include "app/shell/CRecognitionProgress.h"

#include "progress/CMultithreadProgressDlg.h"
#include "progress/IUiThreadServices.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace corv {
namespace {

// The UI thread as the run's questions see it: every box is answered with `answer`.
class CAnsweringUi : public IUiThreadServices {
public:
    // With runsDialogs off the dialog is not run and the result is 0; with it on the dialog runs
    // on the calling thread, which can be the worker.
    int UiThreadRunDialog(IModalDialog& dialog) override { return runsDialogs ? dialog.DoModal() : 0; }
    int UiThreadMessageBox(const std::string& text, const std::string&) override {
        // Texts are kept in call order, so comparing the list checks the order of the questions as
        // well as their wording.
        asked.push_back(text);
        return answer;
    }
    int UiThreadMessageBoxIds(int, int) override { return 0; }
    int answer = 1;
    bool runsDialogs = false;
    std::vector<std::string> asked;
};

TEST(CRecognitionProgressTest, QuestionsAreOkCancelBoxesAndNoWindowStopsAFailedRun) {
    // The same number is read differently by each question. For 0, low resolution goes on as it
    // does for OK, while rescaling and a failed page take the same choice as for Cancel.
    const struct {
        const char* name;
        int answer;  // 1 OK, 2 Cancel, 0 no UI to ask
        LowResolutionChoice lowResolution;
        RescaleChoice rescale;
        PageFailedChoice pageFailed;
    } cases[] = {
        {"OK", 1, LowResolutionChoice::Continue, RescaleChoice::Rescale, PageFailedChoice::Continue},
        {"Cancel", 2, LowResolutionChoice::Rescan, RescaleChoice::DoNotRescale, PageFailedChoice::Cancel},
        {"closing", 0, LowResolutionChoice::Continue, RescaleChoice::DoNotRescale, PageFailedChoice::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMultithreadProgressDlg dialog(2, 3, {}, nullptr);
        CAnsweringUi ui;
        ui.answer = c.answer;
        // No warning callback is passed, so all three questions reach the message box.
        CRecognitionProgress progress(dialog, ui);
        EXPECT_EQ(progress.AskLowResolution("low"), c.lowResolution);
        EXPECT_EQ(progress.AskRescale("rescale"), c.rescale);
        EXPECT_EQ(progress.AskPageFailed("failed"), c.pageFailed);
        EXPECT_EQ(ui.asked, (std::vector<std::string>{"low", "rescale", "failed"}));
    }
}

// The low-resolution and rescale questions go to the warning window with their own buttons, asked from a worker;
// a window that cannot ask leaves the question to the box. A failed page is always a box.
TEST(CRecognitionProgressTest, TheWarningWindowAsksWithItsButtonsFromAWorker) {
    // The window's first button for low resolution is Rescan, so 1 from the window means Rescan
    // while 1 from the box means Continue. In the last row the window gives 0 and the box's
    // default answer of 1 decides, hence Continue and Rescale.
    const struct {
        int warningAnswer;  // 1 first button, 2 second, 0 no window
        LowResolutionChoice lowResolution;
        RescaleChoice rescale;
        std::vector<std::string> boxes;
    } cases[] = {
        {1, LowResolutionChoice::Rescan, RescaleChoice::Rescale, {"failed"}},
        {2, LowResolutionChoice::Continue, RescaleChoice::DoNotRescale, {"failed"}},
        {0, LowResolutionChoice::Continue, RescaleChoice::Rescale, {"low", "rescale", "failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warningAnswer);
        CMultithreadProgressDlg dialog(2, 3, {}, nullptr);
        CAnsweringUi ui;
        ui.runsDialogs = true;
        std::vector<std::string> warnings;
        CRecognitionProgress progress(
            dialog, ui, [&](const std::string& text, const std::string& first, const std::string& second) {
                // Recorded before answering, so the expected warnings are the same even in the row
                // where the window returns 0.
                warnings.push_back(text + ": " + first + " | " + second);
                return c.warningAnswer;
            });
        LowResolutionChoice lowResolution{};
        RescaleChoice rescale{};
        std::thread worker([&] {
            lowResolution = progress.AskLowResolution("low");
            rescale = progress.AskRescale("rescale");
            progress.AskPageFailed("failed");
        });
        // The join must come before the checks: the worker writes the choices and both lists
        // without a lock.
        worker.join();
        EXPECT_EQ(lowResolution, c.lowResolution);
        EXPECT_EQ(rescale, c.rescale);
        EXPECT_EQ(warnings, (std::vector<std::string>{"low: Rescan | Continue",
                                                      "rescale: OK. Rescale image | Do not rescale image"}));
        EXPECT_EQ(ui.asked, c.boxes);
    }
}

TEST(CRecognitionProgressTest, EachWorkerHasItsEntryAndCancelReachesTheRun) {
    // The dialog has entries 0 and 1 here; the calls for workers 7 and -1 must be ignored without
    // touching either of them.
    CMultithreadProgressDlg dialog(2, 0, {}, nullptr);
    CAnsweringUi ui;
    CRecognitionProgress progress(dialog, ui);
    progress.SetEntryText(1, "p1.tif, p. 2");
    progress.StepDone(1, 2, 4);
    progress.SetEntryText(7, "no such worker");
    progress.StepDone(-1, 1, 4);
    EXPECT_EQ(dialog.EntryText(1), "p1.tif, p. 2");
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(1), 0.5);
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(0), 0.0);
    progress.PagesDone(1, 2);
    // One page of two gives 0.5, and the entry standing at 2 of 4 steps adds 0.5 / 2, so the
    // overall position is 0.75.
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 0.5 + 0.5 / 2);
    // A new page of the worker starts its entry again.
    progress.SetEntryText(1, "p1.tif, p. 3");
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(1), 0.0);
    // The last phase: one unit, the clock from now, the message in the window.
    const auto pagesStarted = dialog.StartTime();
    // Moves entry 0 to one half, so that finding it at 0 after BeginFinishing shows a real reset.
    progress.StepDone(0, 1, 2);
    progress.BeginFinishing();
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 0.0);
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(0), 0.0);
    // Two clock readings can be equal, so the new start time is only required not to be earlier.
    EXPECT_GE(dialog.StartTime(), pagesStarted);
    EXPECT_EQ(dialog.StatusText(), "Recognition postprocessing, please wait...");

    EXPECT_FALSE(progress.IsCancelled());
    dialog.RequestCancel();
    EXPECT_TRUE(progress.IsCancelled());
}

}  // namespace
}  // namespace corv
