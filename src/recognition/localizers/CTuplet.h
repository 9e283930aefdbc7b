#pragma once
// One tuplet candidate of the long-symbol localizer: a bracket (its left and right half, each a line with its
// hook), or a number read over a beamed group or over a curved bracket, with the number and where it was read.
// A candidate with both halves is complete; only complete candidates mask arcs and reach the score.

#include "recognition/driver/TRleRect.h"

#include <algorithm>

namespace corv {

class ISymbolHandOver;

class CTuplet {
public:
    // Where a candidate comes from; the hand-over takes them in the order seed run, beam, curved bracket.
    static constexpr int kFromCurve = 0;
    static constexpr int kFromSeedRun = 1;
    static constexpr int kFromBeam = 2;
    static constexpr int kHalf = 3;  // an unpaired half: not handed over, and no beam or curve tuplet over it is

    void SetLeftPart(const TRect32& rect) {
        left = rect;
        if (IsRectEmpty32(box)) {
            box = rect;
            return;
        }
        box.left = rect.left;
        box.top = std::min(box.top, rect.top);
        box.bottom = std::max(box.bottom, rect.bottom);
    }
    void SetRightPart(const TRect32& rect) {
        right = rect;
        if (IsRectEmpty32(box)) {
            box = rect;
            return;
        }
        box.right = rect.right;
        box.top = std::min(box.top, rect.top);
        box.bottom = std::max(box.bottom, rect.bottom);
    }
    bool HasLeft() const { return !IsRectEmpty32(left); }
    bool HasRight() const { return !IsRectEmpty32(right); }
    bool IsComplete() const { return HasLeft() && HasRight(); }
    bool Overlaps(const TRect32& r) const {
        return r.right >= box.left && r.left <= box.right && r.top <= box.bottom && r.bottom >= box.top;
    }
    // Complete, and `r` lies within the box grown by 10 pixels on every side.
    bool ContainsWithMargin(const TRect32& r) const {
        return IsComplete() && r.left >= box.left - 10 && r.right <= box.right + 10 && r.top >= box.top - 10 &&
               r.bottom <= box.bottom + 10;
    }
    // Where the number is looked for: the box's rows mirrored about the bracket line, between the two halves (one
    // half: `width` columns beside it; empty for a width of 0 or less).
    TRect32 GetNumberBox(int width) const {
        TRect32 r{};
        if (direction > 0) {
            r.top = box.top;
            r.bottom = 2 * box.bottom - box.top;
        } else {
            r.top = 2 * box.top - box.bottom;
            r.bottom = box.bottom;
        }
        if (HasLeft() && HasRight()) {
            r.left = left.right + 1;
            r.right = right.left;
        } else if (width <= 0) {
            return {};
        } else if (HasLeft()) {
            r.left = left.right + 1;
            r.right = r.left + width;
        } else {
            r.right = right.left;
            r.left = r.right - width;
        }
        return r;
    }

    // Hands the tuplet to the builder on its stave over the notes under its box; `staveHeight` is H of its stave.
    // Nothing for an 8 the octave-line localizer claims (`octaveText`).
    void MakeScoreObject(ISymbolHandOver& builder, int cursor, int staveHeight) const;

    int direction = 0;  // +1 hooks up (below the notes), -1 hooks down (above)
    int stave = 0;
    TRect32 box{};
    TRect32 left{};
    TRect32 right{};
    int number = 3;
    TRect32 numberBox{};
    int origin = kHalf;
};

}  // namespace corv
