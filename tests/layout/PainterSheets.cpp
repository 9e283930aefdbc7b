/*
 * Draws fixed sample sheets that exercise the score painter's primitives without a score, and
 * offers helpers to inspect the result as recorded lines or as pixels. A sheet's constructor
 * registers one page and its staves under the sheet's own keys, and selecting a staff makes its
 * origin the base for the drawing calls that follow. Each sheet function wraps its work in Begin
 * and End and takes back the colours and origins it pushes. The measure and lines sheets need at
 * least two staves, the page sheet three and the chord sheet one.
 */
#include "layout/PainterSheets.h"

#include "layout/CGuitarChordChunkDrawer.h"

#include "platform/gdi/qt/QtGuiRuntime.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corv::test {

// Matches are copied out in recorded order, so callers can check the sequence of calls as well as
// their number. An empty prefix matches every line.
std::vector<std::string> LinesStartingWith(const CRecordingDeviceContext& device, std::string_view prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : device.Lines())
        if (line.starts_with(prefix))
            lines.push_back(line);
    return lines;
}

// The runtime comes first because Qt needs its application object before fonts can be loaded. The
// result is that of the font load alone.
bool PrepareQtDrawing(const std::filesystem::path& fontFolder) {
    EnsureGuiRuntime();
    return LoadMusicFont(fontFolder / "Bravura.otf");
}

// Scans the half-open area and returns the smallest box around its ink, or nothing when no pixel
// counts as ink. The area must lie within the image, since it is not clipped here.
std::optional<CRect> InkBox(CImageSurface& image, const CRect& area, const std::function<bool(ColorRef)>& isInk) {
    std::optional<CRect> box;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const ColorRef c = image.Pixel(x, y);
            // Without a predicate a pixel is ink only if all three channels are at most 120, so
            // pure red (255, 0, 0) is skipped although it is dark in two of them.
            if (isInk ? !isInk(c) : (RedOf(c) > 120 || GreenOf(c) > 120 || BlueOf(c) > 120))
                continue;
            if (!box) {
                // Right and bottom lie one past the last ink pixel. Ink at (10, 5) alone gives
                // {10, 5, 11, 6}; a second pixel at (14, 7) widens it to {10, 5, 15, 8}.
                box = CRect{x, y, x + 1, y + 1};
                continue;
            }
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x + 1);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y + 1);
        }
    return box;
}

// `stavesInSystem` is used as a divisor and must be at least 1. `staves` must not exceed the
// number of staff keys, because each staff is registered by the address of its own key.
TSheet::TSheet(int widthPixels, int heightPixels, int staves, std::uint32_t viewMode, int stavesInSystem) {
    styles.resize(5);
    const char* faces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Serif", "DejaVu Serif", "DejaVu Sans"};
    const int heights[] = {-8, -8, -16, -9, -8};
    for (std::size_t i = 0; i < styles.size(); ++i) {
        std::strncpy(styles[i].lfFaceName, faces[i], tagETextStyle::kFaceNameSize - 1);
        styles[i].lfHeight = heights[i];
        styles[i].lfWeight = i == 2 ? 700 : 400;
    }
    painter.SetZoom(kZoom);
    painter.ResetLayout(viewMode);
    painter.AddPage(&pageKey, widthPixels * kUnitsPerPixel, heightPixels * kUnitsPerPixel, kMargin, kMargin, kMargin,
                    kMargin, 0, 0, false);
    for (int i = 0; i < staves; ++i) {
        TStaffRegistration r;
        r.staffNumber = i;
        r.key = &staffKeys[i];
        r.gapAbove = kStaffGap;
        r.gapBelow = kStaffGap;
        r.space = kSpaceUnits;
        // Only the first staff of a system carries the system's size. With four staves and two to
        // a system, staves 0 and 2 get 2 and staves 1 and 3 get 1; barlines then run on below 0
        // and 2 and above 1 and 3.
        r.stavesInSystem = stavesInSystem > 1 && i % stavesInSystem == 0 ? stavesInSystem : 1;
        r.firstInSystem = i % stavesInSystem == 0;
        r.lastInSystem = i % stavesInSystem == stavesInSystem - 1;
        r.barlineContinuesAbove = !r.firstInSystem;
        r.barlineContinuesBelow = !r.lastInSystem;
        painter.AddStaff(r);
    }
    // Has to follow the registration loop, as it works from the staves added so far.
    painter.ComputeTypicalSpace();
}

