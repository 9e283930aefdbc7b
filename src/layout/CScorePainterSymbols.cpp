// The painter's drawing of point symbols: heads, stems, flags, ledger lines, dots, articulations, rests, clefs,
// key and time signatures, barlines, endings, jumps, the measure's lines and the words and marks of a staff.

#include "layout/CGuitarChordChunkDrawer.h"
#include "layout/CScorePainter.h"
#include "layout/CTextDataDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace corv {
namespace {

// Ledger lines stop this many steps beyond the staff, whatever a damaged score asks.
constexpr int kLedgerLimit = 50;
// Most dots a note or rest shows; a damaged count draws this many.
constexpr int kMostDots = 8;

// Sums of staff positions and steps from a damaged score wrap around instead of overflowing.
int WrapAdd(int a, long long b) {
    // The sum is formed in 64 bits and cut to its low 32 bits, so 0x7FFFFFFF plus 1 gives
    // -2147483648 rather than undefined signed overflow.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<long long>(a) + b));
}

// Puts the corners in order, so callers may pass a tip and a root without caring which is higher.
// DrawStem and DrawTabStem rely on this, since their stems go either way.
CRect Normalised(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The static empty vector outlives each call, which lets a null style list still yield a valid
// reference. Callers must therefore check the size before they index it.
const std::vector<tagETextStyle>& StylesOrNone(const std::vector<tagETextStyle>* styles) {
    static const std::vector<tagETextStyle> kNone;
    return styles != nullptr ? *styles : kNone;
}

}  // namespace

// The size is state kept in the font cache and shared by the drawing methods. Set it before
// drawing glyphs, because an earlier call may have left another one there, as DrawRest does with
// its half size.
void CScorePainter::UseFontSize(int size) {
    m_fontCache.SetDevice(m_device, size, m_typicalSpace, m_zoom);
}

// Two steps make one space. A staff whose outer lines are 8 steps apart spans 4 spaces, so with
// topY 100 and space 10 the bottom line is at 140.
int CScorePainter::BottomLineY(const TPainterStaff& staff) const {
    return staff.topY + ((staff.topStep - staff.bottomStep) / 2) * staff.space;
}

// A stem covers lw units from DeviceX(x) - lw / 2. Values 1 and 2, which get no stem, are anchored
// at the right edge of that strip, other heads at its left edge. With lw = 3 these edges are +2
// and -1.
void CScorePainter::DrawNotehead(int x, int value, int step, bool right, int shape) {
    if (m_device == nullptr)
        return;
    const int lw = m_minLineWidth;
    UseFontSize(GetStaffSpace());
    if (value == 1 || value == 2)
        m_fontCache.DrawWholeHeadGlyph(DeviceX(x) + lw - lw / 2, StepToY(step), value, right);
    else
        m_fontCache.DrawNoteheadGlyph(DeviceX(x) - lw / 2, StepToY(step), shape, right, value < 4, lw);
}

void CScorePainter::DrawAccidental(int x, int step, int accidental) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    m_fontCache.DrawAccidentalGlyph(DeviceX(x), StepToY(step), accidental, true);
}

// Despite its name this draws a small accidental. It differs from DrawAccidental just in the glyph
// call.
void CScorePainter::DrawNoteGlyph(int x, int step, int accidental) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    m_fontCache.DrawSmallAccidentalGlyph(DeviceX(x), StepToY(step), accidental, true);
}

// Anchored at the left edge of the stem strip, as DrawNotehead does for heads that have a stem.
void CScorePainter::DrawNoteMark(int x, int step, bool right) {
    if (m_device == nullptr)
        return;
    const int lw = m_minLineWidth;
    UseFontSize(GetStaffSpace());
    m_fontCache.DrawNoteMarkGlyph(DeviceX(x) - lw / 2, StepToY(step), right, lw);
}

// The sign of length gives the direction: positive goes up, zero or negative goes down. The stem
// starts at the chord's far note and passes through the whole chord, while length is counted from
// the note nearest the tip. Stem and flags depend on value alone, so a beamed note passed with a
// value above 4 still gets flags.
void CScorePainter::DrawStem(int x, int value, int lowestStep, int highestStep, int length, bool grace,
                             int tremoloStrokes, bool beamed) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    const int lw = m_minLineWidth;
    const bool down = length <= 0;
    // Staff positions are steps times 256, and length is in that unit. From step 0x8004 a length
    // of 0x700 gives 0x800B00, seven steps higher. The shift is done unsigned so that a wild step
    // wraps instead of being undefined.
    const int tipY = StaffPosToY(WrapAdd(length, static_cast<std::uint32_t>(down ? lowestStep : highestStep) << 8));
    const int rootY = StepToY(down ? highestStep : lowestStep);
    const int left = DeviceX(x) - lw / 2;
    UseFontSize(s);
    // Values of 3 and up have a stem. Above 4, the excess over 4 is handed to the flag glyph, so 5
    // gives 1 and 6 gives 2.
    if (value > 2)
        m_device->Rectangle(Normalised(left, tipY, left + lw, rootY));
    if (value > 4) {
        if (grace)
            m_fontCache.DrawGraceFlagGlyph(left, tipY, value - 4, length < 0);
        else
            m_fontCache.DrawFlagGlyph(left, tipY, value - 4, length < 0);
    }
    // With no stem length the tip lies on the lowest note, so the strokes are lifted one space off
    // it.
    if (tremoloStrokes > 0 && !grace) {
        int y = tipY - (length == 0 ? s : 0);
        // Moves the strokes one space from the beam towards the heads: down the page for an upward
        // stem, up the page for a downward one.
        if (beamed)
            y += length > 0 ? s : length < 0 ? -s : 0;
        m_fontCache.DrawTremoloGlyph(left, y, tremoloStrokes, down);
    }
}

