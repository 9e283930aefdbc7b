/*
 * Carries out the drawing calls on a QPainter owned by the caller. Pen, brush, raster operation
 * and clip are pushed into the painter as soon as they are set, while font, text colour,
 * alignment, background mode and viewport origin are only kept in TState and applied by the calls
 * that need them. The viewport origin is added to the coordinates of each drawing call instead of
 * becoming a painter transform, which keeps clip rectangles in device pixels. Text is placed by
 * the face's Windows cell, which RealiseFont works out whenever the selected font changes.
 */
#include "platform/gdi/qt/CQtDeviceContext.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRawFont>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

namespace corv {
namespace {

// ColorRef has red in its low byte and Qt's packed colours have it high, so the channels are
// passed one by one; handing over the raw number would swap red and blue.
QColor ToQColor(ColorRef c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// The Windows core faces are replaced by their metric-compatible Liberation faces; any other name is left to
// fontconfig's matching.
QString ResolveFace(const std::string& face) {
    if (face == "Times New Roman")
        return QStringLiteral("Liberation Serif");
    if (face == "Arial")
        return QStringLiteral("Liberation Sans");
    if (face == "Courier New")
        return QStringLiteral("Liberation Mono");
    return QString::fromStdString(face);
}

// A face's Windows cell (usWinAscent, usWinDescent of the OS/2 table) per unit of em, which is what turns a
// cell height into an em height and places top- and bottom-aligned text.
struct TWinCell {
    // These values stand when the font's tables are missing or give zeros; their sum of 1 makes
    // the em as high as the cell.
    double ascent = 0.8;
    double descent = 0.2;
};

// Font tables store numbers with the high byte first. A missing or short table reads as 0, which
// WinCellOf takes as "no value".
unsigned ReadU16(const QByteArray& table, int offset) {
    if (table.size() < offset + 2)
        return 0;
    return (static_cast<unsigned char>(table[offset]) << 8) | static_cast<unsigned char>(table[offset + 1]);
}

TWinCell WinCellOf(const QFont& font) {
    static QHash<QString, TWinCell> cache;
    // The cell is kept per unit of em, so size is not part of the key; family, bold and italic
    // are, since each may be a font file of its own.
    const QString key = font.family() + (font.bold() ? "/b" : "") + (font.italic() ? "/i" : "");
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    TWinCell cell;
    QFont probe(font);
    probe.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(probe);
    const unsigned unitsPerEm = ReadU16(raw.fontTable("head"), 18);
    const QByteArray os2 = raw.fontTable("OS/2");
    const unsigned winAscent = ReadU16(os2, 74);
    const unsigned winDescent = ReadU16(os2, 76);
    // With 1000 units per em, an ascent of 900 and a descent of 300, the cell becomes 0.9 and 0.3.
    if (unitsPerEm > 0 && winAscent + winDescent > 0) {
        cell.ascent = static_cast<double>(winAscent) / unitsPerEm;
        cell.descent = static_cast<double>(winDescent) / unitsPerEm;
    }
    cache.insert(key, cell);
    return cell;
}

// Shifts each point by the offset, which callers give as the viewport origin.
QPolygon ToPolygon(std::span<const CPoint> points, CPoint offset) {
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const CPoint& p : points)
        polygon.append(QPoint(p.x + offset.x, p.y + offset.y));
    return polygon;
}

QImage ToQImage(const CBitmapView& bitmap) {
    // The pixels stay owned by the caller; the image only looks at them for one blit.
    return QImage(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height, bitmap.stride * 4,
                  QImage::Format_RGB32);
}

}  // namespace

// The first values match no realised font yet: qfont, emPixels and cell become valid only when the
// constructor calls RealiseFont.
struct CQtDeviceContext::TState {
    QPainter* painter = nullptr;
    CFontSpec font{"Liberation Sans", 16, 0, false, false};
    QFont qfont;
    int emPixels = 13;
    CFontCell cell;
    CPenSpec pen;
    CBrushSpec brush;
    ColorRef textColor = 0;
    TextAlign align;
    int rop = kRopCopyPen;
    bool transparent = false;
    CPoint viewport;