// The staff must be made current before its origin is taken. Positions passed to the painter
// afterwards are relative to this staff.
void TSheet::UseStaff(int i) {
    painter.SetCurrentObject(&staffKeys[i]);
    painter.UseStaffOrigin();
}

// Leaves staff `i` current, so a caller that draws the lines of several staves must select its own
// staff again. The lines span the page width less both side margins.
void TSheet::DrawStaffLines(int i) {
    UseStaff(i);
    const int width = painter.Pages()[0].rect.Width() - 2 * kMargin;
    painter.DrawMeasureMarker(5, 0x8000, 0, width, false, false, false, false);
}

void DrawMeasureSheet(TSheet& sheet, CDeviceContext& device) {
    using M = TMeasureSheet;
    CScorePainter& p = sheet.painter;
    p.Begin(&device, false, false);
    sheet.DrawStaffLines(0);
    sheet.DrawStaffLines(1);
    // Staff 1 is still current after its lines were drawn; without this call the first staff's
    // symbols would land on the second.
    sheet.UseStaff(0);
    p.PushColor(kColorActiveStaff, -1);
    p.DrawClef(1, M::kClefX, Step(2), false);
    const int cancels[] = {Step(8), Step(5)};
    const int flats[] = {Step(4), Step(7), Step(3)};
    p.DrawKeySignature(M::kKeyX, 0x20, cancels, flats);
    p.DrawTimeSignature(M::kTimeX, 12, 8, false);
    p.DrawTimeSignature(M::kSmallTimeX, 3, 4, true);
    // Eighth to 1/128: one to five flags on up stems.
    for (int value = 5; value <= 9; ++value) {
        const int x = M::kFlagsX + (value - 5) * 1600;
        p.DrawNotehead(x, value, Step(1), false, 0);
        // Up stems stand at the head's right edge, hence the added head width. The down stems
        // further on start at the head's own x and take a negative length.
        p.DrawStem(x + M::kHeadWidth, value, Step(1), Step(1), M::kStemLength, false, 0, false);
    }
    p.DrawNotehead(M::kGraceX, 5, Step(3), false, 0);
    p.DrawStem(M::kGraceX + M::kHeadWidth, 5, Step(3), Step(3), 5 * 256, true, 0, false);
    p.DrawNotehead(M::kTremoloX, 4, Step(6), false, 0);
    p.DrawStem(M::kTremoloX, 4, Step(6), Step(6), -M::kStemLength, false, 3, false);
    p.DrawNotehead(M::kLedgerBelowX, 4, Step(-6), false, 0);
    p.DrawLedgerLines(M::kLedgerBelowX + M::kHeadWidth, Step(-6) & 0xFFFF, Step(-6) & 0xFFFF, 0x8000, 0x8000, 0, 0x8000,
                      0x8008);
    p.DrawNotehead(M::kLedgerAboveX, 4, Step(12), false, 0);
    p.DrawLedgerLines(M::kLedgerAboveX + M::kHeadWidth, Step(12) & 0xFFFF, Step(12) & 0xFFFF, 0x8000, 0x8008, 0, 0x8000,
                      0x8008);
    p.DrawNotehead(M::kWholeX, 2, Step(4), false, 0);
    p.DrawNotehead(M::kHalfX, 3, Step(2), false, 0);
    p.DrawStem(M::kHalfX + M::kHeadWidth, 3, Step(2), Step(2), M::kStemLength, false, 0, false);
    const int dotted[] = {Step(3)};
    p.DrawDots(M::kHalfX + 800, 1, dotted);
    // A quarter with staccato and accent above and a fermata over both.
    p.DrawNotehead(M::kArticulationX, 4, Step(4), false, 0);
    p.DrawStem(M::kArticulationX, 4, Step(4), Step(4), -M::kStemLength, false, 0, false);
    // All slots start at zero, so only the two set below are drawn. The cast further down is
    // needed because 0x80 does not fit a signed byte; it becomes -128.
    std::array<std::int8_t, 16> marks{};
    marks[0] = -1;
    marks[4] = -1;
    p.DrawArticulations(M::kArticulationX + M::kHeadWidth / 2, Step(4 + 3), Step(4 - 3), marks,
                        static_cast<std::int8_t>(0x80));
    p.DrawLyricSyllable(M::kLyricFirstX + M::kHeadWidth / 2, Pos(-8), 0, 0, "Hal");
    // The hyphen's range starts 1200 after the first syllable's note and stops 800 before the
    // second's, which keeps it clear of both.
    p.DrawLyricLine(M::kLyricFirstX + 1200, M::kLyricSecondX - 800, Pos(-8), 0, 0, "-", true);
    p.DrawLyricSyllable(M::kLyricSecondX + M::kHeadWidth / 2, Pos(-8), 0, 0, "le");
    p.PopColor();

    // Second staff: barlines 1 to 8 inside a line, then at the line's end, and an ending over bars 1 and 3.
    sheet.UseStaff(1);
    p.PushColor(kColorActiveStaff, -1);
    for (int kind = 1; kind <= 8; ++kind) {
        for (const bool atEnd : {false, true}) {
            // The origin is saved and restored for each barline, so the offsets do not add up.
            // Kind 3 stands 2 * 2400 = 4800 past the start of its row, whichever of the two rows
            // it is in.
            p.PushOrigin();
            p.SetOriginX(p.OriginX() + (atEnd ? M::kEndBarlineX : M::kBarlineX) + (kind - 1) * 2400);
            p.DrawBarline(kind, false, atEnd);
            if (!atEnd)
                p.DrawBarlineText(kind);
            p.PopOrigin();
        }
    }
    p.PushOrigin();
    p.SetOriginX(p.OriginX() + M::kEndingX);
    p.DrawEndingBracket(false, false, 5, false);
    p.PopOrigin();
    p.PopColor();
    p.End();
}