// The notes left and right of the stem have their own extremes, so a ledger line can be long on
// one side and short on the other. Extremes that lie within the staff produce no lines, because
// the loops start two steps outside it.
void CScorePainter::DrawLedgerLines(int x, int leftLowest, int leftHighest, int rightLowest, int rightHighest,
                                    int headKind, int bottomLineStep, int topLineStep) {
    if (m_device == nullptr)
        return;
    // Staff lines of a damaged score near the ends of the int range would make the limits overflow.
    constexpr int kFarthest = 0x7FFFFFFF - 2 * kLedgerLimit;
    if (bottomLineStep < -kFarthest || topLineStep > kFarthest)
        return;
    // The guard above leaves a margin of twice the limit at both ends of the int range, so neither
    // these sums nor the loop counters can overflow. Clamping the extremes to these limits also
    // bounds the number of lines drawn.
    const int lowLimit = bottomLineStep - kLedgerLimit;
    const int highLimit = topLineStep + kLedgerLimit;
    leftLowest = std::max(leftLowest, lowLimit);
    rightLowest = std::max(rightLowest, lowLimit);
    leftHighest = std::min(leftHighest, highLimit);
    rightHighest = std::min(rightHighest, highLimit);
    const int s = GetStaffSpace();
    const int t = std::max(1, static_cast<int>(m_zoom * 91 / 100));
    const int dx = DeviceX(x);
    auto line = [&](int step, int leftExtent, int rightExtent) {
        const int y = StepToY(step);
        // A thickness above one unit is drawn as a rectangle centred on y. At one unit a plain
        // line is enough.
        if (t > 1)
            m_device->Rectangle({dx - leftExtent, y - t / 2, dx + rightExtent, y - t / 2 + t});
        else
            m_device->Line(dx - leftExtent, y, dx + rightExtent, y);
    };
    // Half the length of a line below the staff, in quarter spaces: with s = 16 the kinds give 12,
    // 28 or 24 units to a side.
    const int k = headKind == 1 ? 3 : headKind == 2 ? 7 : 6;
    const int lowest = std::min(leftLowest, rightLowest);
    // Goes outward one line at a time, two steps apart. If the left notes reach 4 steps below the
    // bottom line and the right ones 2, the first line is long on both sides and the second is
    // long on the left but just half a space on the right.
    for (int step = bottomLineStep - 2; step >= lowest; step -= 2)
        line(step, step < leftLowest ? s / 2 : s * k / 4, step < rightLowest ? s / 2 : s * k / 4);
    const int highest = std::max(leftHighest, rightHighest);
    for (int step = topLineStep + 2; step <= highest; step += 2)
        line(step, step > leftHighest ? s / 2 : s * 6 / 4, step > rightHighest ? s / 2 : s * 6 / 4);
}

void CScorePainter::DrawDots(int x, int dots, std::span<const int> steps) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    UseFontSize(s);
    dots = std::clamp(dots, 0, kMostDots);
    // The same row of dots is repeated at each step given. Multiplying before dividing keeps
    // rounding errors from adding up: with s = 16 the dots stand at 0, 12 and 24.
    for (const int step : steps)
        for (int j = 0; j < dots; ++j)
            m_fontCache.DrawDotGlyph(DeviceX(x) + j * s * 3 / 4, StepToY(step));
}

