#pragma once
// One pane of a score window. With one pane it shows the score's pages one below the other; with two, pane 0 is
// the image pane (the scanned pages the score was recognised from, at the same zoom and scroll) and pane 1 the
// score. Every paint draws the pages into one off-screen image of the viewport's size and copies it at once, so
// the score never flickers; what the editor shows over the score (hover, cursor, rubber band, caret) is drawn
// after it. The view keeps the status bar and the rulers, shows "Please Wait..." while the document is busy,
// prints at 97 % of the score's size, runs the page preview mode and mirrors scrolling into its sibling pane.
// Owned by the score window's splitter.

#include "app/shell/IDocumentView.h"
#include "app/ui/CScrollZoomView.h"
#include "editor/IScoreEditorHost.h"
#include "platform/gdi/GdiTypes.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QColor;
class QKeyEvent;
class QMenu;
class QPrinter;
class QTimer;

namespace corv {

class CCVStatusBar;
class CCorvanelle4Doc;
class CDeviceContext;
class IEditorDialogs;
class CPaletteManager;
struct CPlayHighlight;
class CScoreClipboard;
class CScoreEditor;
class CScorePainter;
class CZoomWnd;
class IScanViewClient;
class IKeyboardState;
class ITextClipboard;
class IPropertyDialogs;
class IScoreCommandDialogs;

class CCorvanelle4View : public CScrollZoomView, public IDocumentView, private IScoreEditorHost {
public:
    // The rulers' margins, pixels.
    static constexpr int kRulerSize = 20;
    // The window timers of a score view.
    static constexpr int kTimerAutosave = 1;
    static constexpr int kTimerAutoScroll = 2;
    static constexpr int kTimerCaret = 3;
    static constexpr int kTimerUpdateViews = 4;
    static constexpr int kTimerStartUp = 5;
    static constexpr int kTimerBusy = 6;
    static constexpr int kTimerFretMark = 7;
    // Commands of the view.
    static constexpr int kCmdPrint = 57607;
    static constexpr int kCmdPrintPreview = 34109;
    static constexpr int kCmdReturnToMainView = 33199;
    // The background around and under the pages.
    static constexpr ColorRef kBackground = MakeRgb(0xCC, 0xCC, 0xCC);

    // What the view uses of the program beside its document; any of them may be null (tests).
    struct TServices {
        CCVStatusBar* statusBar = nullptr;
        CPaletteManager* palettes = nullptr;
        CScoreClipboard* clipboard = nullptr;
        IKeyboardState* keyboard = nullptr;
        // Whether the application as a whole is busy (a worker of its own runs).
        std::function<bool()> applicationBusy;
        // Whether the score's MIDI twin is playing.
        std::function<bool()> playing;
        // Shows the tool boxes of the page preview mode (true) or of a score again (false).
        std::function<void(bool)> showPreviewBars;
        // The program's Scan View window, which shows the scanned page around the pointer.
        CZoomWnd* magnifier = nullptr;
        // The dialogs of the Properties-mode click.
        IPropertyDialogs* propertyDialogs = nullptr;
        // The dialogs the editor's clicks open (Repeats, the barline warning).
        IEditorDialogs* editorDialogs = nullptr;
        // The dialogs of the editor's score-wide commands (Go To, Score Header, Format Score ...).
        IScoreCommandDialogs* scoreCommandDialogs = nullptr;
        // The step that follows a recognition, run by the score pane once its document is ready.
        std::function<void(CCorvanelle4Doc&)> afterRecognition;
        // The screen point below the main window's voice button, where the voice menu drops (none: below the
        // pointer), and the button's update to the chosen voice.
        std::function<std::optional<QPoint>()> voiceMenuAt;
        std::function<void(int)> showVoice;
    };

    // The page preview mode's record of what it changed, to put back when it ends.
    struct TPreviewState {
        int paneSize = 0;
        double zoom = 0;
        int viewMode = 0;
        std::uint32_t editMode = 0;
        int paletteTool = 0;
        int scrollX = 0;
        int scrollY = 0;
        bool showMagnifierOnReturn = false;
    };

