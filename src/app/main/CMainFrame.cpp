/*
 * Builds the program's main window and connects its menus and tool boxes to the command router. An
 * action carries no behaviour here: it is bound to a command number, and the router runs the
 * command and keeps the action's state current. Tool boxes are registered by id in m_toolBoxes,
 * and layout numbers choose which of them are visible for the active kind of document. The
 * constructor must create the boxes, console and status bar before it applies the first layout,
 * since later code uses them without a null check. Deferred work goes through Post() back to the
 * event loop.
 */
#include "app/main/CMainFrame.h"

#include "app/main/FileMenuItems.h"
#include "app/main/ImageMenuItems.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/main/ScoreViewCommands.h"
#include "app/main/ScoreViewOptions.h"
#include "app/main/SetupDialogCommands.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/CommandIds.h"
#include "app/shell/PaletteTable.h"
#include "app/shell/ZoomArithmetic.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/CCVStatusBar.h"
#include "app/ui/CCVToolBoxCtrl.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CMidiBaseFrame.h"
#include "view/CCorvanelle4View.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace corv {

// The order matters: menus, tool boxes, status bar, then the first layout and at last the idle
// updates. ShowBarsForKind() dereferences the boxes and the status bar, so a box created later
// than the first layout would not be there for it.
CMainFrame::CMainFrame(CCommandRouter& router) : m_router(router), m_mdi(new QMdiArea(this)), m_layouts(*this) {
    setObjectName(QStringLiteral("CorvanelleStudioClass"));
    setWindowTitle(QStringLiteral("Corvanelle Studio"));
    setCentralWidget(m_mdi);
    m_minuteTimer = new QTimer(this);
    m_minuteTimer->setInterval(kMinuteTimerPeriod);
    connect(m_minuteTimer, &QTimer::timeout, this, [this] {
        // Tested at each tick, so the callback may be set after construction or left empty.
        if (m_minuteTick)
            m_minuteTick();
    });
    m_minuteTimer->start();

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Text after the tab is what QMenu draws in the shortcut column; it does not define a key by
    // itself. An ampersand marks the mnemonic letter.
    const std::pair<const char*, int> fileItems[] = {
        {"&New\tCtrl+N", kCmdFileNew},
        {"&Open...\tCtrl+O", kCmdFileOpen},
        {"&Save\tCtrl+S", kCmdFileSave},
        {"Save &As...", kCmdFileSaveAs},
        {"Save as MusicXML and open in the notation program", kCmdOpenInNotationProgram},
        {"Page Set&up...", kCmdPageSetup},
        {"&Print...\tCtrl+P", CCorvanelle4View::kCmdPrint},
        {"Print Pre&view", CCorvanelle4View::kCmdPrintPreview},
        {"Return to Main View", CCorvanelle4View::kCmdReturnToMainView},
        {"E&xit", kCmdAppExit},
    };
    for (const auto& [text, id] : fileItems)
        m_router.Bind(file->addAction(QString::fromUtf8(text)), id);
    m_router.Bind(file->addAction(QStringLiteral("Show &Task Window\tCtrl+W")), kCmdShowTaskWindow);
    // The helpers receive the same menu in turn, so the order of these calls decides the order of
    // their items.
    AddRecognitionScanAndCdWriterItems(m_router, *file);
    AddScoreViewFileItems(m_router, *file);
    AddImageFileItems(m_router, *file);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    const std::pair<const char*, int> editItems[] = {
        {"&Undo\tCtrl+Z", kCmdEditUndo},
        {"&Redo\tCtrl+Y", kCmdEditRedo},
        {"Cu&t\tCtrl+X", CCorvanelle4View::kCmdEditCut},
        {"&Copy\tCtrl+C", CCorvanelle4View::kCmdEditCopy},
        {"&Delete\tDel", CCorvanelle4View::kCmdEditClear},
        {"Select &All\tCtrl+A", CCorvanelle4View::kCmdEditSelectAll},
        {"Default &Tempo...", kCmdDefaultTempo},
        {"Program &Preferences...", kCmdProgramPreferences},
        {"&Document Preferences...", kCmdDocumentPreferences},
    };
    for (const auto& [text, id] : editItems)
        m_router.Bind(edit->addAction(QString::fromUtf8(text)), id);
    AddScoreDialogEditItems(m_router, *edit);
    AddInstrumentTemplatesEditItem(m_router, *edit);
    AddDrumTrackEditItems(m_router, *edit);
    AddSetupDialogEditItems(m_router, *edit);
    AddEditModeItems(m_router, *edit);
    AddStructureEditItems(m_router, *edit);
    AddImageEditItems(m_router, *edit);
    AddViewMenu();
    QMenu* playback = menuBar()->addMenu(QStringLiteral("&Playback"));
    m_router.Bind(playback->addAction(QStringLiteral("&Play/Pause\tSpace")), kCmdPlaybackPlayPause);
    m_router.Bind(playback->addAction(QStringLiteral("&Stop")), kCmdPlaybackStop);
    m_router.Bind(playback->addAction(QStringLiteral("Play as &written")), kCmdPlayAsWritten);
    playback->addSeparator();
    const std::pair<const char*, int> playbackItems[] = {
        {"&Midi Devices...", kCmdMidiDevices},
        {"MIDI &Panic", kCmdMidiPanic},
        {"&VST Playback Setup...", kCmdVstPlaybackSetup},
        {"Open VST plugin editor", kCmdVstEditor},
        {"Echo recorded events to output devices", kCmdEchoToOutputs},
        {"&Instrument Settings...", kCmdInstrumentSettings},
        {"&Jukebox...", kCmdJukebox},
        {"Recording timed by external timer messages", kCmdExternalTimer},
        {"Start recording when 1-st external message comes", kCmdSynchroStart},
        {"Play metronome ticks during recording", kCmdMetronome},
        {"&Rewind", kCmdPlaybackRewind},
        {"Set Play &Range...", kCmdPlaybackSetPlayRange},
        {"S&wing", kCmdPlaybackSwing},
        {"Ra&ndomizer", kCmdPlaybackRandomizer},
        {"Record New &Track", kCmdRecordNewTrack},
        {"Step Time Re&cording", kCmdStepTimeRecording},
        {"Record Virtual &Drum Kit", kCmdRecordDrumKit},
        {"&Metronome Settings...", kCmdMetronomeSettings},
    };
    for (const auto& [text, id] : playbackItems)
        m_router.Bind(playback->addAction(QString::fromUtf8(text)), id);
    AddGraphicalControllerItems(*playback);
    // Brings enabled states and marks up to date just before the menu appears, instead of leaving
    // that to the next idle pass.
    connect(playback, &QMenu::aboutToShow, this, [this] { m_router.UpdateActions(); });
    AddMidiEditorMenu(m_router, *menuBar());
    AddHelpMenu();

    MakeToolBox(kMainToolBox, "Main",
                {{"New DIZ", kCmdFileNew},
                 {"Open", kCmdFileOpen},
                 {"Save", kCmdFileSave},
                 {"Scan", kCmdScan},
                 {"Recognize", kCmdRecognize},
                 {"Reset Tools and Palettes", kCmdResetToolsAndPalettes},
                 {"Tile Windows", kCmdTileWindows}});
    // Needs the main box to be registered already, because ToolBox() returns null for an unknown
    // id and the result is dereferenced here.
    AddUndoButtons(*ToolBox(kMainToolBox));
    QToolBar* scoreBox = MakeToolBox(kScoreToolBox, "DIZ",
                                     {{"Voice 1", CCorvanelle4View::kCmdVoiceColor},
                                      {"Black Voices", kCmdBlackVoices},
                                      {"Color by Voice", kCmdColorByVoice},
                                      {"Color by Part", kCmdColorByPart},
                                      {"Voice Visibility", kCmdVoiceVisibility},
                                      {"Invisible", CCorvanelle4View::kCmdControllerInvisible},
                                      {"Background", CCorvanelle4View::kCmdControllerBackground},
                                      {"Filled View", CCorvanelle4View::kCmdControllerFilledView},
                                      {"Line View", CCorvanelle4View::kCmdControllerLineView},
                                      {"Insert part above", CCorvanelle4View::kCmdInsertPartAbove},
                                      {"Insert part below", CCorvanelle4View::kCmdInsertPartBelow},
                                      {"Remove part", CCorvanelle4View::kCmdRemovePart}});
    ShowVoiceOnButton(*scoreBox, 1);
    // The box is made without buttons, as its whole content is the console widget added below.
    QToolBar* consoleBar = MakeToolBox(kMiniConsole, "Mini Console", {});
    TToolBoxServices consoleServices;
    // A posted command runs after the caller has returned to the event loop, while a sent one runs
    // inside the call. Posting suits a control that must finish its own event handling before the
    // command changes things.
    consoleServices.post = [this](int command) { Post([this, command] { m_router.Route(command); }); };
    consoleServices.send = [this](int command) { m_router.Route(command); };
    m_console = new CCVMiniConsole(consoleServices, nullptr, consoleBar);
    m_console->Create(kMiniConsole);
    m_console->setObjectName(QStringLiteral("miniconsole"));
    consoleBar->addWidget(m_console);
    // The console's controls are not actions bound to the router, so this updater copies the
    // router's state to each control by its command number.
    m_router.AddUpdater([this] {
        m_console->UpdateCommandStates([this](CCVToolBoxCtrl& control) {
            const CCmdUI state = m_router.Update(control.CommandId());
            CCVToolCmdUI update(control);
            update.Enable(state.IsEnabled());
            // A negative check value means the command has no mark, and the control's own check
            // state is then left alone.
            if (state.Check() >= 0)
                update.SetCheck(state.Check());
        });
    });
    // Starts without buttons but is still registered, so that the layouts can show or hide it by
    // id.
    MakeToolBox(kImageToolBox, "Image", {});
    // MakeToolBox() has already put the box in the top area. Adding a known toolbar again moves
    // it, here to the left edge.
    addToolBar(Qt::LeftToolBarArea, MakeToolBox(kTaskToolBox, "Navigator",
                                                {{"Open File", kCmdOpenFile},
                                                 {"Scan", kCmdScan},
                                                 {"Recognize", kCmdRecognize},
                                                 {"New", kCmdFileNew},
                                                 {"Tile Windows", kCmdTileWindows}}));
    MakeToolBox(kPrintPreviewToolBox, "Print preview", {});
    m_statusBar = new CCVStatusBar(this);
    setStatusBar(m_statusBar);
    m_statusBar->InitPanes();

    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // Qt reports a null window when none is active. That need not mean the last one was
        // closed, so ChildClosed() looks at the remaining windows before it acts.
        if (window == nullptr)
            ChildClosed();
    });
    // Layout 0 is the arrangement without a document.
    m_layouts.Reset();
    m_layouts.Apply(0, false);
    // Comes last so that the first idle pass finds the actions and the console in place.
    m_router.StartIdleUpdates(this);
}

