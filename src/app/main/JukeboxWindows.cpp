/*
 * Edits the jukebox's playlist and pause in a modal dialog, and shows and stops its playback in a
 * small floating window. Both windows work on the same kind of borrowed CJukebox, which must
 * outlive them and holds the list itself. The dialog sends each list edit straight to the jukebox
 * and then rebuilds its rows from it, while the pause travels through the dialog's data exchange.
 * The floating window starts playback when shown and changes its texts only when its owner passes
 * on jukebox events.
 */
#include "app/main/JukeboxWindows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace corv {

CJukeboxDialog::CJukeboxDialog(CJukebox& jukebox, std::function<std::vector<std::string>()> chooseFiles,
                               std::function<bool()> isPlaying, QWidget* parent)
    : CDialog(parent),
      m_jukebox(jukebox),
      m_chooseFiles(std::move(chooseFiles)),
      m_isPlaying(std::move(isPlaying)),
      m_list(new QListWidget(this)),
      m_pause(new QSlider(Qt::Horizontal, this)),
      m_play(new QPushButton(QStringLiteral("Play this list"), this)) {
    setWindowTitle(QStringLiteral("Jukebox"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Playlist"), this));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add a file"), this);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    auto* up = new QPushButton(QStringLiteral("Move up"), this);
    auto* down = new QPushButton(QStringLiteral("Move down"), this);
    for (QPushButton* button : {add, remove, up, down})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    auto* pauseRow = new QHBoxLayout;
    pauseRow->addWidget(new QLabel(QStringLiteral("Pause between files"), this));
    pauseRow->addWidget(new QLabel(QStringLiteral("0"), this));
    // The slider's range comes from kMaxPause but the 0 and 5 beside it are fixed text, so a
    // changed maximum needs its label changed too.
    m_pause->setRange(0, CJukebox::kMaxPause);
    pauseRow->addWidget(m_pause);
    pauseRow->addWidget(new QLabel(QStringLiteral("5"), this));
    pauseRow->addWidget(new QLabel(QStringLiteral("seconds"), this));
    layout->addLayout(pauseRow);
    auto* closeRow = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close Jukebox"), this);
    closeRow->addWidget(m_play);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);
    connect(add, &QPushButton::clicked, this, [this] { AddFiles(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(m_play, &QPushButton::clicked, this, [this] { accept(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    Refill(-1);
    // Sets the play button's first state; later changes show only when the owner calls this again.
    OnPlaybackChanged();
}

void CJukeboxDialog::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving()) {
        // A pause the jukebox refuses marks the whole exchange as failed.
        if (!m_jukebox.SetPause(m_pause->value()))
            exchange.Fail();
    } else {
        m_pause->setValue(m_jukebox.Pause());
    }
}

// Row i must stay file i of the jukebox, because the remove and move actions pass the row number
// on as the file index. A selection outside the list, such as 3 with three files, leaves no row
// selected.
void CJukeboxDialog::Refill(int selection) {
    m_list->clear();
    for (int i = 0; i < static_cast<int>(m_jukebox.Files().size()); ++i)
        m_list->addItem(QString::fromStdString(m_jukebox.GetFileName(i)));
    if (selection >= 0 && selection < m_list->count())
        m_list->setCurrentRow(selection);
    else
        m_list->setCurrentRow(-1);
}

void CJukeboxDialog::AddFiles() {
    // Taken before the refill, which clears the list and its current row with it.
    const int selection = m_list->currentRow();
    // Without a chooser the loop runs over an empty vector, so nothing is added and the list is
    // only redrawn.
    for (const std::string& path : m_chooseFiles ? m_chooseFiles() : std::vector<std::string>())
        m_jukebox.AddFile(path);
    Refill(selection);
}

void CJukeboxDialog::RemoveSelected() {
    const int selection = m_list->currentRow();
    if (selection < 0)
        return;
    // The jukebox removes by path, so the row is first turned into its file's path.
    m_jukebox.RemoveFile(m_jukebox.GetFilePath(selection));
    Refill(-1);
}

void CJukeboxDialog::MoveSelected(bool up) {
    const int selection = m_list->currentRow();
    // A refused move leaves the list and its selection as they were.
    if (selection < 0 || !m_jukebox.MoveFile(selection, up))
        return;
    // The selection follows the moved file: row 2 moved up is selected again as row 1, moved down
    // as row 3.
    Refill(up ? selection - 1 : selection + 1);
}

void CJukeboxDialog::OnPlaybackChanged() {
    // A missing isPlaying callback counts as not playing, which leaves the button enabled.
    m_play->setEnabled(!(m_isPlaying && m_isPlaying()));
}

CJukeboxFloating::CJukeboxFloating(CJukebox& jukebox, std::function<void()> onStopped, QWidget* parent)
    : QDialog(parent),
      m_jukebox(jukebox),
      m_onStopped(std::move(onStopped)),
      m_now(new QLineEdit(QStringLiteral("----"), this)),
      m_next(new QLineEdit(QStringLiteral("----"), this)),
      m_loading(new QLabel(QStringLiteral("Loading. Please wait..."), this)) {
    setWindowTitle(QStringLiteral("Jukebox"));
    setModal(false);
    auto* layout = new QFormLayout(this);
    m_now->setReadOnly(true);
    m_next->setReadOnly(true);
    layout->addRow(QStringLiteral("Now playing"), m_now);
    layout->addRow(QStringLiteral("Next up"), m_next);
    layout->addRow(m_loading);
    m_loading->hide();
    auto* stop = new QPushButton(QStringLiteral("Stop Playing"), this);
    layout->addRow(stop);
    connect(stop, &QPushButton::clicked, this, [this] { StopPlaying(); });
}

void CJukeboxFloating::OnJukeboxEvent(EJukeboxEvent event) {
    switch (event) {
        case EJukeboxEvent::kChanged:
            // Both texts are asked for anew on each change, so the window keeps no copy of the
            // playing position.
            m_now->setText(QString::fromStdString(m_jukebox.NowPlayingText()));
            m_next->setText(QString::fromStdString(m_jukebox.NextUpText()));
            break;
        case EJukeboxEvent::kLoading:
            m_loading->show();
            break;
        case EJukeboxEvent::kLoaded:
            m_loading->hide();
            break;
        default:
            break;
    }
}

void CJukeboxFloating::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window hidden and shown again during playback must not start the list a second time.
    if (!m_jukebox.IsPlaying())
        m_jukebox.Start(kListener);
}

void CJukeboxFloating::StopPlaying() {
    // The jukebox is stopped before the callback, so whatever the callback opens finds playback
    // already told to stop; this window closes only once the callback has returned.
    m_jukebox.Stop(kListener);
    if (m_onStopped)
        m_onStopped();
    close();
}

void CJukeboxFloating::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Kept in screen coordinates, since positions relative to the window would shift as the
        // window itself moves.
        m_dragFrom = event->globalPosition().toPoint();
    }
    QDialog::mousePressEvent(event);
}

void CJukeboxFloating::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        const QPoint now = event->globalPosition().toPoint();
        move(pos() + (now - m_dragFrom));
        // The start point advances with each step because pos() already contains the earlier ones.
        // From (100, 100) to (110, 105) the window moves by (10, 5), and the next step counts from
        // (110, 105).
        m_dragFrom = now;
    }
    QDialog::mouseMoveEvent(event);
}

void CJukeboxFloating::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

}  // namespace corv
