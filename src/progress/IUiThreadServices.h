#pragma once
// How work on a worker thread reaches the user: a dialog or a message box run on the UI thread while the worker
// waits for the answer. Recognition and every progress worker ask through it; the application implements it.
// Every call blocks its caller until the UI thread has answered, and answers 0 when there is no UI to ask (none
// yet, or it is closing) instead of waiting for ever.

#include <string>

namespace corv {

// A dialog that runs modally on the UI thread and answers its result.
class IModalDialog {
public:
    virtual ~IModalDialog() = default;
    virtual int DoModal() = 0;
};

class IUiThreadServices {
public:
    virtual ~IUiThreadServices() = default;
    virtual int UiThreadRunDialog(IModalDialog& dialog) = 0;
    // OK / Cancel box over the texts; answers 1 (OK) or 2 (Cancel), 0 without a UI.
    virtual int UiThreadMessageBox(const std::string& text, const std::string& caption) = 0;
    // The same with string-table ids; an id of 0 keeps the text or caption the previous such box showed.
    virtual int UiThreadMessageBoxIds(int textId, int captionId) = 0;
};

}  // namespace corv
