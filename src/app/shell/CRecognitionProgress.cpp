#include "app/shell/CRecognitionProgress.h"

#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"
#include "progress/CMultithreadProgressDlg.h"
#include "progress/IUiThreadServices.h"

namespace corv {

namespace {

constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;

}  // namespace

CRecognitionProgress::CRecognitionProgress(CMultithreadProgressDlg& dialog, IUiThreadServices& ui)
    : m_dialog(dialog), m_ui(ui), m_entrySteps(static_cast<std::size_t>(dialog.GetEntryCount()), 0) {}

void CRecognitionProgress::SetEntryText(int worker, const std::string& caption) {
    if (worker < 0 || worker >= m_dialog.GetEntryCount())
        return;
    m_dialog.SelectEntry(worker);
    m_dialog.Task(worker).SetText(caption);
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
    if (divided != steps) {
        task.PushStage(steps);
        divided = steps;
    }
    task.SetStep(step);
}

int CRecognitionProgress::Ask(const std::string& text) {
    return m_ui.UiThreadMessageBox(text, std::string(GetString(kStrAppTitle)));
}

LowResolutionChoice CRecognitionProgress::AskLowResolution(const std::string& text) {
    return Ask(text) == kAnswerCancel ? LowResolutionChoice::Rescan : LowResolutionChoice::Continue;
}

RescaleChoice CRecognitionProgress::AskRescale(const std::string& text) {
    return Ask(text) == kAnswerOk ? RescaleChoice::Rescale : RescaleChoice::DoNotRescale;
}

PageFailedChoice CRecognitionProgress::AskPageFailed(const std::string& text) {
    return Ask(text) == kAnswerOk ? PageFailedChoice::Continue : PageFailedChoice::Cancel;
}

}  // namespace corv