// QWidget's destructor deletes the child widgets, when m_layouts is already gone, yet Qt drops the
// connections to this object only later, in QObject's destructor. Without the disconnect, a window
// closing in between could reach ChildClosed() and use the dead member.
CMainFrame::~CMainFrame() {
    // The window area deletes its windows after this part of the object is gone: nothing may call back into it.
    disconnect(m_mdi, nullptr, this, nullptr);
}

// Creates a toolbar in the top area, binds its buttons in the given order and registers it under
// id. The id must be unique, since a second box with the same id would take the first one's place
// in the map.
QToolBar* CMainFrame::MakeToolBox(int id, const char* title,
                                  std::initializer_list<std::pair<const char*, int>> buttons) {
    auto* box = new QToolBar(QString::fromUtf8(title), this);
    // saveState() and restoreState() recognise toolbars by object name, so the name must stay the
    // same for a stored layout to fit. Id 3 gives "toolbox3".
    box->setObjectName(QStringLiteral("toolbox%1").arg(id));
    for (const auto& [text, command] : buttons)
        m_router.Bind(box->addAction(QString::fromUtf8(text)), command);
    addToolBar(Qt::TopToolBarArea, box);
    m_toolBoxes[id] = box;
    return box;
}

void CMainFrame::AddViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* zoom = view->addMenu(QStringLiteral("&Zoom"));
    // Zoom commands are numbered consecutively in the order of kZoomLevels, so level i has the
    // command kCmdZoomFirst + i. In "%1%" just the %1 is replaced; the last percent sign stays as
    // text.
    for (int i = 0; i < kZoomLevelCount; ++i)
        m_router.Bind(zoom->addAction(QStringLiteral("%1%").arg(kZoomLevels[i])), kCmdZoomFirst + i);
    zoom->addSeparator();
    m_router.Bind(zoom->addAction(QStringLiteral("Fit page width")), kCmdZoomFitWidth);
    m_router.Bind(zoom->addAction(QStringLiteral("Fit page height")), kCmdZoomFitHeight);
    AddImageViewItems(m_router, *view);
    QMenu* split = view->addMenu(QStringLiteral("Split screen"));
    m_router.Bind(split->addAction(QStringLiteral("Horizontal")), kCmdSplitHorizontal);
    m_router.Bind(split->addAction(QStringLiteral("Vertical")), kCmdSplitVertical);
    QMenu* midi = view->addMenu(QStringLiteral("MIDI display"));
    const std::pair<const char*, int> midiItems[] = {
        {"MIDI time as measure, beat and tick", kCmdMidiTimeAsBeats},
        {"MIDI time as ticks", kCmdMidiTimeAsTicks},
        {"MIDI velocity as value 0-127", kCmdMidiVelocityAsValue},
        {"MIDI velocity as percent", kCmdMidiVelocityAsPercent},
    };
    for (const auto& [text, id] : midiItems)
        m_router.Bind(midi->addAction(QString::fromUtf8(text)), id);
    AddScoreViewOptionItems(m_router, *view);
    AddScanViewItems(m_router, *view);
    m_router.Bind(view->addAction(QStringLiteral("Convert MIDI to &DIZ...")), kCmdConvertMidiToScore);
    QMenu* panes = view->addMenu(QStringLiteral("View Panes"));
    m_router.Bind(panes->addAction(QStringLiteral("View TIFF and DIZ")), kCmdViewImageAndScore);
    m_router.Bind(panes->addAction(QStringLiteral("View TIFF only")), kCmdViewImageOnly);
    m_router.Bind(panes->addAction(QStringLiteral("View DIZ only")), kCmdViewScoreOnly);
    view->addSeparator();
    const std::pair<const char*, int> bars[] = {
        {"&Navigator", kCmdViewNavigator},      {"&Image Toolbar", kCmdViewImageToolBar},
        {"&Main Toolbar", kCmdViewMainToolBar}, {"&Corvanelle Toolbar", kCmdViewScoreToolBar},
        {"Mini &Console", kCmdViewMiniConsole},
    };
    for (const auto& [text, id] : bars)
        m_router.Bind(view->addAction(QString::fromUtf8(text)), id);
    QMenu* palettes = view->addMenu(QStringLiteral("&Palettes"));
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        // Doubles an ampersand in the title, because a single one would be taken as a mnemonic
        // mark: "A & B" becomes "A && B" and is shown as "A & B".
        QString text = QString::fromUtf8(PaletteBars()[static_cast<std::size_t>(bar)].title).replace('&', "&&");
        if (bar == 0)
            text += QStringLiteral("\tF2");
        // Palette commands follow the order of PaletteBars(), so inserting a bar shifts the
        // commands of those after it.
        m_router.Bind(palettes->addAction(text), kCmdViewFirstPalette + bar);
    }
    palettes->addSeparator();
    m_router.Bind(palettes->addAction(QStringLiteral("Show &All")), kCmdPalettesShowAll);
    m_router.Bind(palettes->addAction(QStringLiteral("&Hide All")), kCmdPalettesHideAll);
    m_router.Bind(palettes->addAction(QStringLiteral("&Recycle")), kCmdPalettesRecycle);
    m_router.Bind(palettes->addAction(QStringLiteral("R&eset")), kCmdPalettesReset);
    m_router.Bind(view->addAction(QStringLiteral("Reset Tools and Palettes\tF1")), kCmdResetToolsAndPalettes);
    AddScoreDialogViewItems(m_router, *view);
    // The marks follow the active window before the menu opens, not only when the program is idle.
    for (QMenu* menu : {view, zoom, split, midi, panes, palettes})
        connect(menu, &QMenu::aboutToShow, this, [this] { m_router.UpdateActions(); });
}

