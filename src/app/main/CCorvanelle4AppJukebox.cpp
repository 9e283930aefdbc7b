// The jukebox in the program: its host (documents opened quietly in the background and played through the
// playback, the pause timer, posted events), the Jukebox dialog and the floating window.

#include <QFileDialog>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/JukeboxWindows.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/FileTypes.h"
#include "midi/CMidi.h"
#include "playback/CJukebox.h"
#include "playback/CMidiPlayback.h"

namespace corv {

namespace {
// Lets the jukebox drive the application's documents and playback through a host object made on
// first use. Playback messages and the pause timer become jukebox events that are queued, not
// handled on the spot; the jukebox in turn opens, plays and closes documents by the host's own
// numbers. The dialog and the floating window work on that same jukebox. The two listener ids must
// differ, as each is added and removed on its own.
constexpr int kJukeboxListener = 328;
constexpr int kJukeboxDialogListener = 364;
}  // namespace

// Keeps, for each id given out, the document and whether the host opened it itself. Ids start at 1
// and are not reused, so 0 can mean that opening failed.
class CCorvanelle4App::CJukeboxHost : public IJukeboxHost {
public:
    explicit CJukeboxHost(CCorvanelle4App& app) : m_app(app), jukebox(*this) {
        // Single-shot, so each StartTimer call yields at most one pause event.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context,
                         [this] { PostToJukebox(EJukeboxEvent::kTimer, CJukebox::kPauseTimer); });
    }
    ~CJukeboxHost() override {
        if (m_app.m_playback)
            m_app.m_playback->RemoveListener(kJukeboxListener);
    }

    int OpenDocument(const std::string& path) override {
        // The list of open documents is taken before opening; finding the result in it afterwards
        // shows that the user already had that document open.
        const std::vector<CCorvanelle4Doc*> before = m_app.AllDocuments();
        const std::uint32_t flags = m_app.m_requestFlags;
        m_app.m_requestFlags |= RequestFlags::kQuiet;
        CCorvanelle4Doc* document = m_app.OpenOrCreate(path, TemplateIndexForPath(path));
        // The saved flags are put back whole, so a quiet setting that was there before the call
        // survives.
        m_app.m_requestFlags = flags;
        if (!document)
            return 0;
        const bool own = std::find(before.begin(), before.end(), document) == before.end();
        // A document without MIDI data cannot be played. Its windows are closed only if this call
        // opened them.
        if (!document->GetMidi()) {
            if (own)
                m_app.CloseDocumentWindows(*document);
            return 0;
        }
        m_documents[++m_lastId] = {document, own};
        return m_lastId;
    }
    void CloseDocument(int id) override {
        const auto found = m_documents.find(id);
        if (found == m_documents.end())
            return;
        // The pair is copied before the entry is erased, which would leave a reference dangling.
        // The entry goes first, so a lookup made while the windows close no longer finds the id.
        const auto [document, own] = found->second;
        m_documents.erase(found);
        // A document the user had open before stays open.
        if (own && m_app.EntryOf(document))
            m_app.CloseDocumentWindows(*document);
    }
    // The document's own play command; a start the playback never reported is a failed start all the same.
    void PlayDocument(int id) override {
        m_app.EnsurePlaybackWindow();
        // Cleared before the start because the listener sets it while StartPlayback runs. An id
        // whose document has gone leaves it false, so the jukebox still hears of a failed start
        // and is not left waiting.
        m_startHeard = false;
        if (CCorvanelle4Doc* document = Document(id))
            document->StartPlayback();
        if (!m_startHeard)
            PostToJukebox(EJukeboxEvent::kPlaybackStarted, 0);
    }
    void StopDocument(int) override {
        if (m_app.m_playback)
            m_app.m_playback->Stop();
    }
    bool IsPlaying() const override { return m_app.m_playback && m_app.m_playback->IsPlaying(); }
    void AddPlaybackListener() override {
        m_app.EnsurePlaybackWindow();
        // Removing the id first keeps a repeated call from registering the listener twice.
        m_app.m_playback->RemoveListener(kJukeboxListener);
        m_app.m_playback->AddListener(kJukeboxListener,
                                      [this](std::uint32_t message, std::int64_t wParam, std::int64_t) {
                                          if (message == CMidiPlayback::kListenerStarted) {
                                              m_startHeard = true;
                                              PostToJukebox(EJukeboxEvent::kPlaybackStarted, wParam);
                                          } else if (message == CMidiPlayback::kListenerStopped)
                                              PostToJukebox(EJukeboxEvent::kPlaybackStopped, 0);
                                      });
    }
    void RemovePlaybackListener() override {
        if (m_app.m_playback)
            m_app.m_playback->RemoveListener(kJukeboxListener);
    }
    void StartTimer(int, int milliseconds) override { m_timer.start(milliseconds); }
    void KillTimer(int) override { m_timer.stop(); }
    void PostToJukebox(EJukeboxEvent event, std::int64_t wParam) override {
        // Queued so that the jukebox never runs inside the playback's or its own call. Using
        // m_context as the receiver means that events still waiting are dropped when the host is
        // destroyed.
        QMetaObject::invokeMethod(
            &m_context, [this, event, wParam] { jukebox.Handle(event, wParam); }, Qt::QueuedConnection);
    }
    void PostToListener(int, EJukeboxEvent event) override {
        QMetaObject::invokeMethod(
            &m_context,
            [this, event] {
                // Tested when the event is delivered, not when it is posted, since the window may
                // have been closed in between.
                if (m_app.m_jukeboxFloating)
                    m_app.m_jukeboxFloating->OnJukeboxEvent(event);
            },
            Qt::QueuedConnection);
    }

