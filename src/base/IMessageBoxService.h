#pragma once
// A message box for code below the windows: a command that refuses with a message shows it through this, and
// the shell answers with its own box (tests script it). Texts are ids of the string table.

namespace corv {

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // A message with a stop icon and an OK button.
    virtual void ShowStopMessage(int textId) = 0;
};

}  // namespace corv