// Adds undo and redo, each followed by a small arrow button that opens its list. The position in
// the table is also the index in m_listButtons, which ShowUndoRedoList() relies on: 0 for undo, 1
// for redo.
void CMainFrame::AddUndoButtons(QToolBar& box) {
    box.addSeparator();
    const std::pair<const char*, int> buttons[] = {{"Undo", kCmdEditUndo}, {"Redo", kCmdEditRedo}};
    for (int i = 0; i < 2; ++i) {
        const auto& [text, command] = buttons[i];
        m_router.Bind(box.addAction(QString::fromUtf8(text)), command);
        auto* arrow = new QToolButton(&box);
        arrow->setObjectName(i == 0 ? QStringLiteral("undoListButton") : QStringLiteral("redoListButton"));
        arrow->setArrowType(Qt::DownArrow);
        arrow->setAutoRaise(true);
        box.addWidget(arrow);
        m_listButtons[i] = arrow;
        // The number is copied into the lambda, because command refers to an element of a local
        // array that is gone when the button is clicked.
        connect(arrow, &QToolButton::clicked, this, [this, id = command] { ShowUndoRedoList(id); });
    }
}

// Replaces the list together with its owner callbacks. Deleting is harmless the first time, when
// no list exists yet, and the new one is a child of the frame.
void CMainFrame::SetUndoListOwner(CDialogUndoRedo::TOwner owner) {
    delete m_undoList;
    m_undoList = new CDialogUndoRedo(std::move(owner), this);
}

