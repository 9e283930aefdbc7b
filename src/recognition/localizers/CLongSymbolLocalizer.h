#pragma once
// The long-symbol localizer: on one page, the symbols that stretch along a stave instead of marking one place.
// Slurs and ties are found as arcs, crescendo and diminuendo hairpins as wedges of two straight lines. The search
// works stave by stave on the unerased page's runs and starts from long horizontal black runs (seed runs); the
// candidates it keeps are handed to the page's score builder at the end of the page. One per page localizer,
// used by its worker's thread only.
//
// With the tuplets option on, tuplets are found too: numbers over and under beamed groups, brackets with their
// number, and numbers at the apex of curved brackets. Volta brackets with their ending numbers are found from the
// seed runs of the top-down scan.
//
// Defined in CLongSymbolLocalizer.cpp (the page's search, the page's post-pass and the hand-over), ArcTracing.cpp
// (arc search from a seed and the arm tracer), ArcAcceptance.cpp (the tests and merges an arc passes before it is
// kept), Hairpins.cpp, Tuplets.cpp (tuplet brackets and numbers; the numbers are read by TupletNumbers.cpp) and
// Voltas.cpp (volta brackets and their numbers).

#include "recognition/driver/TRleRect.h"
#include "recognition/localizers/CEnding.h"
#include "recognition/localizers/CTuplet.h"
#include "recognition/localizers/RegionText.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corv {

class CPageLocalizer;
class CRleImage;
class ISymbolHandOver;
struct TStaveEntry;
struct TSystemTable;

// The scale figures of one stave, in page pixels: every threshold of the search is a multiple of one of them.
struct TStaveFigures {
    bool valid = false;  // the stave's parameters are set up and its figures usable
    int T = 0;           // head width: the open-head width mean of the stave parameters
    int W = 0;           // the filled-head width mean
    int B = 0;           // beam thickness estimate
    int H = 0;           // top line to bottom line
    double k = 0;        // skew of the lines (dy / dx)
    int s = 0;           // line size value: the stave's line spacing
    int d = 0;           // staff space
    int leftX = 0;
    int rightX = 0;
    int y0 = 0;          // the top line at leftX
    int splitFlags = 0;  // the stave flags word of the stave analysis
    const TStaveEntry* entry = nullptr;

    int Top(int x) const { return y0 + static_cast<int>((x - leftX) * k); }
    int Bottom(int x) const { return Top(x) + H; }
};

struct TArcPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TArcPoint&) const = default;
};

// A straight line of a hairpin, with its length.
struct TArcLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double length = 0;
};

// One arc or hairpin candidate. Rectangles here hold their right and bottom edge as given by the search: a seed
// box's right is its run's end (one past the last pixel), its bottom the end of the stroke's deepest column for an
// over arc and the seed row for an under arc.
class CArcheInfo {
public:
    static constexpr int kTie = 16414;
    static constexpr int kSlur = 16436;
    static constexpr int kCrescendo = 16504;
    static constexpr int kDiminuendo = 16505;

    bool IsHairpin() const { return kind == kCrescendo || kind == kDiminuendo; }
    bool IsArc() const { return kind == kTie || kind == kSlur; }

    // The bounds from the two ends and the seed box: left and right the ends' x; for an over arc the seed box top
    // down to the lower end, for an under arc the higher end down to the seed box bottom.
    void RecomputeBounds();

    // The y of line A or B at x, truncated; y2 when the line is vertical.
    int LineAY(int x) const;
    int LineBY(int x) const;
    // The gap tests of a wedge: true when the two lines leave a clean gap between them (crescendo: scanned from the
    // wide end at the right; diminuendo: from the left).
    bool IsOpenWedgeRight(const TStaveFigures& f) const;
    bool IsOpenWedgeLeft(const TStaveFigures& f) const;
    // True rejects a wedge too near a staff line of the stave or of its neighbour; otherwise sets the stave.
    bool PlaceHairpin(const std::vector<TStaveFigures>& staves, int stave);
    bool IsSameHairpin(const CArcheInfo& other) const;

    // Hands the candidate to the builder; slurs only when `slursAllowed`. Sets `handedOver` when something was made.
    void MakeScoreObject(ISymbolHandOver& builder, int cursor, bool slursAllowed);

    const CRleImage* image = nullptr;
    TRect32 seed{};
    int stave = 0;
    int kind = kSlur;
    TArcLine lineA;
    TArcLine lineB;
    int handedOver = 0;
    TArcPoint leftEnd;
    TArcPoint rightEnd;
    TRect32 bounds{};
    int under = 0;

private:
    bool IsOpenWedge(const TStaveFigures& f, bool fromRight) const;
};

