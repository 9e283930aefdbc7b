#pragma once
// The jukebox's windows: the modal "Jukebox" dialog where the user builds the list and sets the pause, and the
// small floating window that shows what is playing and what comes next and stops the jukebox.

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "app/ui/CDialog.h"
#include "playback/CJukebox.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;

namespace corv {

class CJukeboxDialog : public CDialog {
public:
    // `chooseFiles` asks the user for files to add (the open-file dialog); `isPlaying` enables "Play this list".
    CJukeboxDialog(CJukebox& jukebox, std::function<std::vector<std::string>()> chooseFiles,
                   std::function<bool()> isPlaying, QWidget* parent = nullptr);

    QListWidget* Playlist() const { return m_list; }
    QSlider* PauseSlider() const { return m_pause; }
    QPushButton* PlayButton() const { return m_play; }
    void AddFiles();
    void RemoveSelected();
    void MoveSelected(bool up);
    // The playback started or stopped: "Play this list" follows.
    void OnPlaybackChanged();

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void Refill(int selection);

    CJukebox& m_jukebox;
    std::function<std::vector<std::string>()> m_chooseFiles;
    std::function<bool()> m_isPlaying;
    QListWidget* m_list;
    QSlider* m_pause;
    QPushButton* m_play;
};

class CJukeboxFloating : public QDialog {
public:
    static constexpr int kListener = 365;

    // `onStopped` runs after "Stop Playing" (the program opens the Jukebox dialog again).
    CJukeboxFloating(CJukebox& jukebox, std::function<void()> onStopped, QWidget* parent = nullptr);

    QLineEdit* NowPlaying() const { return m_now; }
    QLineEdit* NextUp() const { return m_next; }
    QLabel* LoadingLabel() const { return m_loading; }
    // A notification of the jukebox.
    void OnJukeboxEvent(EJukeboxEvent event);
    void StopPlaying();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CJukebox& m_jukebox;
    std::function<void()> m_onStopped;
    QLineEdit* m_now;
    QLineEdit* m_next;
    QLabel* m_loading;
    bool m_dragging = false;
    QPoint m_dragFrom;
};

}  // namespace corv