// Gives false when no owner has been set, as there is no list to show. Any command other than undo
// is treated as redo when the button is chosen.
bool CMainFrame::ShowUndoRedoList(int command) {
    if (m_undoList == nullptr)
        return false;
    QToolButton* button = m_listButtons[command == kCmdEditUndo ? 0 : 1];
    // Under the button: its left edge and its bottom.
    const QPoint at = button != nullptr ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
    return m_undoList->ShowFor(command, at);
}

// Leaving the preview applies layout 1, the score layout in its first mode, whatever was shown
// before the preview.
void CMainFrame::ShowPreviewBars(bool preview) {
    m_layouts.Apply(preview ? CBarLayoutSlots::kPrintPreview : 1, false);
}

void CMainFrame::AddGraphicalControllerItems(QMenu& playback) {
    QMenu* controller = playback.addMenu(QStringLiteral("&Graphical Controller"));
    m_router.Bind(controller->addAction(QStringLiteral("&Velocity\tShift+V")),
                  CCorvanelle4View::kCmdVelocityController);
    m_router.Bind(controller->addAction(QStringLiteral("&Tempo\tShift+T")), CCorvanelle4View::kCmdTempoController);
    controller->addSeparator();
    m_router.Bind(controller->addAction(QStringLiteral("&Reset Velocity")), CCorvanelle4View::kCmdResetVelocity);
    m_router.Bind(controller->addAction(QStringLiteral("Reset T&empo")), CCorvanelle4View::kCmdResetTempo);
    // Fills a menu with 20, 40, 60 and 80 percent for k = 0 to 3. The four commands must be
    // numbered consecutively from first, so that 60% is first + 2.
    const auto addPercents = [this](QMenu& menu, int first) {
        for (int k = 0; k < 4; ++k)
            m_router.Bind(menu.addAction(QStringLiteral("%1%").arg(20 * (k + 1))), first + k);
    };
    addPercents(*controller->addMenu(QStringLiteral("&Normalize Velocity")), CCorvanelle4View::kCmdNormalizeVelocity20);
    addPercents(*controller->addMenu(QStringLiteral("Normalize Te&mpo")), CCorvanelle4View::kCmdNormalizeTempo20);
}

