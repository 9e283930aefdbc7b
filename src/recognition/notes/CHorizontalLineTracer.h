#pragma once
// The horizontal line tracer: from a candidate rectangle below a stave it measures how much of the ink there is a
// thin horizontal line, follows the line's ends (a hook turning up, a short dash) and carries the line on across
// gaps, remembering where it bridged them. The pedal-line and ending recognisers stand on it.
//
// Rectangles are page pixels with right and bottom the last column and row.

#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CRleImage;
struct CStaveParams;

class CHorizontalLineTracer {
public:
    // End codes: 0 a short end stroke, 1 a plain end, 2 a hook rising from the end.
    static constexpr int kEndStroke = 0;
    static constexpr int kEndPlain = 1;
    static constexpr int kEndHook = 2;

    void Init(const CRleImage& image, const CStaveParams& params);

    // True when the rectangle's top lies below the stave's bottom line at its centre x.
    bool IsBelowStave() const;
    // The share (0 .. 1) of four spacings that the thin line under the input rectangle's centre covers; the line
    // box becomes that line.
    double MeasureLine();
    // Follows the end at x `end` in direction -1 (left) or +1 (right): true when it was followed, `code` its kind.
    bool ExtendEnd(int end, int& code, int direction);
    // The line's score, with its ends (a quarter each) unless `noEnds`.
    double Measure(bool noEnds);
    // A line of score 0.875 or more in `rect` below the stave, carried on over gaps at hooked ends when asked.
    bool TestLine(const TRect32& rect, bool followLeft, bool followRight);
    // A short line: more than a fifth of four spacings thin, its ends not followed.
    bool TestShortLine(const TRect32& rect);
    // A line with both ends followed that ends in a stroke or a hook or bridged a gap.
    bool TestLineWithEnds(const TRect32& rect);
    // Carries the line on past its end in `direction` when a line piece lies just beyond.
    void ContinueLine(int direction);

    const TRect32& LineBox() const { return m_line; }
    const std::vector<int>& Gaps() const { return m_gaps; }
    int LeftEnd() const { return m_leftCode; }
    int RightEnd() const { return m_rightCode; }
    int Tolerance() const { return m_tolerance; }

private:
    void TakeRect(const TRect32& rect);
    void SetTolerance();
    int Spacing() const;

    const CRleImage* m_image = nullptr;
    const CStaveParams* m_params = nullptr;
    TRect32 m_input{};
    TRect32 m_current{};
    TRect32 m_line{};
    std::vector<int> m_gaps;  // x of each bridged gap
    int m_leftCode = kEndPlain;
    int m_rightCode = kEndPlain;
    int m_tolerance = 1;  // T: the thickness a thin line may have
};

}  // namespace corv
