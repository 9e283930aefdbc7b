/*
 * Shows the document's current page at a zoom, turns mouse and keys into selections, lines and
 * strokes, and connects the frame's commands to both. Mouse points become zoomed page pixels by
 * adding the scroll position; the tracker holds its rectangle in these, and ViewToImagePoint
 * converts them to page pixels for the document. After a change the document calls the frame's
 * UpdateAllViews, which leads to OnUpdate, where the zoomed pictures, scroll bars and status panes
 * are rebuilt. A floating selection has three parts that must agree: the document's selection
 * image, its zoomed picture m_floating and the tracker as its frame.
 */
#include "app/ui/CImageView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "base/StringTable.h"
#include "imaging/RasterThreshold.h"
#include "platform/gdi/qt/CQtDeviceContext.h"

namespace corv {

namespace {

constexpr int kStrPageOfPages = 24695;  // " Page %d / %d"

// Rounds up and stays at 1 or more, so a thin line remains visible when zoomed out: width 3 at 50
// percent gives 2, width 1 at 25 percent gives 1.
int ScaledWidth(int lineWidth, int zoom) {
    return std::max(1, static_cast<int>(std::ceil(lineWidth * zoom / 100.0)));
}

QColor PenColour(std::uint32_t pen) {
    return pen == kPenWhite ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace

// Gives an 8-bit gray copy, or a null image when the page has no size, is neither 1-bit nor
// IMG_GRAY8, or memory runs out. Callers test for null.
QImage PageToQImage(const RasterImage& page) {
    const int width = GetImageWidth(page);
    const int height = GetImageHeight(page);
    const int bits = GetBitsPerPixel(page);
    if (width <= 0 || height <= 0 || (bits != 1 && GetImageType(page) != IMG_GRAY8))
        return {};
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    // QImage pads its rows to four bytes, so the rows are copied one at a time through scanLine
    // and not as one block.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = GetImageRow(page, y);
        uchar* out = image.scanLine(y);
        if (bits == 8) {
            std::memcpy(out, in, static_cast<std::size_t>(width));
            continue;
        }
        // The leftmost pixel is the highest bit and a set bit is black. Pixel 10 is in byte 1
        // under the mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < width; ++x)
            out[x] = (in[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
    }
    return image;
}

// The way back from Qt: the result is 8-bit gray, even for a source that was black and white. Null
// means there was no source or the page could not be created. CreateImage takes the height before
// the width.
std::unique_ptr<RasterImage> QImageToGrayPage(const QImage& source) {
    if (source.isNull())
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    auto page = std::make_unique<RasterImage>();
    if (image.isNull() || CreateImage(*page, image.height(), image.width(), IMG_GRAY8) != kRasterOk)
        return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(GetImageRow(*page, y), image.constScanLine(y), static_cast<std::size_t>(image.width()));
    return page;
}

// ---------------------------------------------------------------------------------------------------------------
// The view.

CImageView::CImageView(CImageDoc& document, QWidget* parent) : QAbstractScrollArea(parent), m_document(document) {
    // Strong focus lets a click or Tab give the view the keyboard, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is down, and the position pane would
    // stand still between drags.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QPoint CImageView::ScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// Window point to zoomed page point: at x 30 with the view scrolled by 200 the result is 230.
QPoint CImageView::Scrolled(QPoint window) const {
    return window + ScrollPosition();
}

// Expects a point that already includes the scroll position. 230 becomes 115 at 200 percent and
// 460 at 50 percent. Fractions are cut towards zero, and the result is not limited to the page.
QPoint CImageView::ViewToImagePoint(QPoint view) const {
    const double scale = ZoomPercent() / 100.0;
    return {static_cast<int>(view.x() / scale), static_cast<int>(view.y() / scale)};
}

// Converts the two edges and takes their difference, so the far edge is exclusive: left 10 and
// width 20 at 200 percent give 5 to 15, width 10. At high zoom a narrow rectangle can come out
// with width 0.
QRect CImageView::ViewToImageRect(const QRect& view) const {
    const QPoint topLeft = ViewToImagePoint({view.left(), view.top()});
    const QPoint bottomRight = ViewToImagePoint({view.left() + view.width(), view.top() + view.height()});
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

// Integer division can reach zero for tiny images: 3 pixels at 25 percent give 0, which
// MakeZoomedBitmap then refuses.
QRect CImageView::GetZoomedImageRect(const RasterImage& image) const {
    return QRect(0, 0, GetImageWidth(image) * ZoomPercent() / 100, GetImageHeight(image) * ZoomPercent() / 100);
}

QRect CImageView::GetImageRect(const RasterImage& image) {
    return QRect(0, 0, GetImageWidth(image), GetImageHeight(image));
}

// An index outside the table is moved to its nearest end. OnUpdate then rebuilds everything that
// depends on the zoom.
void CImageView::SetZoomIndex(int index) {
    m_zoomIndex = std::clamp(index, 0, static_cast<int>(kImageZoomLevels.size()) - 1);
    OnUpdate();
}

void CImageView::SetPane(int pane, const QString& text) {
    m_panes[pane] = text;
    if (m_paneSink)
        m_paneSink(pane, text);
}

void CImageView::ShowZoomStatus() {
    SetPane(9, QStringLiteral("%1%").arg(ZoomPercent()));
}

void CImageView::ShowPageStatus() {
    // The table text must hold two integer placeholders, current page first. The index counts from
    // 0, so index 0 of 3 pages shows as 1 / 3.
    const std::string format(GetString(kStrPageOfPages));
    SetPane(1, QString::asprintf(format.c_str(), m_document.GetCurrentPageIndex() + 1, m_document.GetPageCount()));
}

void CImageView::ShowPositionStatus(QPoint page) {
    SetPane(2, QStringLiteral("%1,%2").arg(page.x()).arg(page.y()));
}

void CImageView::ShowSizeStatus(int width, int height) {
    SetPane(3, QStringLiteral("%1x%2").arg(width).arg(height));
}

// The range is the part of the page that does not fit: 1000 pixels in a window of 300 give 0 to
// 700. A page that fits gives 0 to 0, and the bar hides.
void CImageView::UpdateScrollBars() {
    const QSize page = m_zoomed.size();
    const QSize window = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - window.width()));
    verticalScrollBar()->setRange(0, std::max(0, page.height() - window.height()));
    horizontalScrollBar()->setPageStep(std::max(1, window.width()));
    verticalScrollBar()->setPageStep(std::max(1, window.height()));
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
}

// The order matters: the zoomed page comes first because UpdateScrollBars measures it, and the
// centring comes last because it needs the new scroll ranges.
void CImageView::OnUpdate() {
    const RasterImage* page = m_document.GetCurrentImage();
    if (!page)
        return;
    // On failure MakeZoomedBitmap may have lowered the zoom and run a whole OnUpdate already, so
    // nothing more is done with the sizes of this call.
    if (!MakeZoomedBitmap(m_zoomed, *page, GetImageRect(*page), GetZoomedImageRect(*page)))
        return;
    UpdateScrollBars();
    // The tracker survives an update only in the select tool; a line or stroke must be drawn
    // before the views are updated.
    if (m_document.GetToolMode() != kImageToolSelect)
        m_tracker.Empty();
    // A selection image without a frame is dropped. OnPaste is the exception: its image exists
    // before the frame is set, and m_pasting protects it meanwhile.
    if (m_document.GetSelectionImage() && m_tracker.IsEmpty() && !m_pasting)
        m_document.DropSelection();  // updates the views again, now without a selection image
    RebuildFloating();
    ShowZoomStatus();
    ShowPageStatus();
    ShowSizeStatus(GetImageWidth(*page), GetImageHeight(*page));
    viewport()->update();
    if (m_centrePending) {
        m_centrePending = false;
        CenterOnImagePoint(m_centre.x(), m_centre.y());
    }
}

// Rebuilds the zoomed picture of the selection. On a bilevel page a gray selection is shown in
// black and white, with a threshold computed from the selection itself. The conversion goes into a
// local image, so the document's selection stays gray.
void CImageView::RebuildFloating() {
    const RasterImage* selection = m_document.GetSelectionImage();
    if (!selection) {
        m_floating = QImage();
        m_shownBilevel = false;
        return;
    }
    const QRect zoomed = GetZoomedImageRect(*selection);
    if (m_document.IsCurrentPageBilevel() && GetBitsPerPixel(*selection) == 8) {
        RasterImage bilevel;
        if (BinarizeGray(bilevel, *selection, ComputeAutoThreshold(*selection)) != kRasterOk ||
            !MakeZoomedBitmap(m_floating, bilevel, GetImageRect(bilevel), zoomed))
            m_floating = QImage();
        m_shownBilevel = true;
    } else {
        if (!MakeZoomedBitmap(m_floating, *selection, GetImageRect(*selection), zoomed))
            m_floating = QImage();
        m_shownBilevel = false;
    }
}

// RGB32 gives QPainter a canvas to draw on. Converting a null image gives a null image, so the one
// test covers both steps.
bool CImageView::MakePageBitmap(QImage& bitmap, const RasterImage& image) const {
    bitmap = PageToQImage(image).convertToFormat(QImage::Format_RGB32);
    return !bitmap.isNull();
}

// Cuts out the source and scales it to the destination size. 1-bit images use the fast method,
// which keeps pure black and white; others are smoothed. The caller's bitmap is replaced only on
// success.
bool CImageView::MakeZoomedBitmap(QImage& bitmap, const RasterImage& image, const QRect& source,
                                  const QRect& destination) {
    const QImage full = PageToQImage(image);
    QImage zoomed;
    if (!full.isNull() && destination.width() > 0 && destination.height() > 0)
        zoomed =
            full.copy(source).scaled(destination.size(), Qt::IgnoreAspectRatio,
                                     GetBitsPerPixel(image) == 1 ? Qt::FastTransformation : Qt::SmoothTransformation);
    // SetZoomIndex runs OnUpdate, which comes back here with a smaller size. This repeats until a
    // size fits or index 0 is reached. The call still answers false, since its own destination
    // belongs to the old zoom.
    if (zoomed.isNull()) {
        // Too large for memory at this zoom: one step smaller.
        if (m_zoomIndex > 0 && destination.width() > 0)
            SetZoomIndex(m_zoomIndex - 1);
        return false;
    }
    bitmap = std::move(zoomed);
    return true;
}

// Marks the area of the tracker's rectangle for repainting. The corners are put in order first
// because a line may run to the left or upwards, and the margin covers the thickness of the line
// beyond its end points.
void CImageView::DrawFeedback() {
    const QRect ordered =
        QRect(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right, m_tracker.m_bottom)).normalized();
    const int tool = m_document.GetToolMode();
    const int grow =
        tool == kImageToolLine || tool == kImageToolBrush ? ScaledWidth(m_document.GetLineWidth(), ZoomPercent()) : 1;
    viewport()->update(ordered.translated(-ScrollPosition()).adjusted(-grow, -grow, grow + 1, grow + 1));
}

// Scrolls by 10 pixels when the mouse is within 10 pixels of an edge or past it. The comparisons
// count as 0 or 1: near the right edge 1 - 0 gives +10, near the left 0 - 1 gives -10, elsewhere
// 0.
void CImageView::AutoScroll(QPoint window) {
    const QRect client = viewport()->rect();
    const int dx = 10 * ((client.right() - window.x() < 10) - (window.x() - client.left() < 10));
    const int dy = 10 * ((client.bottom() - window.y() < 10) - (window.y() - client.top() < 10));
    if (dx != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    if (dy != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

// The document takes a width and a height here, whereas LiftSelection and CropToRect take the far
// corner.
void CImageView::EraseRect(const QRect& page) {
    m_document.EraseRect(page.left(), page.top(), page.width(), page.height());
}

// Takes page pixels. x 400 at 200 percent in a view 600 wide gives 800 - 300 = 500; near the
// borders the scroll bars limit the value to their range.
void CImageView::CenterOnImagePoint(int x, int y) {
    if (!m_document.GetCurrentImage())
        return;
    horizontalScrollBar()->setValue(x * ZoomPercent() / 100 - viewport()->width() / 2);
    verticalScrollBar()->setValue(y * ZoomPercent() / 100 - viewport()->height() / 2);
}

// Picture and frame are cleared before DropSelection, because that call updates the views and they
// must find nothing left to draw.
void CImageView::ResetSelection() {
    m_floating = QImage();
    m_shownBilevel = false;
    m_tracker.Empty();
    if (m_document.GetSelectionImage())
        m_document.DropSelection();
    viewport()->update();
}

// Requires a rectangle with some width and height and its corners in order; a drag still running
// leftwards or upwards does not count.
bool CImageView::HasSelectionRectangle() const {
    return m_document.GetToolMode() == kImageToolSelect && !m_tracker.IsEmpty() &&
           m_tracker.m_left < m_tracker.m_right && m_tracker.m_top < m_tracker.m_bottom;
}

// The tracker's right and bottom are exclusive while QRect corners are inclusive, hence the - 1.
// One more pixel on each side is the frame. A tracker from -1 to 101 at 100 percent gives 0 to
// 100, so 100 pixels.
QRect CImageView::InnerPageRect() const {
    const QRect outer(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right - 1, m_tracker.m_bottom - 1));
    return ViewToImageRect(outer.adjusted(1, 1, -1, -1));
}

// Lifts the framed pixels unless a selection image exists already. With erase the page loses them,
// which makes the drag a move; without it the drag is a copy. The lift has to come before the
// erase, which would otherwise remove the pixels first.
bool CImageView::MakeFloatingSelection(bool erase) {
    const QRect inner = InnerPageRect();
    if (!m_document.GetSelectionImage() &&
        !m_document.LiftSelection(inner.left(), inner.top(), inner.left() + inner.width(),
                                  inner.top() + inner.height()))
        return false;
    RebuildFloating();
    if (erase)
        EraseRect(inner);
    viewport()->update();
    return !m_floating.isNull();
}

// Makes the current drag permanent. It reads the tracker and the stroke, so callers must empty
// these afterwards and not before.
void CImageView::CommitDrawing() {
    auto* slot = m_document.GetCurrentImageSlot();
    if (!slot)
        return;
    const int tool = m_document.GetToolMode();
    if (tool == kImageToolSelect) {
        // The drop: the selection goes down where its frame's inside is, opaque or keeping the black of both.
        const QRect inner = InnerPageRect();
        m_document.StampSelection(inner.left(), inner.top());
        m_document.SetModifiedFlag();
        m_document.UpdateAllViews();
        return;
    }
    // Lines and strokes are drawn by Qt on a copy of the page at full size, which then becomes the page.
    QImage canvas;
    if (!MakePageBitmap(canvas, **slot))
        return;
    ApplyToolToBitmap(canvas);
    // The canvas returns as 8-bit gray; RebuildPageFromBitmap gets the slot, the drawn image and
    // the old resolution in pixels per metre.
    auto drawn = QImageToGrayPage(canvas);
    // This refers to the page still in the slot, so it must not be used once RebuildPageFromBitmap
    // has replaced that page.
    const RasterImage& old = **slot;
    // A failed round trip keeps the old page.
    if (!drawn || !m_document.RebuildPageFromBitmap(*slot, *drawn, GetImageHeader(old).biXPelsPerMeter,
                                                    GetImageHeader(old).biYPelsPerMeter))
        return;
    m_document.SetModifiedFlag();
    m_document.UpdateAllViews();
}

// Draws in page pixels with the unscaled line width, whatever the zoom. Antialiasing is off so
// that the edges get no gray pixels, which would matter on a black and white page.
void CImageView::ApplyToolToBitmap(QImage& bitmap) {
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = PenColour(m_document.GetPenColor());
    const int width = m_document.GetLineWidth();
    if (m_document.GetToolMode() == kImageToolLine) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // From where the drag started to where it ended: the line keeps its direction.
        painter.drawLine(ViewToImagePoint({m_tracker.m_left, m_tracker.m_top}),
                         ViewToImagePoint({m_tracker.m_right, m_tracker.m_bottom}));
    } else if (m_document.GetToolMode() == kImageToolBrush) {
        DrawStroke(painter, width, colour);
    }
}

// A polyline needs two points, so a click without a move leaves no mark. The points are cleared in
// both cases, so that a stroke is not drawn twice.
void CImageView::DrawStroke(QPainter& painter, int width, const QColor& colour) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (m_stroke.size() > 1)
        painter.drawPolyline(m_stroke.data(), static_cast<int>(m_stroke.size()));
    m_stroke.clear();
}

// The stamp needs the selection image and the frame, so CommitDrawing must run before
// DropSelection.
void CImageView::DropFloating() {
    CommitDrawing();
    m_document.DropSelection();
    m_floating = QImage();
    m_shownBilevel = false;
    m_document.UpdateAllViews();
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse and keys.

void CImageView::LeftButtonDown(QPoint window) {
    const QPoint at = Scrolled(window);
    // In the select tool a press outside puts a floating selection down and starts a new
    // rectangle, a press inside lifts the pixels and moves them, and a press on the frame resizes
    // it. A floating selection cannot be resized.
    switch (m_document.GetToolMode()) {
        case kImageToolSelect: {
            const int hit = m_tracker.HitTest(at.x(), at.y());
            if (hit == CSelectionTracker::kOutside) {
                if (HasFloatingSelection())
                    DropFloating();
                m_tracker.BeginTrack(at.x(), at.y(), CSelectionTracker::kOutside);
            } else if (hit == CSelectionTracker::kInside) {
                if (!HasFloatingSelection()) {
                    // The corner before the move is kept; MouseMove shows the distance from it.
                    m_liftOrigin = {m_tracker.m_left, m_tracker.m_top};
                    MakeFloatingSelection(true);
                }
                m_tracker.BeginTrack(at.x(), at.y(), CSelectionTracker::kInside);
            } else if (!HasFloatingSelection()) {
                m_tracker.BeginTrack(at.x(), at.y(), hit);
            }
            break;
        }
        case kImageToolBrush:
            m_stroke.clear();
            m_stroke.push_back(ViewToImagePoint(at));
            // The brush needs tracking as well: LeftButtonUp returns early without it and the
            // stroke would not be committed.
            [[fallthrough]];
        case kImageToolLine:
        case kImageToolDeskew:
            m_tracker.BeginTrack(at.x(), at.y(), m_tracker.HitTest(at.x(), at.y()));
            break;
        case kImageToolZoom:
            if (m_zoomIndex <= 10) {
                // The point must be converted before the zoom changes, since the conversion uses
                // the present zoom. OnUpdate, called from SetZoomIndex, then centres the view on
                // it.
                m_centrePending = true;
                m_centre = ViewToImagePoint(at);
                SetZoomIndex(m_zoomIndex + 1);
            }
            break;
        default:
            break;
    }
    viewport()->update();
}

void CImageView::RightButtonDown(QPoint window) {
    // A left drag in progress owns the tracker, so a second button must not restart it.
    if (m_tracker.IsTracking())
        return;
    const QPoint at = Scrolled(window);
    if (m_document.GetToolMode() == kImageToolSelect) {
        const int hit = m_tracker.HitTest(at.x(), at.y());
        if (hit != CSelectionTracker::kInside) {
            if (!HasFloatingSelection())
                m_tracker.BeginTrack(at.x(), at.y(), hit);
        } else {
            if (!HasFloatingSelection()) {
                m_liftOrigin = {m_tracker.m_left, m_tracker.m_top};
                // Nothing is erased here: dragging with the right button copies the pixels, where
                // the left button moves them.
                MakeFloatingSelection(false);
            }
            m_tracker.BeginTrack(at.x(), at.y(), CSelectionTracker::kInside);
        }
        m_rightDrag = true;
    } else if (m_document.GetToolMode() == kImageToolZoom && m_zoomIndex >= 2) {
        // Clicks zoom out as far as index 1; index 0 is reached with the keypad's minus or a zoom
        // command.
        m_centrePending = true;
        m_centre = ViewToImagePoint(at);
        SetZoomIndex(m_zoomIndex - 1);
    }
    viewport()->update();
}

void CImageView::MouseMove(QPoint window, bool left, bool right) {
    const QPoint at = Scrolled(window);
    if (!left && !right) {
        ShowPositionStatus(ViewToImagePoint(at));
        return;
    }
    AutoScroll(window);
    const int tool = m_document.GetToolMode();
    // Marks the old rectangle before Track changes it; the call at the end marks the new one. With
    // one of them missing, remains of the previous outline would stay on screen.
    DrawFeedback();
    if (tool == kImageToolSelect && HasFloatingSelection()) {
        m_tracker.Track(at.x(), at.y());
        ShowPositionStatus(ViewToImagePoint(at));
        // While a selection floats, the size pane shows how far it has moved in page pixels,
        // negative to the left or upwards. From 100 to 150 at 50 percent shows 100.
        const QPoint offset = ViewToImagePoint({m_tracker.m_left - m_liftOrigin.x(), 0});
        const double scale = ZoomPercent() / 100.0;
        ShowSizeStatus(offset.x(), static_cast<int>((m_tracker.m_top - m_liftOrigin.y()) / scale));
    } else if (tool == kImageToolSelect && !right) {
        m_tracker.Track(at.x(), at.y());
        const QRect ordered =
            QRect(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right, m_tracker.m_bottom))
                .normalized();
        // A QRect includes both of its corner points, so a rectangle that has not grown yet
        // measures 1; the panes wait for a real one. The tracker itself stays unordered during the
        // drag.
        if (ordered.width() > 1 && ordered.height() > 1) {
            ShowPositionStatus(ViewToImagePoint(ordered.topLeft()));
            const QRect page = ViewToImageRect(ordered);
            ShowSizeStatus(std::abs(page.width()), std::abs(page.height()));
        }
    } else if (tool == kImageToolBrush && !right) {
        m_tracker.Track(at.x(), at.y());
        // The start follows the mouse, so the area to repaint does not grow with the stroke. The
        // path itself is kept in m_stroke, in page pixels.
        m_tracker.m_left = at.x();
        m_tracker.m_top = at.y();
        m_stroke.push_back(ViewToImagePoint(at));
        ShowPositionStatus(ViewToImagePoint(at));
    } else if ((tool == kImageToolLine || tool == kImageToolDeskew) && !right) {
        m_tracker.Track(at.x(), at.y());
        // For lines the size pane shows the end point, not a size; the position pane shows the
        // start.
        if (!m_tracker.IsEmpty()) {
            ShowPositionStatus(ViewToImagePoint({m_tracker.m_left, m_tracker.m_top}));
            const QPoint end = ViewToImagePoint({m_tracker.m_right, m_tracker.m_bottom});
            ShowSizeStatus(end.x(), end.y());
        }
    }
    DrawFeedback();
}

void CImageView::LeftButtonUp(QPoint /*window*/) {
    // A zoom click starts no tracking, so its release ends here.
    if (!m_tracker.IsTracking())
        return;
    switch (m_document.GetToolMode()) {
        case kImageToolSelect:
            m_tracker.EndTrack(true);
            if (!HasFloatingSelection() && m_document.GetCurrentImage()) {
                // The rectangle stays within the page at the zoom, grown by one pixel for the frame.
                const QRect page = GetZoomedImageRect(*m_document.GetCurrentImage()).adjusted(-1, -1, 1, 1);
                // The limits leave room for the frame: a page 200 wide allows -1 to 201, and
                // InnerPageRect turns that into exactly 0 to 200. A floating selection skips this
                // and may hang over the border.
                m_tracker.m_left = std::clamp(m_tracker.m_left, page.left(), page.left() + page.width());
                m_tracker.m_right = std::clamp(m_tracker.m_right, page.left(), page.left() + page.width());
                m_tracker.m_top = std::clamp(m_tracker.m_top, page.top(), page.top() + page.height());
                m_tracker.m_bottom = std::clamp(m_tracker.m_bottom, page.top(), page.top() + page.height());
                if (!m_tracker.IsEmpty())
                    ShowPositionStatus(ViewToImagePoint({m_tracker.m_left, m_tracker.m_top}));
            }
            break;
        case kImageToolLine:
            // Not ordered: the line keeps the direction it was drawn in.
            m_tracker.EndTrack(false);
            // Without an undo step the line is discarded. The commit reads both ends from the
            // tracker, so Empty must follow it.
            if (m_document.PrepareUndo())
                CommitDrawing();
            m_tracker.Empty();
            break;
        case kImageToolBrush:
            m_tracker.EndTrack(true);
            if (m_document.PrepareUndo())
                CommitDrawing();
            m_stroke.clear();
            m_tracker.Empty();
            break;
        case kImageToolDeskew: {
            // Copied first, because ending the track may reorder the ends and Empty clears them.
            // The points go over in zoomed pixels; the zoom scales both axes alike, so the slope
            // is the same.
            const CSelectionTracker line = m_tracker;
            m_tracker.EndTrack(true);
            m_tracker.Empty();
            m_document.DeskewByLine(line.m_left, line.m_top, line.m_right, line.m_bottom);
            break;
        }
        default:
            m_tracker.EndTrack(true);
            break;
    }
    viewport()->update();
}

void CImageView::RightButtonUp(QPoint /*window*/) {
    // Ends a drag begun with the right button, or one that moves the inside. Another left drag
    // goes on when the right button is released.
    if (m_tracker.IsTracking() && (m_rightDrag || m_tracker.DragCode() == CSelectionTracker::kInside))
        m_tracker.EndTrack(true);
    m_rightDrag = false;
    viewport()->update();
}

void CImageView::mousePressEvent(QMouseEvent* event) {
    // QAbstractScrollArea passes on the viewport's mouse events, so the position is relative to
    // the viewport and does not include the scrolling.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        LeftButtonDown(at);
    else if (event->button() == Qt::RightButton)
        RightButtonDown(at);
}

void CImageView::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the set of buttons held down is read instead.
    MouseMove(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0,
              (event->buttons() & Qt::RightButton) != 0);
}

void CImageView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        LeftButtonUp(at);
    else if (event->button() == Qt::RightButton)
        RightButtonUp(at);
}

// Arrows scroll by the 16-pixel step, with Shift by a whole window. Plus and minus zoom only from
// the keypad. Keys not listed go to the base class and return before accept, so that it decides
// what happens to them.
void CImageView::keyPressEvent(QKeyEvent* event) {
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    switch (event->key()) {
        case Qt::Key_Left:
            horizontal->triggerAction(shift ? QAbstractSlider::SliderPageStepSub
                                            : QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            horizontal->triggerAction(shift ? QAbstractSlider::SliderPageStepAdd
                                            : QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Up:
            vertical->triggerAction(shift ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            vertical->triggerAction(shift ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Plus:
            if (keypad && m_zoomIndex <= 10)
                SetZoomIndex(m_zoomIndex + 1);
            break;
        case Qt::Key_Minus:
            if (keypad && m_zoomIndex >= 1)
                SetZoomIndex(m_zoomIndex - 1);
            break;
        case Qt::Key_Escape:
            OnCancel();
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CImageView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The page, frame and selection are all placed by the scroll position in paintEvent, so a
    // scroll repaints the whole viewport.
    viewport()->update();
}

void CImageView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (m_zoomed.isNull() || !m_document.GetCurrentImage())
        return;
    // Scrolling by 50 puts the page at -50, so zoomed page pixels plus this origin give window
    // pixels.
    const QPoint origin = -ScrollPosition();
    painter.drawImage(origin, m_zoomed);
    if (HasFloatingSelection()) {
        DrawWithFloatingSelection(painter, origin);
        return;
    }
    const int tool = m_document.GetToolMode();
    // The tracker draws its own feedback, not-XOR so that it shows on black and white alike; its rectangle is
    // in page pixels, here moved by the scroll position.
    CSelectionTracker shown = m_tracker;
    shown.Offset(origin.x(), origin.y());
    if (tool == kImageToolSelect && !m_tracker.IsEmpty()) {
        CQtDeviceContext dc(&painter);
        dc.SelectPen(CPenSpec{0x000000, 1, PenStyle::Dot});
        shown.DrawOutline(dc);
    } else if ((tool == kImageToolLine || tool == kImageToolDeskew) && m_tracker.IsTracking()) {
        CQtDeviceContext dc(&painter);
        // A colour reference keeps red in its lowest byte.
        constexpr ColorRef kRed = 0x0000FF;  // as a colour reference
        if (tool == kImageToolDeskew)
            shown.DrawAsLine(dc, 1, kRed, kRopNotXorPen);
        else
            shown.DrawAsLine(dc, ScaledWidth(m_document.GetLineWidth(), ZoomPercent()), 0x000000, kRopNotXorPen);
    } else if (tool == kImageToolBrush && m_stroke.size() > 1) {
        painter.setPen(QPen(PenColour(m_document.GetPenColor()), ScaledWidth(m_document.GetLineWidth(), ZoomPercent()),
                            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The stroke is stored in page pixels, so it is scaled up and moved for the screen. The
        // pen has the same caps and joins as in DrawStroke, so the preview resembles the result.
        const double scale = ZoomPercent() / 100.0;
        std::vector<QPoint> points;
        for (const QPoint& point : m_stroke)
            points.push_back(QPoint(static_cast<int>(point.x() * scale), static_cast<int>(point.y() * scale)) + origin);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
}

void CImageView::DrawWithFloatingSelection(QPainter& painter, QPoint origin) {
    const QRect frame = QRect(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right, m_tracker.m_bottom))
                            .normalized()
                            .translated(origin);
    // White covers the page under the frame first, so an opaque selection does not show the page
    // at its edges.
    painter.fillRect(frame, Qt::white);
    // Transparent mode shows what a drop would give: the darker of page and selection.
    if (m_document.GetSelectionMode() == kSelectionTransparent) {
        // The page part under the selection is put back before the darker of both is taken: a
        // black page pixel stays black under a white selection pixel. Subtracting the origin turns
        // the window position into one in m_zoomed.
        painter.drawImage(frame.topLeft() + QPoint(1, 1), m_zoomed,
                          QRect(frame.topLeft() - origin + QPoint(1, 1), m_floating.size()));
        painter.setCompositionMode(QPainter::CompositionMode_Darken);
    }
    painter.drawImage(frame.topLeft() + QPoint(1, 1), m_floating);
    // Back to normal drawing, or the frame would be mixed with what lies below it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::black);
    // With a one-pixel pen drawRect covers one pixel more than the width and height, so the
    // rectangle is made one smaller.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------------------------
// The view's commands.

void CImageView::OnCrop() {
    // Uses the whole rectangle, without taking off a frame as InnerPageRect does. A tracker from
    // 10 to 50 at 100 percent crops to 10 to 50, 40 pixels. It is emptied before the update
    // because its position belongs to the old page.
    if (m_tracker.IsEmpty())
        return;
    const QRect page = ViewToImageRect(
        QRect(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right - 1, m_tracker.m_bottom - 1)));
    m_document.CropToRect(page.left(), page.top(), page.left() + page.width(), page.top() + page.height(), true);
    m_tracker.Empty();
    m_floating = QImage();
    m_document.UpdateAllViews();
}

void CImageView::OnCopy() {
    if (!HasSelectionRectangle())
        return;
    // Ends a drag that is still running before the rectangle is read.
    m_tracker.EndTrack(true);
    const QRect page = ViewToImageRect(
        QRect(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right - 1, m_tracker.m_bottom - 1)));
    m_document.CopyToClipboard(page.left(), page.top(), page.left() + page.width(), page.top() + page.height());
}

void CImageView::OnCut() {
    if (!HasSelectionRectangle())
        return;
    m_tracker.EndTrack(true);
    const QRect page = ViewToImageRect(
        QRect(QPoint(m_tracker.m_left, m_tracker.m_top), QPoint(m_tracker.m_right - 1, m_tracker.m_bottom - 1)));
    // A floating selection is an image of its own, so dropping it leaves the page alone and no
    // undo step is taken here. Otherwise the page loses pixels: the undo step comes first, and if
    // it fails neither the clipboard nor the page changes.
    if (HasFloatingSelection()) {
        m_document.CopyToClipboard(page.left(), page.top(), page.left() + page.width(), page.top() + page.height());
        m_floating = QImage();
        m_document.DropSelection();
    } else {
        if (!m_document.PrepareUndo())
            return;
        m_document.CopyToClipboard(page.left(), page.top(), page.left() + page.width(), page.top() + page.height());
        EraseRect(InnerPageRect());
    }
    // OnUpdate keeps the tracker in the select tool, so it must be emptied here or the frame would
    // remain around the removed area.
    m_tracker.Empty();
    m_document.SetModifiedFlag();
    m_document.UpdateAllViews();
}

// Works like OnCut without the clipboard. Its command has no enabling rule, so the test for a
// rectangle has to be made here.
void CImageView::OnDelete() {
    if (!HasSelectionRectangle())
        return;
    m_tracker.EndTrack(true);
    if (HasFloatingSelection()) {
        m_floating = QImage();
        m_document.DropSelection();
    } else {
        if (!m_document.PrepareUndo())
            return;
        EraseRect(InnerPageRect());
    }
    m_tracker.Empty();
    m_document.SetModifiedFlag();
    m_document.UpdateAllViews();
}

void CImageView::OnPaste() {
    // A plain rectangle is removed, since the tracker is about to become the frame of the pasted
    // image.
    if (!m_tracker.IsEmpty() && !HasFloatingSelection()) {
        m_tracker.EndTrack(false);
        m_tracker.Empty();
    }
    if (!m_document.PrepareUndo())
        return;
    // Until the frame is set below, an update in between would find a selection without a frame
    // and drop it.
    m_pasting = true;
    const bool pasted = m_document.PasteFromClipboard();
    m_pasting = false;
    if (!pasted)
        return;
    const RasterImage* selection = m_document.GetSelectionImage();
    if (!selection)
        return;
    // The pasted image floats at the top left of the visible area, inside a one-pixel frame.
    const QPoint at = ScrollPosition();
    const int width = GetImageWidth(*selection) * ZoomPercent() / 100;
    const int height = GetImageHeight(*selection) * ZoomPercent() / 100;
    // An image 100 wide at 50 percent, pasted unscrolled, gets a frame from -1 to 51;
    // InnerPageRect leads back to 0 to 50 and so to the full 100 pixels.
    m_tracker.Set(at.x() - 1, at.y() - 1, at.x() + width + 1, at.y() + height + 1);
    // The distance shown while dragging counts from the place where the image was pasted.
    m_liftOrigin = {m_tracker.m_left, m_tracker.m_top};
    RebuildFloating();
    viewport()->update();
}

void CImageView::OnSelectAll() {
    const RasterImage* page = m_document.GetCurrentImage();
    if (!page)
        return;
    // A floating image is put down on the page first, while its frame still tells where it
    // belongs.
    if (HasFloatingSelection())
        DropFloating();
    m_document.SetToolMode(kImageToolSelect);
    // The whole page, whatever rectangle there was.
    const QRect zoomed = GetZoomedImageRect(*page);
    // A drag from the top left to the zoomed size is played through the tracker, so it ends in the
    // same state as one made with the mouse.
    m_tracker.Empty();
    m_tracker.BeginTrack(0, 0, CSelectionTracker::kOutside);
    m_tracker.Track(zoomed.width(), zoomed.height());
    m_tracker.EndTrack(true);
    viewport()->update();
}

// Emptying the tracker is what discards a floating selection: OnUpdate finds the image without a
// frame and drops it, without stamping it on the page.
void CImageView::OnCancel() {
    if (!m_tracker.IsEmpty()) {
        m_tracker.EndTrack(true);
        m_tracker.Empty();
    }
    m_stroke.clear();
    m_shownBilevel = false;
    OnUpdate();
}

// ---------------------------------------------------------------------------------------------------------------
// The frame.

CImageFrame::CImageFrame(TImageFrameServices services, IPropertiesOwner* settings)
    : m_services(std::move(services)), m_document(std::make_unique<CImageDoc>(*this, settings)) {
    // The view keeps a reference to the document, so the document must exist first. It already
    // holds this frame as its host at that point, which is why the callbacks below test m_view.
    m_view = new CImageView(*m_document);
    m_view->SetPaneSink([this](int pane, const QString& text) {
        if (m_services.setPane)
            m_services.setPane(pane, text);
    });
    setWidget(m_view);
    SetUpCommands();
}

CImageFrame::~CImageFrame() = default;

void CImageFrame::closeEvent(QCloseEvent* event) {
    // Asks only for a modified document and only when saveModified is set; an answer of false
    // keeps the frame open.
    if (m_document->IsModified() && saveModified && !saveModified(*m_document)) {
        event->ignore();
        return;
    }
    CChildFrame::closeEvent(event);
}

void CImageFrame::UpdateAllViews() {
    if (m_view)
        m_view->OnUpdate();
}

void CImageFrame::ResetViewSelections() {
    if (m_view)
        m_view->ResetSelection();
}

void CImageFrame::ShowMessage(int stringId, const std::string& text, EImageMessageIcon icon) {
    if (m_services.showMessage)
        m_services.showMessage(stringId, text, icon);
}

bool CImageFrame::RunSaveDialog(TImageSaveChoice& choice) {
    // Without the service the answer is false, the same as a dialog that was not confirmed.
    return m_services.runSaveDialog && m_services.runSaveDialog(choice);
}

void CImageFrame::BeginBusy(const std::string& /*text*/) {
    // Busy calls may nest. The service hears of the first begin and the last end: two begins and
    // two ends give one true and one false.
    if (m_busyDepth++ == 0 && m_services.busy)
        m_services.busy(true);
}

void CImageFrame::EndBusy() {
    // An end without a begin is ignored, so the depth cannot fall below zero.
    if (m_busyDepth > 0 && --m_busyDepth == 0 && m_services.busy)
        m_services.busy(false);
}

void CImageFrame::PathChanged(const std::filesystem::path& path) {
    if (m_services.pathChanged)
        m_services.pathChanged(path);
}

bool CImageFrame::PutImageOnClipboard(const RasterImage& image) {
    const QImage copy = PageToQImage(image);
    // A page that cannot be converted leaves the clipboard as it was.
    if (copy.isNull())
        return false;
    QApplication::clipboard()->setImage(copy);
    return true;
}

std::unique_ptr<RasterImage> CImageFrame::ImageFromClipboard() {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return nullptr;
    // A picture with transparency is seen on white paper.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is read below.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return QImageToGrayPage(flat);
}

void CImageFrame::OnConvertToBw() {
    CImageDoc& document = *m_document;
    const RasterImage* page = document.GetCurrentImage();
    if (!page || document.IsCurrentPageBilevel() || !m_services.askThreshold)
        return;
    // The second argument tells the question whether there is more than one page. An empty answer
    // means it was cancelled, and the page stays as it is.
    const auto answer = m_services.askThreshold(*page, document.GetPageCount() >= 2);
    if (!answer)
        return;
    document.ConvertToBilevel(answer->first, answer->second);
}

void CImageFrame::OnRotateAny() {
    if (!m_services.askRotation)
        return;
    if (const auto answer = m_services.askRotation())
        m_document->RotateAny(answer->first, answer->second);
}

void CImageFrame::SetUpCommands() {
    using namespace ImageCommands;
    // The handlers hold references to the document and the view, so both must exist when this runs
    // and outlive the calls to the commands.
    CImageDoc& doc = *m_document;
    CImageView& view = *m_view;
    // Shared by the commands that change the whole page: they are disabled while a selection image
    // exists.
    const auto noSelection = [&doc](CCmdUI& state) { state.Enable(doc.GetSelectionImage() == nullptr); };
    // Deleting needs two pages, so one remains.
    m_commands.On(
        kDeletePage, [&doc] { doc.DeletePage(); }, [&doc](CCmdUI& state) { state.Enable(doc.GetPageCount() >= 2); });
    // The index counts from 0: of 3 pages, index 2 is the last and disables the command.
    m_commands.On(
        kNextPage, [&doc] { doc.NextPage(); },
        [&doc](CCmdUI& state) { state.Enable(doc.GetCurrentPageIndex() + 1 < doc.GetPageCount()); });
    m_commands.On(
        kPreviousPage, [&doc] { doc.PreviousPage(); },
        [&doc](CCmdUI& state) { state.Enable(doc.GetCurrentPageIndex() > 0); });
    m_commands.On(
        kUndo, [&doc] { doc.Undo(); }, [&doc](CCmdUI& state) { state.Enable(doc.HasUndo()); });
    m_commands.On(
        kRedo, [&doc] { doc.Redo(); }, [&doc](CCmdUI& state) { state.Enable(doc.HasRedo()); });
    m_commands.On(
        kInvert, [&doc] { doc.Invert(); }, noSelection);
    m_commands.On(
        kRotateAny, [this] { OnRotateAny(); }, noSelection);
    m_commands.On(
        kRotateLeft, [&doc] { doc.RotateQuarter(true); }, noSelection);
    m_commands.On(
        kRotateRight, [&doc] { doc.RotateQuarter(false); }, noSelection);
    // The command numbers must run in the same order as the tool modes, since the mode is added to
    // the first one. It is captured by value because the loop variable is gone when the command
    // runs.
    for (int mode = 0; mode <= kImageToolZoom; ++mode)
        m_commands.On(
            kToolFirst + mode, [&doc, mode] { doc.SetToolMode(mode); },
            [&doc, mode](CCmdUI& state) { state.SetRadio(doc.GetToolMode() == mode); });
    for (std::size_t index = 0; index < kImageLineWidths.size(); ++index)
        m_commands.On(kLineWidthFirst + static_cast<int>(index),
                      [&doc, index] { doc.SetLineWidth(kImageLineWidths[index]); });
    m_commands.On(
        kCmdPenBlack, [&doc] { doc.SetPenColor(corv::kPenBlack); },
        [&doc](CCmdUI& state) { state.SetRadio(doc.GetPenColor() == corv::kPenBlack); });
    m_commands.On(
        kCmdPenWhite, [&doc] { doc.SetPenColor(corv::kPenWhite); },
        [&doc](CCmdUI& state) { state.SetRadio(doc.GetPenColor() == corv::kPenWhite); });
    m_commands.On(
        kPenToggle, [&doc] { doc.TogglePenColor(); },
        [&doc](CCmdUI& state) { state.SetCheck(doc.GetPenColor() != corv::kPenBlack ? 1 : 0); });
    // Transparent and opaque can be chosen only on a bilevel page; the radio mark follows the
    // stored mode on other pages too.
    m_commands.On(
        kModeTransparent, [&doc] { doc.SetSelectionMode(kSelectionTransparent); },
        [&doc](CCmdUI& state) {
            state.Enable(doc.IsCurrentPageBilevel());
            state.SetRadio(doc.GetSelectionMode() == kSelectionTransparent);
        });
    m_commands.On(
        kModeOpaque, [&doc] { doc.SetSelectionMode(kSelectionOpaque); },
        [&doc](CCmdUI& state) {
            state.Enable(doc.IsCurrentPageBilevel());
            state.SetRadio(doc.GetSelectionMode() == kSelectionOpaque);
        });
    m_commands.On(kImageInfo, [this] {
        if (m_services.showImageInfo)
            m_services.showImageInfo(*m_document);
    });
    m_commands.On(
        kConvertToBw, [this] { OnConvertToBw(); },
        [&doc](CCmdUI& state) { state.Enable(doc.GetCurrentImage() && !doc.IsCurrentPageBilevel()); });
    const auto rectangle = [&view](CCmdUI& state) { state.Enable(view.HasSelectionRectangle()); };
    m_commands.On(
        kCrop, [&view] { view.OnCrop(); }, rectangle);
    m_commands.On(
        kCopy, [&view] { view.OnCopy(); }, rectangle);
    m_commands.On(
        kCut, [&view] { view.OnCut(); }, rectangle);
    m_commands.On(
        kPaste, [&view] { view.OnPaste(); },
        [](CCmdUI& state) {
            // The clipboard may have no data object, so it is tested before it is asked for an
            // image.
            const QMimeData* data = QApplication::clipboard()->mimeData();
            state.Enable(data != nullptr && data->hasImage());
        });
    m_commands.On(kDelete, [&view] { view.OnDelete(); });
    m_commands.On(kSelectAll, [&view] { view.OnSelectAll(); });
    m_commands.On(kCancel, [&view] { view.OnCancel(); });
    // The position in kImageZoomLevels is also the offset of the command number, so a new level
    // needs a free number after kZoomFirst.
    for (int index = 0; index < static_cast<int>(kImageZoomLevels.size()); ++index)
        m_commands.On(
            kZoomFirst + index, [&view, index] { view.SetZoomIndex(index); },
            [&view, index](CCmdUI& state) { state.SetRadio(view.ZoomIndex() == index); });
    // These numbers are answered with an empty action and stay disabled.
    for (int id = kZoomNoHandlerFirst; id <= kZoomNoHandlerLast; ++id)
        m_commands.On(
            id, [] {}, [](CCmdUI& state) { state.Enable(false); });
    m_commands.On(kFileSave, [&doc] { doc.OnFileSave(); });
    m_commands.On(kFileSaveAs, [&doc] { doc.OnFileSaveAs(); });
    m_commands.On(kPrint, [this] {
        if (m_services.print)
            m_services.print(*m_document);
    });
    // Available only when saveAsPdfEnabled is set and answers true; it is asked again at each
    // update of the command's state.
    m_commands.On(
        kSaveAsPdf,
        [this] {
            if (m_services.saveAsPdf)
                m_services.saveAsPdf(*m_document);
        },
        [this](CCmdUI& state) { state.Enable(m_services.saveAsPdfEnabled && m_services.saveAsPdfEnabled()); });
    m_commands.On(kRecognize, [this] {
        if (m_services.recognize)
            m_services.recognize(*m_document);
    });
}

bool CImageFrame::OnCommand(int id) {
    return m_commands.OnCommand(id);
}

bool CImageFrame::OnUpdateCommand(CCmdUI& state) {
    return m_commands.OnUpdateCommand(state);
}

}  // namespace corv
