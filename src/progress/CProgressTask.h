#pragma once
// A long piece of work and the progress it reports: a worker function runs on its own thread while a progress
// window shows modally (or inline, without any window, in silent mode or when no display is given). The worker
// reports through nested stages: PushStage(n) divides the current step into n steps, Step moves by whole steps
// of the innermost stage, PopStage returns to the enclosing stage. A local object of the code that starts the
// work; recognition, the interchange readers and writers and every long edit receive one.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/IStagedProgress.h"
#include "progress/CProgressDlg.h"

namespace corv {

class CProgressTask : public CProgressDlg, public IStagedProgress {
public:
    using Worker = std::function<std::int32_t(CProgressTask& task, void* context)>;

    // `display` (not owned) shows the window; without one the worker runs inline on the calling thread.
    explicit CProgressTask(Worker worker = {}, void* context = nullptr, IProgressDisplay* display = nullptr);
    ~CProgressTask() override;

    // Runs the worker once and answers its result.
    std::int32_t Run();

    // A count below 1 counts as 1, so a stage with nothing to do cannot divide by zero.
    void PushStage(int count) override;
    // Without a pushed stage nothing happens.
    void PopStage() override;
    void Step(int count = 1) override;
    void SetStep(int step);
    void SetText(std::string text);
    // The text of a string-table id.
    void SetTextId(int stringId);
    bool IsCancelled() const { return CancelFlag(); }
    void Cancel() { RequestCancel(); }
    // Empty text, position 0, one stage of one step, no saved stages. The cancel flag stays.
    void Reset();

    // The task's own idea of the position (the last value computed).
    double GetCurrentPosition() const { return m_current; }
    std::int32_t GetResult() const { return m_result; }
    void* GetContext() const { return m_context; }
    // An untyped value for the worker, set by the starter before Run (the export target path, for instance).
    void* GetArgument() const { return m_argument; }
    void SetArgument(void* argument) { m_argument = argument; }

    // The process-wide silent switch: while set, Run calls the worker on the calling thread without a window.
    static void SetSilent(bool silent);
    static bool IsSilent();

private:
    struct TStage {
        double current;
        double unit;
        double base;
        int stepCount;
        int step;
    };

    void UpdatePosition();
    void RunWorkerAndFinish();

    Worker m_worker;
    void* m_context;
    IProgressDisplay* m_display;
    void* m_argument = nullptr;
    std::int32_t m_result = 0;
    // Worker-side stage state: only the worker's thread touches it.
    double m_current = 0.0;
    double m_unit = 1.0;
    double m_base = 0.0;
    int m_stepCount = 1;
    int m_step = 0;
    std::vector<TStage> m_stages;  // most recent last
    bool m_runningInline = false;
};

}  // namespace corv
