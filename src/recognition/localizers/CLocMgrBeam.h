#pragma once
// The beams of a page: the beam pieces traced between neighbouring stem ends joined into whole beams, each holding
// the stems it reaches, and their hand-over to the page score with the stems linked to them. The page localizer
// owns one; Sort builds the beams once the stems of the page have their heads, StavePass hands them over before
// the other stems, RemoveAll empties it between pages.
//
// Sort traces one piece from every beamed stem end to the nearest stem end it faces on the beam's line, from both
// sides, so each piece is found twice and a beam of n stems comes as n - 1 overlapping pieces. The duplicates go
// (IsPartOfBeam), and pieces sharing a stem merge into one beam (MergeBeams). Beams that cross between staves are
// not joined yet: their stems stay single.

#include "recognition/driver/TRleRect.h"

#include <array>
#include <vector>

namespace corv {

class CEraseMask;
class CStemTable;
class ISymbolHandOver;

// One stem a beam holds.
struct TBeamStemRef {
    int stave = -1;
    int stem = -1;  // index in the stave's stem table
    int end = 0;    // the beamed end: 0 the stem's top end, 1 its bottom end (the beam below the heads)
};

// One beam of the page: the line through its stems' beamed ends, left to right, and the stems.
struct CLocBeamPage {
    static constexpr int kStems = 32;

    // y of the beam line at x, rounded half up from the left end.
    int LineAt(int x) const;
    // Adds a stem; false, nothing added, when the beam already holds kStems stems.
    bool AddStemRef(const TBeamStemRef& ref);
    void RemoveStemRef(int i);

    int x0 = 0, y0 = 0;  // the left end of the beam line, page pixels
    int x1 = 0, y1 = 0;  // the right end
    int thickness = 0;   // of one beam line, pixels
    double slope = 0;    // dy / dx of the beam line
    int lines = 0;       // the most beam lines at any of its stems
    int stemCount = 0;
    std::array<TBeamStemRef, kStems> stems{};
};

class CLocMgrBeam {
public:
    // Empties the beam array.
    void RemoveAll() { m_beams.clear(); }
    // The beam localisation pass over the page's stem tables, `tables[s]` the table of stave s or null. Earlier
    // beams are dropped first. Each beam kept adds its line thickness to its stave's beam-thickness mean, and
    // the staves then share one mean (ShareBeamThickness).
    void Sort(const std::vector<CStemTable*>& tables);
    // Hands every beam over: the builder's cursor on the beam's stave, the beam, then each of its stems linked to
    // it (HandOverStem, marked handed over). A builder that makes no beam leaves the beam's stems to the plain
    // stem hand-over.
    void StavePass(ISymbolHandOver& builder, int cursor, const std::vector<CStemTable*>& tables);
    int GetCount() const { return static_cast<int>(m_beams.size()); }
    // Beam i; throws CLocExc_BadNum outside 0 .. count - 1.
    const CLocBeamPage& GetBeam(int i) const;

    // The operations of the passes in Sort. They read stems through `tables` and throw CLocExc_BadNumStave for a
    // stave without a table and CLocExc_BadNumStem for a stem index outside it.
    //
    // True when `b` is a piece of `a`: within a's ends, on a's line within the two thicknesses, and with a stem
    // of `a` under it (within a quarter of the stave height).
    static bool IsPartOfBeam(const CLocBeamPage& a, const CLocBeamPage& b, const std::vector<CStemTable*>& tables);
    // 0, nothing changed, when q and p share no stem. Otherwise 1: the beam on the heads' side of the other
    // takes the other's slope in proportion to their lengths and the stems it lacks, and is widened to them;
    // `absorbed` is set to 1 when p took q and 0 when q took p, and the caller drops the absorbed one. A beam
    // that holds every stem of the other is left as it is.
    static int MergeBeams(CLocBeamPage& q, CLocBeamPage& p, int& absorbed, const std::vector<CStemTable*>& tables);
    // Moves the beam's ends out along its line to the outer edges of its outermost stems; nothing for a beam of
    // fewer than two stems.
    static void ExtendToStems(CLocBeamPage& beam, const std::vector<CStemTable*>& tables);
    // When the staves (the tables from index 0 up to the first missing one) are all of about one height, the
    // staves whose mean has a weight of 2 or more pool their means, and every stave of the walk starts afresh
    // from the pooled mean with weight 1. Nothing changes when the heights differ by a sixth or more.
    static void ShareBeamThickness(const std::vector<CStemTable*>& tables);
    // Gives every stem that the beams hold at one end only the direction of that end: up (0) for a beam at its
    // top, down (1) for a beam at its bottom. A stem held at both ends keeps its own direction. Stems whose own
    // search found no beam but which a beam reached (IsPartOfBeam, MergeBeams) thus point the way their beam
    // says. Defined in BeamStemDirections.cpp.
    void AlignStemDirections(const std::vector<CStemTable*>& tables) const;
    // Erases every beam from the page through `mask`: between each two neighbouring stems of a beam, the band
    // from the beamed ends' outer edge inwards over as many beam lines as the two ends hold at most, a pixel
    // wider on each edge for the fringe. Stems outside the tables are passed over. Defined in SymbolErasure.cpp.
    void EraseFromImage(CEraseMask& mask, const std::vector<CStemTable*>& tables) const;

private:
    std::vector<CLocBeamPage> m_beams;  // staves in order, within a stave in ascending order of x0
};

}  // namespace corv
