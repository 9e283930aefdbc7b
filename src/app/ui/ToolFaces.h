#pragma once
// How a tool-box button looks in each of its four states: the symbol drawn from the music font through the glyph
// map (notes, rests, accidentals, clefs, articulations, marks), or a short text where no glyph fits (dynamics,
// tempo words, transport). The state picks the background and whether the face is greyed.

class QPainter;
class QRect;

namespace corv {

// Button states, as the buttons index their looks.
constexpr int kFaceNormal = 0;
constexpr int kFaceHot = 1;
constexpr int kFaceDisabled = 2;
constexpr int kFacePressed = 3;  // pressed or checked

// Draws the face of `command` in `rect`. `lettered` picks the second set of the rehearsal marks (A, B, ...).
void PaintToolFace(QPainter& painter, const QRect& rect, int command, int state, bool lettered);

// The glyph map's symbol that draws `command`, or -1 when the face is text. For tests and the cursor images.
int ToolFaceSymbol(int command);

}  // namespace corv
