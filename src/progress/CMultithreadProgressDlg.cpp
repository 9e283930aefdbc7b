/*
 * Runs one work function on a coordinator thread while the display shows its progress, or inline
 * when there is no window to show. The overall position is computed on each read from the
 * completed units and the entries' own positions, so workers only update their share. Run returns
 * the work function's result once that function has ended.
 */
#include "progress/CMultithreadProgressDlg.h"

#include "base/StringTable.h"

#include <system_error>
#include <thread>

namespace corv {

CMultithreadProgressDlg::CMultithreadProgressDlg(int entries, std::int32_t totalUnits, Worker worker, void* context,
                                                 IProgressDisplay* display)
    : m_totalUnits(totalUnits), m_worker(std::move(worker)), m_context(context), m_display(display) {
    for (int i = 0; i < entries; ++i)
        m_tasks.push_back(std::make_unique<CProgressTask>());
}

CMultithreadProgressDlg::~CMultithreadProgressDlg() = default;

void CMultithreadProgressDlg::RunWorkerAndFinish() {
    m_result = m_worker ? m_worker(*this, m_context) : 0;
    MarkFinished();
}

std::int32_t CMultithreadProgressDlg::Run() {
    if (CProgressTask::IsSilent() || m_display == nullptr) {
        RunWorkerAndFinish();
        return m_result;
    }
    std::thread coordinator;
    try {
        coordinator = std::thread([this] { RunWorkerAndFinish(); });
    } catch (const std::system_error&) {
        RunWorkerAndFinish();
        return m_result;
    }
    m_display->RunModal(*this);
    // Waits for the coordinator even if RunModal returns early, since that thread writes m_result
    // and uses this object.
    coordinator.join();
    return m_result;
}

void CMultithreadProgressDlg::SelectEntry(int index) {
    if (index >= 0 && index < GetEntryCount())
        m_tasks[static_cast<std::size_t>(index)]->Reset();
}

double CMultithreadProgressDlg::OverallPosition() const {
    // Read once, so that the zero check and the divisions use the same total even if another
    // thread changes it.
    const std::int32_t total = m_totalUnits.load();
    if (total <= 0)
        return 0.0;
    double position = static_cast<double>(m_completedUnits.load()) / total;
    // With 2 of 8 units done and one entry at 0.5, this gives 0.25 + 0.0625 = 0.3125. An entry
    // still at 1.0 after its unit was added counts twice until it is reset.
    for (const auto& task : m_tasks)
        position += task->OverallPosition() / total;
    return position;
}

double CMultithreadProgressDlg::EntryPosition(int index) const {
    if (index < 0 || index >= GetEntryCount())
        return 0.0;
    return m_tasks[static_cast<std::size_t>(index)]->OverallPosition();
}

std::string CMultithreadProgressDlg::EntryText(int index) const {
    if (index < 0 || index >= GetEntryCount())
        return {};
    return m_tasks[static_cast<std::size_t>(index)]->StatusText();
}

void CMultithreadProgressDlg::RestartClock() {
    m_completedUnits.store(0);
    SetPosition(0.0);
    ResetStartTime();
}

void CMultithreadProgressDlg::SetTextId(int stringId) {
    SetStatusText(std::string(GetString(stringId)));
}

void CMultithreadProgressDlg::CancelAll() {
    for (auto& task : m_tasks)
        task->Cancel();
    CProgressDlg::RequestCancel();
}

}  // namespace corv
