// The jukebox's sequence over scripted documents and playback: posted events are handled one by one as the
// user-interface thread would; documents open unless their file is listed as damaged, and playback starts (or
// fails to start) when a document is played and stops when the test says so.

#include "playback/CJukebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

// The host answers every call from its own members and handles no event inside a call: what a real
// program would post goes into queue, and Pump passes it to Handle afterwards. That keeps the
// jukebox from being re-entered and lets a test look at the state between two steps. Document
// number 0 stands for no document throughout.
class CScriptedHost : public IJukeboxHost {
public:
    int OpenDocument(const std::string& path) override {
        log.push_back("open " + path);
        // The attempt is logged before this check, so a damaged file shows an "open" entry but
        // uses up no document number.
        if (damaged.count(path))
            return 0;
        // Numbers count up from 1 and are not reused, so a file opened twice gets two numbers.
        open.insert(++lastDocument);
        paths[lastDocument] = path;
        return lastDocument;
    }
    void CloseDocument(int document) override {
        log.push_back("close " + paths[document]);
        open.erase(document);
        // Closing the playing document ends playback without posting kPlaybackStopped; only
        // EndOfPiece posts that.
        if (document == playing)
            playing = 0;
    }
    void PlayDocument(int document) override {
        log.push_back("play " + paths[document]);
        const bool starts = !failsToStart.count(paths[document]);
        if (starts)
            playing = document;
        // The start is reported through the queue in both cases; a wParam of 0 tells the jukebox
        // that nothing plays.
        queue.emplace_back(EJukeboxEvent::kPlaybackStarted, starts ? 1 : 0);
    }
    // Only logged: playing keeps its value until the document is closed or EndOfPiece runs.
    void StopDocument(int document) override { log.push_back("stop " + paths[document]); }
    bool IsPlaying() const override { return playing != 0; }
    void AddPlaybackListener() override { listening = true; }
    void RemovePlaybackListener() override { listening = false; }
    void StartTimer(int id, int milliseconds) override {
        log.push_back("timer " + std::to_string(id) + " " + std::to_string(milliseconds));
        timerRunning = true;
    }
    void KillTimer(int) override { timerRunning = false; }
    void PostToJukebox(EJukeboxEvent event, std::int64_t wParam) override { queue.emplace_back(event, wParam); }
    void PostToListener(int, EJukeboxEvent event) override { heard.push_back(event); }

    // Handles every posted event.
    void Pump(CJukebox& jukebox) {
        while (!queue.empty()) {
            // The event is copied before the pop, which would leave a reference dangling. Handle
            // may post more events, and the loop goes on until those are handled too.
            const auto [event, wParam] = queue.front();
            queue.pop_front();
            jukebox.Handle(event, wParam);
        }
    }
    // The playing document comes to its end: the playback stops and tells its listeners.
    void EndOfPiece(CJukebox& jukebox) {
        // Cleared before the event is handled, so IsPlaying is already false when the jukebox
        // hears of the stop.
        playing = 0;
        if (listening)
            queue.emplace_back(EJukeboxEvent::kPlaybackStopped, 0);
        Pump(jukebox);
    }
    // Leaves timerRunning alone, so a test that finds it false afterwards knows the jukebox itself
    // called KillTimer. It also delivers a tick when no timer runs.
    void TimerFires(CJukebox& jukebox) {
        queue.emplace_back(EJukeboxEvent::kTimer, 0);
        Pump(jukebox);
    }

    std::vector<std::string> log;
    std::set<std::string> damaged;
    std::set<std::string> failsToStart;
    std::set<int> open;
    std::map<int, std::string> paths;
    std::deque<std::pair<EJukeboxEvent, std::int64_t>> queue;
    std::vector<EJukeboxEvent> heard;
    int lastDocument = 0;
    int playing = 0;
    bool listening = false;
    bool timerRunning = false;
};

constexpr int kFloating = 7;

class CJukeboxTest : public testing::Test {
protected:
    CScriptedHost host;
    // Declared after host because it is built from it; members are destroyed in reverse order, so
    // the host outlives the jukebox.
    CJukebox jukebox{host};
};

TEST_F(CJukeboxTest, WithoutAPauseTheNextFileStartsAtOnceAndADamagedFileIsSkipped) {
    jukebox.SetPause(0);
    for (const char* file : {"/music/one.diz", "/music/broken.mid", "/music/three.mid"})
        jukebox.AddFile(file);
    host.damaged = {"/music/broken.mid"};
    jukebox.Start(kFloating);
    host.Pump(jukebox);
    EXPECT_EQ(jukebox.NowPlayingText(), "one.diz");
    // The next openable file is opened as soon as the first one plays.
    EXPECT_EQ(jukebox.NextIndex(), 2);
    host.EndOfPiece(jukebox);
    EXPECT_EQ(jukebox.NowPlayingText(), "three.mid");
    EXPECT_EQ(jukebox.NextUpText(), "----");
    host.EndOfPiece(jukebox);
    // The order matters: three.mid is opened while one.diz still plays, and one.diz is closed
    // before three.mid starts.
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"open /music/one.diz", "play /music/one.diz", "open /music/broken.mid",
                                        "open /music/three.mid", "close /music/one.diz", "play /music/three.mid",
                                        "close /music/three.mid"}));
    EXPECT_TRUE(host.open.empty());
    EXPECT_EQ(jukebox.CurrentDocument(), 0);
    EXPECT_FALSE(host.listening);
    // The listener's messages in order; the damaged file gave none of its own.
    using E = EJukeboxEvent;
    EXPECT_EQ(host.heard,
              (std::vector<E>{E::kLoading, E::kLoaded, E::kChanged, E::kLoaded, E::kChanged, E::kLoaded, E::kChanged}));
}

