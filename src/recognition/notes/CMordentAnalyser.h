#pragma once
// Looks for a mordent just beyond the upper or lower end of one stem: a short wavy line, perhaps crossed by a
// short vertical stroke. Made on the stack for one stem and dropped afterwards; the image and the stave
// parameters are borrowed.
//
// The search walks the stem's middle column away from the stem end; at each black run it meets it traces the
// connected mark column by column (one span per column), cuts off a stave line the mark runs into, bridges a
// crossing vertical stroke and scores the outline as a wavy line. The first mark scoring at least 0.89 is
// taken.

#include "recognition/driver/TRleRect.h"

#include <cstdint>
#include <vector>

namespace corv {

class CRleImage;
struct CStaveParams;

class CMordentAnalyser {
public:
    enum State { kWavy = 0, kCrossedWavy = 2, kNothing = 3 };

    CMordentAnalyser(const CRleImage& image, const CStaveParams& params) : m_image(image), m_params(params) {}

    // Searches along the middle column of `stemRect` away from its ends: direction -1 above only, +1 below only,
    // 0 above first and then below. True when a mark was found (State, AtTop and Rect describe it).
    bool FindAtStemEnds(const TRect32& stemRect, int direction, bool keepTried);
    // Searches above and below `searchRect` (the stem with its heads); failing that, re-measures the end of
    // `stemRect` that `direction` names and searches from there.
    bool FindAtStemEndsOrRetry(const TRect32& searchRect, const TRect32& stemRect, int direction);

    int GetState() const { return m_state; }
    bool AtTop() const { return m_atTop; }
    const TRect32& GetRect() const { return m_rect; }

private:
    friend struct TMordentAnalyserAccess;

    // The black run of one column that belongs to the traced mark; bottom exclusive.
    struct TColumnSpan {
        std::int16_t top = 0;
        std::int16_t bottom = 0;
    };
    // A plateau of equal edge values that is a local extremum of an outline edge: page x, end exclusive.
    struct TContourExtremum {
        std::int16_t firstX = 0;
        std::int16_t endX = 0;
        std::int32_t y = 0;
    };
    using TExtrema = std::vector<TContourExtremum>;

    // Walks from (x, y0) upwards (dir -1) or downwards (+1) within 2.7 line spacings; true when a mark scored
    // high enough (state 0 or 2, the mark in m_rect).
    bool SearchFromEnd(int x, int y0, int dir);
    // The first row of the next black run of column x beyond y in direction dir, stepping over the black run
    // holding y + dir and then the white gap; -1 when it would leave the image or [lo, hi].
    int NextRunStart(int x, int y, int dir, int lo, int hi) const;
    // Traces the mark holding the point (m_rect.left, m_rect.top) into m_spans; on success m_rect bounds it
    // (right and bottom exclusive). On failure the spans are dropped.
    bool TraceOutline();
    // Extends the trace one column at a time to the left (step -1) or right (+1); false when the mark grows
    // too wide or too high.
    bool TraceSide(int step);
    // True when `span` of column x is as thin as a stave line and holds one of the stave's lines.
    bool IsLineCrossing(int x, const TColumnSpan& span) const;
    // Moves the end of `r` named by dir (-1 the top, else the bottom) to the end of the black runs through its
    // middle row.
    void AdjustStemEnd(TRect32& r, int dir) const;
    // Bridges a vertical stroke through the middle of the traced mark so that the outline shows the wavy line
    // alone; true when there was one.
    bool RemoveCrossingStroke();
    bool WasTried(const TRect32& r) const;

    // How much the traced outline looks like a wavy line with three crests, 0 .. 1.
    double OutlineScore() const;
    // The plateaus of equal values of `edge` (one value per span, left to right) that are local extrema: with
    // `smallest` those no neighbouring value undercuts (on the page: no neighbour higher), else those no
    // neighbouring value exceeds. A missing neighbour at an end of the outline counts for the plateau.
    TExtrema CollectExtrema(const std::vector<int>& edge, bool smallest) const;
    // Removes one-column extrema of x that lie next to an extremum of y (byGap) or at its height (by depth).
    void MergeNarrow(TExtrema& x, TExtrema& y, bool byGap) const;
    // Removes x[k] and the nearer of its neighbours in y; the farther neighbour widens over both. When x[k] is
    // the first or last extremum and y has a one-column extremum in the outline's end column beside it, that
    // one goes instead, against x.
    void RemoveExtremum(TExtrema& x, TExtrema& y, std::size_t k) const;
    // Indexes in y of the last extremum ending at or before e starts and of the first one starting after e's
    // last column; -1 where there is none.
    static void Neighbours(const TExtrema& y, const TContourExtremum& e, int& before, int& after);

    int Spacing() const;

    const CRleImage& m_image;
    const CStaveParams& m_params;
    int m_state = kNothing;
    bool m_atTop = false;
    TRect32 m_rect;
    std::vector<TColumnSpan> m_spans;  // one per column from m_rect.left, left to right
    std::vector<TRect32> m_tried;      // marks traced and scored during the current call
};

}  // namespace corv
