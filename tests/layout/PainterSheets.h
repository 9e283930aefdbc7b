#pragma once
// Four sheets of what the score painter draws, set by hand through its drawing operations: a measure sheet
// (heads, stems, flags, ledgers, signatures, barlines, endings, articulations, lyrics), a lines sheet (slurs,
// ties, beams, hairpins, tuplets, octave, trill, glissando, pedal, crescendo word), a chord-diagram sheet and a
// page sheet (page, margins, numbers, title, labels, brace, group bar, handles, guides). The painting tests check
// them in pixels and the gallery tool writes them as pictures.

#include "layout/CDragHandle.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corv::test {

// The recorded lines that start with `prefix`.
std::vector<std::string> LinesStartingWith(const CRecordingDeviceContext& device, std::string_view prefix);

// Makes QPainter drawing possible in this process and registers the music font of `fontFolder`.
bool PrepareQtDrawing(const std::filesystem::path& fontFolder);

// The box of the pixels of `area` that `isInk` accepts (by default the dark ones); nothing when there are none.
std::optional<CRect> InkBox(CImageSurface& image, const CRect& area,
                            const std::function<bool(ColorRef)>& isInk = nullptr);

// A painter over one laid-out page of five-line staves, each its own system line, at a zoom that gives a staff
// space of 15 pixels and one pixel per 40 page units.
struct TSheet {
    static constexpr double kZoom = 2.5;
    static constexpr int kSpaceUnits = 640;
    static constexpr int kUnitsPerPixel = 40;
    static constexpr int kMargin = 1600;
    static constexpr int kStaffGap = 3200;

    std::vector<tagETextStyle> styles;
    CScorePainter painter{&styles};
    int pageKey = 0;
    int staffKeys[4] = {};

    // `viewMode` 4 places the page at the origin; 1 leaves room for its shadow around it.
    TSheet(int widthPixels, int heightPixels, int staves, std::uint32_t viewMode = 4, int stavesInSystem = 1);

    int Space() const { return 16; }
    const TPainterStaff& Staff(int i) const { return painter.Pages()[0].staves[static_cast<std::size_t>(i)]; }
    // Makes staff i current with its origin, as every symbol's Draw does.
    void UseStaff(int i);
    // The staff's lines over the width of the page's text area.
    void DrawStaffLines(int i);
};

// A sheet whose painter records on `dc` for as long as the object lives, with the first staff current.
struct TRecordedSheet {
    TSheet sheet;
    CRecordingDeviceContext dc;
    CScorePainter& p = sheet.painter;

    TRecordedSheet(int widthPixels, int heightPixels, int staves) : sheet(widthPixels, heightPixels, staves) {
        p.Begin(&dc, false, false);
        sheet.UseStaff(0);
    }
    ~TRecordedSheet() { p.End(); }
};

// Step forms and staff positions of the own staff: step 0x8000 is the bottom line, 0x8008 the top line.
constexpr int Step(int stepsAboveBottom) {
    return 0x80000 | (0x8000 + stepsAboveBottom);
}
constexpr int Pos(int stepsAboveBottom) {
    return Step(stepsAboveBottom) << 8;
}

// Page-unit x of the measure sheet's columns (from the staff's origin).
struct TMeasureSheet {
    static constexpr int kClefX = 400;
    static constexpr int kKeyX = 2400;
    static constexpr int kTimeX = 6400;
    static constexpr int kSmallTimeX = 8000;
    static constexpr int kFlagsX = 10400;  // values 5 to 9, 1600 apart
    static constexpr int kGraceX = 18800;
    static constexpr int kTremoloX = 20400;
    static constexpr int kLedgerBelowX = 22400;
    static constexpr int kLedgerAboveX = 24000;
    static constexpr int kWholeX = 25600;
    static constexpr int kHalfX = 27200;
    static constexpr int kArticulationX = 29600;
    static constexpr int kLyricFirstX = 10400;
    static constexpr int kLyricSecondX = 16800;
    static constexpr int kBarlineX = 1600;  // second staff: kinds 1 to 8 at line start, 2400 apart
    static constexpr int kEndBarlineX = 22400;
    static constexpr int kEndingX = 3200;
    static constexpr int kStemLength = 7 * 256;  // staff-position units
    // Up stems stand at the head's right edge (a head is 9/8 of a space wide), less the stem's pixel.
    static constexpr int kHeadWidth = 720 - 40;
};

void DrawMeasureSheet(TSheet& sheet, CDeviceContext& device);
void DrawLinesSheet(TSheet& sheet, CDeviceContext& device);
void DrawChordSheet(TSheet& sheet, CDeviceContext& device);
// `handles` holds the two paired handles the sheet draws.
void DrawPageSheet(TSheet& sheet, CDeviceContext& device, CDragHandlePool& handles);

// Picture sizes of the sheets, pixels.
constexpr int kMeasureSheetWidth = 1400;
constexpr int kMeasureSheetHeight = 420;
constexpr int kLinesSheetWidth = 1400;
constexpr int kLinesSheetHeight = 520;
constexpr int kChordSheetWidth = 400;
constexpr int kChordSheetHeight = 300;
constexpr int kPageSheetWidth = 800;
constexpr int kPageSheetHeight = 1000;

}  // namespace corv::test