void DrawLinesSheet(TSheet& sheet, CDeviceContext& device) {
    CScorePainter& p = sheet.painter;
    p.Begin(&device, false, false);
    sheet.DrawStaffLines(0);
    sheet.DrawStaffLines(1);
    sheet.UseStaff(0);
    p.PushColor(kColorActiveStaff, -1);
    // At 1048576 this lies far beyond the largest x used here, 50000, so a range from -wide to
    // wide cuts nothing off.
    const int wide = 1 << 20;  // clip range of pieces that lie on one line
    // A slur over the staff and a tie under it.
    const CPoint slur[] = {{800, Pos(9)}, {2400, Pos(14)}, {5600, Pos(14)}, {7200, Pos(9)}};
    p.DrawArc(slur, -wide, wide);
    const CPoint tie[] = {{800, Pos(-2)}, {1600, Pos(-4)}, {4800, Pos(-4)}, {5600, Pos(-2)}};
    p.DrawArc(tie, -wide, wide);
    // Three beams rising one step, with a hook under them; grace beams; tremolo beams between two stems.
    p.DrawBeam(3, 4800, 256, 9600, -wide, wide, Pos(10), false, false);
    // The hook keeps the slope of the beams above it: 256 * 800 / 4800 is about 43. It starts at
    // 13600 and ends at 14400, which is also where the beams end (9600 + 4800). Its height is
    // taken from their raised right end and lowered by 3 * 375.
    p.DrawBeamSegment(800, 43, 13600, -wide, wide, Pos(10) + 256 - 3 * 375, false, false);
    p.DrawBeam(2, 2400, 0, 16000, -wide, wide, Pos(10), false, true);
    p.DrawTremoloBeams(3, 2400, -256, 20000, -wide, wide, Pos(5), true);
    // A hairpin split over two boxes: each piece draws the whole wedge clipped to its own range.
    p.DrawHairpin(24000, 24000, 28000, 32000, true, Pos(-4), Pos(-7));
    // Both calls give the same wedge, 24000 to 32000, and differ only in the clip range. The
    // ranges meet at 28000, so the two pieces join without a gap or a jump in the opening.
    p.DrawHairpin(24000, 28000, 32000, 32000, true, Pos(-4), Pos(-7));
    // Tuplets of bracket types 0 to 3, the first two with their label inside.
    for (int type = 0; type < 4; ++type) {
        // Each bracket is 3200 long in a pitch of 4000, which leaves 800 between neighbours; the
        // last one runs from 46400 to 49600.
        const int x = 34400 + type * 4000;
        p.DrawTuplet(x, Pos(11), -wide, wide, x + 3200, Pos(12), "3", type, false, type < 2);
    }
    p.PopColor();

    sheet.UseStaff(1);
    p.PushColor(kColorActiveStaff, -1);
    p.DrawOttava(true, 800, -wide, wide, 12000, true, Pos(12));
    p.DrawTrill(true, 14400, -wide, wide, 26000, Pos(12), 0);
    p.DrawGlissando(28000, Pos(1), 33600, Pos(7), -wide, wide);
    // The pedal changes lie inside the 800 to 16000 span of the line they interrupt.
    const int changes[] = {4000, 8000};
    p.DrawPedalSteps(800, 800, 16000, 16000, Pos(-6), Pos(-3), changes);
    p.DrawCrescendoText(36000, Pos(-5), true, kColorActiveStaff, true, 36000, 36000, 50000, 50000);
    p.PopColor();
    p.End();
}