// Stacks the marks outward from the note. The sign of an entry picks the side, negative above and
// positive below, and zero means no mark. The cursors u and l hold the next free step on their
// side and move on after a mark, so the order of the blocks is the order of stacking. Fewer than
// 16 entries leave just the fermata to draw.
void CScorePainter::DrawArticulations(int x, int upper, int lower, std::span<const std::int8_t> marks,
                                      std::int8_t fermata) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    const int dx = DeviceX(x);
    auto mark = [&](int kind, int step, bool above) {
        m_fontCache.DrawArticulationGlyph(dx, StepToY(step), kind, above);
    };
    // Ornament accidentals are small and centred over the mark.
    auto accidental = [&](int code, int step) { m_fontCache.DrawSmallAccidentalGlyph(dx, StepToY(step), code, false); };
    // Ornaments 5 and 4 always stand outside a five-line staff.
    constexpr int kAboveStaff = 0x8800B;
    constexpr int kBelowStaff = 0x87FFD;
    int u = upper;
    int l = lower;
    if (marks.size() >= 16) {
        // Read as unsigned bytes so that codes above 127 don't turn negative.
        const int upperAccidental = static_cast<std::uint8_t>(marks[13]);
        const int lowerAccidental = static_cast<std::uint8_t>(marks[14]);
        // Entry 4 is handled before entry 0, which puts its mark nearer the note when both are set
        // on the same side.
        for (const int index : {4, 0}) {
            const int kind = index == 4 ? 1 : 0;
            if (marks[index] < 0) {
                mark(kind, u, true);
                u += 2;
            } else if (marks[index] > 0) {
                mark(kind, l, false);
                l -= 2;
            }
        }
        // These marks need three steps below the note but two above it: below, they are placed one
        // step further out and the cursor moves past them.
        for (const int index : {1, 2}) {
            if (marks[index] < 0) {
                mark(index + 1, u, true);
                u += 2;
            } else if (marks[index] > 0) {
                mark(index + 1, l - 1, false);
                l -= 3;
            }
        }
        if (marks[5] < 0) {
            u = std::max(u, kAboveStaff);
            mark(5, u, true);
            // This ornament uses just the upper accidental, which stays over the mark on either
            // side of the note. Above, the mark comes first and the accidental goes three steps
            // higher. Below, the accidental takes the first place and the mark follows under it.
            if (upperAccidental != 0) {
                accidental(upperAccidental, u + 3);
                u += 5;
            } else {
                u += 2;
            }
        } else if (marks[5] > 0) {
            if (l > kBelowStaff - 1)
                l = kBelowStaff;
            if (upperAccidental != 0) {
                accidental(upperAccidental, l);
                l -= 2;
            }
            mark(5, l - 1, false);
            l -= 3;
        }
        if (marks[6] < 0) {
            u = std::max(u, kAboveStaff);
            // The mirror of the previous ornament: it uses just the lower accidental, which stays
            // under the mark. Above the note the accidental must therefore be placed before the
            // mark.
            if (lowerAccidental != 0) {
                accidental(lowerAccidental, u);
                u += 2;
            }
            mark(4, u, true);
            u += 2;
        } else if (marks[6] > 0) {
            if (l > kBelowStaff - 1)
                l = kBelowStaff;
            mark(4, l - 1, false);
            if (lowerAccidental != 0) {
                accidental(lowerAccidental, l - 3);
                l -= 5;
            } else {
                l -= 3;
            }
        }
        // This ornament can carry both accidentals. Starting at u = 10 with both set, the lower
        // one goes to 10, the mark to 12 and the upper one to 15, and u ends at 17. Below the note
        // the order is reversed, from the upper accidental down to the lower.
        if (marks[3] < 0) {
            if (lowerAccidental != 0) {
                accidental(lowerAccidental, u);
                u += 2;
            }
            mark(8, u, true);
            if (upperAccidental != 0) {
                accidental(upperAccidental, u + 3);
                u += 5;
            } else {
                u += 3;
            }
        } else if (marks[3] > 0) {
            if (upperAccidental != 0) {
                accidental(upperAccidental, l);
                l -= 2;
            }
            mark(8, l - 1, false);
            if (lowerAccidental != 0) {
                accidental(lowerAccidental, l - 3);
                l -= 5;
            } else {
                l -= 3;
            }
        }
        // The size of the entry picks the kind and its sign the side. Values other than 1 and 2 in
        // either direction draw nothing.
        if (marks[8] == -1 || marks[8] == -2) {
            mark(marks[8] == -1 ? 6 : 7, u, true);
            u += 2;
        } else if (marks[8] == 1 || marks[8] == 2) {
            mark(marks[8] == 1 ? 6 : 7, l, false);
            l -= 2;
        }
    }
    // Drawn outside the marks, and also when the mark list is too short. Just the lower cursor
    // moves on, because the dynamic word below still has to clear the fermata and nothing more is
    // placed above.
    if (fermata < 0) {
        mark(9, u, true);
    } else if (fermata > 0) {
        mark(9, l - 2, false);
        l -= 4;
    }
    // Comes last because it must sit beneath whatever has been stacked below the note.
    if (marks.size() >= 16 && (marks[9] == 1 || marks[9] == 2))
        m_fontCache.DrawDynamicWord(dx, StepToY(l - 2), marks[9] == 1 ? 11 : 12);
}

// Joins two staff positions with a line that starts and stops half a space inside the given ends.
// The pen pushed here has to be popped before returning, or later drawing would inherit it.
void CScorePainter::DrawStemLine(int x1, int pos1, int x2, int pos2, bool dashed, int voice, int flags) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    PushPen(ColorFor(voice, flags), m_minLineWidth, 0);
    const int ax = DeviceX(x1) + s / 2;
    const int bx = DeviceX(x2) - s / 2;
    if (dashed)
        DrawDashedLine(ax, StaffPosToY(pos1), bx, StaffPosToY(pos2), s / 2);
    else
        m_device->Line(ax, StaffPosToY(pos1), bx, StaffPosToY(pos2));
    PopPens(1);
}

void CScorePainter::DrawRestGlyph(int x, int value, int step) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    m_fontCache.DrawRestSymbol(DeviceX(x), StepToY(step), value);
}

