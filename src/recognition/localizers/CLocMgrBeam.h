#pragma once
// The beams of a page. Every stem end from which the stem's own search traced a beam line seeds or joins a beam
// record (CollectStemBeams); the records then take every further stem their line reaches (AttachStems), records
// on one line or lying along one another merge (MergeJoined), each is clipped to its outer stems, records with
// too few stems or too short a line go (RemoveWeak), the staves share one beam thickness, and every stem end a
// beam holds is set to the beam's line (CheckStemEnds). StavePass hands the beams over before the other stems;
// CollectRects marks the beam areas for the passes after the notes. The page localizer owns one and keeps its
// stem references right when stems leave or enter a table (OnStemRemoved, OnStemInserted).

#include "recognition/driver/TRleRect.h"
#include "recognition/notes/CLocStem.h"

#include <array>
#include <utility>
#include <vector>

namespace corv {

class CEraseMask;
class CPageLocalizer;
class CRleImage;
class CSpanMask;
class CStaveParams;
class CStemTable;
class ISymbolHandOver;

// One stem a beam holds.
struct TBeamStemRef {
    int stave = -1;
    int stem = -1;  // index in the stave's stem table
    int end = 0;    // the beamed end: 0 the stem's top end, 1 its bottom end (the beam below the heads)
};

// y at x of the line through (px, py) with `slope`, the slope's part rounded half up.
int LineYAtFrom(int x, int px, int py, double slope);
// The vertical distance of (ax, ay) from the line through (bx, by) with `slope`.
int PointLineDistance(int ax, int ay, int bx, int by, double slope);

// The stem `stem` of stave `stave` in `tables` (tables[s] the stem table of stave s, or null). Throws
// CLocExc_BadNumStave for a stave without a table and CLocExc_BadNumStem for a stem outside it.
CLocStem& StemOfStave(const std::vector<CStemTable*>& tables, int stave, int stem);

// One beam of the page: its line (left end x0, y0, right end x1, y1, the thickness of one beam line, the beam
// lines it carries, slope and intercept) and the stems it joins.
struct CLocBeamPage : TBeamLine {
    static constexpr int kStems = 32;

    CLocBeamPage() { ClearStems(); }

    // No stems, both link flags 1.
    void ClearStems();
    // Reference i; throw CLocExc_BadNumStem outside 0 .. stemCount - 1.
    void GetStemRef(int i, int& stave, int& stem, int& end) const;
    void SetStemRef(int i, int stave, int stem, int end);
    // Appends a stem: 0, nothing added, when 32 are held or the stave rule refuses the stave (see the .cpp).
    int AddStemRef(int stave, int stem, int end);
    void CopyLine(const TBeamLine& source) { static_cast<TBeamLine&>(*this) = source; }
    int HasStem(int stave, int stem) const;
    int HasStemEnd(int stave, int stem, int end) const;
    // Removes reference i, later ones moving down; throws CLocExc_BadNumStem outside 0 .. stemCount - 1.
    void RemoveStemRef(int i);
    // Lower staves first; within a stave the larger stem index first.
    void SortStemRefs();
    // Adds the other beam's stems this one lacks (refusals ignored); returns the references examined.
    int MergeStems(const CLocBeamPage& other);
    // The stem of reference i.
    CLocStem& GetStem(int i, const std::vector<CStemTable*>& tables) const;
    // The stave most references name (the first met among equals) into `stave`; returns 1, also in `bottom`, when
    // at least half the references hold their stem at its bottom end. Throws CLocExc_NoStemsInBeam without any.
    int GetMajority(int& stave, int& bottom) const;
    // 1, with the end of the stem the beam meets in `end`, when the stem in `rect` meets the beam line within
    // `tolerance` of its ends; a stem apart from the line's ends needs the gap between them filled with ink.
    int MatchStem(const TRect32& rect, int tolerance, int& end, const CStaveParams& params,
                  const CRleImage& image) const;

    // The line operations.
    static bool SlopesAgree(double a, double b) { return a - b < 0.9 && b - a < 0.9; }
    int LineYAt(int x) const { return LineYAtFrom(x, x0, y0, slope); }
    // New ends, the rows moved along the slope.
    void SetEnds(int newX0, int newX1);
    // The slope from the ends; returns the horizontal length.
    int UpdateSlope();
    // True when `rect` is mostly black: five eighths of its pixels. Rectangles under 3 pixels a side pass.
    static bool IsFilled(const TRect32& rect, std::vector<int>& buffer, const CRleImage& image);
    // 1 when `other` lies on this beam's line within `gap` of it, of a like thickness and slope and with the
    // gap between them filled: this beam then takes the other's line.
    int Join(const TBeamLine& other, int gap, const CStaveParams& params, const CRleImage& image);

    int stemCount = 0;
    int previousStemCount = 0;  // the stems whose own beam lines built the beam, before others were attached
    std::array<TBeamStemRef, kStems> stems{};
    // The stave's link flags. Both 1 lets a beam take stems of any stave; otherwise a beam spanning staves
    // keeps to the staves it spans, and `crossStave` 0 keeps it to the one its references share.
    int crossStave = 1;
    int secondLink = 1;
};

class CLocMgrBeam {
public:
    CLocMgrBeam() = default;
    // Beams take their stave link flags from the localizer's stave pairs.
    explicit CLocMgrBeam(const CPageLocalizer& localizer) : m_localizer(&localizer) {}
    CLocMgrBeam(const CLocMgrBeam&) = delete;
    CLocMgrBeam& operator=(const CLocMgrBeam&) = delete;

