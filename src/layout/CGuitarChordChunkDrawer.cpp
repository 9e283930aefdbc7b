/*
 * Draws a chord diagram in two stages. Draw first turns the size, zoom and unit flag into pixel
 * lengths and an origin kept in members, and the private helpers then paint from those members, so
 * they only work once Draw has set them. The grid is painted before the marks, which lie on top of
 * it, and the fret label and name come last. Helpers that select a pen, brush, font or text colour
 * put the previous one back, leaving the device as they found it.
 */
#include "layout/CGuitarChordChunkDrawer.h"

#include "layout/CScorePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace corv {
namespace {

// Centimetres to device units at zoom 1 %: 72 / 2.54.
constexpr double kCentimetre = 28.346456692913385;
constexpr ColorRef kWhite = 0xFFFFFF;

// Clearing the whole field first and copying at most 31 characters guarantees a terminator, and no
// stale bytes stay behind a short name.
void CopyFace(char (&out)[TChordFont::kFaceSize], std::string_view face) {
    std::memset(out, 0, sizeof out);
    face = face.substr(0, TChordFont::kFaceSize - 1);
    std::memcpy(out, face.data(), face.size());
}

// Rounds toward zero, so 5.67 gives 5 and -5.67 gives -5.
int Trunc(double v) {
    return static_cast<int>(std::trunc(v));
}

}  // namespace

void MakeChordFont(TChordFont& font, std::string_view face, bool bold, bool italic, int sizePercent, int mode) {
    font = TChordFont{};
    CopyFace(font.face, face);
    font.weight = bold ? 700 : 0;
    font.italic = italic;
    // Integer arithmetic drops the fraction toward zero: a name alone at 75 percent gets -14 * 75
    // / 100 = -10, not -10.5.
    font.height = (mode == kChordNameOnly ? -14 : -10) * sizePercent / 100;
}

ScopedChordFont::ScopedChordFont(CDeviceContext& device, int height, const TChordFont& record, TextAlign align,
                                 ColorRef color)
    : m_device(device) {
    // The face field may come without its terminator; at most 31 characters are read.
    const std::string face(record.face, strnlen(record.face, TChordFont::kFaceSize - 1));
    // The height comes from the argument; record.height is not read. Each call hands back the
    // previous setting, which the destructor needs.
    m_previousFont = m_device.SelectFont({face, height, record.weight, record.italic, false});
    m_previousTransparent = m_device.SetBackgroundTransparent(true);
    m_previousColor = m_device.SetTextColor(color);
    m_previousAlign = m_device.SetTextAlign(align);
    m_created = true;
}

ScopedChordFont::~ScopedChordFont() {
    if (!m_created)
        return;
    m_device.SetTextAlign(m_previousAlign);
    m_device.SetTextColor(m_previousColor);
    m_device.SetBackgroundTransparent(m_previousTransparent);
    m_device.SelectFont(m_previousFont);
}

CGuitarChordChunkDrawer::CGuitarChordChunkDrawer(TGuitarChordGrid& grid, std::string_view name, const TChordFont& font,
                                                 ColorRef chordColor)
    : m_grid(grid), m_name(name), m_font(font), m_chordColor(chordColor) {
    // Terminates the drawer's own copy, whatever the caller's record held.
    m_font.face[TChordFont::kFaceSize - 1] = 0;
}

// A unit flag other than 0 or 1 gives 0, which collapses every length derived from it.
double CGuitarChordChunkDrawer::LengthUnit() const {
    if (m_unitFlag == 1)
        return m_zoom * kCentimetre;
    if (m_unitFlag == 0)
        return m_zoom;
    return 0;
}

int CGuitarChordChunkDrawer::Scale(double p) const {
    return static_cast<int>(std::ceil(p * LengthUnit() / 100));
}