class CLongSymbolLocalizer {
public:
    explicit CLongSymbolLocalizer(CPageLocalizer& pageLocalizer) : m_pageLocalizer(pageLocalizer) {}
    CLongSymbolLocalizer(const CLongSymbolLocalizer&) = delete;
    CLongSymbolLocalizer& operator=(const CLongSymbolLocalizer&) = delete;

    // One page's search over the runs of the unerased page, stave by stave, then the page's post-pass. The staves'
    // parameters come from the page localizer's stem tables; a stave whose parameters are not set up is not
    // searched. What throws leaves no candidate behind and passes on.
    void Localize(const CRleImage& image, const TSystemTable& staves);
    // Hands the kept candidates to the builder: first as ties only, then what was left as ties or slurs (only
    // ties for an arc lying between a tie above and a tie below); hairpins with the first pass. Then the tuplets
    // and the voltas.
    void MakeScoreObjects(ISymbolHandOver& builder, int cursor);
    void RemoveAll() noexcept {
        m_arcs.clear();
        m_tuplets.clear();
        m_endings.clear();
    }

    // The recognition option that lets tuplets be searched (on unless the user turned it off).
    void SetTupletsOption(bool on) { m_tupletsOn = on; }
    bool TupletsOption() const { return m_tupletsOn; }
    // How number boxes are read (a recogniser per box unless a test gives its own), and how many boxes were given
    // to a recogniser since the count was last cleared.
    void SetWordReader(TTextLineReader reader) { m_wordReader = std::move(reader); }
    // How the numbers under a volta's line are read (a recogniser for the lines of the box unless a test gives its
    // own).
    void SetLineReader(TTextLineReader reader) { m_lineReader = std::move(reader); }
    int NumberReadings() const { return m_numberReadings; }
    void ClearNumberReadings() { m_numberReadings = 0; }

    const std::vector<CArcheInfo>& Arcs() const { return m_arcs; }
    const std::vector<CTuplet>& Tuplets() const { return m_tuplets; }
    const std::vector<CEnding>& Endings() const { return m_endings; }
    // The figures of the staves of the page searched last.
    const std::vector<TStaveFigures>& Staves() const { return m_staves; }

    // The steps of the search, public for the tests that set up a stave and a page by hand. SetUpPage takes the
    // page and its staves' figures; SelectStave makes one of them the current stave.
    void SetUpPage(const CRleImage& image, std::vector<TStaveFigures> staves);
    void SelectStave(int stave);
    // The search region of stave i: the stave's x range, from 2H above its top line (a third stave height below
    // its bottom line times three) unless it shares the border halfway to a neighbour; clipped to the page.
    TRect32 StaveRegion(int i) const;
    void ScanStaveRegion(const TRect32& region);
    bool TrySeedRun(TRect32& seed, bool topDown);
    bool TryArc(const TRect32& seed, bool topDown);
    bool FindOverArc(const TRect32& seed);
    bool FindUnderArc(const TRect32& seed);
    bool FindOverArcInStave(const TRect32& seed);
    bool FindUnderArcInStave(const TRect32& seed);
    bool IsThinRun(int left, int y, int right) const;
    int AssignStave(int stave, int direction, int x, int y) const;
    bool TryPedalLine(const TRect32& rect, int stave);

    // The arm tracer: follows one end of the row runs from (x, y), one row at a time, down (`down`) or up, the run
    // start (`left`) or its last pixel; `inside` for an arc whose extreme lies inside the stave. Writes the last
    // accepted point into `end`; false only when the start pixel is white.
    struct TArmRules {
        bool down = true;
        bool left = true;
        bool inside = false;
    };
    bool TraceArm(const TArmRules& rules, int x, int y, TArcPoint& end, bool extend, int depth = 0) const;

    bool MergeIntoKnownArc(CArcheInfo& candidate);
    bool CompareArcs(const CArcheInfo& n, CArcheInfo& k) const;
    bool MergeInStave(CArcheInfo& candidate);
    bool IsNotAnArc(const CArcheInfo& n) const;
    bool IsFlatArcInStave(const CArcheInfo& n) const;
    bool IsThickArc(const CArcheInfo& n) const;
    void PruneArcs();

    bool TryCrescendo(TRect32& seed);
    bool TryDiminuendo(TRect32& seed);
    bool TraceLineDownLeft(TArcPoint& p, TArcPoint& q) const;
    bool TraceLineDownRight(TArcPoint& p, TArcPoint& q) const;
    // True when another hairpin of the same kind at least as large covers half of each box or more.
    bool IsCoveredHairpin(std::size_t i) const;

    // Adds a candidate as the search would (tests).
    void AddCandidate(const CArcheInfo& arc) { m_arcs.push_back(arc); }
    void AddTupletCandidate(const CTuplet& tuplet) { m_tuplets.push_back(tuplet); }

