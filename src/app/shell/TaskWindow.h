#pragma once
// The task window's logic without windows: its tasks (a picture button each, in two rows of four, one slot
// empty), the command each posts, and which task's description shows while the pointer moves over the buttons.

#include <array>
#include <string>

namespace corv {

struct TTask {
    int buttonId;       // 100 to 107; 106 is the empty slot
    const char* label;  // the text under the button; null for the empty slot
    int descriptionId;  // string id of the description; 0 for the empty slot
    int command;        // the command the task posts; 0 for the empty slot
    const char* icon;   // the picture's resource name
};

constexpr int kFirstTaskButton = 100;
constexpr int kRecentScoreTask = 100;
constexpr int kEmptyTaskSlot = 106;
extern const std::array<TTask, 8> kTasks;

// The task of a button id; null for an id that is no task.
const TTask* FindTask(int buttonId);
// The description a task shows: the recent score's also names its file.
std::string TaskDescription(int buttonId, const std::string& recentScore);

// Which button the pointer is over, from the buttons' enter and leave notices.
class CTaskHover {
public:
    static constexpr int kEntered = 0;
    static constexpr int kLeft = 1;

    // `notice` kEntered or kLeft for button `buttonId`; true when the hovered button changed. A leave of a button
    // that is no longer the hovered one changes nothing.
    bool OnButtonHover(int notice, int buttonId);
    int Hovered() const { return m_hovered; }

private:
    int m_hovered = 0;
};

}  // namespace corv