void CGuitarChordChunkDrawer::Draw(CDeviceContext& device, CScorePainter& painter, int x, int y, int size, double zoom,
                                   std::vector<int>* stringXs, std::vector<int>* fretYs, ColorRef gridColor,
                                   ColorRef color, int flags, int mode) {
    // Borrowed for this call: the helpers reach the device through this pointer.
    m_device = &device;
    m_zoom = zoom;
    m_size = size;
    m_gridColor = gridColor;
    m_color = color;
    // Bit 0x80 wins over bit 8; with neither set the text takes the grid colour.
    m_textColor = (flags & 0x80) != 0 ? 0 : (flags & 8) != 0 ? m_chordColor : gridColor;
    // An empty nibble gets its default here, before any count is used, and the other nibble is
    // kept. The change stays in the symbol's record after the call.
    if (m_grid.FretLines() == 0)
        m_grid.shape = static_cast<std::uint8_t>((m_grid.shape & 0xF0) | 5);
    if (m_grid.StringCount() == 0)
        m_grid.shape = static_cast<std::uint8_t>((m_grid.shape & 0x0F) | 0x60);

    const double k = LengthUnit();
    const double s = size;
    m_stringSpacing = Trunc(18 * s / 100 * k / 100);
    m_fretSpacing = Trunc(20 * s / 100 * k / 100);
    // A damaged or absurd size must not make lengths that overflow or draw backwards.
    if (m_stringSpacing < 0 || m_fretSpacing < 0 || m_stringSpacing > 100000 || m_fretSpacing > 100000)
        return;
    m_lineWidth = std::max(1, Scale(0.005 * s));
    m_nutThickness = Scale(0.03 * s);
    m_radius = Scale(0.05 * s);
    m_markHeight = Scale(0.12 * s);
    m_offset = Scale(0.01 * s);

    const int strings = m_grid.StringCount();
    const int frets = m_grid.FretLines();
    // Centres the strings on x and puts the lowest line at y: the left edge is x - 45 and the nut
    // y - 80.
    m_left = x - Trunc((strings - 1) * 0.5 * m_stringSpacing);
    m_top = y - (frets - 1) * m_fretSpacing;

    // The name-only mode skips DrawGrid, so stringXs and fretYs then keep their old contents.
    if (mode == kChordDiagramAndName || mode == kChordDiagramOnly) {
        DrawGrid(stringXs, fretYs);
        for (int i = 0; i < strings; ++i) {
            // For example 0x5191 is a played string at fret 1 that also starts a barre at fret 1
            // ending on string 5.
            const int u = m_grid.strings[static_cast<std::size_t>(i)];
            const int fret = u & 0xF;
            const int mark = (u >> 4) & 3;
            // The line count includes the nut, so five lines have room for frets 1 to 4; marks
            // beyond them are left out, and so are mark values 0 and 3.
            if ((mark == 1 || mark == 2) && fret < frets) {
                if (mark == 2)
                    DrawMuteMark(i);
                else if (fret > 0)
                    DrawDot(i, fret);
                else
                    DrawOpenMark(i);
            }
            // The barre is tested apart from the mark, so a string with no mark can still start
            // one.
            const int barreFret = (u >> 8) & 0xF;
            if ((u & 0x80) != 0 && barreFret < frets)
                DrawBarre(i, (u >> 12) & 0xF, barreFret);
        }
        DrawFretLabel();
    }
    if (mode == kChordDiagramAndName)
        DrawName(painter, false);
    else if (mode == kChordNameOnly)
        DrawName(painter, true);
}

void CGuitarChordChunkDrawer::DrawGrid(std::vector<int>* stringXs, std::vector<int>* fretYs) {
    const CPenSpec previousPen = m_device->SelectPen({m_gridColor, 1, PenStyle::Solid});
    const CBrushSpec previousBrush = m_device->SelectBrush({m_gridColor, false});
    const int strings = m_grid.StringCount();
    const int frets = m_grid.FretLines();
    // The extra line width makes the horizontal lines cover the full thickness of the last string.
    const int gridRight = m_left + (strings - 1) * m_stringSpacing + m_lineWidth;
    DrawBar(m_left, m_top, gridRight, m_nutThickness);
    for (int p = 1; p < frets; ++p)
        DrawBar(m_left, m_top + p * m_fretSpacing, gridRight, m_lineWidth);
    const int bottom = m_top + (frets - 1) * m_fretSpacing;
    for (int i = 0; i < strings; ++i) {
        const int sx = m_left + i * m_stringSpacing;
        if (m_lineWidth < 2)
            m_device->Line(sx, m_top, sx, bottom);
        else
            m_device->Rectangle({sx, m_top, sx + m_lineWidth, bottom});
    }
    // Reports the left edge of each string, without the half line width that StringX adds.
    if (stringXs != nullptr) {
        stringXs->clear();
        for (int i = 0; i < strings; ++i)
            stringXs->push_back(m_left + i * m_stringSpacing);
    }
    if (fretYs != nullptr) {
        fretYs->clear();
        for (int p = 0; p < frets; ++p)
            fretYs->push_back(m_top + p * m_fretSpacing);
    }
    m_device->SelectBrush(previousBrush);
    m_device->SelectPen(previousPen);
}

void CGuitarChordChunkDrawer::DrawBar(int x1, int y, int x2, int thickness) {
    if (std::abs(thickness) < 2)
        m_device->Line(x1, y, x2, y);
    else
        m_device->Rectangle({x1, y - thickness, x2, y});  // a thick nut grows upwards
}

void CGuitarChordChunkDrawer::DrawDot(int string, int fret) {
    const CPenSpec previousPen = m_device->SelectPen({m_color, 1, PenStyle::Solid});
    const CBrushSpec previousBrush = m_device->SelectBrush({m_color, false});
    // Places the dot midway between two fret lines: fret 3 gives 49, plus an offset of 1, so 50
    // below the nut, between the lines at 40 and 60.
    const int d = Trunc((fret - 0.5) * m_fretSpacing - m_lineWidth * 0.5);
    const int cx = StringX(string);
    const int cy = m_top + d + m_offset;
    m_device->Ellipse({cx - m_radius, cy - m_radius, cx + m_radius, cy + m_radius});
    m_device->SelectBrush(previousBrush);
    m_device->SelectPen(previousPen);
}