// Draws a half-size rest outside the current staff, unlike DrawRestGlyph, which places a full-size
// one on a step. With topY 100, space 10 and five lines, y is 85 above or 155 below, 15 units from
// the nearer line.
void CScorePainter::DrawRest(int x, int value, int dots, bool above) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr)
        return;
    const int s = staff->space;
    UseFontSize(s / 2);
    const int y =
        above ? staff->topY - s / 2 - s : staff->topY + s * ((staff->topStep - staff->bottomStep) / 2 + 1) + s / 2;
    const int left = DeviceX(x) + s / 2;
    m_fontCache.DrawRestSymbol(left, y, value);
    dots = std::clamp(dots, 0, kMostDots);
    // Dots are 3/8 of a space apart, which matches the 3/4 spacing of DrawDots at half size. With
    // a space of 16 they stand 12, 18 and 24 units after the rest.
    for (int i = 0; i < dots; ++i)
        m_fontCache.DrawDotGlyph(left + s * (i + 2) * 3 / 8, y);
}

// Draws a complete half-size note outside the staff, with its head one space from the nearer outer
// line and the stem pointing away. With topY 100, space 10 and five lines, head and stem end are
// at 90 and 75 above, or 150 and 165 below.
void CScorePainter::DrawTabStem(int x, int value, int dots, bool above) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr)
        return;
    const int s = staff->space;
    const int lw = m_minLineWidth;
    UseFontSize(s / 2);
    const int left = DeviceX(x) - lw / 2 + (above ? s / 2 : 0);
    int headY = 0;
    int stemEndY = 0;
    if (above) {
        headY = staff->topY - s;
        stemEndY = headY - s / 2 - s;
    } else {
        headY = staff->topY + s * ((staff->topStep - staff->bottomStep) / 2 + 1);
        stemEndY = headY + s / 2 + s;
    }
    if (value > 2)
        m_device->Rectangle(Normalised(left, headY, left + lw, stemEndY));
    if (value > 4)
        m_fontCache.DrawFlagGlyph(left, stemEndY, value - 4, !above);
    if (value >= 4)
        m_fontCache.DrawNoteheadGlyph(left, headY, 0, above, false, lw);
    else if (value == 3)
        m_fontCache.DrawNoteheadGlyph(left, headY, 0, above, true, lw);
    else if (value == 1 || value == 2)
        m_fontCache.DrawWholeHeadGlyph(left, headY, value, above);
    dots = std::clamp(dots, 0, kMostDots);
    // The loop counts from 1, so the first dot already gets one spacing of 3/8 space. With a space
    // of 16 and lw = 1 it lands 4 units after left above the staff and 13 below it. The base
    // differs because left was moved half a space to the right for the upper case.
    const int dotX = left + lw + (above ? -s * 3 / 16 : s * 5 / 12);
    const int dotY = above ? headY + (s + 5) / 6 : headY - s / 6;
    for (int i = 1; i <= dots; ++i)
        m_fontCache.DrawDotGlyph(dotX + i * s * 3 / 8, dotY);
}

// Calls draw twice at the same point, first with a halo width in the background colour, then with
// 0 in the colour that was active before. The pop between the two calls is what brings that colour
// back.
void CScorePainter::DrawOverHalo(int x, int step, const std::function<void(int, int, int)>& draw) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    const int dx = DeviceX(x);
    const int y = StepToY(step);
    // First a halo in the background colour that clears the staff lines under the text, then the text.
    PushSolidColor(ColorFor(-1, kColorBackground));
    draw(dx, y, 1 + static_cast<int>(m_zoom * 0.91));
    PopColor(1);
    draw(dx, y, 0);
}

void CScorePainter::DrawTabFret(int x, int step, int fret) {
    DrawOverHalo(x, step, [&](int dx, int y, int halo) { m_fontCache.DrawFretNumber(dx, y, fret, halo); });
}

void CScorePainter::DrawClefExtra(int x, int step, std::string_view text) {
    DrawOverHalo(x, step, [&](int dx, int y, int halo) { m_fontCache.DrawHaloText(dx, y, text, halo); });
}

// Outlines the box between two points. The corners may come in any order, and the first point is
// repeated at the end because a polyline doesn't close itself.
void CScorePainter::DrawTabNoteLine(int x1, int pos1, int x2, int pos2) {
    if (m_device == nullptr)
        return;
    const CRect r = Normalised(DeviceX(x1), StaffPosToY(pos1), DeviceX(x2), StaffPosToY(pos2));
    PushPen(0xAA, static_cast<int>(m_zoom * 182 / 100), 0);
    const CPoint outline[] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    m_device->Polyline(outline);
    PopPens(1);
}