TEST_F(CJukeboxTest, AOneFileListEndsIdleAfterThePause) {
    jukebox.AddFile("solo.diz");
    jukebox.Start(kFloating);
    host.Pump(jukebox);
    EXPECT_EQ(jukebox.NowPlayingText(), "solo.diz");
    host.EndOfPiece(jukebox);
    EXPECT_TRUE(host.timerRunning);
    // The default pause of 2 seconds reaches the host as 2000 milliseconds.
    EXPECT_EQ(host.log.back(), "timer 23 2000");
    host.TimerFires(jukebox);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(host.heard.back(), EJukeboxEvent::kChanged);
    EXPECT_EQ(jukebox.NowPlayingText(), "----");
    EXPECT_EQ(jukebox.NextUpText(), "----");
    EXPECT_TRUE(host.open.empty());
}

TEST_F(CJukeboxTest, AStopDuringThePauseLeavesTheTimerToFindNothing) {
    for (const char* file : {"a.diz", "b.diz"})
        jukebox.AddFile(file);
    jukebox.Start(kFloating);
    host.Pump(jukebox);
    host.EndOfPiece(jukebox);
    ASSERT_TRUE(host.timerRunning);
    // The next document is already open during the pause, so Stop has one to close.
    ASSERT_NE(jukebox.NextDocument(), 0);
    jukebox.Stop(kFloating);
    host.Pump(jukebox);
    EXPECT_TRUE(host.open.empty()) << "the stop closed the next document";
    EXPECT_TRUE(host.timerRunning);
    host.TimerFires(jukebox);
    EXPECT_EQ(jukebox.CurrentDocument(), 0);
    EXPECT_TRUE(host.open.empty());
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "play b.diz"), 0);

    // Started again before the old timer's tick: the tick finds a current document and does nothing.
    jukebox.Start(kFloating);
    host.Pump(jukebox);
    host.EndOfPiece(jukebox);
    jukebox.Stop(kFloating);
    host.Pump(jukebox);
    jukebox.Start(kFloating);
    host.Pump(jukebox);
    // As document numbers are not reused, an equal number after the tick proves that a.diz was
    // neither replaced nor opened again.
    const int playing = jukebox.CurrentDocument();
    host.TimerFires(jukebox);
    EXPECT_EQ(jukebox.CurrentDocument(), playing);
    EXPECT_EQ(jukebox.NowPlayingText(), "a.diz");
}

TEST_F(CJukeboxTest, APlaybackThatFailsToStartIsHandledAsAStop) {
    jukebox.SetPause(0);
    for (const char* file : {"silent.diz", "fine.diz"})
        jukebox.AddFile(file);
    host.failsToStart = {"silent.diz"};
    jukebox.Start(kFloating);
    host.Pump(jukebox);
    EXPECT_EQ(jukebox.NowPlayingText(), "fine.diz");
    // Only fine.diz is left: silent.diz was closed, and no third file follows to be opened ahead.
    EXPECT_EQ(host.open.size(), 1u);
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "close silent.diz"), host.log.end());
}

TEST_F(CJukeboxTest, ListEditsAndPause) {
    for (const char* file : {"x.diz", "y.diz", "x.diz", "dir/z.mid"})
        jukebox.AddFile(file);
    // Only the first of the two equal entries goes; the later x.diz stays in its place.
    EXPECT_TRUE(jukebox.RemoveFile("x.diz"));
    EXPECT_EQ(jukebox.Files(), (std::vector<std::string>{"y.diz", "x.diz", "dir/z.mid"}));
    EXPECT_FALSE(jukebox.RemoveFile("w.diz"));
    // True moves an entry towards the front: y, x, z becomes y, z, x. The two refused moves would
    // pass the ends of the list.
    EXPECT_TRUE(jukebox.MoveFile(2, true));
    EXPECT_FALSE(jukebox.MoveFile(0, true));
    EXPECT_FALSE(jukebox.MoveFile(2, false));
    // The name comes without its directory, and an index past the end gives an empty string.
    EXPECT_EQ(jukebox.GetFileName(1), "z.mid");
    EXPECT_EQ(jukebox.GetFileName(0), "y.diz");
    EXPECT_EQ(jukebox.GetFileName(5), "");
    EXPECT_EQ(jukebox.Pause(), 2);
    // The accepted 5 below and the refused 6 here mark the upper limit.
    EXPECT_FALSE(jukebox.SetPause(6));
    EXPECT_FALSE(jukebox.SetPause(-1));
    EXPECT_TRUE(jukebox.SetPause(5));
    EXPECT_EQ(jukebox.Pause(), 5);
    // No file opens: the jukebox stops at once and says so.
    CScriptedHost host2;
    CJukebox empty(host2);
    empty.AddFile("gone.diz");
    host2.damaged = {"gone.diz"};
    empty.Start(kFloating);
    host2.Pump(empty);
    EXPECT_EQ(host2.heard.back(), EJukeboxEvent::kChanged);
    EXPECT_FALSE(host2.listening);
}

}  // namespace
}  // namespace corv