void CGuitarChordChunkDrawer::DrawOpenMark(int string) {
    const CPenSpec previousPen = m_device->SelectPen({m_color, m_lineWidth, PenStyle::Solid});
    // The white fill keeps the circle hollow whatever colour lies beneath it.
    const CBrushSpec previousBrush = m_device->SelectBrush({kWhite, false});
    const int cx = StringX(string);
    const int cy = m_top - m_markHeight + m_offset;
    m_device->Ellipse({cx - m_radius, cy - m_radius, cx + m_radius, cy + m_radius});
    m_device->SelectBrush(previousBrush);
    m_device->SelectPen(previousPen);
}

void CGuitarChordChunkDrawer::DrawMuteMark(int string) {
    const CPenSpec previousPen = m_device->SelectPen({m_color, m_lineWidth, PenStyle::Solid});
    // A one-pixel line leaves out its last point: reach one further so that the cross is symmetric.
    const int e = m_lineWidth <= 1 ? 1 : 0;
    const int cx = StringX(string);
    const int cy = m_top - m_markHeight;
    const int r = m_radius;
    m_device->Line(cx - r, cy - r, cx + r + e, cy + r + e);
    m_device->Line(cx - r, cy + r, cx + r + e, cy - r - e);
    m_device->SelectPen(previousPen);
}

void CGuitarChordChunkDrawer::DrawBarre(int first, int last, int fret) {
    if (first >= last)
        return;
    // The stored end can be as high as 15, so it is cut to the last string. That can leave no
    // span, hence the second test.
    last = std::min(last, m_grid.StringCount() - 1);
    if (first >= last)
        return;
    const int half = m_fretSpacing / 2;
    // The ends of the arc sit half a fret space above the barre's fret line, level with the dots.
    const int y0 = m_top + fret * m_fretSpacing - half;
    const int x0 = m_left + first * m_stringSpacing;
    const int x3 = m_left + last * m_stringSpacing;
    const int length = x3 - x0;
    int height = half;
    // Long arcs rise with their length: a span of 90 at fret 1 gets max(10, 22) = 22. A barre at
    // fret 0 stays at half a fret space until it is longer than 96.
    if (fret != 0 || length > 96)
        height = std::max(half, length / 4);
    int x1 = x0 + length / 3;
    int x2 = x3 - length / 3;
    int cy = y0 - height;
    const int strokes = height < 4 ? 10 : 20;
    const CPenSpec previousPen = m_device->SelectPen({m_color, 1, PenStyle::Solid});
    const CBrushSpec previousBrush = m_device->SelectBrush({m_color, false});
    // The counter steps by 4, giving 3 curves for a low arc and 5 otherwise. All share their end
    // points while the control points move up and inwards, so the arc is thickest in the middle
    // and tapers to its ends.
    for (int i = 0; i < strokes; i += 4) {
        const CPoint curve[] = {{x0, y0}, {x1, cy}, {x2, cy}, {x3, y0}};
        m_device->PolyBezier(curve);
        ++x1;
        --x2;
        --cy;
    }
    m_device->SelectBrush(previousBrush);
    m_device->SelectPen(previousPen);
}

void CGuitarChordChunkDrawer::DrawFretLabel() {
    const int baseFret = m_grid.BaseFret();
    if (baseFret <= 1)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%dfr.", baseFret);
    const ScopedChordFont font(*m_device, Trunc(m_stringSpacing * 212.8 / 100), m_font,
                               {HAlign::Left, VAlign::Baseline}, m_textColor);
    if (!font.Created())
        return;
    // Half a string space right of the last string: 99 from the left edge, where that string is at
    // 90.
    const int x = m_left + Trunc((m_grid.StringCount() - 0.5) * m_stringSpacing);
    int y = m_top;
    // Lowers the baseline by half the first digit's height above it, which centres the digit on
    // the nut. Without metrics the baseline stays at the nut.
    if (CGlyphMetrics metrics; m_device->GetGlyphMetrics(static_cast<unsigned char>(text[0]), metrics))
        y = m_top + Trunc(0.5 * metrics.origin.y);
    m_device->TextOut(x, y, text);
}

void CGuitarChordChunkDrawer::DrawName(CScorePainter& painter, bool alone) {
    const int strings = m_grid.StringCount();
    const int x = m_left + Trunc((strings * 0.5 - 0.5) * m_stringSpacing) + 1;
    // A name alone goes four fret spaces below the nut position, which is Draw's y for a five-line
    // grid. Above a diagram it sits 30 pixels over the nut, clear of the open and mute marks.
    const int y = alone ? m_top + 4 * m_fretSpacing : m_top - Trunc(1.5 * m_fretSpacing);
    const ColorRef previous = m_device->SetTextColor(m_textColor);
    painter.FontCache().DrawChordName(x, y, m_name, !alone);
    m_device->SetTextColor(previous);
}

}  // namespace corv
