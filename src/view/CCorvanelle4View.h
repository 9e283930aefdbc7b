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
#include "platform/gdi/GdiTypes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QPrinter;
class QTimer;

namespace corv {

class CCVStatusBar;
class CCorvanelle4Doc;
class CDeviceContext;
class CPaletteManager;
class CScorePainter;
class IKeyboardState;

class CCorvanelle4View : public CScrollZoomView, public IDocumentView {
public:
    // Paper between and around the pages, page units (1/4 inch).
    static constexpr int kPageGap = 2286;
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
        IKeyboardState* keyboard = nullptr;
        // Whether the application as a whole is busy (a worker of its own runs).
        std::function<bool()> applicationBusy;
        // Shows the tool boxes of the page preview mode (true) or of a score again (false).
        std::function<void(bool)> showPreviewBars;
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

    CCorvanelle4Doc& GetDocument() const { return m_document; }
    // The pane that shows the scanned pages: the first of two.
    bool IsImagePane() const;
    // The other pane of the splitter; the view itself with one pane.
    CCorvanelle4View* GetSiblingPane() const;

    // Total scroll sizes for a client area and the scaled score extent: a quarter of the client beyond the score.
    static CSize ScrollTotals(CSize client, CSize extent);
    // Zoom of the print painter for a printer's resolution: the smaller one, and 97 % of the score's size.
    static double PrintZoom(int dotsPerInchX, int dotsPerInchY);

    // The pages' extent, page units (the pages one below the other with the paper gap around them).
    CSize GetLayoutExtent() const;
    // GetLayoutExtent at the zoom, pixels.
    CSize GetScoreExtent() const;
    // Client point (viewport pixels, rulers included) to a layout point.
    CPoint ClientToLayout(CPoint client) const;
    // The rectangle of page `index` in layout pixels.
    CRect PageRect(int index) const;

    // The document's update: hint 0 re-reads the status bar, rulers and scroll sizes and repaints; hint 3 drops
    // the page images; the image pane ignores hint 1.
    void OnDocumentUpdate(IDocumentView* sender, int hint, const void* object) override;
    // Draws the visible part of the score (or of the page images) into the view's off-screen image.
    void RenderOffscreen();
    // The last off-screen image (the viewport's size).
    const QImage& OffscreenImage() const { return m_offscreen; }
    // Whether the last paint showed "Please Wait...".
    bool ShowedBusyText() const { return m_showedBusy; }

    // Device pixels per ruler unit: the zoom times the unit's page units / 100 (cm or inch), else 1.
    double GetRulerUnitLength() const;
    // Writes the pointer's distance from the current page's corner, page units, into the position pane.
    void ShowPointerPosition(int deviceX, int deviceY, int pageX, int pageY, int unused);
    // The page under the last click, or the first one.
    int GetCurrentPageIndex() const { return m_currentPage; }

    // Printing onto a device of the given resolution: the zoom comes from PrintZoom, the edit mode is Hand
    // meanwhile, pages print black unless "Print colors" is on.
    void OnBeginPrinting(int dotsPerInchX, int dotsPerInchY);
    void OnPrint(CDeviceContext& device, int page);
    void OnEndPrinting();
    double PrintPainterZoom() const;
    // Prints every page of the score on `printer`; false when the printer would not start.
    bool PrintTo(QPrinter& printer);

    // Page preview: entering saves the view's state once (the command is disabled while the mode is on).
    void OnFilePrintPreview();
    void OnReturnToMainView();
    bool IsPagePreview() const { return m_preview != nullptr; }
    const TPreviewState* PreviewState() const { return m_preview.get(); }

    // The pane's timers, by their window timer ids.
    QTimer* Timer(int id) const;
    void OnTimer(int id);

    // CScrollZoomView
    void GetPageSize(int& width, int& height) const override;
    void GetPageOrigin(int& x, int& y, bool inViewUnits) const override;
    void SetZoomFactor(double zoom) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

    // The context menu of a right click that does not edit, while it is open (null otherwise).
    QMenu* ContextMenu() const { return m_contextMenu; }

protected:
    void OnUpdate() override;
    void OnDraw(CDeviceContext& dc) override;
    void OnPaneInfoChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int PageCount() const;
    bool IsBusy() const;
    // Makes the painter of the screen when the score, zoom or layout changed since the last one.
    void PreparePainter();
    void DrawPages(CDeviceContext& dc, bool imagePane);
    void RefreshStatusBar();
    void ShowContextMenu(QPoint at);
    void MirrorScroll();

    CCorvanelle4Doc& m_document;
    const IPropertiesOwner& m_app;
    TServices m_services;
    std::unique_ptr<CScorePainter> m_painter;
    double m_painterZoom = 0;
    std::int32_t m_painterChange = -1;
    const void* m_painterScore = nullptr;
    std::unique_ptr<CScorePainter> m_printPainter;
    double m_printZoom = 0;
    std::uint32_t m_savedEditMode = 0;
    std::unique_ptr<TPreviewState> m_preview;
    QImage m_offscreen;
    bool m_showedBusy = false;
    bool m_syncingScroll = false;
    int m_currentPage = 0;
    QTimer* m_timers[8] = {};
    QMenu* m_contextMenu = nullptr;
};

}  // namespace corv