void CMainFrame::AddHelpMenu() {
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QMenu* manual = help->addMenu(QStringLiteral("&Manual"));
    m_router.Bind(manual->addAction(QStringLiteral("&Download")), kCmdManualDownload);
    m_router.Bind(manual->addAction(QStringLiteral("&Using the manual")), kCmdManualOpen);
    m_router.Bind(help->addAction(QStringLiteral("&Interactive Manual Online...")), kCmdManualOnline);
    m_router.Bind(help->addAction(QStringLiteral("Check for &Updates...")), kCmdCheckForUpdates);
    help->addSeparator();
    m_router.Bind(help->addAction(QStringLiteral("&About Corvanelle Studio...")), kCmdAppAbout);
}

// Returns null for an id that was not registered. The calls in this class that dereference the
// result use ids the constructor has created.
QToolBar* CMainFrame::ToolBox(int id) const {
    const auto found = m_toolBoxes.find(id);
    return found == m_toolBoxes.end() ? nullptr : found->second;
}

// The bytes are Qt's own record of the toolbar arrangement and are meant to be handed back to
// RestoreLayout() unchanged.
std::vector<std::uint8_t> CMainFrame::CaptureLayout() {
    const QByteArray state = saveState();
    return {state.begin(), state.end()};
}

// restoreState() refuses data it does not recognise, including an empty array, and the bars then
// stay as they are. Its result is not reported to the caller.
void CMainFrame::RestoreLayout(const std::vector<std::uint8_t>& layout) {
    restoreState(QByteArray(reinterpret_cast<const char*>(layout.data()), static_cast<qsizetype>(layout.size())));
}