    void RealiseFont() {
        qfont = QFont(ResolveFace(font.face));
        // Weight and italic must be set before WinCellOf below, which looks up its cell by them.
        // Weights under 600, 0 among them, count as normal.
        qfont.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
        qfont.setItalic(font.italic);
        qfont.setUnderline(font.underline);
        qfont.setStyleStrategy(QFont::PreferOutline);
        qfont.setHintingPreference(QFont::PreferNoHinting);
        qfont.setKerning(false);
        const TWinCell win = WinCellOf(qfont);
        const int height = font.height == 0 ? 16 : font.height;
        // A cell height is divided by the cell's share of the em: 24 with a cell of 0.9 + 0.3
        // gives an em of 20, then an ascent of 18 and a descent of 6. Height -20 names that em
        // directly.
        emPixels =
            height < 0 ? -height : std::max(1, static_cast<int>(std::lround(height / (win.ascent + win.descent))));
        qfont.setPixelSize(std::max(1, emPixels));
        cell.ascent = static_cast<int>(std::lround(win.ascent * emPixels));
        cell.descent = static_cast<int>(std::lround(win.descent * emPixels));
    }

    void ApplyRop() {
        switch (rop) {
            case kRopXorPen:
                painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                break;
            case kRopNotXorPen:
                painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
                break;
            default:
                // Any other raster operation draws normally. SourceOver respects alpha, which
                // TransparentBitmap relies on to leave its keyed pixels out.
                painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
                break;
        }
    }

    void ApplyPen() {
        if (pen.style == PenStyle::Null) {
            painter->setPen(Qt::NoPen);
            return;
        }
        QPen qpen(ToQColor(pen.color));
        // Qt draws width 0 as a cosmetic pen, one pixel wide at every scale.
        qpen.setWidth(pen.width);
        qpen.setStyle(pen.style == PenStyle::Dash  ? Qt::DashLine
                      : pen.style == PenStyle::Dot ? Qt::DotLine
                                                   : Qt::SolidLine);
        // A square cap makes a thin line cover its end point, which a flat cap would leave out.
        qpen.setCapStyle(pen.width <= 1 ? Qt::SquareCap : Qt::RoundCap);
        qpen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(qpen);
    }

    void ApplyBrush() { painter->setBrush(brush.hollow ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.color))); }
};

// The pointer is cast unchecked, so it must be a QPainter; it must already be active and stay so
// while this context draws. Applying the initial state here makes the painter agree with what the
// first Select calls return as previous.
CQtDeviceContext::CQtDeviceContext(void* qPainter) : m_state(std::make_unique<TState>()) {
    m_state->painter = static_cast<QPainter*>(qPainter);
    // Without antialiasing shapes cover whole pixels, which the edge arithmetic in Rectangle and
    // Ellipse counts on; letters are still smoothed.
    m_state->painter->setRenderHint(QPainter::Antialiasing, false);
    m_state->painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_state->RealiseFont();
    m_state->ApplyPen();
    m_state->ApplyBrush();
    m_state->ApplyRop();
}

// Defined here because the unique_ptr needs the complete TState to delete it. The painter is not
// ended; that is left to its owner.
CQtDeviceContext::~CQtDeviceContext() = default;

CFontSpec CQtDeviceContext::SelectFont(const CFontSpec& font) {
    // Realising a font is the costly part, so selecting an equal one again skips it. The painter
    // itself gets the font only in TextOut.
    CFontSpec previous = std::exchange(m_state->font, font);
    if (previous != font)
        m_state->RealiseFont();
    return previous;
}

CPenSpec CQtDeviceContext::SelectPen(const CPenSpec& pen) {
    CPenSpec previous = std::exchange(m_state->pen, pen);
    m_state->ApplyPen();
    return previous;
}

CBrushSpec CQtDeviceContext::SelectBrush(const CBrushSpec& brush) {
    CBrushSpec previous = std::exchange(m_state->brush, brush);
    m_state->ApplyBrush();
    return previous;
}

ColorRef CQtDeviceContext::SetTextColor(ColorRef color) {
    return std::exchange(m_state->textColor, color);
}
TextAlign CQtDeviceContext::SetTextAlign(TextAlign align) {
    return std::exchange(m_state->align, align);
}

int CQtDeviceContext::SetRop2(int rop) {
    const int previous = std::exchange(m_state->rop, rop);
    m_state->ApplyRop();
    return previous;
}

bool CQtDeviceContext::SetBackgroundTransparent(bool transparent) {
    return std::exchange(m_state->transparent, transparent);
}

// Only stored: shapes drawn later use the new origin, and a clip already set stays where it is.
CPoint CQtDeviceContext::SetViewportOrigin(CPoint origin) {
    return std::exchange(m_state->viewport, origin);
}
CPoint CQtDeviceContext::GetViewportOrigin() const {
    return m_state->viewport;
}

