#pragma once
// The window side of the page-image editor: the scrolling view of a page-image document's current page at one
// of twelve zoom levels, with the mouse tools (selection with its floating selection, line, brush, deskew,
// zoom), the keyboard's scrolling and zooming and the status panes; and the child frame that owns the document
// and its view, routes the document's and the view's commands and asks the application for what it shows
// (messages, the save dialog, the rotate and threshold dialogs, printing, recognition).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "app/shell/CImageDoc.h"
#include "app/shell/CSelectionTracker.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CCommandRouter.h"

class QPainter;

namespace corv {

// Zoom levels of the image view, percent (commands 40270 + index).
constexpr std::array<int, 12> kImageZoomLevels = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
constexpr int kImageZoomStart = 7;

// Commands of the page-image window.
namespace ImageCommands {
constexpr int kDeletePage = 365;
constexpr int kNextPage = 32808;
constexpr int kPreviousPage = 32807;
constexpr int kUndo = 57643;
constexpr int kRedo = 57644;
constexpr int kInvert = 32771;
constexpr int kRotateAny = 141;
constexpr int kRotateLeft = 142;
constexpr int kRotateRight = 143;
constexpr int kToolFirst = 370;  // 370 + tool mode
constexpr int kLineWidthFirst = 950;
constexpr int kCmdPenBlack = 32798;
constexpr int kCmdPenWhite = 32802;
constexpr int kPenToggle = 33173;
constexpr int kModeTransparent = 32797;
constexpr int kModeOpaque = 32801;
constexpr int kImageInfo = 32815;
constexpr int kConvertToBw = 34107;
constexpr int kCrop = 32805;
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;
constexpr int kDelete = 57632;
constexpr int kSelectAll = 57642;
constexpr int kCancel = 2;
constexpr int kZoomFirst = 40270;
constexpr int kZoomNoHandlerFirst = 40282;  // "800%", "1600%", "Fit page width", "Fit page height"
constexpr int kZoomNoHandlerLast = 40285;
constexpr int kSaveAsPdf = 34106;
constexpr int kRecognize = 32863;
constexpr int kFileSave = 57603;
constexpr int kFileSaveAs = 57604;
constexpr int kPrint = 57607;
}  // namespace ImageCommands

// Page images as Qt images and back: 8-bit gray, 0 black.
QImage PageToQImage(const RasterImage& page);
std::unique_ptr<RasterImage> QImageToGrayPage(const QImage& image);

class CImageView : public QAbstractScrollArea {
public:
    explicit CImageView(CImageDoc& document, QWidget* parent = nullptr);

    // Rebuilds the zoomed page, the floating selection and the status panes, and repaints.
    void OnUpdate();
    // Every pane the view last set (1 page, 2 position, 3 size, 9 zoom), as shown.
    const std::map<int, QString>& PaneTexts() const { return m_panes; }
    void SetPaneSink(std::function<void(int, const QString&)> sink) { m_paneSink = std::move(sink); }

    int ZoomIndex() const { return m_zoomIndex; }
    int ZoomPercent() const { return kImageZoomLevels[static_cast<std::size_t>(m_zoomIndex)]; }
    void SetZoomIndex(int index);
    QPoint ViewToImagePoint(QPoint view) const;
    QRect ViewToImageRect(const QRect& view) const;
    QRect GetZoomedImageRect(const RasterImage& image) const;
    static QRect GetImageRect(const RasterImage& image);
    void CenterOnImagePoint(int x, int y);

    CSelectionTracker& Tracker() { return m_tracker; }
    bool HasFloatingSelection() const { return !m_floating.isNull(); }
    // Drops the floating selection and the document's selection image, empties the tracker.
    void ResetSelection();

    // The view's commands: crop, copy, cut, paste, delete, select all, cancel.
    void OnCrop();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnDelete();
    void OnSelectAll();
    void OnCancel();
    bool HasSelectionRectangle() const;