// Kinds 6 to 9 are clef 1 or 2 with an added 8: 6 and 7 use clef 1, 8 and 9 use clef 2. The 8
// stands above for 6 and 8, below for 7 and 9. Other kinds go straight to the glyph cache.
void CScorePainter::DrawClef(int kind, int x, int step, bool small) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    UseFontSize(s);
    const int dx = DeviceX(x);
    const int y = StepToY(step);
    if (kind < 6 || kind > 9) {
        m_fontCache.DrawClefGlyph(kind, small, dx, y);
        return;
    }
    m_fontCache.DrawClefGlyph(kind <= 7 ? 1 : 2, small, dx, y);
    // The unit for the digit's offsets, reduced for small clefs. A small clef of kind 7 with s =
    // 16 has f = 12, which puts the 8 at 30 units right of and 30 below the clef's point. The font
    // size itself isn't reduced.
    const int f = !small ? s : kind == 6 ? s / 2 : s * 3 / 4;
    CPoint digit;
    switch (kind) {
        case 6:
            digit = {dx + f / 2, y - 3 * f};
            break;
        case 7:
            digit = {dx + f / 2 + 2 * f, y + f / 2 + 2 * f};
            break;
        case 8:
            digit = {dx + f / 2, y - f};
            break;
        default:
            digit = {dx + 2 * f, y + 3 * f};
            break;
    }
    m_fontCache.DrawTextCentered(digit.x, digit.y, kFontClassClefLetters, "8");
}

// The cancelling signs come first and the new ones continue from the same cursor, one space each.
// With s = 16, two cancels and one new sign stand 8, 24 and 40 units after x. An empty list takes
// up no room.
void CScorePainter::DrawKeySignature(int x, int accidental, std::span<const int> cancelSteps,
                                     std::span<const int> steps) {
    if (m_device == nullptr)
        return;
    const int s = GetStaffSpace();
    UseFontSize(s);
    int at = DeviceX(x) + s / 2;
    for (const int step : cancelSteps) {
        m_fontCache.DrawAccidentalGlyph(at, StepToY(step), 0x08, false);
        at += s;
    }
    for (const int step : steps) {
        m_fontCache.DrawAccidentalGlyph(at, StepToY(step), accidental, false);
        at += s;
    }
}

void CScorePainter::DrawTimeSignature(int x, int numerator, int denominator, bool small) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr)
        return;
    const int s = staff->space;
    int y = 0;
    // A small signature is drawn at half size, one and a half spaces above the top line. A normal
    // one is placed on a step within the staff.
    if (small) {
        UseFontSize(s / 2);
        y = staff->topY - s / 2 - s;
    } else {
        UseFontSize(s);
        y = StepToY(0x8004);
    }
    m_fontCache.DrawTimeSignatureGlyphs(DeviceX(x), y, numerator, denominator);
}

// Views the staves from the current one to the end of its system. The count is at least 1 and
// never runs past the page: with 10 staves, current staff 8 and 4 staves claimed, the result has
// 2. The span points into the page's own vector, so it mustn't be kept while staves are added or
// removed.
std::span<const TPainterStaff> CScorePainter::SystemStaves() const {
    const TPainterStaff* current = CurrentStaffRecord();
    if (current == nullptr)
        return {};
    const std::vector<TPainterStaff>& staves = m_pages[m_currentPage].staves;
    const std::size_t count =
        std::min(staves.size() - m_currentStaff, static_cast<std::size_t>(std::max(1, current->stavesInSystem)));
    return std::span(staves).subspan(m_currentStaff, count);
}

// The current staff must exist, since it is used without a check; callers get their staves from
// SystemStaves, which is empty otherwise. Both ends of a range count as inside. A staff limited to
// ranges but with an empty list is hidden.
bool CScorePainter::ShownAtOrigin(const TPainterStaff& staff) const {
    if (!staff.shownInRanges)
        return true;
    // The origin measured from the current staff's x origin.
    const int at = m_originX - CurrentStaffRecord()->xOrigin;
    return std::any_of(staff.shownRanges.begin(), staff.shownRanges.end(),
                       [at](const std::pair<int, int>& r) { return at >= r.first && at <= r.second; });
}

// Draws one bar per shown staff, stretched up to the staff above where the two are joined. x and
// width are already device units. The device isn't checked here, so the caller must have done it.
void CScorePainter::DrawSystemBar(int x, int width, bool through) {
    const std::span<const TPainterStaff> staves = SystemStaves();
    const int thin = std::max(1, static_cast<int>(m_zoom * 91 / 100));
    for (std::size_t i = 0; i < staves.size(); ++i) {
        if (!ShownAtOrigin(staves[i]))
            continue;
        std::size_t from = i;
        // Unless through is set, a join needs consent from both sides: bit 4 on the lower staff
        // and bit 8 on the upper one.
        if (i > 0 && (through || (staves[i].flags & 4) != 0)) {
            // Join upward to the nearest shown staff, over hidden ones.
            for (std::size_t j = i; j-- > 0;) {
                if (!ShownAtOrigin(staves[j]))
                    continue;
                if (through || (staves[j].flags & 8) != 0)
                    from = j;
                // The nearest shown staff decides alone. If it doesn't allow the join, the search
                // ends and the bar stays on its own staff.
                break;
            }
        }
        m_device->Rectangle({x, staves[from].topY - thin / 2, x + width, BottomLineY(staves[i]) + thin / 2});
    }
}

// Puts the two dots in the second and third spaces from the top: with topY 100 and space 10, at
// 115 and 125. The font size is set again for each staff because their spaces may differ. The
// caller must have checked the device.
void CScorePainter::DrawRepeatDots(int x) {
    for (const TPainterStaff& staff : SystemStaves()) {
        if (!ShownAtOrigin(staff))
            continue;
        const int s = staff.space;
        UseFontSize(s);
        m_fontCache.DrawDotGlyph(x, staff.topY + s + s / 2);
        m_fontCache.DrawDotGlyph(x, staff.topY + 2 * s + s / 2);
    }
}