    CCorvanelle4View(CCorvanelle4Doc& document, const IPropertiesOwner& app, TServices services,
                     QWidget* parent = nullptr);
    ~CCorvanelle4View() override;

    // The document shown; the view must not outlive it in use (it may as a widget waiting for deletion).
    CCorvanelle4Doc& GetDocument() const { return *m_document; }
    // The editor behind the view: null until an update finds a score.
    CScoreEditor* GetEditor() const { return m_editor.get(); }
    // The pane that shows the scanned pages: the first of two.
    bool IsImagePane() const;
    // The other pane of the splitter; the view itself with one pane.
    CCorvanelle4View* GetSiblingPane() const;

    // Total scroll sizes for a client area and the scaled score extent: a quarter of the client beyond the score.
    static CSize ScrollTotals(CSize client, CSize extent);
    // Zoom of the print painter for a printer's resolution: the smaller one, and 97 % of the score's size.
    static double PrintZoom(int dotsPerInchX, int dotsPerInchY);

    // The laid-out pages' extent at the zoom, pixels; (0, 0) without an editor.
    CSize GetScoreExtent() const;
    // The rectangle of page `index` of the score's list, in the score area's device units.
    CRect PageRect(int index) const;

    // The document's update: hint 0 re-reads the status bar, rulers and scroll sizes and repaints; hint 1 (a
    // CPlayHighlight) shows or hides the played note; hint 3 drops the page images.
    void OnDocumentUpdate(IDocumentView* sender, int hint, const void* object) override;
    // Playback (CCorvanelle4ViewPlayback.cpp): the note that starts sounding is scrolled into view, and the note
    // lights up together with every note tied to it, so a held note reads as one; its end puts them back. The
    // image pane shows scans, not notes, and ignores it.
    void ShowPlayedNote(const CPlayHighlight& hint);
    // Drops the editor and paints nothing more.
    void OnDocumentClosing() override;
    // Draws the visible part of the score (or of the page images) into the view's off-screen image.
    void RenderOffscreen();
    // The last off-screen image (the viewport's size).
    const QImage& OffscreenImage() const { return m_offscreen; }
    // Whether the last paint showed "Please Wait...".
    bool ShowedBusyText() const { return m_showedBusy; }

    // The palette manager's tool cursor, with the editor's graphical-controller state.
    void RefreshToolCursor(bool grab);
    // The rulers show the current line's markers again (not in the image pane).
    void UpdateRulerMarkers();
    // A ruler's marker drag ended: the editor changes the value the marker stands for as one undo step, and every
    // view of the document refreshes.
    void OnRulerMarkerMoved(int marker, int position) override;
    // Edit > Undo from the view: one edit taken back, the pages laid out again and every view refreshed.
    bool OnEditUndo();
    // Every text and lyric of the score takes the size it has on this window again (after an undo or a change
    // of text styles, which change what the texts hold).
    void RemeasureTexts();
    // Device pixels per ruler unit: the zoom times the unit's page units / 100 (cm or inch), else 1.
    double GetRulerUnitLength() const;
    // Writes the pointer's distance from the current page's corner, page units, into the position pane.
    void ShowPointerPosition(int deviceX, int deviceY, int pageX, int pageY, int unused);

    // Printing onto a device of the given resolution: the zoom comes from PrintZoom, the edit mode is Hand
    // meanwhile, pages print black unless "Print colors" is on.
    void OnBeginPrinting(int dotsPerInchX, int dotsPerInchY);
    void OnPrint(CDeviceContext& device, int page);
    void OnEndPrinting();
    double PrintPainterZoom() const;
    // Prints every page of the score on `printer`; false when the printer would not start.
    bool PrintTo(QPrinter& printer);
    // Prints every page of the score onto a device of that resolution (Save as PDF); `newPage` starts each page
    // after the first and false from it stops. False without pages to print.
    bool PrintPages(CDeviceContext& device, int dotsPerInchX, int dotsPerInchY, const std::function<bool()>& newPage);

