#pragma once
// Progress of work spread over several threads: one overall fraction plus one entry (a CProgressTask without a
// worker) per thread. A coordinator thread runs the work function while the window shows; the workers it
// starts report into their entries and add completed units. The recognition run uses it. A local object of the
// code that starts the work.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "progress/CProgressDlg.h"
#include "progress/CProgressTask.h"

namespace corv {

class CMultithreadProgressDlg : public CProgressDlg {
public:
    using Worker = std::function<std::int32_t(CMultithreadProgressDlg& dialog, void* context)>;

    // `entries` per-thread entries (a negative count counts as 0); `display` (not owned, may be null: the work
    // then runs inline on the calling thread) shows the window.
    CMultithreadProgressDlg(int entries, std::int32_t totalUnits, Worker worker, void* context,
                            IProgressDisplay* display = nullptr);
    ~CMultithreadProgressDlg() override;

    std::int32_t Run();

    // Resets entry i's task for a new unit of work; an index out of range is ignored.
    void SelectEntry(int index);
    CProgressTask& Task(int index) { return *m_tasks.at(static_cast<std::size_t>(index)); }
    int GetEntryCount() const { return static_cast<int>(m_tasks.size()); }

    // completed / total plus each entry's share of one unit; 0 while the total is 0 or less.
    double OverallPosition() const override;
    int EntryCount() const override { return GetEntryCount(); }
    double EntryPosition(int index) const override;
    std::string EntryText(int index) const override;
    void RequestCancel() override { CancelAll(); }

    void SetTotalUnits(std::int32_t units) { m_totalUnits.store(units); }
    std::int32_t GetTotalUnits() const { return m_totalUnits.load(); }
    void AddCompletedUnits(std::int32_t units) { m_completedUnits.fetch_add(units); }
    void SetCompletedUnits(std::int32_t units) { m_completedUnits.store(units); }
    std::int32_t GetCompletedUnits() const { return m_completedUnits.load(); }

    // A new phase: no unit completed, the overall fraction 0 and the clock from now.
    void RestartClock();
    void SetTextId(int stringId);
    bool IsCancelled() const { return CancelFlag(); }
    // Every entry's cancel flag, then the whole run's.
    void CancelAll();
    std::int32_t GetRunOption() const { return m_runOption; }
    void SetRunOption(std::int32_t option) { m_runOption = option; }

private:
    void RunWorkerAndFinish();

    std::vector<std::unique_ptr<CProgressTask>> m_tasks;
    std::atomic<std::int32_t> m_totalUnits;
    std::atomic<std::int32_t> m_completedUnits{0};
    Worker m_worker;
    void* m_context;
    IProgressDisplay* m_display;
    std::int32_t m_result = 0;
    std::int32_t m_runOption = 0;
};

}  // namespace corv