// Sets the visibility of each tool box from the layout number, so the outcome does not depend on
// the kind shown before. For kind 5 the main, navigator, score and console boxes appear while the
// image and preview boxes are hidden; kind 3 swaps the score and console boxes for the image box.
void CMainFrame::ShowBarsForKind(int kind) {
    const bool preview = kind == CBarLayoutSlots::kPrintPreview;
    ToolBox(kMainToolBox)->setVisible(!preview);
    ToolBox(kTaskToolBox)->setVisible(!preview);
    ToolBox(kScoreToolBox)->setVisible(kind == 0 || kind == 1 || kind == 5);
    ToolBox(kImageToolBox)->setVisible(kind == 3);
    // The same rule stands in UpdateToolbarsForDocKind(), and the two must be kept in step.
    const bool console = kind == 1 || kind == 2 || kind == 5;
    ToolBox(kMiniConsole)->setVisible(console);
    ToolBox(kMiniConsole)->setEnabled(console);
    ToolBox(kPrintPreviewToolBox)->setVisible(preview);
    m_statusBar->show();
}

// Translates the kind of the active document into a layout number: a score gives 1, or 5 in its
// second mode, MIDI gives 2 and an image gives 3. Another non-zero kind falls back to layout 0.
void CMainFrame::UpdateToolbarsForDocKind(int documentKind, bool secondMode) {
    int layout = 0;
    if (documentKind == kDocKindScore)
        layout = secondMode ? 5 : 1;
    else if (documentKind == kDocKindMidi)
        layout = 2;
    else if (documentKind == kDocKindImage)
        layout = 3;
    // Kind 0 leaves the current arrangement alone, so the bars do not jump when there is no
    // document kind to follow.
    if (documentKind != 0)
        m_layouts.Apply(layout, false);
    const bool console = layout == 1 || layout == 2 || layout == 5;
    // Set here as well because kind 0 skips the layout above; the console is then disabled without
    // the bars being rearranged.
    ToolBox(kMiniConsole)->setEnabled(console);
}

// The window area takes ownership of the frame. A window added to an area that is already on
// screen stays hidden until show() is called, and ChildClosed() counts visible windows only.
void CMainFrame::AddChild(CChildFrame* frame) {
    m_mdi->addSubWindow(frame);
    frame->show();
}

// Tells the layouts that the last document is gone once no visible window remains. Hidden windows
// still in the list do not count as open documents.
void CMainFrame::ChildClosed() {
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (window->isVisible())
            return;
    m_layouts.LastDocumentClosed();
}

void CMainFrame::BringToFront() {
    // Restores the window only from the minimized state, because showNormal() would also shrink a
    // maximized one.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// A zero timer runs the job once control is back in the event loop. With the frame as context, a
// job still waiting when the frame is destroyed is dropped, so it may use the frame's members.
void CMainFrame::Post(std::function<void()> job) {
    QTimer::singleShot(0, this, std::move(job));
}

// The handler is looked up when the job runs, not when the message is posted. One registered in
// between is therefore used, and a message that has no handler by then is ignored.
void CMainFrame::PostWindowMessage(std::uint32_t message) {
    Post([this, message] {
        const auto found = m_messageHandlers.find(message);
        if (found == m_messageHandlers.end())
            return;
        // A copy: the handler may run modal windows, during which handlers can change.
        const std::function<void()> handler = found->second;
        if (handler)
            handler();
    });
}

// Keeps one handler per message number; registering again replaces the earlier one, and an empty
// function turns the message off.
void CMainFrame::OnWindowMessage(std::uint32_t message, std::function<void()> handler) {
    m_messageHandlers[message] = std::move(handler);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The query can refuse the close, which leaves the window open and the layout uncaptured.
    // Without a query the window closes at once.
    if (m_closeQuery && !m_closeQuery()) {
        event->ignore();
        return;
    }
    // Captured before the base class accepts the event, while the bars are still in place on the
    // open window.
    m_layouts.Capture();
    QMainWindow::closeEvent(event);
}

}  // namespace corv