    // Empties the beam array.
    void RemoveAll() { m_beams.clear(); }
    // The beam localisation pass over the page's stem tables, `tables[s]` the table of stave s or null; the
    // staves walked are those from 0 up to the first without a table. Earlier beams are dropped first.
    void Sort(const std::vector<CStemTable*>& tables, const CRleImage& image);
    // After Sort: the beams stacked beyond each stem end a beam holds off its majority side are counted.
    void CountStemEndBeams(const std::vector<CStemTable*>& tables, const CRleImage& image);
    // Hands every beam over: the builder's cursor on the beam's majority stave, the beam, then each of its stems
    // linked to it (marked handed over). Beams left with fewer than two beamed stems go, their stem ends
    // cleared. A builder that makes no beam leaves the beam's stems to the plain stem hand-over.
    void StavePass(ISymbolHandOver& builder, int cursor, const std::vector<CStemTable*>& tables);
    // The areas between neighbouring stems of each beam, a third of a beam wider above and below, into `mask`.
    void CollectRects(CSpanMask& mask, const std::vector<CStemTable*>& tables) const;
    // A stem left stave `stave`'s table at `stem`, or entered it there (`flag` set: references of its top end
    // to the stem at `stem` stay where they are).
    void OnStemRemoved(int stave, int stem);
    void OnStemInserted(int stave, int stem, int flag);

    int GetCount() const { return static_cast<int>(m_beams.size()); }
    // Beam i; throws CLocExc_BadNum outside 0 .. count - 1.
    const CLocBeamPage& GetBeam(int i) const;
    // Queries by beam index, -1 outside the array.
    int GetStemCount(int i) const;
    int GetMajority(int i, int& stave, int& side) const;
    int GetBegin(int i, int& x, int& y) const;
    int GetEnd(int i, int& x, int& y) const;

    // The steps of Sort, in order.
    void CollectStemBeams(const CLocStem& stem, const CStaveParams& params, int stave, int index,
                          const CRleImage& image);
    void AttachStems(const std::vector<CStemTable*>& tables, const CRleImage& image);
    void MergeJoined(const std::vector<CStemTable*>& tables, const CRleImage& image);
    void ClipToStems(const std::vector<CStemTable*>& tables);
    void RemoveWeak(const std::vector<CStemTable*>& tables);
    void RecountBeamLines(const std::vector<CStemTable*>& tables);
    void CheckStemEnds(const std::vector<CStemTable*>& tables);
    // Moves record i left or right to its place in x0 order; returns its new index.
    int Reposition(int i);
    // A record of its own for one stem end's beam line.
    int AddBeamPage(const TBeamLine& line, int stave, int stem, int end);

    // True when `b` lies along `a`: within a's ends, on a's line within the two thicknesses, and with a stem
    // of `a` under it (within a quarter of the stave height).
    static bool AreNeighbours(const CLocBeamPage& a, const CLocBeamPage& b, const std::vector<CStemTable*>& tables);
    // 0 when b holds none of a's stem ends. Otherwise 1, `flag` naming the record to remove (1 a, 0 b): the one
    // nearer the heads. The kept one takes the other's extent and stems unless it holds them all already.
    static int MergeSharing(CLocBeamPage& a, CLocBeamPage& b, int& flag, const std::vector<CStemTable*>& tables);
    // Moves the beam's ends out along its line to the outer edges of its outermost stems; nothing for a beam of
    // fewer than two stems.
    static void ExtendToStems(CLocBeamPage& beam, const std::vector<CStemTable*>& tables);
    // When the staves (the tables from index 0 up to the first missing one) are all of about one height, the
    // staves whose mean has a weight of 2 or more pool their means, and every stave of the walk starts afresh
    // from the pooled mean with weight 1. Nothing changes when the heights differ by a sixth or more.
    static void UnifyThickness(const std::vector<CStemTable*>& tables);
    // Gives every stem that the beams hold at one end only the direction of that end: up (0) for a beam at its
    // top, down (1) for a beam at its bottom. A stem held at both ends keeps its own direction. Defined in
    // BeamStemDirections.cpp.
    void AlignStemDirections(const std::vector<CStemTable*>& tables) const;
    // Erases every beam from the page through `mask`: between each two neighbouring stems of a beam, the band
    // from the beamed ends' outer edge inwards over as many beam lines as the two ends hold at most, a pixel
    // wider on each edge for the fringe. Stems outside the tables are passed over. Defined in SymbolErasure.cpp.
    void EraseFromImage(CEraseMask& mask, const std::vector<CStemTable*>& tables) const;

private:
    // The stave parameters of beam i's first stem; those of stave 0 for a beam without stems.
    const CStaveParams& GetStaveParams(int i, const std::vector<CStemTable*>& tables) const;
    void RemoveBeam(int i);

    const CPageLocalizer* m_localizer = nullptr;
    std::vector<CLocBeamPage> m_beams;  // in ascending order of x0
};

}  // namespace corv