    // The user can close a document behind the jukebox's back, so a stored pointer is returned
    // only while the application still has an entry for it.
    CCorvanelle4Doc* Document(int id) const {
        const auto found = m_documents.find(id);
        return found == m_documents.end() || !m_app.EntryOf(found->second.first) ? nullptr : found->second.first;
    }

private:
    CCorvanelle4App& m_app;
    QObject m_context;
    QTimer m_timer;
    std::map<int, std::pair<CCorvanelle4Doc*, bool>> m_documents;
    int m_lastId = 0;
    // The playback reported a start (or a failed one) since the jukebox last played a document.
    bool m_startHeard = false;

public:
    // Declared last so that it is built after, and destroyed before, the timer, context and
    // document table its host calls rely on.
    CJukebox jukebox;
};

CJukebox& CCorvanelle4App::GetJukebox() {
    if (!m_jukeboxHost)
        m_jukeboxHost = std::make_shared<CJukeboxHost>(*this);
    return m_jukeboxHost->jukebox;
}

bool CCorvanelle4App::IsJukeboxPlaying() const {
    // Asks without creating the host: a jukebox that was never used is simply not playing.
    return m_jukeboxHost && m_jukeboxHost->jukebox.IsPlaying();
}

bool CCorvanelle4App::IsJukeboxOpen() const {
    return !m_jukeboxFloating.isNull();
}

void CCorvanelle4App::RaiseJukebox() {
    if (m_jukeboxFloating) {
        m_jukeboxFloating->raise();
        m_jukeboxFloating->activateWindow();
    }
}

// Returns true when the dialog ended with 1. It starts no playback itself; that is left to the
// caller.
bool CCorvanelle4App::RunJukeboxDialog() {
    CJukebox& jukebox = GetJukebox();
    QWidget* parent = m_mainFrame.get();
    CJukeboxDialog dialog(
        jukebox,
        [parent] {
            std::vector<std::string> paths;
            const QStringList chosen = QFileDialog::getOpenFileNames(
                parent, QString(), QString(),
                QStringLiteral("Corvanelle Files (*.diz);;MIDI Files (*.rmi *.mid);;NIFFs (*.nif);;Music XML "
                               "(*.xml);;All files (*.*)"));
            for (const QString& path : chosen)
                paths.push_back(path.toStdString());
            return paths;
        },
        [this] { return m_playback && m_playback->IsPlaying(); }, parent);
    // The listener refers to the local dialog, so it has to be removed before this function
    // returns; otherwise the playback would call into a destroyed object.
    if (m_playback)
        m_playback->AddListener(kJukeboxDialogListener,
                                [&dialog](std::uint32_t, std::int64_t, std::int64_t) { dialog.OnPlaybackChanged(); });
    const bool play = dialog.DoModal() == 1;
    if (m_playback)
        m_playback->RemoveListener(kJukeboxDialogListener);
    return play;
}

void CCorvanelle4App::ShowJukebox() {
    CJukebox& jukebox = GetJukebox();
    auto* floating = new CJukeboxFloating(
        jukebox, [this] { PostCommand(kCmdJukebox); }, m_mainFrame.get());
    // The window deletes itself on closing. IsJukeboxOpen and RaiseJukebox rely on
    // m_jukeboxFloating turning null at that point.
    floating->setAttribute(Qt::WA_DeleteOnClose);
    m_jukeboxFloating = floating;
    floating->show();
}

}  // namespace corv
