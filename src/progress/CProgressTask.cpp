/*
 * Runs a worker, on its own thread behind a window or inline, and turns its steps into one
 * fraction. PushStage splits the current step into smaller ones and PopStage returns to the outer
 * level, so the calls have to be paired and followed by a Step of the outer stage. Steps, text
 * changes and resets go through UpdatePosition, which publishes the fraction and, in an inline run
 * with a display, pumps events.
 */
#include "progress/CProgressTask.h"

#include "base/StringTable.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace corv {

namespace {
// Shared by the whole process; a task's Run reads it at the start, so a later change does not
// affect work already running.
std::atomic<bool> g_silentProgress{false};
}

CProgressTask::CProgressTask(Worker worker, void* context, IProgressDisplay* display)
    : m_worker(std::move(worker)), m_context(context), m_display(display) {
    Reset();
}

CProgressTask::~CProgressTask() = default;

void CProgressTask::SetSilent(bool silent) {
    g_silentProgress.store(silent);
}

bool CProgressTask::IsSilent() {
    return g_silentProgress.load();
}

void CProgressTask::RunWorkerAndFinish() {
    m_result = m_worker ? m_worker(*this, m_context) : 0;
    MarkFinished();
}

std::int32_t CProgressTask::Run() {
    if (IsSilent() || m_display == nullptr) {
        m_runningInline = true;
        RunWorkerAndFinish();
        m_runningInline = false;
        return m_result;
    }
    std::thread worker;
    try {
        worker = std::thread([this] { RunWorkerAndFinish(); });
    } catch (const std::system_error&) {
        // No thread to be had: the work still gets done, without a window.
        m_runningInline = true;
        RunWorkerAndFinish();
        m_runningInline = false;
        return m_result;
    }
    m_display->RunModal(*this);
    worker.join();
    return m_result;
}

void CProgressTask::PushStage(int count) {
    if (count < 1)
        count = 1;
    // Saves the outer level before it is overwritten. After one step of an outermost 4-step stage
    // the position is 0.25; pushing 2 makes the unit 0.125, so the inner steps reach 0.375 and
    // 0.5.
    m_stages.push_back({m_current, m_unit, m_base, m_stepCount, m_step});
    m_stepCount = count;
    m_step = 0;
    m_unit = m_unit / count;
    m_base = m_current;
    UpdatePosition();
}

void CProgressTask::PopStage() {
    if (m_stages.empty())
        return;
    // A reference into the stack, so the entry may be removed only after the last field is copied.
    const TStage& saved = m_stages.back();
    m_current = saved.current;
    m_unit = saved.unit;
    m_base = saved.base;
    m_stepCount = saved.stepCount;
    m_step = saved.step;
    m_stages.pop_back();
}

void CProgressTask::Step(int count) {
    m_step += count;
    UpdatePosition();
}

void CProgressTask::SetStep(int step) {
    m_step = step;
    UpdatePosition();
}

void CProgressTask::SetText(std::string text) {
    SetStatusText(std::move(text));
    UpdatePosition();
}

void CProgressTask::SetTextId(int stringId) {
    SetText(std::string(GetString(stringId)));
}

void CProgressTask::Reset() {
    SetStatusText({});
    m_current = 0.0;
    m_stepCount = 1;
    m_step = 0;
    m_unit = 1.0;
    m_base = 0.0;
    m_stages.clear();
    UpdatePosition();
}

void CProgressTask::UpdatePosition() {
    m_current = m_step * m_unit + m_base;
    SetPosition(m_current);
    if (m_runningInline && m_display != nullptr)
        m_display->PumpEvents();
}

}  // namespace corv
