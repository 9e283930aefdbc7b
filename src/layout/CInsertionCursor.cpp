/*
 * Draws the two caret marks in exclusive-or through the score painter. The DrawBoth, DrawFirstOnly
 * and DrawSecondOnly calls open and close the painter themselves, whereas DrawFirst and DrawSecond
 * expect it to be open already. All of them end in DrawMark, which converts the pixel y into a
 * staff step, uses up the mark's countdown and draws only within the staff's range.
 */
#include "layout/CInsertionCursor.h"

#include "layout/CScorePainter.h"

#include <algorithm>

namespace corv {
namespace {

constexpr ColorRef kCaretGrey = 0x808080;
// How far beyond a normal staff's outer lines the caret may stand, in steps.
constexpr int kCaretMargin = 11;
// Set in both range limits in DrawMark and passed to YToStaffStep. It lies above the low 16 bits
// that are kept for the ledger lines.
constexpr int kOwnStaff = 0x80000;

}  // namespace

void CInsertionCursor::Reset() {
    // Positions and `secondStep` are kept. The countdown of 1 is not used up while the caret is
    // hidden, since DrawMark returns before touching it.
    firstCountdown = 1;
    secondCountdown = 0;
    visible = 0;
}

void CInsertionCursor::DrawBoth(CDeviceContext* device, int xOffset, const ICaretStaff& staff, bool snapToLines) {
    if (m_painter == nullptr)
        return;
    m_painter->Begin(device, false, false);
    DrawFirst(xOffset, staff, snapToLines);
    DrawSecond(xOffset, staff, snapToLines);
    m_painter->End();
}

void CInsertionCursor::DrawFirstOnly(CDeviceContext* device, int xOffset, const ICaretStaff& staff, bool snapToLines) {
    if (m_painter == nullptr)
        return;
    m_painter->Begin(device, false, false);
    DrawFirst(xOffset, staff, snapToLines);
    m_painter->End();
}

void CInsertionCursor::DrawSecondOnly(CDeviceContext* device, int xOffset, const ICaretStaff& staff, bool snapToLines) {
    if (m_painter == nullptr)
        return;
    m_painter->Begin(device, false, false);
    DrawSecond(xOffset, staff, snapToLines);
    m_painter->End();
}

void CInsertionCursor::DrawFirst(int xOffset, const ICaretStaff& staff, bool snapToLines) {
    DrawMark(firstX, firstY, firstCountdown, xOffset, staff, snapToLines);
}

void CInsertionCursor::DrawSecond(int xOffset, const ICaretStaff& staff, bool snapToLines) {
    // Zero means no step was computed, so the last known step is kept.
    if (const int step = DrawMark(secondX, secondY, secondCountdown, xOffset, staff, snapToLines); step != 0)
        secondStep = step;
}

int CInsertionCursor::DrawMark(int x, int y, std::int32_t& countdown, int xOffset, const ICaretStaff& staff,
                               bool snapToLines) {
    if (visible == 0 || m_painter == nullptr)
        return 0;
    CScorePainter& p = *m_painter;
    p.SetCurrentObject(staff.PainterKey());
    p.UseStaffOrigin();
    const int step = snapToLines ? p.YToLineStep(y) : p.YToStaffStep(y, false, kOwnStaff);
    const bool tablature = staff.IsTablature();
    const int margin = tablature ? 0 : kCaretMargin;
    const int lowest = (staff.BottomStep() | kOwnStaff) - margin;
    const int highest = (staff.TopStep() | kOwnStaff) + margin;
    // A countdown of 2 skips two requests and draws on the third. Requests outside the range lower
    // it as well, and the step is still returned, so `secondStep` follows the position even when
    // nothing is drawn.
    if (countdown > 0 || step < lowest || step > highest) {
        countdown = std::max(0, countdown - 1);
        return step;
    }
    p.PushRop(kRopXorPen);
    p.PushBrush(kCaretGrey);
    p.PushPen(kCaretGrey, 0, 0);
    if (!tablature) {
        int firstLine = 0x8000;
        int lines = 1;
        if (!staff.MeasureLinesAt(x, firstLine, lines)) {
            // The defaults are set again because a failed lookup may already have written to its
            // output arguments.
            firstLine = 0x8000;
            lines = 1;
        }
        const int h = step & 0xFFFF;
        // Lines lie two steps apart, so five lines end at `firstLine` + 8.
        p.DrawLedgerLines(x - xOffset, h, h, firstLine, firstLine, 0, firstLine, firstLine + 2 * lines - 2);
    }
    p.PushPen(0, 0, 0);
    p.DrawCaretHead(x - xOffset, step);
    // The pops must match the pushes above: two pens, one brush and one raster operation, with or
    // without tablature.
    p.PopPens(2);
    p.PopBrushes(1);
    p.PopRops(1);
    return step;
}

}  // namespace corv
