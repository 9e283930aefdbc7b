#pragma once
// A point of a score view taken twice: in the window's pixels at the zoom in force when it was taken, and in
// document units. The editor fills one per mouse event; the zoom views build them for their fit commands.

namespace corv {

struct TViewPoint {
    int clientX = 0;
    int clientY = 0;
    int docX = 0;
    int docY = 0;
    friend bool operator==(const TViewPoint&, const TViewPoint&) = default;
};

// The record of document point (x, y) at `zoom` percent: client = (int)(document x zoom / 100).
void SetZoomedPoint(TViewPoint& point, int x, int y, double zoom);

}  // namespace corv
