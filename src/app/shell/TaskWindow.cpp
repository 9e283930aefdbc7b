/*
 * Holds the fixed table of tasks, finds a task by its button id, and builds the description shown
 * for it. Separately, CTaskHover tracks which button is hovered and reports whether a notice
 * changed that.
 */
#include "app/shell/TaskWindow.h"

#include "app/shell/CommandIds.h"
#include "base/StringTable.h"

#include <algorithm>

namespace corv {

const std::array<TTask, 8> kTasks = {{
    {100, "Recent score", 63534, kCmdOpenLastFile, "task-recent.svg"},
    {101, "Browse for Files", 63535, kCmdOpenFile, "task-browse.svg"},
    {102, "Scan Music", 63531, kCmdScan, "task-scan.svg"},
    {103, "Recognize Scans", 63532, kCmdRecognize, "task-recognize.svg"},
    {104, "New DIZ file", 63536, kCmdFileNew, "task-new.svg"},
    {105, "MIDI to DIZ", 63537, kCmdOpenMidi, "task-midi.svg"},
    {106, nullptr, 0, 0, nullptr},
    {107, "Image Editor", 63533, kCmdOpenImage, "task-image.svg"},
}};

const TTask* FindTask(int buttonId) {
    // Entry 106 has command 0, so it is never found and its null texts are not used;
    // TaskDescription answers an empty text for it.
    const auto found = std::find_if(kTasks.begin(), kTasks.end(),
                                    [&](const TTask& task) { return task.buttonId == buttonId && task.command != 0; });
    return found == kTasks.end() ? nullptr : &*found;
}

std::string TaskDescription(int buttonId, const std::string& recentScore) {
    const TTask* task = FindTask(buttonId);
    if (task == nullptr)
        return {};
    std::string text(GetString(task->descriptionId));
    if (buttonId == kRecentScoreTask)
        text += "\n" + recentScore;
    return text;
}

bool CTaskHover::OnButtonHover(int notice, int buttonId) {
    if (notice == kEntered && buttonId != m_hovered) {
        m_hovered = buttonId;
        return true;
    }
    // If entering 102 is reported before leaving 101, the late notice for 101 no longer matches
    // and 102 stays hovered.
    if (notice == kLeft && buttonId == m_hovered && m_hovered != 0) {
        m_hovered = 0;
        return true;
    }
    return false;
}

}  // namespace corv
