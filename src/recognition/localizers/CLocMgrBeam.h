#pragma once
// The beams of a page: the beam pieces traced at single stem ends joined into whole beams, each holding the stems
// it reaches, and their hand-over to the page score with the stems linked to them. The page localizer owns one;
// Sort builds the beams once the stems of the page have their heads, StavePass hands them over before the other
// stems, RemoveAll empties it between pages.
//
// A beam joins the stems of one stave whose beamed ends face each other: a stem with beams on its right, then the
// nearest stem to its right with beams on its left whose end lies where the first end's slope leads. Beams that
// cross between staves are not joined yet: their stems stay single.

#include "recognition/driver/TRleRect.h"

#include <array>
#include <vector>

namespace corv {

class CStemTable;
class ISymbolHandOver;

// One stem a beam holds.
struct TBeamStemRef {
    int stave = -1;
    int stem = -1;  // index in the stave's stem table
    int end = 0;    // 0 the stem's top end, 1 its bottom end
};

// One beam of the page: the line through its stems' beamed ends, left to right, and the stems.
struct CLocBeamPage {
    static constexpr int kStems = 32;

    int x0 = 0, y0 = 0;  // the left end: centre and end y of the leftmost stem
    int x1 = 0, y1 = 0;  // the right end
    int lines = 0;       // the most beam lines at any of its stems
    int stemCount = 0;
    std::array<TBeamStemRef, kStems> stems{};

    // Adds a stem; false, nothing added, when the beam already holds kStems stems.
    bool AddStemRef(const TBeamStemRef& ref);
    void RemoveStemRef(int i);
};

class CLocMgrBeam {
public:
    // Empties the beam array.
    void RemoveAll() { m_beams.clear(); }
    // The beam localisation pass over the page's stem tables, `tables[s]` the table of stave s or null. Earlier
    // beams are dropped first. Beams with fewer than two stems are not kept.
    void Sort(const std::vector<CStemTable*>& tables);
    // Hands every beam over: the builder's cursor on the beam's stave, the beam, then each of its stems linked to
    // it (HandOverStem, marked handed over). A builder that makes no beam leaves the beam's stems to the plain
    // stem hand-over.
    void StavePass(ISymbolHandOver& builder, int cursor, const std::vector<CStemTable*>& tables);
    int GetCount() const { return static_cast<int>(m_beams.size()); }
    // Beam i; throws CLocExc_BadNum outside 0 .. count - 1.
    const CLocBeamPage& GetBeam(int i) const;

private:
    std::vector<CLocBeamPage> m_beams;  // in ascending order of x0 within a stave, staves in order
};

}  // namespace corv