// Builds the barline from thin bars, a thick bar and repeat dots around the measure's origin. Kind
// 1 is one thin bar, 2 two thin bars and 3 thin then thick. Kind 4 has the thick bar with a thin
// bar and dots to its right, 5 has them to its left and 6 on both sides.
void CScorePainter::DrawBarline(int kind, bool through, bool atLineEnd) {
    if (m_device == nullptr || kind < 1 || kind > 8)
        return;
    const int x = DeviceX(0);
    const double z = m_zoom;
    // The minimums keep bars and gaps visible at low zoom, where the products round down to 0. At
    // zoom 4, thin is 3, gap 7, thick 10, o 5 and c 7.
    const int thin = std::max(1, static_cast<int>(z * 91 / 100));
    const int gap = std::max(1, static_cast<int>(z * 182 / 100));
    const int thick = std::max(3, static_cast<int>(z * 274 / 100));
    const int halfThick = 1 + static_cast<int>(z * 2.74);
    const int o = halfThick > 5 ? halfThick / 2 : 2;
    const int c = std::max(2, static_cast<int>(z * 1.82));
    const int thinPair = 1 + static_cast<int>(z * 0.91);
    const int widePair = 1 + static_cast<int>(z * 1.82);
    const int h2 = thinPair > 3 ? thinPair / 2 : 1;
    const int w2 = widePair > 3 ? widePair / 2 : 1;
    // A bar drawn through the system is always a single thin one. This must come before the choice
    // by line end, which would otherwise see the original kind.
    if (through && kind >= 2)
        kind = 1;
    // At the end of a line the part that belongs to the next measure is dropped: 4 becomes a plain
    // bar and 6 keeps just its left half. Kinds 7 and 8 are an ending bar (2 or 3) at the end of a
    // line and an opening repeat (4) elsewhere.
    if (atLineEnd) {
        kind = kind == 4 ? 1 : kind == 6 ? 5 : kind == 7 ? 2 : kind == 8 ? 3 : kind;
    } else if (kind == 7 || kind == 8) {
        kind = 4;
    }
    if (kind == 1)
        DrawSystemBar(x, thin, through);
    if (kind == 2) {
        DrawSystemBar(x - h2 - w2, thin, through);
        DrawSystemBar(x + gap - w2, thin, through);
    }
    if (kind >= 3 && kind <= 6)
        DrawSystemBar(x - o, thick, through);
    // At zoom 4 the thick bar covers x - 5 to x + 5, the thin one starts at x + 12 and the dots
    // are at x + 29. The left side mirrors this, with the thin bar's width subtracted because
    // rectangles start at their left edge.
    if (kind == 4 || kind == 6) {
        DrawSystemBar(x + o + gap, thin, through);
        DrawRepeatDots(x + 2 * gap + c + o + thin);
    }
    if (kind == 3 || kind == 5 || kind == 6)
        DrawSystemBar(x - o - thin - gap, thin, through);
    if (kind == 5 || kind == 6)
        DrawRepeatDots(x - 2 * gap - c - o - thin);
}

// Numbers of zero or less are not shown. The text is centred on the measure's origin, half a space
// above the top line.
void CScorePainter::DrawBarlineText(int barNumber) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr || barNumber <= 0)
        return;
    UseFontSize(staff->space);
    m_fontCache.DrawTextCentered(DeviceX(0), staff->topY - staff->space / 2, kFontClassBarNumbers,
                                 std::to_string(barNumber));
}

void CScorePainter::DrawEndingBracket(bool noClosingHook, bool noNumbers, unsigned numbersMask, bool closingHook) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr)
        return;
    const int x = DeviceX(0);
    const int s = staff->space;
    const int t = std::max(1, static_cast<int>(m_zoom * 91 / 100));
    const int wide = std::max(1, static_cast<int>(m_zoom * 182 / 100));
    // Multiplied by 4 first so that quarter spaces are rounded once. With topY 100 and s = 16 the
    // vertical strokes run from 32 down to 96.
    const int strokeBottom = (4 * staff->topY - s) / 4;
    const int strokeTop = (4 * staff->topY - 17 * s) / 4;
    // Bit k stands for ending k + 1, so a mask of 5 gives " 1. 3.". Without numbers the opening
    // strokes are left out too.
    if (numbersMask != 0 && !noNumbers) {
        UseFontSize(s);
        std::string numbers;
        for (int k = 0; k < 32; ++k)
            if ((numbersMask >> k) & 1U)
                numbers += " " + std::to_string(k + 1) + ".";
        m_fontCache.DrawTextLeft(x, staff->topY - 2 * s, kFontClassEndingNumbers, numbers);
        m_device->Rectangle({x, strokeTop, x + t, strokeBottom});
        m_device->Rectangle({x, strokeTop, x + 4 * s, strokeTop + t});
    }
    // The closing hook ends at or before x while the opening part runs right from it, so one call
    // can close an ending and open the next without overlap.
    if (closingHook && !noClosingHook) {
        const int hx = x - wide;
        m_device->Rectangle({hx, strokeTop, hx + t, strokeBottom});
        m_device->Rectangle({hx + t - 2 * s, strokeTop, hx + t, strokeTop + t});
    }
}