    // Page preview: entering saves the view's state once (the command is disabled while the mode is on).
    void OnFilePrintPreview();
    void OnReturnToMainView();
    const TPreviewState* PreviewState() const { return m_preview.get(); }

    // The Scan View window (CCorvanelle4ViewMagnifier.cpp). The view registers with it when it is made and
    // leaves it when it goes; as the pointer moves over a staff, the window shows the scanned page around the same
    // place (MagnifierFollows, with a point in the score area's device units). The window's erasing and painting
    // come to the view it heard from last: OnZoomErase answers whether the view paints the scan, OnZoomPaint
    // paints it at the window's step around the window's centre point (false while the view holds the mouse).
    void MagnifierFollows(CPoint point);
    bool OnZoomErase(bool asked);
    bool OnZoomPaint(CDeviceContext* dc, bool always);
    // The index in the current part's page-image list of the scan the magnifier shows; -1 for none.
    int MagnifierPage() const { return m_magnifierPage; }
    // View > Scan View window (CCorvanelle4ViewScanView.cpp): its zoom steps and Show.
    static constexpr int kCmdScanViewZoomNormal = 285;
    static constexpr int kCmdScanViewZoom50 = 286;
    static constexpr int kCmdScanViewZoom25 = 287;
    static constexpr int kCmdScanViewShow = 288;
    bool OnScanViewCommand(int id);
    bool OnUpdateScanViewCommand(CCmdUI& state);

    // The pane's timers, by their window timer ids.
    QTimer* Timer(int id) const;
    void OnTimer(int id);

    // CScrollZoomView
    void GetPageSize(int& width, int& height) const override;
    void GetPageOrigin(int& x, int& y, bool inViewUnits) const override;
    void SetZoomFactor(double zoom) override;
    // With `propagate` the sibling pane zooms or scrolls alike.
    void ZoomAroundPoint(double zoom, int x, int y, int mode, bool propagate) override;
    void ScrollToPoint(int x, int y, int mode, bool propagate) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

    // The context menu of a right click that does not edit, while it is open (null otherwise).
    QMenu* ContextMenu() const { return m_contextMenu; }
    // The edit commands on the selection.
    static constexpr int kCmdEditClear = 57632;
    static constexpr int kCmdEditCopy = 57634;
    static constexpr int kCmdEditCut = 57635;
    static constexpr int kCmdEditSelectAll = 57642;
    static constexpr int kCmdEditPaste = 57637;
    // The layout menu's "Select entire part": the current staff's measures from the first system to the last.
    static constexpr int kCmdSelectEntirePart = 32970;
    // Edit > Special (CCorvanelle4ViewSpecial.cpp): the editor's commands on the selected chords.
    static constexpr int kCmdBeamNotes = 32776;
    static constexpr int kCmdFlipStem = 32837;
    static constexpr int kCmdSplitVoices = 32936;
    static constexpr int kCmdSwapStems = 63502;
    static constexpr int kCmdHalfBeamDirection = 63547;
    static constexpr int kCmdDeleteSelectedArticulations = 32900;
    static constexpr int kCmdApplyAutoBeaming = 63546;
    static constexpr int kCmdApplyAutoSpacing = 63545;
    static constexpr int kCmdVerticalAlignment = 32901;
    static bool IsSpecialCommand(int id);
    bool OnSpecialCommand(int id);

    // The structure commands (CCorvanelle4ViewStructure.cpp): systems, staves and parts inserted and removed, the
    // chord symbols aligned and the default voices, through the editor; the staff and part removals and the staff
    // insertions are enabled as the editor allows them.
    static constexpr int kCmdInsertSystemBelow = 32830;
    static constexpr int kCmdInsertSystemAbove = 32827;
    static constexpr int kCmdRemoveSystem = 32833;
    static constexpr int kCmdRemoveStaff = 32921;
    static constexpr int kCmdInsertStaffAbove = 32917;
    static constexpr int kCmdInsertStaffBelow = 32919;
    static constexpr int kCmdInsertPartAbove = 32828;
    static constexpr int kCmdInsertPartBelow = 32829;
    static constexpr int kCmdRemovePart = 32831;
    static constexpr int kCmdAlignChordSymbols = 63594;
    static constexpr int kCmdDefaultVoices = 32892;
    // The context menu's Ossia items, run at the point the menu opened.
    static constexpr int kCmdInsertOssiaAbove = 33213;
    static constexpr int kCmdInsertOssiaBelow = 33214;
    static constexpr int kCmdRemoveOssia = 33215;
    static bool IsStructureCommand(int id);
    bool OnStructureCommand(int id);
    bool OnUpdateStructureCommand(CCmdUI& state);

