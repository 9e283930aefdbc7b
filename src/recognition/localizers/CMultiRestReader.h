#pragma once
// Reads a multi-measure rest in one bar of a five-line stave: the thick bar on the middle line, closed at both
// ends by a stroke from the second line to the fourth, and the number of bars written above the stave. The sign
// stage makes one reader per stave and hands it every bar region; a rest it reads goes to the multi-measure-rest
// manager with the bar's box and its count.
//
// The column walks share one tolerance, u = the stave's line spacing over its line count: a column's run through
// a row counts as a plain stave line up to u + 2 rows, and the bar's edges may stand u off the lines.

#include "ocr/TTextResult.h"
#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/RegionText.h"

#include <vector>

namespace corv {

class CRleImage;

class CMultiRestReader {
public:
    // A count of more digits than this is taken as unreadable.
    static constexpr int kMaxCountDigits = 4;
    // The count of a rest whose number cannot be read.
    static constexpr int kUnreadCount = 2;

    // `reader` reads the count's text; without one the page's runs are read by a text recogniser.
    CMultiRestReader(const CRleImage& image, const TStaveEntry& stave, TTextLineReader reader = {});

    // True when a rest bar lies in `rect` (a bar's stave zone, clipped to the page first); the bar's box and its
    // count are then set. False at once on a stave whose first sample has not five lines and for a rectangle whose
    // centre lies at or beyond either end of the stave's samples.
    bool TryRead(const TRect32& rect);

    // The bar search over `rect`: the opening stroke (FindBarStart), the thick bar (BarScore) and the closing
    // stroke (EndStrokeScore), each continuing where the one before stopped.
    bool IsRestBar(const TRect32& rect);
    // The first full stroke from column x0 on, widened to the left over any column with a run longer than u + 1
    // and to the right over the full strokes; the share of its width right of where it was found. 0, and the bar
    // moved past `rect`, when there is none.
    double FindBarStart(int x0, const TRect32& rect);

    // The column measurements, walking right from the bar's right column through row `y2` (the middle line);
    // `y1` and `y3` are the second and fourth lines. BarScore: the share of the columns that are the thick bar
    // (0 once a column's run is a plain line, and 0 without any good column). EndStrokeScore: how well the columns
    // until the run stops span y1 to y3 (1 when every column does, 0 when none touches either line).
    double BarScore(int y2, int last, int y1, int y3);
    double EndStrokeScore(int y2, int last, int y1, int y3);
    // Moves the bar's left column left while the column before it has a black run through `row` longer than
    // u + 1, not past `leftmost`.
    void ExtendLeft(int row, int leftmost);
    // Moves the bar's right column right, up to `last`, while its run through `row` is black and starts within
    // [startLow, startHigh] and ends within [endLow, endHigh].
    void ExtendRight(int row, int last, int startLow, int startHigh, int endLow, int endHigh);

    // Reads the count above the bar: the box over the bar's middle half from the top of `rect` down to the top
    // line, shrunk to its ink, read as text.
    void ReadCount(const TRect32& rect);
    // The count box grown upwards over rows of text and cut above the staff line (`box` within the page).
    TRect32 ShrinkCountBox(TRect32 box) const;

    // The number the results stand for, results in order, each giving one digit (DigitOfResult); kUnreadCount when
    // none does or when more than kMaxCountDigits do.
    static int CountOfResults(const std::vector<TTextResult>& results);
    // The digit of a result's first character, else of its alternative's; -1 when neither is one.
    static int DigitOfResult(const TTextResult& result);
    // The digit a character stands for, misreadings included ("B" 9, "I", "l" and "t" 1, "O" 0, "g" 3); -1 none.
    // The text recogniser answers "o" for its one class of o, O and 0, so "o" is 0 too.
    static int DigitValue(char c);

    // The bar found (right exclusive; top and bottom the second and fourth lines) and its count.
    TRect32 BarRect() const { return {m_barLeft, m_barTop, m_barRight, m_barBottom}; }
    int Count() const { return m_count; }
    int Tolerance() const { return m_u; }
    // Places the bar's columns, for a walk that starts there.
    void SetBarColumns(int left, int right) {
        m_barLeft = left;
        m_barRight = right;
    }
    int BarLeft() const { return m_barLeft; }
    int BarRight() const { return m_barRight; }

private:
    // The black run of column x through row y: false when the pixel is white.
    bool RunThrough(int x, int y, int& start, int& end) const;
    bool IsFullStroke(int x) const;

    const CRleImage& m_image;
    const TStaveEntry& m_stave;
    TTextLineReader m_reader;
    int m_u = 1;
    int m_spacing = 0;
    int m_lineCount = 0;
    int m_barLeft = 0;
    int m_barTop = 0;
    int m_barRight = 0;
    int m_barBottom = 0;
    int m_count = 0;
    TStaveLines m_lines{};  // the stave's lines at the bar region's centre
};

}  // namespace corv