void CScorePainter::DrawJump(int x, int pos, int kind) {
    if (m_device == nullptr)
        return;
    // The words of the jumps that are words, right-aligned a space right of x.
    static const char* const kJumpWords[] = {nullptr,         "d.c. al coda", "d.s. al coda", "d.c. al fine",
                                             "d.c. al segno", "Fine",         nullptr,        "d.s. al fine"};
    const int s = GetStaffSpace();
    UseFontSize(s);
    const int dx = DeviceX(x);
    const int y = StaffPosToY(pos);
    // The range test must come before the table lookup. Slot 6 is null, so that kind falls through
    // to the segno glyph. Kinds such as 0 and 10 match no branch and draw nothing.
    if (kind >= 1 && kind <= 7 && kJumpWords[kind] != nullptr)
        m_fontCache.DrawTextRight(dx + s, y, kFontClassJumpWords, kJumpWords[kind]);
    else if (kind == 6)
        m_fontCache.DrawSegnoGlyph(dx, y);
    else if (kind == 8)
        m_fontCache.DrawCodaGlyph(dx, y);
    else if (kind == 9)
        m_fontCache.DrawToCoda(dx, y);
    else if (kind == 11 || kind == 12)
        m_fontCache.DrawTextCentered(dx, y, kFontClassJumpWords, kind == 11 ? "D.C." : "D.S.");
}

// The fill goes down first, because drawn later it would cover the staff lines. Selection wins
// over a rhythm error, and the error colour is left out when printing or in black output.
void CScorePainter::DrawMeasureMarker(int lineCount, int firstLineStep, unsigned hiddenLines, int width,
                                      bool measureRepeat, bool selected, bool rhythmError, bool fill) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr)
        return;
    const int x = DeviceX(0);
    const int w = Scale(width);
    const int s = staff->space;
    const int thin = std::max(1, static_cast<int>(m_zoom * 91 / 100));
    ColorRef fillColor = m_colors[kBackground];
    bool drawFill = fill;
    if (selected) {
        fillColor = m_colors[kSelectedMeasure];
        drawFill = true;
    } else if (rhythmError && !m_blackOutput && !m_printing) {
        fillColor = m_colors[kError];
        drawFill = true;
    }
    PushSolidColor(fillColor);
    if (drawFill && w > 0)
        m_device->Rectangle({x, staff->topY, x + w, staff->topY + (staff->topStep - staff->bottomStep) / 2 * s});
    PopColor(1);
    // A staff has at most one line per bit of the hidden-line mask.
    lineCount = std::clamp(lineCount, 0, 32);
    for (int i = 0; i < lineCount && w >= 0; ++i) {
        // Bit 0 belongs to the line at firstLineStep. Further lines lie two steps higher each, and
        // a set bit hides its line.
        if ((hiddenLines >> i) & 1U)
            continue;
        const int y = StepToY(WrapAdd(firstLineStep, 2 * i));
        m_device->Rectangle({x, y - thin / 2, x + w + 1, y - thin / 2 + thin});
    }
    if (measureRepeat) {
        UseFontSize(s);
        // Uses the unscaled width, since DeviceX does its own conversion; w is already in device
        // units.
        m_fontCache.DrawMeasureRepeatGlyph(DeviceX(width / 2), StepToY(0x8004));
    }
}

// Draws the rest sign for several measures and centres their count five steps, or two and a half
// spaces, above it.
void CScorePainter::DrawMeasureNumber(int x, int measures) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    m_fontCache.DrawMultiRestGlyph(DeviceX(x), StepToY(0x8004));
    m_fontCache.DrawTextCentered(DeviceX(x), StepToY(0x8009), kFontClassMultiRestCount, std::to_string(measures));
}

// Shared frame for marks placed by staff position. It sets the font size before calling draw, and
// calls it at most once before returning, so lambdas may capture the caller's arguments by
// reference. Without a device draw isn't called.
void CScorePainter::DrawStaffMark(int x, int pos, int fontSize, const std::function<void(int, int)>& draw) {
    if (m_device == nullptr)
        return;
    UseFontSize(fontSize);
    draw(DeviceX(x), StaffPosToY(pos));
}

// Takes the same codes as the dynamic word in DrawArticulations, which uses 11 and 12. Free
// wording goes through DrawDynamicText instead.
void CScorePainter::DrawDynamicSymbol(int x, int pos, int kind) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawDynamicWord(dx, y, kind); });
}

void CScorePainter::DrawDynamicText(int x, int pos, std::string_view text) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawDynamicString(dx, y, text); });
}

void CScorePainter::DrawTempoWord(int x, int pos, int kind) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawTempoKindWord(dx, y, kind); });
}

void CScorePainter::DrawTempoText(int x, int pos, std::string_view text) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawTempoString(dx, y, text); });
}

void CScorePainter::DrawExpression(int x, int pos, std::string_view text) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawExpressionString(dx, y, text); });
}