    // The graphical controllers (CCorvanelle4ViewControllers.cpp): how the controller under the staves shows
    // (invisible, background, filled view, line view), which one it is, and the reset and normalise commands.
    static constexpr int kCmdControllerInvisible = 32980;
    static constexpr int kCmdControllerBackground = 32981;
    static constexpr int kCmdControllerFilledView = 32982;
    static constexpr int kCmdControllerLineView = 32983;
    static constexpr int kCmdVelocityController = 32988;
    static constexpr int kCmdTempoController = 32989;
    static constexpr int kCmdResetVelocity = 32991;
    static constexpr int kCmdResetTempo = 32992;
    static constexpr int kCmdNormalizeVelocity20 = 33140;  // 33141 to 33143: 40, 60 and 80 percent
    static constexpr int kCmdNormalizeVelocity80 = 33143;
    static constexpr int kCmdNormalizeTempo20 = 33144;  // 33145 to 33147: 40, 60 and 80 percent
    static constexpr int kCmdNormalizeTempo80 = 33147;
    static bool IsControllerCommand(int id);
    bool OnControllerCommand(int id);
    bool OnUpdateControllerCommand(CCmdUI& state);

    // The voice menu (CCorvanelle4ViewVoices.cpp): Voice Color sets Voice mode and drops a menu of the four voices
    // below the main window's voice button; an item makes its voice the editor's current voice. Voice Color is
    // enabled while voices are coloured by voice (low bits of application setting 160 at 1).
    static constexpr int kCmdVoiceColor = 32839;
    static constexpr int kCmdFirstVoice = 300;  // Voice 1; 303 is Voice 4, 304 all voices
    static constexpr int kCmdAllVoices = 304;
    static constexpr std::int32_t kSettingVoiceColouring = 160;
    static bool IsVoiceCommand(int id) { return id == kCmdVoiceColor || (id >= kCmdFirstVoice && id <= kCmdAllVoices); }
    bool OnVoiceCommand(int id);
    bool OnUpdateVoiceCommand(CCmdUI& state);
    // The voice menu while it is open (null otherwise).
    QMenu* VoiceMenu() const { return m_voiceMenu; }
    // The colour of voice 1 to 4 in the menu's swatches (5: all voices).
    static QColor VoiceColour(int voice);

    // Text entry (CCorvanelle4ViewText.cpp): keys and their characters go to the editor's open text first;
    // whether it used them (the view then repaints). The image pane hands them to the score pane.
    bool SendKeyToTextEntry(QKeyEvent& event);
    bool IsTextEntryOpen() const;