    // Tuplets. The pass over the page's beams before the stave loop: a number beyond each beamed group.
    void BeamTupletPass();
    // The number box of a beamed group moved beyond the ends of its stems.
    void FitBoxToStems(TRect32& box, int beam) const;
    // A seed run above or below the stave tried as a tuplet bracket line, whole or one half.
    void TryTupletBracket(const TRect32& seed);
    // Moves the ends of a horizontal line out along its ink; `topRow` the highest row the ends reached.
    void RefineLine(TRect32& rect, bool bridgeGaps, int& topRow) const;
    // The longest vertical hook at the columns x1 .. x2 - 1 of a line at row y, and whether it points down.
    void MeasureHook(int x1, int x2, int y, int& length, bool& down) const;
    // Pairs a stored half with a new one when they face each other and the number between them reads.
    bool CombineHalves(CTuplet& stored, const CTuplet& half, int& number, TRect32& numberBox);
    // After the stave loop: a half whose other half has no hook is completed by the next long run beside it, found
    // along the half's line, when the number between them reads. A completed half is a bracket with one hook and
    // is handed over as one.
    void CompleteHalfTuplets();
    // How the rows of a half bracket follow its line beside the half: `shift` moves its line row to the line at its
    // inner end, `slope` (rows per column) runs along it; both 0 (a level search) when the line is not found.
    void FollowHalfLine(const CTuplet& t, int& shift, double& slope) const;
    // The first run longer than a head width within 10 head widths beside the half, walking from row y at the
    // half's inner end along `slope`.
    std::optional<TRect32> RunBesideHalf(const TRect32& part, bool fromLeft, int y, double slope) const;
    // The black run of column x nearest row y within `reach` rows: its rows [top, bottom).
    bool LineRunNear(int x, int y, int reach, int& top, int& bottom) const;
    // An arc whose apex carries a number is a curved tuplet bracket: true stores it as a tuplet and drops the arc.
    bool ArcAsTupletBracket(const CArcheInfo& arc);
    bool IsDuplicateTuplet(std::size_t i) const;
    void HandOverTuplets(ISymbolHandOver& builder, int cursor, int origin);
    // True when a complete tuplet's box, grown by 10 pixels, holds the rectangle.
    bool IsInTupletBox(const TRect32& rect) const;
    // The number 2..10 read in `box` on the current stave, or -1.
    int ReadNumber(TRect32& digit, const TRect32& box);

    // Voltas. A seed run of the top-down scan tried as a volta's top line; true when a volta was stored.
    bool TryVolta(const TRect32& seed);
    // The mean height of the line's black columns at row y, each column's run counted up to B.
    double MeanLineThickness(int left, int y, int right, const TStaveFigures& f) const;
    // True when the rectangle lies within the box of a stored volta.
    bool IsInVolta(const TRect32& rect) const;
    // True when the seed run lies on the rows of a stored volta and overlaps it.
    bool CrossesVolta(const TRect32& seed) const;
    // The numbers written under the volta's line, read from the text area between the line and its stave.
    void ReadVoltaNumbers(CEnding& ending);
    void AddEndingCandidate(const CEnding& ending) { m_endings.push_back(ending); }

private:
    const TStaveFigures& F() const { return m_staves[static_cast<std::size_t>(m_stave)]; }
    bool EndRefinement(const TArmRules& rules, int startX, int ps, int row, TArcPoint& end, bool extend,
                       int depth) const;
    bool FindArcFrom(const TRect32& seed, bool over, bool inside);
    // True when (x, y) lies on a staff line of the current stave, within the tolerance of a seed's test.
    bool OnStaffLine(int x, int y) const;
    double ArmDensity(const TRect32& box) const;
    bool IsDense(const CArcheInfo& n) const;
    bool ShouldSkip(std::size_t i) const;
    // The length of the longest hook hanging from the line at row y over the columns first .. last (inclusive);
    // -1 when one of them has nothing black within B rows below the line.
    int VoltaHook(int first, int last, int y) const;
    void HandOverEndings(ISymbolHandOver& builder, int cursor);

    CPageLocalizer& m_pageLocalizer;
    const CRleImage* m_image = nullptr;
    std::vector<TStaveFigures> m_staves;
    int m_stave = 0;
    int m_halfHeadWidth = 0;
    std::vector<CArcheInfo> m_arcs;
    std::vector<CTuplet> m_tuplets;
    std::vector<CEnding> m_endings;
    bool m_tupletsOn = true;
    TTextLineReader m_wordReader = ReadTextWord;
    TTextLineReader m_lineReader = ReadTextLines;
    int m_numberReadings = 0;
};

// The figures of stave `i` of the table from its entry and the stave parameters of its stem table.
TStaveFigures StaveFiguresOf(const TSystemTable& staves, int i, CPageLocalizer& localizer);

}  // namespace corv
