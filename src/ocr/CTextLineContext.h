#pragma once
// One text line as post-processing rebuilds it from the recognised glyphs: its box, typical widths and
// heights, two running clusters of heights and of gaps, the capitals seen and a baseline through two glyph
// bottoms. The engine keeps one per line of a recognition.

#include "ocr/TTextResult.h"

namespace corv {

// Whether `text` holds any of the characters of `set`.
bool HoldsAnyOf(const std::string& text, const char* set);

struct CTextLineContext {
    int number = 0;
    double smallGap = 0;
    int smallGapCount = 0;
    double largeGap = 0;
    int largeGapCount = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    TTextResult lastGlyph;
    int meanWidth = 0;
    int lowHeight = 0;
    int highHeight = 0;
    int lowCount = 0;
    int highCount = 0;
    int normalCount = 0;
    int meanHeight = 0;
    int capitalTotal = 0;
    int capitalCount = 0;
    int x1 = 0;  // baseline points; x = 0 marks a point not yet set
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    // A line begun by an accepted glyph.
    static CTextLineContext NewLine(const TTextResult& glyph, int number);
    double Baseline(double x) const;
    // Adds the glyph to the line and gives it the line's number; may turn it into an apostrophe or a comma.
    void AddGlyph(TTextResult& glyph);
    void ApostropheOrComma(TTextResult& glyph) const;
    void UpdateHeights(int h);
    void UpdateGaps(double g);
    // Whether the glyph shares enough rows with the line to belong to it.
    bool Compatible(const TTextResult& glyph) const;
    // Whether the glyph is a small mark that follows the line, raised above it.
    bool Follows(const TTextResult& glyph) const;
};

}  // namespace corv
