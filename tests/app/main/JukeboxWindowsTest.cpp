// The jukebox's windows on Qt's offscreen platform over a scripted host: the dialog's list buttons and pause, and
// the floating window that starts the jukebox when shown and shows what plays and what comes next.

#include "app/main/JukeboxWindows.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

// Every file opens; playback starts when a document is played and stops when the test ends the piece.
class CQuietHost : public IJukeboxHost {
public:
    int OpenDocument(const std::string&) override { return ++last; }
    void CloseDocument(int) override {}
    void PlayDocument(int document) override {
        playing = document;
        queue.emplace_back(EJukeboxEvent::kPlaybackStarted, 1);
    }
    void StopDocument(int) override { playing = 0; }
    bool IsPlaying() const override { return playing != 0; }
    void AddPlaybackListener() override {}
    void RemovePlaybackListener() override {}
    void StartTimer(int, int) override {}
    void KillTimer(int) override {}
    void PostToJukebox(EJukeboxEvent event, std::int64_t wParam) override { queue.emplace_back(event, wParam); }
    void PostToListener(int, EJukeboxEvent event) override { notes.push_back(event); }

    // Handles the jukebox's own events, then hands its notifications to the window.
    void Pump(CJukebox& jukebox, CJukeboxFloating& window) {
        while (!queue.empty() || !notes.empty()) {
            while (!queue.empty()) {
                const auto [event, wParam] = queue.front();
                queue.pop_front();
                jukebox.Handle(event, wParam);
            }
            const std::vector<EJukeboxEvent> heard = std::exchange(notes, {});
            for (EJukeboxEvent event : heard)
                window.OnJukeboxEvent(event);
        }
    }

    int last = 0;
    int playing = 0;
    std::deque<std::pair<EJukeboxEvent, std::int64_t>> queue;
    std::vector<EJukeboxEvent> notes;
};

TEST(JukeboxWindowsTest, TheDialogEditsTheListAndStoresThePause) {
    CQuietHost host;
    CJukebox jukebox(host);
    bool playing = false;
    CJukeboxDialog dialog(
        jukebox,
        [] {
            return std::vector<std::string>{"/a/one.diz", "/a/two.mid", "/b/one.diz"};
        },
        [&playing] { return playing; });
    dialog.AddFiles();
    ASSERT_EQ(dialog.Playlist()->count(), 3);
    EXPECT_EQ(dialog.Playlist()->item(1)->text().toStdString(), "two.mid");
    dialog.Playlist()->setCurrentRow(2);
    dialog.MoveSelected(true);
    EXPECT_EQ(dialog.Playlist()->currentRow(), 1);
    EXPECT_EQ(jukebox.Files(), (std::vector<std::string>{"/a/one.diz", "/b/one.diz", "/a/two.mid"}));
    dialog.Playlist()->setCurrentRow(0);
    dialog.RemoveSelected();
    EXPECT_EQ(jukebox.Files(), (std::vector<std::string>{"/b/one.diz", "/a/two.mid"}));
    EXPECT_EQ(dialog.Playlist()->currentRow(), -1);
    // The pause goes to the jukebox on OK.
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.PauseSlider()->value(), 2);
    dialog.PauseSlider()->setValue(4);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(jukebox.Pause(), 4);
    // "Play this list" only while nothing plays.
    EXPECT_TRUE(dialog.PlayButton()->isEnabled());
    playing = true;
    dialog.OnPlaybackChanged();
    EXPECT_FALSE(dialog.PlayButton()->isEnabled());
}

TEST(JukeboxWindowsTest, TheFloatingWindowStartsTheListAndShowsItsProgress) {
    CQuietHost host;
    CJukebox jukebox(host);
    jukebox.SetPause(0);
    jukebox.AddFile("/music/first.diz");
    jukebox.AddFile("/music/second.mid");
    bool reopened = false;
    CJukeboxFloating window(jukebox, [&reopened] { reopened = true; });
    EXPECT_EQ(window.NowPlaying()->text().toStdString(), "----");
    window.show();
    host.Pump(jukebox, window);
    EXPECT_EQ(window.NowPlaying()->text().toStdString(), "first.diz");
    EXPECT_EQ(window.NextUp()->text().toStdString(), "second.mid");
    EXPECT_TRUE(window.LoadingLabel()->isHidden());
    host.playing = 0;
    host.queue.emplace_back(EJukeboxEvent::kPlaybackStopped, 0);
    host.Pump(jukebox, window);
    EXPECT_EQ(window.NowPlaying()->text().toStdString(), "second.mid");
    EXPECT_EQ(window.NextUp()->text().toStdString(), "----");
    host.playing = 0;
    host.queue.emplace_back(EJukeboxEvent::kPlaybackStopped, 0);
    host.Pump(jukebox, window);
    // The list ended: both texts "----", the window stays until the user stops it.
    EXPECT_EQ(window.NowPlaying()->text().toStdString(), "----");
    EXPECT_EQ(window.NextUp()->text().toStdString(), "----");
    EXPECT_TRUE(window.isVisible());
    window.StopPlaying();
    EXPECT_TRUE(reopened) << "the Jukebox dialog opens again";
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace corv
