#pragma once
// The note-head locator: finds the heads of notes without a stem (whole notes, breves, their chords and the
// heads of a chord standing apart from its stem) inside a glyph that no other recogniser took. The glyph is cut
// into slots of about one line spacing; in each a head box is fitted to the ink and verified by its hole, its
// size, its moments and its ledger lines; beside every head found the places of a second's other head are tried.
// Up to ten heads are kept with their staff positions (128 the bottom line of a five-line stave, one more per line
// or space up) for the head rows (CHeadRows), which read them after each glyph.
//
// Boxes are page pixels with right and bottom exclusive where a width or height is formed. One locator serves
// one dispatcher run over a page: the running means of the accepted heads' sizes survive from glyph to glyph.

#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

#include <array>
#include <vector>

namespace corv {

class CRleImage;
struct CStaveParams;

class CNoteHeadLocator {
public:
    static constexpr int kMaxHeads = 10;

    // Binds the page, resets the stave copy and the running means.
    void Init(const CRleImage& image, const TSystemTable& staves);
    // Sets the line count of every sample of the stave copy to 5 and its last word to 0.
    void ResetStaveCopy();
    int GetHeadCount() const { return m_headCount; }
    // Head i of the last search (0 .. GetHeadCount() - 1, at most kMaxHeads).
    const TRect32& GetHead(int i) const { return m_heads[static_cast<std::size_t>(i)]; }
    int GetHeadPosition(int i) const { return m_headPositions[static_cast<std::size_t>(i)]; }
    // Whether head i stands between the two bars of a breve.
    bool IsBreve(int i) const { return m_headBreves[static_cast<std::size_t>(i)]; }

    // Copies the stave's entry and sets the slot count from the glyph's height; 0 for a stave index of 36 or more.
    int SelectStave(const TRect32& glyph, int stave);
    // The staff position of the box's centre against the selected stave, read by whether a line crosses the box.
    int StavePosition(int left, int top, int right, int bottom);
    // A stave or ledger line through the box: sets and returns the on-line flag and the line's row.
    int FindLineThroughHead(int left, int top, int right, int bottom);
    // The widest white interior of the box along its middle column's rim; sets the mean hole width. 0 when more
    // than five rows have a rim thinner than 5 pixels left of the interior.
    int MeasureHoleWidth(int left, int top, int right, int bottom, int& gapStart, int& gapEnd);
    // The tallest white interior under the box's middle, with the share of its columns whose white starts higher
    // than the column before (`ratio`).
    int MeasureHoleHeight(int left, int top, int right, int bottom, int& runStart, int& runEnd, double& ratio);
    // Hole width, hole height and step ratio of the box, split at the line when one crosses it; 0 when the box is
    // open at its top or bottom row (hole width -1) or a half's hole is too low or too tall.
    int MeasureHole(int left, int top, int right, int bottom);
    // The box fitting steps (in place).
    void TrimRows(TRect32& box);
    void FitSides(TRect32& box);
    void GrowVertically(TRect32& box);
    // Strokes crossing the box's rows; 9 for a stroke through its middle. Stored as well.
    int CountRowCrossings(int left, int top, int right, int bottom);
    // Adds the box to the running means of the accepted heads when the last verification passed; the new count,
    // or 0.
    int UpdateAverages(int left, int top, int right, int bottom);

