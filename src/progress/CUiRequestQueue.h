#pragma once
// The worker-to-UI-thread call behind IUiThreadServices: a request is posted to the UI thread through the
// `post` function, and the calling worker sleeps on a condition variable until the UI thread has run it (no
// polling). A call made on the UI thread itself runs at once. Close() answers every waiting request with 0 and
// every later one at once, so no worker waits for a UI thread that is going away. Owned by the application.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "progress/IUiThreadServices.h"

namespace corv {

// What the UI thread does for a request: the actual message box (a window, or a scripted answer in tests).
class IUiMessageBoxes {
public:
    virtual ~IUiMessageBoxes() = default;
    // OK / Cancel box; answers 1 or 2.
    virtual int OkCancelBox(const std::string& text, const std::string& caption) = 0;
};

class CUiRequestQueue : public IUiThreadServices {
public:
    using Post = std::function<void(std::function<void()>)>;

    // Constructed on the UI thread, which it remembers. `boxes` must outlive the queue.
    CUiRequestQueue(Post post, IUiMessageBoxes& boxes);
    ~CUiRequestQueue() override;
    CUiRequestQueue(const CUiRequestQueue&) = delete;
    CUiRequestQueue& operator=(const CUiRequestQueue&) = delete;

    int UiThreadRunDialog(IModalDialog& dialog) override;
    int UiThreadMessageBox(const std::string& text, const std::string& caption) override;
    int UiThreadMessageBoxIds(int textId, int captionId) override;

    // Runs `request` on the UI thread and answers its result; 0 once closed.
    int Call(std::function<int()> request);
    void Close();
    bool IsClosed() const;

private:
    struct TShared;

    std::shared_ptr<TShared> m_shared;
    Post m_post;
    IUiMessageBoxes& m_boxes;
    std::thread::id m_uiThread;
    // Only touched on the UI thread (requests by id keep the last texts).
    std::string m_lastText;
    std::string m_lastCaption;
};

}  // namespace corv
