#pragma once
// The main window: the window area holding the document windows, the tool boxes with one saved arrangement per
// document kind, the status bar, and the post office between worker threads and the UI thread. Created once by
// the application at start-up and destroyed when the program ends.

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "app/shell/CBarLayoutSlots.h"
#include "base/IWindowMessageTarget.h"
#include "view/CDialogUndoRedo.h"

class QMdiArea;
class QTimer;
class QToolBar;
class QToolButton;

namespace corv {

class CCVMiniConsole;
class CCVStatusBar;
class CChildFrame;
class CCommandRouter;

class CMainFrame : public QMainWindow, public IWindowMessageTarget, private CBarLayoutSlots::ILayoutHost {
public:
    // Tool-box ids of the window (their object names are "toolbox<id>").
    static constexpr int kMainToolBox = 500;
    static constexpr int kMiniConsole = 501;
    static constexpr int kScoreToolBox = 502;
    static constexpr int kImageToolBox = 504;
    static constexpr int kTaskToolBox = 505;
    static constexpr int kPrintPreviewToolBox = 507;

    explicit CMainFrame(CCommandRouter& router);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_mdi; }
    CBarLayoutSlots& Layouts() { return m_layouts; }
    // Puts back the standard tool-box arrangement of every document kind.
    void ResetBarLayout() { m_layouts.Reset(); }
    QToolBar* ToolBox(int id) const;
    CCVStatusBar* StatusBar() const { return m_statusBar; }
    // The transport tool box inside the tool bar kMiniConsole.
    CCVMiniConsole* MiniConsole() const { return m_console; }
    void AddChild(CChildFrame* frame);
    // A document of the kind (0 none, 1 score, 2 MIDI, 4 image) became active; `secondMode` picks kind 5.
    void UpdateToolbarsForDocKind(int documentKind, bool secondMode);
    // Called when a document window has gone: back to kind 0 when no window is left.
    void ChildClosed();
    // Restores the window when minimised and brings it to the front (another copy handed over).
    void BringToFront();
    // Runs `job` on the UI thread later.
    void Post(std::function<void()> job);
    // Posted messages (the recovery offer, 0x805): `handler` runs for each `message` posted, later, on the UI
    // thread. A message without a handler is dropped.
    void PostWindowMessage(std::uint32_t message) override;
    void OnWindowMessage(std::uint32_t message, std::function<void()> handler);
    // The window's one-minute clock, started with the window: `tick` runs on every tick (the open documents
    // count their autosave minutes by it).
    static constexpr int kMinuteTimerPeriod = 60000;
    void SetMinuteTick(std::function<void()> tick) { m_minuteTick = std::move(tick); }
    QTimer* MinuteTimer() const { return m_minuteTimer; }

    void SetCloseQuery(std::function<bool()> query) { m_closeQuery = std::move(query); }

    // The drop-down lists of the Undo and Redo buttons: `owner` answers the active document's history and
    // applies a click. Shows the list of command 57643 (undo) or 57644 (redo) under its button; false when
    // there is nothing to list.
    void SetUndoListOwner(CDialogUndoRedo::TOwner owner);
    bool ShowUndoRedoList(int command);
    CDialogUndoRedo* UndoRedoList() const { return m_undoList; }
    // The tool boxes of the page preview mode, or of a score again.
    void ShowPreviewBars(bool preview);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<std::uint8_t> CaptureLayout() override;
    void RestoreLayout(const std::vector<std::uint8_t>& layout) override;
    void ShowBarsForKind(int kind) override;
    // View > Zoom, Split screen, View Panes, the tool boxes and Palettes.
    void AddViewMenu();
    void AddHelpMenu();
    // Playback > Graphical Controller: the controller under the staves, and its reset and normalise commands.
    void AddGraphicalControllerItems(QMenu& playback);
    // Undo and Redo with the arrows of their drop-down lists.
    void AddUndoButtons(QToolBar& box);
    QToolBar* MakeToolBox(int id, const char* title, std::initializer_list<std::pair<const char*, int>> buttons);

    CCommandRouter& m_router;
    QMdiArea* m_mdi;
    CCVStatusBar* m_statusBar = nullptr;
    CCVMiniConsole* m_console = nullptr;
    std::map<int, QToolBar*> m_toolBoxes;
    CBarLayoutSlots m_layouts;
    std::function<bool()> m_closeQuery;
    std::map<std::uint32_t, std::function<void()>> m_messageHandlers;
    QTimer* m_minuteTimer = nullptr;
    std::function<void()> m_minuteTick;
    CDialogUndoRedo* m_undoList = nullptr;
    // The arrows beside Undo and Redo that open the lists.
    QToolButton* m_listButtons[2] = {nullptr, nullptr};
};

}  // namespace corv
