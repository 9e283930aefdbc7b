#pragma once
// Answers the modal windows the CD writer opens, as a user would: every message box, message dialog and file
// dialog is recorded and answered, and the writer's own window is handed to a script step by step.

#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace corv::cdwriter::test {

class CModalDriver {
public:
    // `onWriter` runs every few milliseconds while the writer's window is the active modal window; it returns
    // false when the script is done.
    explicit CModalDriver(std::function<bool(QWidget& writer)> onWriter);

    // Texts of the message boxes and message dialogs, in order.
    std::vector<std::string> messages;
    // True when one of them starts with `start`.
    bool Showed(const std::string& start) const;
    // Answers for question boxes (Yes when empty) and the file chosen in file dialogs (the suggestion when empty).
    std::vector<bool> questionAnswers;
    std::vector<std::string> fileAnswers;
    // Runs for any other modal window (the speed dialog, the property sheet) until it closes.
    std::function<void(QWidget& window)> onOther;

private:
    void Tick();

    QTimer m_timer;
    std::function<bool(QWidget&)> m_onWriter;
};

// Clicks the button of the window with that object name once the driver's tick returns; false when there is
// none or it is disabled.
bool Click(QWidget& window, const char* name);
// The rows of the track list, as "No|File|Time".
std::vector<std::string> TrackRows(QWidget& writer);

}  // namespace corv::cdwriter::test