    // The search over one glyph (right and bottom exclusive) of stave `stave`: `result` is cleared; true when
    // at least one head was found (the list keeps ten; an eleventh is found but not stored).
    bool LocateHeads(const TRect32& glyph, int stave, int& result, const CStaveParams& params);
    // Fits `box` and verifies it; true for a head, which is stored while the list has room.
    bool TryHead(TRect32& box, const CStaveParams& params);
    // The same for a box beside an accepted head: a fitted box that is no head and reaches past `minLeft` or
    // `maxRight`, into the accepted head, is verified once more cut back to them.
    bool TryHeadBeside(TRect32& box, const CStaveParams& params, int minLeft, int maxRight);
    // The places of a second's other head beside an accepted head: lower left, lower right, higher right and
    // higher left, each first a head width away, then 0.7 of it. True when a higher place held a head; the
    // higher-left places are tried only when a higher-right one held one.
    bool TryNeighbours(int left, int top, int right, int bottom, const CStaveParams& params);
    // A breve: the box a fit left holds a thin upright bar at each side, each longer than a head is high, the two
    // alike in length. `inner` gets the part between the bars. False when either bar is missing.
    bool FindBreveBars(const TRect32& box, TRect32& inner) const;
    // The head between a breve's bars, verified like any head and stored as a breve; `fitted` is a box as FitBox
    // left it. True when it was a head.
    bool TryBreve(const TRect32& fitted, const CStaveParams& params);
    // Two heads side by side in one slot (a second whose glyph is lower than two slots): when the fit of the slot
    // left a box too wide for one head, its left and right halves are tried as heads, each kept to its half; the
    // heads are kept only when two were found.
    bool TrySideBySide(const TRect32& fitted, int top, int bottom, const CStaveParams& params);
    // TrimRows, FitSides, TrimRows, GrowVertically, FitSides; 1 when the box is at least half a spacing both ways.
    int FitBox(TRect32& box);
    // The shape tests of a head; 1 for a head (also in Result()).
    int VerifyHead(const TRect32& box, const CStaveParams& params);
    int CountLedgerLines(int left, int top, int right, int bottom, const CStaveParams& params);
    int CheckLedgerLines(int left, int top, int right, int bottom, const CStaveParams& params);

    // The ledger lines a head at `position` must have: 0 on the stave and one step off it, else one per two steps.
    static int LedgerLinesNeeded(int position);
    // Whether `found` ledger lines fit a head at `position`.
    static bool LedgerLinesFit(int position, int found);
    // The staff position of a centre row `yc` given the top and bottom line rows, the spacing and the on-line flag.
    static int PositionOf(int yc, const std::array<int, 5>& lines, int spacing, bool onLine);

    // Measurements of the last verified box, for the tests.
    int HoleWidth() const { return m_holeWidth; }
    int HoleHeight() const { return m_holeHeight; }
    int OnLine() const { return m_onLine; }
    int LineRow() const { return m_lineRow; }
    int Result() const { return m_result; }
    int SlotCount() const { return m_slotCount; }
    int Crossings() const { return m_crossings; }
    int CurrentPosition() const { return m_currentPosition; }
    void SetCurrentPosition(int position) { m_currentPosition = position; }
    int AveragedHeads() const { return m_averagedHeads; }
    double StepRatio() const { return m_stepRatio; }
    int MeanHoleWidth() const { return m_meanHoleWidth; }

private:
    bool RowSpans(int y, int left, int right) const;
    int ColumnHeight(int x, int y) const;
    // Rows of the line through the box (at the line row) that cross the whole box: the line's thickness, 0 off a
    // line.
    int LineThickness(int left, int right) const;
    void Store(const TRect32& box);

    const CRleImage* m_image = nullptr;
    const TSystemTable* m_staves = nullptr;
    std::vector<int> m_profile;
    TStaveEntry m_stave{};
    int m_slotCount = 0;
    int m_boxWidth = 0;
    int m_boxHeight = 0;
    int m_holeWidth = 0;
    int m_holeHeight = 0;
    int m_onLine = 0;
    int m_result = 0;
    int m_lineRow = 0;
    int m_ledgerFound = 0;
    int m_ledgerExpected = -1;
    double m_stepRatio = 0;
    int m_averagedHeads = 0;
    int m_meanHoleWidth = 0;
    double m_meanHeadHeight = 0;
    double m_meanHeadWidth = 0;
    double m_elongation = 0;
    double m_spread = 0;
    std::array<TRect32, kMaxHeads> m_heads{};
    std::array<int, kMaxHeads> m_headPositions{};
    std::array<bool, kMaxHeads> m_headBreves{};
    bool m_breve = false;  // the head being stored stands between a breve's bars
    int m_currentPosition = 0;
    int m_crossings = 0;
    int m_headCount = 0;
};

}  // namespace corv
