/*
 * Runs a play list as a state machine with one document playing and the next one opened ahead.
 * Start and Stop only post events; the work happens when the host passes them to Handle. A started
 * playback opens the following file, a stopped one closes the current document, and Advance makes
 * the waiting document current once the pause is over. m_nextIndex runs ahead while files are
 * opened, and m_currentIndex is then set from it.
 */
#include "playback/CJukebox.h"

#include <algorithm>

namespace corv {

namespace {
constexpr const char* kNone = "----";
}

std::string CJukebox::GetFilePath(int index) const {
    return index >= 0 && index < static_cast<int>(m_files.size()) ? m_files[static_cast<std::size_t>(index)]
                                                                  : std::string();
}

std::string CJukebox::GetFileName(int index) const {
    const std::string path = GetFilePath(index);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CJukebox::RemoveFile(const std::string& path) {
    const auto found = std::find(m_files.begin(), m_files.end(), path);
    if (found == m_files.end())
        return false;
    m_files.erase(found);
    return true;
}

bool CJukebox::MoveFile(int index, bool up) {
    const int other = up ? index - 1 : index + 1;
    const int count = static_cast<int>(m_files.size());
    if (index < 0 || index >= count || other < 0 || other >= count)
        return false;
    std::swap(m_files[static_cast<std::size_t>(index)], m_files[static_cast<std::size_t>(other)]);
    return true;
}

bool CJukebox::SetPause(int seconds) {
    if (seconds < 0 || seconds > kMaxPause)
        return false;
    m_pause = seconds;
    return true;
}

std::string CJukebox::NowPlayingText() const {
    if (m_currentDocument == 0)
        return kNone;
    const std::string name = GetFileName(m_currentIndex);
    return name.empty() ? kNone : name;
}

std::string CJukebox::NextUpText() const {
    if (m_currentDocument == 0)
        return kNone;
    // For the last entry this index is one past the list; GetFilePath answers that with an empty
    // string, which becomes the dashes.
    const std::string name = GetFileName(m_currentIndex + 1);
    return name.empty() ? kNone : name;
}

void CJukebox::Start(int listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    m_host.PostToJukebox(EJukeboxEvent::kStart, 0);
}

// The listener is dropped before the event is handled, so it is not told of what this stop causes.
void CJukebox::Stop(int listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    m_host.PostToJukebox(EJukeboxEvent::kStop, 0);
}

void CJukebox::Notify(EJukeboxEvent event) {
    for (const int listener : m_listeners)
        m_host.PostToListener(listener, event);
}

void CJukebox::Handle(EJukeboxEvent event, std::int64_t wParam) {
    switch (event) {
        case EJukeboxEvent::kStart:
            OnStart();
            break;
        case EJukeboxEvent::kStop:
            OnStop();
            break;
        case EJukeboxEvent::kPlaybackStarted:
            OnPlaybackStarted(wParam != 0);
            break;
        case EJukeboxEvent::kPlaybackStopped:
            OnPlaybackStopped();
            break;
        case EJukeboxEvent::kTimer:
            m_host.KillTimer(kPauseTimer);
            // Clearing the marker, instead of removing it, tells Advance that the pause is over;
            // an absent marker would start a new pause.
            if (m_pauseMarker)
                m_pauseMarker = false;
            Advance();
            break;
        default:
            break;
    }
}

// Leaves m_nextIndex at the file that opened: when file 1 fails and file 2 opens, it goes from 1
// to 2. When none opens, it ends at the list size and the result is 0. m_loading is set only
// during this loop, so a handler that sees it was entered while the host was opening a file.
int CJukebox::OpenNextDocument() {
    m_loading = true;
    int document = 0;
    // Files that cannot be opened are skipped without a message.
    while (m_nextIndex < static_cast<int>(m_files.size())) {
        document = m_host.OpenDocument(m_files[static_cast<std::size_t>(m_nextIndex)]);
        if (document != 0)
            break;
        ++m_nextIndex;
    }
    m_loading = false;
    return document;
}

void CJukebox::OnStart() {
    if (m_currentDocument != 0)
        return;
    m_host.AddPlaybackListener();
    m_pauseMarker.reset();
    m_currentIndex = 0;
    m_nextIndex = 0;
    Notify(EJukeboxEvent::kLoading);
    m_currentDocument = OpenNextDocument();
    m_currentIndex = m_nextIndex;
    Notify(EJukeboxEvent::kLoaded);
    if (m_currentDocument != 0) {
        m_host.PlayDocument(m_currentDocument);
    } else {
        OnStop();
        Notify(EJukeboxEvent::kChanged);
    }
}

void CJukebox::OnPlaybackStarted(bool started) {
    if (!started) {
        // Handled as a stop. The next file is opened first (a started playback would have opened it), so the
        // jukebox moves on to it instead of ending the list at a file that could not play.
        if (m_nextDocument == 0 && m_currentDocument != 0) {
            ++m_nextIndex;
            m_nextDocument = OpenNextDocument();
        }
        OnPlaybackStopped();
        return;
    }
    Notify(EJukeboxEvent::kChanged);
    // With a document already waiting, opening another would overwrite its handle and leave it
    // open.
    if (m_nextDocument != 0)
        return;
    ++m_nextIndex;
    m_nextDocument = OpenNextDocument();
    Notify(EJukeboxEvent::kLoaded);
    // The current document can have ended while the next was being opened. Advance then takes up
    // the new one, unless a pause is still running.
    if (m_nextDocument != 0 && m_currentDocument == 0)
        Advance();
}

void CJukebox::CloseCurrent() {
    if (m_currentDocument == 0)
        return;
    // The handle is cleared before the host call, so that an event handled during the closing
    // finds no current document.
    const int document = m_currentDocument;
    m_currentDocument = 0;
    m_host.CloseDocument(document);
}

void CJukebox::OnPlaybackStopped() {
    CloseCurrent();
    if (m_loading)
        Notify(EJukeboxEvent::kLoading);
    Advance();
}

// Listening ends first, so that stopping the playback below does not come back as a finished file
// and move the list on. At the end of the list both handles are 0 and only the listener is
// removed.
void CJukebox::OnStop() {
    m_host.RemovePlaybackListener();
    if (m_nextDocument != 0) {
        const int next = m_nextDocument;
        m_nextDocument = 0;
        m_host.CloseDocument(next);
    }
    if (m_currentDocument != 0) {
        if (m_host.IsPlaying())
            m_host.StopDocument(m_currentDocument);
        CloseCurrent();
    }
}

void CJukebox::Advance() {
    if (m_currentDocument != 0)
        return;
    // With a pause of 2, the first call sets the marker and starts a 2000 ms timer; after the
    // timer event the second call gets past both checks. The next document is looked at only
    // afterwards, so the pause also follows the last file.
    if (m_pause > 0 && !m_pauseMarker) {
        m_pauseMarker = true;
        m_host.StartTimer(kPauseTimer, m_pause * 1000);
        return;
    }
    if (m_pause > 0 && *m_pauseMarker)
        return;
    m_pauseMarker.reset();
    m_currentIndex = m_nextIndex;
    m_currentDocument = m_nextDocument;
    m_nextDocument = 0;
    if (m_currentDocument != 0) {
        m_host.PlayDocument(m_currentDocument);
    } else {
        OnStop();
        Notify(EJukeboxEvent::kChanged);
    }
}

}  // namespace corv
