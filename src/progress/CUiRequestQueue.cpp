/*
 * Carries requests from worker threads to the UI thread and hands their int results back. Call
 * queues an entry in the shared state, posts a job and sleeps; the job runs the request and
 * Complete wakes the caller, while Close ends the waits early with 0. The dialog and message box
 * methods are thin wrappers over Call. The lock in TShared guards the closed flag, the pending
 * list and each entry's result and done flag.
 */
#include "progress/CUiRequestQueue.h"

#include "base/StringTable.h"

#include <vector>

namespace corv {

namespace {

struct TRequest {
    std::function<int()> run;
    int result = 0;
    bool done = false;
};

}  // namespace

struct CUiRequestQueue::TShared {
    std::mutex lock;
    std::condition_variable answered;
    bool closed = false;
    std::vector<std::shared_ptr<TRequest>> pending;

    // The first answer wins: an entry that Close has already answered with 0 keeps that 0 when its
    // job finishes later.
    void Complete(const std::shared_ptr<TRequest>& request, int result) {
        std::lock_guard guard(lock);
        if (request->done)
            return;
        request->result = result;
        request->done = true;
        std::erase(pending, request);
        answered.notify_all();
    }
};

CUiRequestQueue::CUiRequestQueue(Post post, IUiMessageBoxes& boxes)
    : m_shared(std::make_shared<TShared>()),
      m_post(std::move(post)),
      m_boxes(boxes),
      m_uiThread(std::this_thread::get_id()) {}

CUiRequestQueue::~CUiRequestQueue() {
    Close();
}

int CUiRequestQueue::Call(std::function<int()> request) {
    // Posting from the UI thread and then waiting would block the very thread that has to run the
    // job.
    if (std::this_thread::get_id() == m_uiThread)
        return IsClosed() ? 0 : request();
    auto entry = std::make_shared<TRequest>();
    entry->run = std::move(request);
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->closed)
            return 0;
        m_shared->pending.push_back(entry);
    }
    // The posted job holds the shared state, not the queue: it may run after the queue is gone.
    std::weak_ptr<TShared> shared = m_shared;
    m_post([shared, entry] {
        auto state = shared.lock();
        if (!state)
            return;
        {
            std::lock_guard guard(state->lock);
            if (entry->done)
                return;
        }
        // The request runs with the lock released, so Close and other callers can proceed while a
        // dialog is open.
        state->Complete(entry, entry->run());
    });
    std::unique_lock guard(m_shared->lock);
    // notify_all wakes every waiter, so each checks its own entry; the check also covers a job
    // that finished before the wait began.
    m_shared->answered.wait(guard, [&] { return entry->done; });
    return entry->result;
}

void CUiRequestQueue::Close() {
    std::lock_guard guard(m_shared->lock);
    m_shared->closed = true;
    for (auto& request : m_shared->pending) {
        request->result = 0;
        request->done = true;
    }
    m_shared->pending.clear();
    m_shared->answered.notify_all();
}

bool CUiRequestQueue::IsClosed() const {
    std::lock_guard guard(m_shared->lock);
    return m_shared->closed;
}

int CUiRequestQueue::UiThreadRunDialog(IModalDialog& dialog) {
    return Call([&dialog] { return dialog.DoModal(); });
}

int CUiRequestQueue::UiThreadMessageBox(const std::string& text, const std::string& caption) {
    return Call([this, text, caption] { return m_boxes.OkCancelBox(text, caption); });
}

int CUiRequestQueue::UiThreadMessageBoxIds(int textId, int captionId) {
    return Call([this, textId, captionId] {
        if (textId != 0)
            m_lastText = std::string(GetString(textId));
        if (captionId != 0)
            m_lastCaption = std::string(GetString(captionId));
        return m_boxes.OkCancelBox(m_lastText, m_lastCaption);
    });
}

}  // namespace corv
