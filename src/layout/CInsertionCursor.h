#pragma once
// The score editor's caret for note entry: a grey head-shaped mark, with ledger lines where needed, at the staff
// step under the mouse or keyboard position. Two independent marks (a first and a second caret) are drawn in
// exclusive-or, so that drawing a mark twice removes it; the editor's blink timer calls the draw operations, and
// a countdown per mark skips a given number of draw requests. Owned and positioned by the score editor.

#include <cstdint>

namespace corv {

class CDeviceContext;
class CScorePainter;

// What the caret needs of the staff entry it stands on.
class ICaretStaff {
public:
    virtual ~ICaretStaff() = default;
    // The key the entry registered with the painter.
    virtual const void* PainterKey() const = 0;
    virtual bool IsTablature() const = 0;
    virtual int TopStep() const = 0;
    virtual int BottomStep() const = 0;
    // The first line step and line count of the measure under page x; false when no measure is there.
    virtual bool MeasureLinesAt(int x, int& firstLineStep, int& lineCount) const = 0;
};

class CInsertionCursor {
public:
    explicit CInsertionCursor(CScorePainter* painter) : m_painter(painter) {}

    // Hidden; the first mark skips its next draw request.
    void Reset();

    void DrawBoth(CDeviceContext* device, int xOffset, const ICaretStaff& staff, bool snapToLines);
    void DrawFirstOnly(CDeviceContext* device, int xOffset, const ICaretStaff& staff, bool snapToLines);
    void DrawSecondOnly(CDeviceContext* device, int xOffset, const ICaretStaff& staff, bool snapToLines);
    void DrawFirst(int xOffset, const ICaretStaff& staff, bool snapToLines);
    void DrawSecond(int xOffset, const ICaretStaff& staff, bool snapToLines);

    // Positions: x in page units (minus the x offset it is measured from the staff's x origin), y in pixels.
    std::int32_t secondStep = 0;
    std::int32_t firstY = 0;
    std::int32_t firstX = 0;
    std::int32_t secondY = 0;
    std::int32_t secondX = 0;
    std::int32_t firstCountdown = 0;
    std::int32_t secondCountdown = 0;
    std::uint8_t visible = 0;

private:
    // Draws one mark; returns the step it computed (0 when nothing was computed).
    int DrawMark(int x, int y, std::int32_t& countdown, int xOffset, const ICaretStaff& staff, bool snapToLines);

    CScorePainter* m_painter = nullptr;
};

}  // namespace corv