void CQtDeviceContext::SetClipRects(std::span<const CRect> rects) {
    QRegion region;
    for (const CRect& r : rects)
        region += QRect(r.left, r.top, r.Width(), r.Height());
    // Rectangles without area add nothing to the region, so a list of only such rectangles also
    // clips everything away.
    if (region.isEmpty()) {
        // An empty clip must draw nothing; a one-pixel clip outside every device does that.
        m_state->painter->setClipRect(QRect(-2, -2, 1, 1));
    } else {
        m_state->painter->setClipRegion(region);
    }
}

void CQtDeviceContext::ResetClip() {
    // Switching clipping off and later setting the same region again leaves the painter unclipped, so the clip
    // is replaced by one that holds every pixel instead.
    m_state->painter->setClipRect(QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25));
}

// Finds the left end of the baseline from the alignment, then draws there. With an ascent of 18
// and a descent of 6, y = 100 puts the baseline at 118 for Top, 100 for Baseline and 94 for
// Bottom.
void CQtDeviceContext::TextOut(int x, int y, std::string_view text) {
    TState& s = *m_state;
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics(s.qfont);
    const int advance = metrics.horizontalAdvance(string);
    int left = x + s.viewport.x;
    if (s.align.h == HAlign::Center)
        left -= advance / 2;
    else if (s.align.h == HAlign::Right)
        left -= advance;
    int baseline = y + s.viewport.y;
    if (s.align.v == VAlign::Top)
        baseline += s.cell.ascent;
    else if (s.align.v == VAlign::Bottom)
        baseline -= s.cell.descent;
    // An opaque background is a white box as wide as the advance and as high as the cell; it must
    // come before the letters, or it would cover them.
    if (!s.transparent)
        s.painter->fillRect(QRect(left, baseline - s.cell.ascent, advance, s.cell.ascent + s.cell.descent), Qt::white);
    // Shapes use the same painter, so its pen is restored after the text; otherwise later lines
    // would take the text colour.
    s.painter->save();
    s.painter->setPen(ToQColor(s.textColor));
    s.painter->setFont(s.qfont);
    s.painter->drawText(QPoint(left, baseline), string);
    s.painter->restore();
}

// Measures with the same metrics as TextOut, so the width matches what is drawn. The height is the
// whole cell whatever the text, even for an empty one.
CSize CQtDeviceContext::GetTextExtent(std::string_view text) {
    const QFontMetrics metrics(m_state->qfont);
    return {metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
            m_state->cell.ascent + m_state->cell.descent};
}

CFontCell CQtDeviceContext::GetFontCell() {
    return m_state->cell;
}

bool CQtDeviceContext::GetCharAbcWidths(char32_t first, char32_t last, std::vector<CAbcWidth>& widths) {
    widths.clear();
    const QFontMetrics metrics(m_state->qfont);
    for (char32_t c = first; c <= last && c >= first; ++c) {
        const QString string = QString::fromUcs4(&c, 1);
        const int advance = metrics.horizontalAdvance(string);
        // A code point above U+FFFF takes two UTF-16 units, but the bearing calls take a single
        // QChar, so its whole advance is reported as ink.
        if (string.size() != 1) {
            widths.push_back({0, advance, 0});
            continue;
        }
        const int a = metrics.leftBearing(string[0]);
        const int cc = metrics.rightBearing(string[0]);
        // The ink width is what the bearings leave, so the three add up to the advance: 10 with
        // bearings 1 and -2 gives 11, the ink reaching 2 pixels past the cell.
        widths.push_back({a, advance - a - cc, cc});
    }
    return true;
}

bool CQtDeviceContext::GetGlyphMetrics(char32_t character, CGlyphMetrics& metrics) {
    const QRawFont raw = QRawFont::fromFont(m_state->qfont);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&character, 1));
    // Glyph 0 is the font's "missing" glyph. QRawFont is one physical font, so a character that
    // drawing would borrow from another font counts as missing too; `metrics` is then left
    // untouched.
    if (glyphs.size() != 1 || glyphs[0] == 0)
        return false;
    const QRectF box = raw.boundingRect(glyphs[0]);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    // Edges round outward so the box holds all the ink, and Qt's downward y is negated. A box from
    // -11.3 to 0.2 gives top -12, hence origin.y 12 and a height of 1 + 12 = 13.
    const int left = static_cast<int>(std::floor(box.left()));
    const int top = static_cast<int>(std::floor(box.top()));
    metrics.origin = {left, -top};
    metrics.blackBoxX = static_cast<int>(std::ceil(box.right())) - left;
    metrics.blackBoxY = static_cast<int>(std::ceil(box.bottom())) - top;
    metrics.cellIncX = advances.isEmpty() ? 0 : static_cast<int>(std::lround(advances[0].x()));
    return true;
}

