#pragma once
// The fretboard diagram of a guitar chord symbol: the grid of strings and frets under a thick nut, a dot for every
// stopped string, a hollow circle over every open string, a cross over every string not played, an arc for every
// barre, the "3fr." label when the diagram starts above the first fret, and the chord name. The chord symbol makes
// one drawer per Draw with its diagram, name and font, and hands it to CScorePainter::DrawGuitarChord.

#include "platform/gdi/CDeviceContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

class CScorePainter;

// The diagram fields of the chord symbol's record.
struct TGuitarChordGrid {
    static constexpr int kMaxStrings = 15;
    std::uint8_t shape = 0;     // high nibble: strings; low nibble: fret lines of the grid, the nut included
    std::uint8_t baseFret = 0;  // low nibble: the fret at the nut (0 or 1: first position)
    // Per string, leftmost first: bits 0-3 fret (0 open); bits 4-5 mark (1 played, 2 not played); bit 7 a barre
    // starts here; bits 8-11 the barre's fret; bits 12-15 the string the barre ends on.
    std::array<std::uint16_t, kMaxStrings> strings{};

    int StringCount() const { return shape >> 4; }
    int FretLines() const { return shape & 0xF; }
    int BaseFret() const { return baseFret & 0xF; }
};

// The font of chord names and fret labels, as the chord symbol builds it from the document's properties.
struct TChordFont {
    static constexpr int kFaceSize = 32;  // at most 31 characters and a NUL
    std::int32_t height = 0;
    std::int32_t weight = 0;
    bool italic = false;
    char face[kFaceSize] = {};
};

// Display modes.
constexpr int kChordDiagramAndName = 0;
constexpr int kChordDiagramOnly = 1;
constexpr int kChordNameOnly = 2;

// Zeroes `font`, copies the face (cut to 31 characters), weight 700 when bold, and the height
// (-14 for a name shown alone, else -10) x size percent / 100.
void MakeChordFont(TChordFont& font, std::string_view face, bool bold, bool italic, int sizePercent, int mode);

// Selects a font of `height` made from `record` with a transparent background, the text colour and the alignment,
// and restores all of them when it goes.
class ScopedChordFont {
public:
    ScopedChordFont(CDeviceContext& device, int height, const TChordFont& record, TextAlign align, ColorRef color);
    ~ScopedChordFont();
    ScopedChordFont(const ScopedChordFont&) = delete;
    ScopedChordFont& operator=(const ScopedChordFont&) = delete;
    bool Created() const { return m_created; }

private:
    CDeviceContext& m_device;
    bool m_created = false;
    CFontSpec m_previousFont;
    TextAlign m_previousAlign;
    ColorRef m_previousColor = 0;
    bool m_previousTransparent = false;
};

class CGuitarChordChunkDrawer {
public:
    // `grid` is the symbol's record: the drawer writes the default grid size (6 strings, 5 fret lines) into it.
    CGuitarChordChunkDrawer(TGuitarChordGrid& grid, std::string_view name, const TChordFont& font, ColorRef chordColor);
    virtual ~CGuitarChordChunkDrawer() = default;

    // 1: lengths in centimetres of the diagram size at the zoom; 0: in device units; other values draw nothing
    // of any size.
    void SetUnitFlag(int flag) { m_unitFlag = flag; }
    // The grid is centred on x with its lowest fret line at y. `stringXs` and `fretYs` (may be null) get the x of
    // every string and the y of the nut and every fret line. Flag 8: the text in the chord colour; 0x80: black.
    void Draw(CDeviceContext& device, CScorePainter& painter, int x, int y, int size, double zoom,
              std::vector<int>* stringXs, std::vector<int>* fretYs, ColorRef gridColor, ColorRef color, int flags,
              int mode);

    int Scale(double p) const;

private:
    double LengthUnit() const;
    int StringX(int i) const { return m_left + i * m_stringSpacing + m_lineWidth / 2; }
    void DrawGrid(std::vector<int>* stringXs, std::vector<int>* fretYs);
    void DrawBar(int x1, int y, int x2, int thickness);
    void DrawDot(int string, int fret);
    void DrawOpenMark(int string);
    void DrawMuteMark(int string);
    void DrawBarre(int first, int last, int fret);
    void DrawFretLabel();
    void DrawName(CScorePainter& painter, bool alone);

    int m_unitFlag = 0;
    TGuitarChordGrid& m_grid;
    std::string m_name;
    TChordFont m_font;
    ColorRef m_chordColor = 0;
    CDeviceContext* m_device = nullptr;
    double m_zoom = 100;
    int m_size = 0;
    int m_left = 0;
    int m_top = 0;
    ColorRef m_gridColor = 0;
    ColorRef m_color = 0;
    ColorRef m_textColor = 0;
    int m_stringSpacing = 0;
    int m_fretSpacing = 0;
    int m_lineWidth = 1;
    int m_nutThickness = 0;
    int m_radius = 0;
    int m_markHeight = 0;
    int m_offset = 0;
};

}  // namespace corv