    // The mouse and key handlers take view pixels of the window (the scroll position is added here), so tests
    // can drive them directly as well as through events.
    void LeftButtonDown(QPoint window);
    void RightButtonDown(QPoint window);
    void MouseMove(QPoint window, bool left, bool right);
    void LeftButtonUp(QPoint window);
    void RightButtonUp(QPoint window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint Scrolled(QPoint window) const;
    QPoint ScrollPosition() const;
    void SetPane(int pane, const QString& text);
    void ShowZoomStatus();
    void ShowPageStatus();
    void ShowPositionStatus(QPoint page);
    void ShowSizeStatus(int width, int height);
    void UpdateScrollBars();
    // The page at full size as an image to draw on; false when it cannot be made.
    bool MakePageBitmap(QImage& bitmap, const RasterImage& image) const;
    // The source rectangle of the image scaled into an image of the destination's size; when that cannot be made
    // and the view is zoomed in, it zooms out one step.
    bool MakeZoomedBitmap(QImage& bitmap, const RasterImage& image, const QRect& source, const QRect& destination);
    // The finished line or brush stroke drawn into the full-size page image.
    void ApplyToolToBitmap(QImage& bitmap);
    void DrawStroke(QPainter& painter, int width, const QColor& colour);
    // Whitens a rectangle of the page (page pixels), whatever the pen colour.
    void EraseRect(const QRect& page);
    // The page with the floating selection over it in its frame, as a drop would leave it.
    void DrawWithFloatingSelection(QPainter& painter, QPoint origin);
    // Marks the window area of the tracker's feedback for repainting.
    void DrawFeedback();
    // Scrolls by 10 pixels towards each window edge the mouse is closer than 10 pixels to.
    void AutoScroll(QPoint window);
    // The floating selection: the tracker's inside, lifted from the page (whitening it with `erase`) unless the
    // document already holds a selection image.
    bool MakeFloatingSelection(bool erase);
    void RebuildFloating();
    // The finished line, stroke or drop, drawn into the page at full size.
    void CommitDrawing();
    void DropFloating();
    QRect InnerPageRect() const;

    CImageDoc& m_document;
    int m_zoomIndex = kImageZoomStart;
    bool m_centrePending = false;
    QPoint m_centre;
    QImage m_zoomed;
    QImage m_floating;
    bool m_shownBilevel = false;
    CSelectionTracker m_tracker;
    std::vector<QPoint> m_stroke;
    QPoint m_liftOrigin;
    bool m_rightDrag = false;
    bool m_pasting = false;  // the pasted selection has no frame yet: keep it
    std::map<int, QString> m_panes;
    std::function<void(int, const QString&)> m_paneSink;
};

// What the page-image window asks of the application.
struct TImageFrameServices {
    std::function<void(int stringId, const std::string& text, EImageMessageIcon icon)> showMessage;
    std::function<bool(TImageSaveChoice& choice)> runSaveDialog;
    // The rotate dialog: the angle typed and whether to expand; nothing when cancelled.
    std::function<std::optional<std::pair<double, bool>>()> askRotation;
    // The threshold dialog: threshold and "Apply to all pages" from the page and whether several pages exist;
    // nothing when cancelled.
    std::function<std::optional<std::pair<int, bool>>(const RasterImage& page, bool severalPages)> askThreshold;
    std::function<void(CImageDoc& document)> showImageInfo;
    std::function<void(const std::filesystem::path& path)> pathChanged;
    std::function<void(CImageDoc& document)> print;
    std::function<void(CImageDoc& document)> saveAsPdf;
    std::function<bool()> saveAsPdfEnabled;
    // Recognize: the document's file to the recognition dialog.
    std::function<void(CImageDoc& document)> recognize;
    std::function<void(int pane, const QString& text)> setPane;
    std::function<void(bool busy)> busy;
};

class CImageFrame : public CChildFrame, public ICommandTarget, public IImageDocHost {
public:
    explicit CImageFrame(TImageFrameServices services, IPropertiesOwner* settings = nullptr);
    ~CImageFrame() override;

    CImageDoc& Document() { return *m_document; }
    CImageView& View() { return *m_view; }

    // Whether to save a modified document before it goes: false when the user cancelled (or the save failed).
    std::function<bool(CImageDoc&)> saveModified;

    // ICommandTarget
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

    // IImageDocHost
    void UpdateAllViews() override;
    void ResetViewSelections() override;
    void ShowMessage(int stringId, const std::string& text, EImageMessageIcon icon) override;
    bool RunSaveDialog(TImageSaveChoice& choice) override;
    void BeginBusy(const std::string& text) override;
    void EndBusy() override;
    void PathChanged(const std::filesystem::path& path) override;
    bool PutImageOnClipboard(const RasterImage& image) override;
    std::unique_ptr<RasterImage> ImageFromClipboard() override;

    void OnConvertToBw();
    void OnRotateAny();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpCommands();

    TImageFrameServices m_services;
    std::unique_ptr<CImageDoc> m_document;
    CImageView* m_view = nullptr;
    CCommandMap m_commands;
    int m_busyDepth = 0;
};

}  // namespace corv
