#pragma once
// Plays a list of music files one after another: each is opened as a score document in the background, played
// through the playback, and followed by a pause. A plain state machine driven by posted events: the host (the
// application shell) owns the event queue, the documents, the pause timer and the playback's listener list,
// and hands every event back to Handle on the user-interface thread. Listeners (the floating window) hear of
// what the jukebox does through posted notifications.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv {

enum class EJukeboxEvent : std::uint32_t {
    kPlaybackStarted = 0x400,  // wParam 1: started, 0: failed to start
    kPlaybackStopped = 0x401,
    kStart = 0x402,
    kStop = 0x403,
    kChanged = 0x404,
    kLoading = 0x405,
    kLoaded = 0x406,
    kTimer = 0x113,  // the pause timer ran out
};

// What the jukebox needs of the program. Document handles are positive; 0 is none.
class IJukeboxHost {
public:
    virtual ~IJukeboxHost() = default;
    // Opens the file quietly (no messages) as a new score document; 0 when it cannot be opened.
    virtual int OpenDocument(const std::string& path) = 0;
    virtual void CloseDocument(int document) = 0;
    // The document's play command.
    virtual void PlayDocument(int document) = 0;
    // The document's stop command.
    virtual void StopDocument(int document) = 0;
    virtual bool IsPlaying() const = 0;
    // The jukebox as a listener of the playback's started and stopped messages.
    virtual void AddPlaybackListener() = 0;
    virtual void RemovePlaybackListener() = 0;
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
    // Posts an event to the jukebox itself (it comes back through Handle).
    virtual void PostToJukebox(EJukeboxEvent event, std::int64_t wParam) = 0;
    // Posts a notification to a listener.
    virtual void PostToListener(int listener, EJukeboxEvent event) = 0;
};

class CJukebox {
public:
    static constexpr int kPauseTimer = 23;
    static constexpr int kDefaultPause = 2;
    static constexpr int kMaxPause = 5;

    explicit CJukebox(IJukeboxHost& host) : m_host(host) {}

    // The list, edited by the dialog.
    std::vector<std::string>& Files() { return m_files; }
    const std::vector<std::string>& Files() const { return m_files; }
    std::string GetFilePath(int index) const;
    // The part after the last '/', the whole path without one.
    std::string GetFileName(int index) const;
    void AddFile(const std::string& path) { m_files.push_back(path); }
    // Removes the first entry with the path; false when the list has none.
    bool RemoveFile(const std::string& path);
    // Swaps the entry with the one before (up) or after; false at the end of the list.
    bool MoveFile(int index, bool up);

    int Pause() const { return m_pause; }
    // Seconds between files; false (nothing stored) outside 0..5.
    bool SetPause(int seconds);
    int CurrentIndex() const { return m_currentIndex; }
    int NextIndex() const { return m_nextIndex; }
    int CurrentDocument() const { return m_currentDocument; }
    int NextDocument() const { return m_nextDocument; }
    bool IsLoading() const { return m_loading; }
    bool IsPlaying() const { return m_currentDocument != 0 && m_host.IsPlaying(); }

    void Start(int listener);
    void Stop(int listener);
    // The jukebox's window procedure: one posted event.
    void Handle(EJukeboxEvent event, std::int64_t wParam = 0);

    // The floating window's two texts: the file at the current index and the one after it, "----" for none.
    std::string NowPlayingText() const;
    std::string NextUpText() const;

private:
    int OpenNextDocument();
    void Advance();
    void OnStart();
    void OnStop();
    void OnPlaybackStarted(bool started);
    void OnPlaybackStopped();
    void Notify(EJukeboxEvent event);
    void CloseCurrent();

    IJukeboxHost& m_host;
    std::vector<std::string> m_files;
    int m_currentIndex = 0;
    int m_nextIndex = 0;
    int m_currentDocument = 0;
    int m_nextDocument = 0;
    std::vector<int> m_listeners;
    bool m_loading = false;
    int m_pause = kDefaultPause;
    // Absent; present and set while the pause runs; present and cleared when it has run out.
    std::optional<bool> m_pauseMarker;
};

}  // namespace corv
