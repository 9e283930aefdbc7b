/*
 * Puts a track overview into a child window and builds the MIDI menu. The frame hands its view a
 * way to close the window, and passes commands on to that view. The menu entries carry only
 * command ids, which the router connects to whichever target handles them.
 */
#include "app/ui/CMidiBaseFrame.h"

#include <QMenu>
#include <QMenuBar>

#include "app/ui/CMidiConsole.h"

namespace corv {

// The closeFrame service must be set before the services are moved into the view. It replaces one
// the caller may have supplied, in this copy only.
CMidiBaseFrame::CMidiBaseFrame(CCorvanelle4Doc& document, CMidiOverView::TServices services, QWidget* parent)
    : CChildFrame(parent) {
    // The view's part went and no other is left: the window closes once the hint has been handled.
    services.closeFrame = [this] {
        // The queued call runs from the event loop, after the view's own call has returned. With
        // the frame as context, Qt drops it if the frame is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    };
    m_view = new CMidiOverView(document, std::move(services), this);
    setWidget(m_view);
}

QMenu* AddMidiEditorMenu(CCommandRouter& router, QMenuBar& bar) {
    QMenu* menu = bar.addMenu(QStringLiteral("&MIDI"));
    auto add = [&router](QMenu* to, const char* text, int id) {
        QAction* action = to->addAction(QString::fromUtf8(text));
        router.Bind(action, id);
    };
    QMenu* snap = menu->addMenu(QStringLiteral("&Snap"));
    // The ids do not follow the menu order (quarter is 22406, eighth 22404), so an entry must keep
    // its own id when it is moved.
    const std::pair<const char*, int> snaps[] = {
        {"&No snap", 22401},     {"&Whole note", 22402},     {"&Half note", 22403},      {"&Quarter note", 22406},
        {"&Eighth note", 22404}, {"Eighth &triplet", 22405}, {"S&ixteenth note", 22407}, {"Sixteenth t&riplet", 22408},
        {"&32nd note", 22409},   {"32nd tri&plet", 22410},
    };
    for (const auto& [text, id] : snaps)
        add(snap, text, id);
    menu->addSeparator();
    add(menu, "Paste &Special...", CMidiOverView::kCmdPasteSpecial);
    add(menu, "Select by &Time Range and Tracks...", CMidiOverView::kCmdSelectByRange);
    add(menu, "Set Play &Range...", CMidiOverView::kCmdSetPlayRange);
    add(menu, "Delete &Track", CMidiOverView::kCmdDeleteTrack);
    add(menu, "&Velocity and Duration...", CMidiOverView::kCmdVelocityDuration);
    add(menu, "&Global Settings...", CMidiOverView::kCmdGlobalSettings);
    menu->addSeparator();
    add(menu, "&Previous Page", CMidiOverView::kCmdPreviousPage);
    add(menu, "&Next Page", CMidiOverView::kCmdNextPage);
    add(menu, "Show &Conductor Track", CMidiOverView::kCmdShowConductor);
    add(menu, "Show &Actual Playback", CMidiOverView::kCmdShowActualPlayback);
    add(menu, "All Views Show the Same Time &Range", CMidiOverView::kCmdSyncViews);
    // Qt shows the text after the tab in the shortcut column; it does not give the action a
    // shortcut.
    add(menu, "&Zoom In/Out\tCtrl+Q", CMidiOverView::kCmdZoomMode);
    add(menu, "Toggle Sh&uttle", CMidiOverView::kCmdToggleShuttle);
    menu->addSeparator();
    add(menu, "Playback &Console\tCtrl+9", CMidiConsole::kCmdPlaybackConsole);
    // Refreshes the states just before the menu opens. The router is captured by reference and
    // must outlive the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&router] { router.UpdateActions(); });
    return menu;
}

}  // namespace corv
