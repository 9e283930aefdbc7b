/*
 * Passes a recognition run's progress to the multi-thread progress window and its questions to the
 * UI thread. Workers report by entry index, and m_entrySteps remembers how each entry's bar is
 * divided, so that steps can arrive one at a time. Low-resolution and rescale questions try the
 * warning window first and fall back to an OK / Cancel box when it gives 0; a failed page goes
 * straight to the box.
 */
#include "app/shell/CRecognitionProgress.h"

#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"
#include "progress/CMultithreadProgressDlg.h"
#include "progress/IUiThreadServices.h"

namespace corv {

namespace {

constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kFirstButton = 1;
constexpr int kStrRescale = 382;
constexpr int kStrDoNotRescale = 383;
constexpr int kStrRescan = 385;
constexpr int kStrContinue = 386;

// Runs the warning window on the UI thread for a worker.
class CWarningDialog : public IModalDialog {
public:
    // Copies the captions but keeps references to the callback and the text, so both must outlive
    // the dialog. Warn holds them until the modal run returns.
    CWarningDialog(const CRecognitionProgress::TWarning& warning, const std::string& text, int firstId, int secondId)
        : m_warning(warning), m_text(text), m_first(GetString(firstId)), m_second(GetString(secondId)) {}
    int DoModal() override { return m_warning(m_text, m_first, m_second); }

private:
    const CRecognitionProgress::TWarning& m_warning;
    const std::string& m_text;
    std::string m_first;
    std::string m_second;
};

}  // namespace

// The step counts are sized once, from the entries the dialog has now, while later index checks
// ask the dialog again. Its entries must therefore exist before this object is made, and not grow
// afterwards.
CRecognitionProgress::CRecognitionProgress(CMultithreadProgressDlg& dialog, IUiThreadServices& ui, TWarning warning)
    : m_dialog(dialog),
      m_ui(ui),
      m_warning(std::move(warning)),
      m_entrySteps(static_cast<std::size_t>(dialog.GetEntryCount()), 0) {}

void CRecognitionProgress::SetEntryText(int worker, const std::string& caption) {
    if (worker < 0 || worker >= m_dialog.GetEntryCount())
        return;
    m_dialog.SelectEntry(worker);
    m_dialog.Task(worker).SetText(caption);
    // A new page starts undivided, so its first StepDone pushes a stage even if the page before
    // had the same number of steps.
    m_entrySteps[static_cast<std::size_t>(worker)] = 0;
}

void CRecognitionProgress::PagesDone(int done, int total) {
    m_dialog.SetTotalUnits(total);
    m_dialog.SetCompletedUnits(done);
}

void CRecognitionProgress::BeginFinishing() {
    m_dialog.SetTotalUnits(1);
    m_dialog.RestartClock();
    if (m_dialog.GetEntryCount() > 0)
        m_dialog.SelectEntry(0);
    m_dialog.SetTextId(kStrRecognitionFinishing);
}

bool CRecognitionProgress::IsCancelled() const {
    return m_dialog.IsCancelled();
}

void CRecognitionProgress::StepDone(int worker, int step, int steps) {
    if (worker < 0 || worker >= m_dialog.GetEntryCount() || steps < 1)
        return;
    CProgressTask& task = m_dialog.Task(worker);
    int& divided = m_entrySteps[static_cast<std::size_t>(worker)];
    // Divides the entry only when the count changes. With 5 steps, the first report pushes a stage
    // of 5 and the next ones just move within it; pushing each time would nest stage in stage.
    if (divided != steps) {
        task.PushStage(steps);
        divided = steps;
    }
    task.SetStep(step);
}

int CRecognitionProgress::Ask(const std::string& text) {
    return m_ui.UiThreadMessageBox(text, std::string(GetString(kStrAppTitle)));
}

int CRecognitionProgress::Warn(const std::string& text, int firstId, int secondId) {
    // Calling an empty std::function throws, so a missing window is reported as 0, which sends the
    // caller to the box.
    if (!m_warning)
        return 0;
    CWarningDialog dialog(m_warning, text, firstId, secondId);
    return m_ui.UiThreadRunDialog(dialog);
}

LowResolutionChoice CRecognitionProgress::AskLowResolution(const std::string& text) {
    if (const int answer = Warn(text, kStrRescan, kStrContinue); answer != 0)
        return answer == kFirstButton ? LowResolutionChoice::Rescan : LowResolutionChoice::Continue;
    // In the box Cancel is what rescans, the reverse of the window, where the first button does.
    // Testing for Cancel makes any other answer continue with the page.
    return Ask(text) == kAnswerCancel ? LowResolutionChoice::Rescan : LowResolutionChoice::Continue;
}

RescaleChoice CRecognitionProgress::AskRescale(const std::string& text) {
    if (const int answer = Warn(text, kStrRescale, kStrDoNotRescale); answer != 0)
        return answer == kFirstButton ? RescaleChoice::Rescale : RescaleChoice::DoNotRescale;
    return Ask(text) == kAnswerOk ? RescaleChoice::Rescale : RescaleChoice::DoNotRescale;
}

PageFailedChoice CRecognitionProgress::AskPageFailed(const std::string& text) {
    // Only an explicit OK goes on; an answer of any other value stops the run.
    return Ask(text) == kAnswerOk ? PageFailedChoice::Continue : PageFailedChoice::Cancel;
}

}  // namespace corv