    // The view's own keys (CCorvanelle4ViewKeys.cpp): Shift, Caps Lock, the page and arrow keys, F2 to F9;
    // whether the key was one of them. The image pane hands them to the score pane.
    bool OnViewKey(const QKeyEvent& event);
    // View > Next Page and Previous Page: the editor turns the page and both panes scroll to it.
    static constexpr int kCmdPreviousPage = 32807;
    static constexpr int kCmdNextPage = 32808;
    bool OnPageCommand(int id);

protected:
    void OnUpdate() override;
    void OnDraw(CDeviceContext& dc) override;
    void OnPaneInfoChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Every scroll ends here: the sibling pane follows along the axis the panes share.
    void OnMarginsChanged() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // IScoreEditorHost
    void Invalidate(const CRect* rect) override;
    void UpdateAllViews(int hint) override;
    CRect GetVisibleRect() const override;
    void ScrollTo(CPoint position) override;
    CPoint ScrollBy(int dx, int dy) override;
    void ZoomToRect(const CRect& pageRect) override;
    void ZoomAround(CPoint pagePoint, double factor) override;
    void RefreshCursor() override;
    void StartTimer(int id, int intervalMs) override;
    void StopTimer(int id) override;
    void ShowPointerPosition(CPoint pagePoint) override;
    void SetStatusText(const char* text) override;
    void RebuildRulerMarkers() override;
    void CopyPictureToClipboard(int width, int height, const std::function<void(CDeviceContext&)>& draw) override;
    bool IsCapsLockOn() const override;
    ITextClipboard* GetTextClipboard() override;
    std::unique_ptr<CDeviceContext> GetClippedClientDC() override;

public:
    bool IsPagePreview() const override { return m_preview != nullptr; }

private:
    bool IsPageImageMode() const override { return IsImagePane(); }
    bool IsPlaying() const override;
    CPaletteManager& GetPaletteManager() override;
    CScoreClipboard& GetScoreClipboard() override;
    const IPropertiesOwner* GetAppProperties() const override { return &m_app; }
    IPropertyDialogs* GetPropertyDialogs() override { return m_services.propertyDialogs; }
    IScoreCommandDialogs* GetScoreCommandDialogs() override { return m_services.scoreCommandDialogs; }

    // Makes the editor when the document has a score; false when there is none.
    bool EnsureEditor();
    // Whether the mouse reaches the editor in this pane: always in the score pane, in Hand and Zoom mode in the
    // image pane.
    bool MouseReachesEditor() const;
    // The point of a mouse event in the score area's scrolled device units, and its button and key flags.
    CPoint EventPoint(const QMouseEvent& event) const;
    unsigned EventFlags(const QMouseEvent& event) const;
    // A drag that lost the mouse grab ends as if released.
    void EndDragOnLostGrab();
    int PageCount() const;
    bool IsBusy() const;
    // Draws every visible page at its place, each in its own coordinates as printing draws it, so that the
    // screen shows the printed page's pixels whatever the page's place in the view.
    void DrawPages(CDeviceContext& dc);
    // The painter of the pages' own coordinates, made again when the zoom or the layout changed.
    CScorePainter& PagePainter();
    void RefreshStatusBar();
    void ShowContextMenu(QPoint at);
    // The Ossia submenu of the context menu opened at the point (scrolled device units).
    void AddOssiaItems(QMenu& menu, CPoint point);
    void MirrorScroll();
    class CMagnifierClient;
    void AttachToMagnifier();
    void DetachFromMagnifier();
    bool IsMagnifierVisible() const;

    // Null once the document has gone.
    CCorvanelle4Doc* m_document;
    const IPropertiesOwner& m_app;
    TServices m_services;
    std::unique_ptr<CScoreEditor> m_editor;
    // Stand-ins while the program gives none (tests).
    std::unique_ptr<CPaletteManager> m_ownPalettes;
    std::unique_ptr<CScoreClipboard> m_ownClipboard;
    bool m_dragging = false;
    std::unique_ptr<CScorePainter> m_pagePainter;
    double m_pagePainterZoom = 0;
    std::int32_t m_pagePainterChange = 0;
    std::unique_ptr<CScorePainter> m_printPainter;
    double m_printZoom = 0;
    std::uint32_t m_savedEditMode = 0;
    std::unique_ptr<TPreviewState> m_preview;
    QImage m_offscreen;
    bool m_showedBusy = false;
    bool m_syncingScroll = false;
    QTimer* m_timers[8] = {};
    QMenu* m_contextMenu = nullptr;
    QMenu* m_voiceMenu = nullptr;
    std::shared_ptr<IScanViewClient> m_magnifierClient;
    class CSystemTextClipboard;
    std::shared_ptr<ITextClipboard> m_textClipboard;
    int m_magnifierPage = -1;
};

}  // namespace corv
