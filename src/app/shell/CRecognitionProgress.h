#pragma once
// What a recognition run in the program reports and asks: each worker's page and its steps go into one entry of
// the multi-thread progress window, finished pages into its overall bar, and the window's Cancel stops the run.
// The run's questions (a low resolution, a rescale, a page that failed) become OK / Cancel boxes asked on the UI
// thread while the asking worker waits. A local object of the document's recognition, living as long as the run.

#include <functional>
#include <string>
#include <vector>

#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"

namespace corv {

class CMultithreadProgressDlg;
class IUiThreadServices;

class CRecognitionProgress : public IRecognitionProgress, public IRecognitionQuestions {
public:
    // The warning window of the low-resolution and rescale questions, run on the UI thread: 1 for its first
    // button, 2 for its second; 0 when it cannot ask.
    using TWarning = std::function<int(const std::string& text, const std::string& first, const std::string& second)>;

    // Both must outlive this object. Without `warning` every question is an OK / Cancel box.
    CRecognitionProgress(CMultithreadProgressDlg& dialog, IUiThreadServices& ui, TWarning warning = {});

    // IRecognitionProgress: called by the run's workers under the run's lock.
    void SetEntryText(int worker, const std::string& caption) override;
    void PagesDone(int done, int total) override;
    // One unit of work, the clock from now, entry 0 saying the recognition is being finished.
    void BeginFinishing() override;
    bool IsCancelled() const override;
    void StepDone(int worker, int step, int steps) override;

    // IRecognitionQuestions. In the warning window the first button rescans (rescales), the second continues
    // (does not rescale). In a box, OK goes on as the text asks; Cancel rescans, does not rescale or stops the run.
    // Without a window to ask (the program is closing) a page is taken as it is and a failed page stops the run.
    LowResolutionChoice AskLowResolution(const std::string& text) override;
    RescaleChoice AskRescale(const std::string& text) override;
    PageFailedChoice AskPageFailed(const std::string& text) override;

private:
    int Ask(const std::string& text);
    // The warning window with the two buttons' captions (string ids); 0 when there is none.
    int Warn(const std::string& text, int firstId, int secondId);

    CMultithreadProgressDlg& m_dialog;
    IUiThreadServices& m_ui;
    TWarning m_warning;
    std::vector<int> m_entrySteps;  // the step count each entry's stage was divided into; 0 before the first step
};

}  // namespace corv