void CScorePainter::DrawBreathMark(int x, int pos) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawBreathGlyph(dx, y); });
}

void CScorePainter::DrawPedalMark(int x, int pos, int kind) {
    DrawStaffMark(x, pos, GetStaffSpace(), [&](int dx, int y) { m_fontCache.DrawPedalGlyph(dx, y, kind); });
}

// The style is a setting of the painter, not of the mark, so changing it affects later marks too.
void CScorePainter::DrawRehearsalMark(int x, int pos, int number) {
    DrawStaffMark(x, pos, GetStaffSpace(),
                  [&](int dx, int y) { m_fontCache.DrawRehearsalGlyph(dx, y, number, m_alternateRehearsal); });
}

// Set at three quarters of the staff size: a space of 16 gives a font size of 12.
void CScorePainter::DrawMetronomeMark(int x, int pos, int value, int dots, int tempo) {
    DrawStaffMark(x, pos, GetStaffSpace() * 3 / 4,
                  [&](int dx, int y) { m_fontCache.DrawMetronomeMark(dx, y, value, dots, tempo); });
}

// The chord draws itself, so it receives the device, this painter and the zoom. The colour comes
// from the flags without a voice, which is passed as -1, and serves for both colour arguments.
void CScorePainter::DrawGuitarChord(int x, int pos, int diagramSize, CGuitarChordChunkDrawer& chord, int flags,
                                    int mode) {
    if (m_device == nullptr)
        return;
    UseFontSize(GetStaffSpace());
    const ColorRef color = ColorFor(-1, flags);
    chord.Draw(*m_device, *this, DeviceX(x), StaffPosToY(pos), diagramSize, m_zoom, nullptr, nullptr, color, color,
               flags, mode);
}

// Text goes through its own drawer and the score's text styles, not through the glyph cache, so no
// font size is set here.
void CScorePainter::DrawTextChunk(int x, int pos, const CTextData& lines) {
    if (m_device == nullptr)
        return;
    CTextDataDrawer drawer(*m_device, lines, StylesOrNone(m_textStyles), m_zoom, false);
    drawer.Draw(DeviceX(x), StaffPosToY(pos));
}

int CScorePainter::CurrentLyricBaseline(int pos, int line, int raise) {
    const CTextData empty({std::string()}, 1);
    const CTextDataDrawer drawer(*m_device, empty, StylesOrNone(m_textStyles), m_zoom, false);
    const int h = -drawer.FontHeight();
    return static_cast<int>(StaffPosToYPrecise(pos) - raise * h / 8.0 + line * h);
}

void CScorePainter::DrawLyricSyllable(int x, int pos, int line, int raise, std::string_view text) {
    if (m_device == nullptr)
        return;
    const int y = CurrentLyricBaseline(pos, line, raise);
    const CTextData syllable({std::string(text)}, 1);
    const std::vector<tagETextStyle>& styles = StylesOrNone(m_textStyles);
    CTextDataDrawer drawer(*m_device, syllable, styles, m_zoom, true);
    // Lyrics take their colour from style 1. The size test guards that index, and black output or
    // a short list falls back to 0.
    PushTextColor(m_blackOutput || styles.size() < 2 ? 0 : styles[1].colour);
    drawer.Draw(DeviceX(x), y);
    PopTextColors(1);
}

// Fills the stretch from x1 to x2 with repeated copies of the text, joined into one string and
// drawn at the same baseline as the syllables.
void CScorePainter::DrawLyricLine(int x1, int x2, int pos, int line, int raise, std::string_view text, bool snap) {
    if (m_device == nullptr)
        return;
    const std::vector<tagETextStyle>& styles = StylesOrNone(m_textStyles);
    const CTextData one({std::string(text)}, 1);
    CTextDataDrawer measure(*m_device, one, styles, m_zoom, false);
    const int t = measure.GetLineExtent(0);
    if (t < 1)
        return;  // an empty text fills nothing
    long long left = DeviceX(x1);
    long long right = DeviceX(x2);
    // Snapping puts copies on a grid of multiples of t, so neighbouring fills line up. For
    // positive coordinates left always moves right, by a full t if it is already on the grid. With
    // t = 10, 23 to 78 becomes 30 to 70; 23 to 28 becomes 30 to 20, which gives n = -1 and draws
    // nothing.
    if (snap) {
        left = left + t - left % t;
        right = right - right % t;
    }
    const long long n = (right - left) / t;
    // Device coordinates end long before this; a damaged span must not build an absurd string.
    if (n < 0 || n > 32767)
        return;
    std::string copies;
    // Makes n + 1 copies: the range 30 to 70 with t = 10 gives n = 4 and five copies, the last one
    // starting at 70.
    for (long long i = 0; i <= n; ++i)
        copies += text;
    const CTextData filled({copies}, 1);
    CTextDataDrawer drawer(*m_device, filled, styles, m_zoom, false);
    PushTextColor(m_blackOutput || styles.size() < 2 ? 0 : styles[1].colour);
    drawer.Draw(static_cast<int>(left), CurrentLyricBaseline(pos, line, raise));
    PopTextColors(1);
}

}  // namespace corv
