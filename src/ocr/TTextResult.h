#pragma once
// One recognised glyph as the text recogniser lists it for its callers: its rectangle (right and bottom
// exclusive; page pixels once listed), its text, the classifier's proposal for a rejected glyph, its state and
// the text line it belongs to. A plain record, copied by value.

#include <string>

namespace corv {

// Result states.
constexpr int kTextAccepted = 1;
constexpr int kTextRejected = -1;         // a leaf rejected, the blob was rejected as a whole, or no letter on its line
constexpr int kTextOutsideEnvelope = -2;  // the label lies outside its class envelope; the label is the alternative
constexpr int kTextSecondAttempt = 3;     // accepted on the reference image, which held more ink
constexpr char kRejectMark = '*';

struct TTextResult {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string text = "*";
    std::string alternative;
    int state = kTextRejected;
    int line = 0;       // 1, 2, ... in order of creation; 0 while unassigned
    int lineOrder = 0;  // 101 + the line's place from the top; 0 until lines are ordered
    int ink = 0;        // ink pixels the glyph was recognised from

    bool IsAccepted() const { return state > 0; }
    bool IsRejected() const { return state < 0; }
    bool IsSecondAttempt() const { return state == kTextSecondAttempt; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

}  // namespace corv