void CQtDeviceContext::Line(int x1, int y1, int x2, int y2) {
    const CPoint v = m_state->viewport;
    m_state->painter->drawLine(x1 + v.x, y1 + v.y, x2 + v.x, y2 + v.y);
}

void CQtDeviceContext::Polyline(std::span<const CPoint> points) {
    m_state->painter->drawPolyline(ToPolygon(points, m_state->viewport));
}

// Closes the outline and fills it by Qt's default odd-even rule, so areas covered twice by a
// self-crossing outline stay unfilled.
void CQtDeviceContext::Polygon(std::span<const CPoint> points) {
    m_state->painter->drawPolygon(ToPolygon(points, m_state->viewport));
}

void CQtDeviceContext::PolyBezier(std::span<const CPoint> points) {
    // One segment needs four points; fewer draw nothing.
    if (points.size() < 4)
        return;
    const CPoint v = m_state->viewport;
    QPainterPath path(QPointF(points[0].x + v.x, points[0].y + v.y));
    // Points that do not complete a segment are ignored: 7 points give two curves, 6 give one.
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i].x + v.x, points[i].y + v.y, points[i + 1].x + v.x, points[i + 1].y + v.y,
                     points[i + 2].x + v.x, points[i + 2].y + v.y);
    // strokePath draws only the outline; drawPath would also fill the curve with the current
    // brush.
    m_state->painter->strokePath(path, m_state->painter->pen());
}

void CQtDeviceContext::Ellipse(const CRect& bounds) {
    const CPoint v = m_state->viewport;
    // Qt's outline reaches one pixel beyond the given width, so 1 is taken off to keep the right
    // and bottom edges outside.
    m_state->painter->drawEllipse(QRect(bounds.left + v.x, bounds.top + v.y, bounds.Width() - 1, bounds.Height() - 1));
}

void CQtDeviceContext::Rectangle(const CRect& rect) {
    const CPoint v = m_state->viewport;
    // With a one-pixel pen and no antialiasing the outline covers left..right-1, as the right edge is outside.
    m_state->painter->drawRect(QRect(rect.left + v.x, rect.top + v.y, rect.Width() - 1, rect.Height() - 1));
}

void CQtDeviceContext::FillRect(const CRect& rect, ColorRef color) {
    if (rect.IsEmpty())
        return;
    const CPoint v = m_state->viewport;
    // A fill covers exactly the given width, so nothing is taken off here: 10 to 20 paints pixels
    // 10 to 19.
    m_state->painter->fillRect(QRect(rect.left + v.x, rect.top + v.y, rect.Width(), rect.Height()), ToQColor(color));
}

// Both rectangles are passed in full, as Qt maps one area onto the other; the viewport moves only
// the destination.
void CQtDeviceContext::StretchBitmap(const CRect& dest, const CBitmapView& bitmap, const CRect& source) {
    const CPoint v = m_state->viewport;
    m_state->painter->drawImage(QRect(dest.left + v.x, dest.top + v.y, dest.Width(), dest.Height()), ToQImage(bitmap),
                                QRect(source.left, source.top, source.Width(), source.Height()));
}

void CQtDeviceContext::TransparentBitmap(int x, int y, int width, int height, const CBitmapView& bitmap,
                                         ColorRef transparent, int sourceX, int sourceY) {
    // The copy has its own pixels, so the caller's bitmap is not changed below, and ARGB32
    // provides the alpha that RGB32 lacks.
    QImage part = ToQImage(bitmap).copy(sourceX, sourceY, width, height).convertToFormat(QImage::Format_ARGB32);
    // The key is turned into Qt's channel order before comparing: red, 0x0000FF as a ColorRef,
    // becomes 0xFF0000. Alpha is masked off on both sides because the conversion sets it.
    const QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
    for (int row = 0; row < part.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col)
            if ((line[col] & 0xFFFFFF) == key)
                line[col] = 0;
    }
    const CPoint v = m_state->viewport;
    m_state->painter->drawImage(QPoint(x + v.x, y + v.y), part);
}

}  // namespace corv