void DrawChordSheet(TSheet& sheet, CDeviceContext& device) {
    CScorePainter& p = sheet.painter;
    p.Begin(&device, false, false);
    sheet.UseStaff(0);
    TGuitarChordGrid grid;
    grid.shape = 0x65;
    grid.baseFret = 3;
    // A barre over all six strings in the first fret space, with fingers above it on strings 1 to 3.
    grid.strings[0] = 0x5180 | 0x0010 | 1;
    grid.strings[1] = 0x0010 | 3;
    grid.strings[2] = 0x0010 | 3;
    grid.strings[3] = 0x0010 | 2;
    grid.strings[4] = 0x0010 | 1;
    grid.strings[5] = 0x0010 | 1;
    TChordFont font;
    MakeChordFont(font, "DejaVu Sans", false, false, 100, 0);
    CGuitarChordChunkDrawer chord(grid, "Bb7#9", font, 0);
    chord.SetUnitFlag(1);
    p.PushColor(kColorActiveStaff, -1);
    p.DrawGuitarChord(4000, Pos(12), 60, chord, kColorActiveStaff, 0);
    // The second chord leaves `baseFret` at its default and has strings with no number in their
    // low bits, so it takes other paths through the drawer than the barre chord.
    TGuitarChordGrid muted;
    muted.shape = 0x65;
    muted.strings[0] = 0x0020;
    muted.strings[1] = 0x0010 | 3;
    muted.strings[2] = 0x0010 | 2;
    muted.strings[3] = 0x0010;
    muted.strings[4] = 0x0010 | 1;
    muted.strings[5] = 0x0010;
    CGuitarChordChunkDrawer c(muted, "C", font, 0);
    c.SetUnitFlag(1);
    p.DrawGuitarChord(10400, Pos(12), 60, c, kColorActiveStaff, 0);
    p.PopColor();
    p.End();
}

void DrawPageSheet(TSheet& sheet, CDeviceContext& device, CDragHandlePool& handles) {
    CScorePainter& p = sheet.painter;
    p.Begin(&device, false, false);
    // The background goes first because everything after it is painted over it.
    p.DrawPageBackground(&sheet.pageKey, false);
    p.DrawMarginFrame(&sheet.pageKey, TSheet::kMargin, TSheet::kMargin, TSheet::kMargin, TSheet::kMargin);
    // One argument runs through -1, 0 and 1 over the three calls, and the numbers 7, 8 and 9 tell
    // the results apart.
    p.DrawPageNumber(&sheet.pageKey, true, 1000, 1600, 1600, -1, 7);
    p.DrawPageNumber(&sheet.pageKey, true, 1000, 1600, 1600, 0, 8);
    p.DrawPageNumber(&sheet.pageKey, false, 600, 1600, 1600, 1, 9);
    sheet.UseStaff(0);
    p.DrawTitle(1200, "Sonatina");
    p.DrawComposer(2400, "A. Composer");
    for (int i = 0; i < 3; ++i) {
        sheet.DrawStaffLines(i);
        p.DrawStaffLabel(&sheet.staffKeys[i], i == 0 ? "Flute" : "Piano", 800, i != 0);
    }
    p.DrawGroupBar(&sheet.staffKeys[0], &sheet.staffKeys[2]);
    p.DrawGrandStaffBrace(&sheet.staffKeys[1], &sheet.staffKeys[2], true);
    // The loop above ended with staff 2 current, while the handles and guides below are placed
    // from the first staff.
    sheet.UseStaff(0);
    const int a = handles.Alloc();
    const int b = handles.Alloc();
    handles[a].Set(4000, Pos(10), 0, nullptr, 0);
    handles[b].Set(8000, Pos(12), 0, nullptr, 0);
    // Pairing has to come before DrawHandleLink, which is given only the first handle and must
    // find the other through it. Both handles stay allocated in the caller's pool after the sheet
    // is drawn.
    handles[a].Pair(b);
    p.DrawHandle(handles[a]);
    p.DrawHandle(handles[b]);
    p.DrawHandleLink(handles[a]);
    p.DrawInsertGuide(12000, Pos(10));
    p.DrawHorizontalGuide(14000, 17200, Pos(12));
    p.DrawVerticalGuide(18000, Pos(12), Pos(-4));
    p.DrawMarginArrow(0, 0);
    p.End();
}

}  // namespace corv::test
