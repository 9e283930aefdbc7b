#pragma once
// One stem of a stave and everything note localisation hangs on it: the beams found at its two ends, the
// candidate head windows beside it, up to sixteen note heads with their dots, the flags at its free end and the
// marks beyond its ends. A stem lives by value in its stave's stem table (CStemTable), which copies whole records
// when it inserts or removes; nobody keeps a pointer to a stem across such a change.
//
// Defined in CLocStem.cpp: the head table (append, remove, order, bounds, direction, dots). HeadTests.cpp: the
// head tests of one window. HeadWindows.cpp: the windows they run in. NoteSearch.cpp: the search along the stem (ends,
// windows, dots). FlagCount.cpp: the flags. FalseStems.cpp: the false-stem test. StemFinish.cpp: the finishing pass,
// the marks at the stem ends and the heads lying in a neighbouring stave. StemSharing.cpp: the heads of one copy of a
// stem shared by two staves moved to the other copy. StemMarksCheck.cpp: the marks of a stem checked against a beam.
// StemAccidentals.cpp: the accidentals before the heads. GraceNotes.cpp: the grace note before the stem.
// StemAgainstSigns.cpp: the flags and heads settled against a rest or a key signature beside the stem.

#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

#include <array>
#include <span>
#include <vector>

namespace corv {

class CEraseMask;
class CRleImage;
class CStemTable;
class IStemSideReader;
struct CStaveParams;

// Staff positions of the note search: 128 the bottom line of a five-line stave, one more per line or space up.
constexpr int kBottomLinePosition = 128;

// One note head on a stem.
struct TStemNote {
    // Clears the entry and makes it a live head at `position` with rectangle `head`.
    void Init(int position, const TRect32& head);
    void Clear() { *this = TStemNote{}; }

    // The head tests of a window beside a stem (HeadTests.cpp). TestHead measures the head's width from the stem
    // side twice (as a filled head, as an open head), narrows `window` in place to the plausible width and runs
    // the open test, then the filled one; 1 (also in used) when a head was accepted, with head, kind and score.
    int TestHead(int onLeftSide, int staffPosition, TRect32& window, const CRleImage& image,
                 const CStaveParams& params);
    // Widths from the stem side of a smoothed column profile of n columns (onLeft gives the stem side).
    int MeasureFilledWidth(std::span<const int> profile, int n, int filledMean, int windowHeight) const;
    int MeasureOpenWidth(std::span<const int> profile, int n, int openMean) const;
    // The fuzzy tests of the head rectangle in the entry, `profile` starting at its first column. Each stores its
    // score; 1 when accepted (filled set accordingly, used 1).
    int TestOpenHead(std::span<const int> profile, const CRleImage& image, const CStaveParams& params);
    int TestFilledHead(std::span<const int> profile, const CRleImage& image, const CStaveParams& params);

    int used = 0;  // 1 for a live head
    TRect32 head;
    int onLeft = 0;  // 1 left of the stem
    int filled = 0;  // 1 a filled (black) head, 0 an open one
    double score = 0;
    int position = 0;
    TRect32 accidental;
    int accidentalKind = -1;  // -1 none
    int accidentalPass = 0;
    int dotCount = 0;  // augmentation dots right of the head, 0 .. 3
    TRect32 dots;
    int builderHint = 0;  // -1 or +1 for a head in the neighbouring stave
};

// The beams seen at one end of a stem: how many lie on each side of it and where the outermost one is.
struct TStemEnd {
    int leftBeams = 0;
    int rightBeams = 0;
    int y = 0;         // y of the stem end
    int yLeft = 0;     // y of the beam farthest from the end on the left, when leftBeams > 0
    int yRight = 0;    // the same on the right
    int step = 0;      // signed distance from one beam to the next, pixels (positive downwards)
    double slope = 0;  // dy / dx of the beam lines at this end
    int Beams() const { return leftBeams > rightBeams ? leftBeams : rightBeams; }
};

// The beam line found at one stem end (BeamLines.cpp): the outer edge of the bar leaving the stem there, from its
// left end to its right end, with the number of beams stacked under it and the thickness of one.
struct TBeamLine {
    int found = 0;  // 1 when a beam line was traced
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int thickness = 0;  // of one beam; negative while a traced edge runs along the beams' bottom
    int count = 0;      // beams stacked at the end, 1 .. 4
    double slope = 0;
    double intercept = 0;

    // Traces a beam from (startX, startY) in the direction of limitX, its edge on the side of limitY: the edge,
    // the beam count, the slope. Traces longer than two staff spaces feed the stave's mean beam thickness. 1 when
    // a beam was fitted.
    int Fit(int startX, int startY, int limitX, int limitY, const CRleImage& image, CStaveParams& params);
    // The edge rows column by column from (x, y) in direction dir; `down` when the beam lies below its edge.
    static void TraceEdge(int x, int y, int dir, bool down, int& n, std::vector<int>& ys, const CRleImage& image,
                          const CStaveParams& params);
    // The number of stacked beams and the thickness of one, from the black below each traced edge row; may cut
    // the trace at three missed columns in a row. 1 when a count was established.
    int CountBeams(int x, int dir, bool down, int& n, std::span<const int> ys, const CRleImage& image,
                   const CStaveParams& params);
    // The slope and intercept from agreeing five-column windows of a trace of 17 columns or more, the trace
    // trimmed to where it leaves that line. Always 1.
    int RefineSlope(int x, int dir, int& n, std::span<const int> ys, const CStaveParams& params);
    // Least squares over (firstX + i step, ys[i]), i < n; 0 and 0 for a degenerate set.
    static void FitLine(int firstX, int step, int n, std::span<const int> ys, double& slope, double& intercept);
    // One end's line from its left and right traces; returns the found flag.
    int Merge(const TBeamLine& left, const TBeamLine& right);
    // The slope and intercept weighted by the two lines' lengths; returns the other's length.
    int BlendSlope(const TBeamLine& other);
    // Left end first and a positive thickness, the edge moved to the beams' top.
    void Normalise();
    // The rectangle over the beams under the line; empty when none was found.
    TRect32 Rect() const;
    // A count above 1 whose total thickness is off the stave's mean beam by more than half a beam per beam
    // becomes one less or one more, the thickness shared out anew (StemEnds.cpp).
    void NormaliseCount(const CStaveParams& params);
};

// The beam bands beside a stem end (StemEnds.cpp). FindBeamBand: the first band of rows from y1 towards y2 whose
// strips between xFrom and xTo, shifted along `slope`, are mostly black and stay black over twice that span; 1
// with its start in y1 and its far edge in y2 and `far`. BandColumnFill: the black pixels of each of `columns`
// columns from x in the strip of `height` rows from y along `slope`, with their least, greatest and rounded mean.
// BandLength: how far from x in direction dir the column run along `slope` through y stays black and at least
// three quarters of `thickness` long.
int FindBeamBand(int& y1, int& y2, int& far, int xFrom, int xTo, double slope, const CStaveParams& params,
                 const CRleImage& image);
void BandColumnFill(int x, int y, int columns, int height, double slope, std::vector<int>& values, int& minimum,
                    int& maximum, int& mean, const CStaveParams& params, const CRleImage& image);
int BandLength(int x, int y, int thickness, double slope, int dir, const CStaveParams& params, const CRleImage& image);

// The typical filled head and stem of a stave as measured on the page, pixels; 0 when unknown.
struct TStaveNoteSizes {
    int headWidth = 0;
    int stemWidth = 0;
};

// A candidate head window beside a stem.
struct THeadWindow {
    TRect32 rect;
    int side = 0;  // 0 left of the stem, 1 right
    int position = 0;
};

// The stave and ledger lines crossing a strip beside a stem, top first, and the ledger lines printed there.
struct TLineList {
    static constexpr int kCapacity = 32;
    std::array<int, kCapacity> y{};
    int count = 0;
    int topPosition = 0;  // staff position of y[0]
    int ledgerCount = 0;  // ledger lines found outside the beam zone
    TRect32 ledgerRect;   // over them; inverted when none
};

// The rows the beams at a stem's ends take; empty when top > bottom.
struct TBeamZone {
    int top = 0;
    int bottom = -1;
};

class CLocStem {
public:
    static constexpr int kNotes = 16;        // head entries; the search fills at most 15
    static constexpr int kSearchNotes = 15;  // heads a search takes before it stops
    // A window per staff position on each side, for as many lines as a line list holds: a stem joining chord heads
    // on three staves is searched on both sides down to its lower end.
    static constexpr int kWindows = 2 * (2 * TLineList::kCapacity + 1);
    static constexpr int kMarks = 16;

    // Every field back to its empty state; a reset stem counts as having a filled head.
    void Reset() { *this = CLocStem(); }

    // Head entry i (0 .. 15); throws CLocExc_BadNumNote outside.
    TStemNote& GetNote(int i);
    const TStemNote& GetNote(int i) const;
    // The stem's beam line at end 0 (top) or 1 (bottom); throws CLocExc_NotRecognizedBeam when none was found.
    const TBeamLine& GetBeamLine(int end) const;

    // Appends a head for a record without a stem (a head row): the stem rectangle becomes the heads' bounds.
    void AppendNote(int position, const TRect32& head);
    // Removes head i; throws CLocExc_BadNumNote outside 0 .. NoteCount - 1.
    void RemoveNote(int i);
    // Removes every filled head (0) or every open head (1).
    void RemoveNotesOfKind(int kind);
    // Removes every head on the left (0) or the right (1); nothing when that side has none.
    void RemoveSide(int side);
    // Recounts the sides and orders the heads top first (right before left at one position).
    void SortNoteHeads();
    void ComputeNoteRects();
    void UpdateBounds(bool recompute);
    void DecideDirection();
    // The number of dots most heads carry (ties to the smaller), their right edge, and the bounds widened to it.
    void TallyDots();

    // Keeps a consistent set of the heads the search accepted: of two heads at one position near a stem end the
    // one on that end's side, no filled head between two open ones a step away on its side, then the best heads
    // with no other kept head within a step on their side. Recounts the sides and HasFilledHead.
    void CleanHeads(const CStaveParams& params);

    // The search of NoteSearch.cpp for one stem: AnalyseSides, then AnalyseNotes. 1 when the stem was accepted.
    // Throws CLocExc_BadRect for an empty stem rectangle.
    int LocateNotes(const CRleImage& image, CStaveParams& params);
    // The heads beside the stem with their accidentals and dots, its direction, and the flags at the free end of
    // a stem with a filled head and no beam, read against the beams AnalyseSides counted. 1 when the stem was
    // accepted (heads at the end its direction needs). Throws CLocExc_BadRect for an empty stem rectangle.
    int AnalyseNotes(const CRleImage& image, CStaveParams& params);
    // The accidental in front of every head (StemAccidentals.cpp): each head found to have one takes its code,
    // its rectangle and `pass`, and the bounds grow by it on the left, top and bottom. The number of heads marked.
    int FindAccidentals(const CRleImage& image, const CStaveParams& params, int pass);
    // The accidental search again, on the page with the located symbols erased, for the heads that have none:
    // ink of neighbouring notes no longer hides one. Those found take `pass`. Returns the heads that took one
    // (StemAccidentals.cpp).
    int RecheckNoteHeads(const CRleImage& image, const CStaveParams& params, int pass);
    // The head tests of one window (NoteSearch.cpp): the entry's TestHead first; a window it rejects gets the second
    // opinion, which reads the whole window as the head. True when a head was accepted, `tested` then filled;
    // `byHeadTests`, when given, tells whether TestHead itself accepted it.
    static bool TestWindow(const THeadWindow& w, const CRleImage& image, const CStaveParams& params, TStemNote& tested,
                           bool* byHeadTests = nullptr);
    // Places the candidate head windows beside the stem, one per line and space of the lines found beside it
    // (HeadWindows.cpp), left side first, and sets LedgerCount and LedgerRect; returns the window count.
    int PlaceHeadWindows(const CRleImage& image, const CStaveParams& params);
    // The stave lines and the ledger lines (found, or expected where none is printed) crossing `strip`, from its
    // row profile; returns the ledger lines found outside `beams`.
    static int FindLinesBeside(const TRect32& strip, const TStaveLines& lines, TLineList& out, int capacity,
                               const TBeamZone& beams, const CRleImage& image, const CStaveParams& params);
    // Fits the beam lines at both stem ends (BeamLines.cpp); an end whose first rows are cut off by a white gap
    // across the stem is fitted again below the gap, and the stem then ends there. 1 when either end has one.
    int FindBeamLines(const CRleImage& image, CStaveParams& params);
    // The stem's sides: the beams leaving each end to either side, counted at columns beside the stem, into Ends.
    void AnalyseSides(const CRleImage& image, const CStaveParams& params);
    // The beams at end 0 (top) or 1 (bottom) (StemEnds.cpp). SeedStemEnd: a beam of thickness d over rows top ..
    // top + d and columns left .. right seeds the end when it reaches past the stem on a side, one beam there, and
    // the stem then ends at the beam's outer edge; 0, nothing changed, when it reaches past on neither side.
    int SeedStemEnd(int top, int left, int right, int d, double slope, int end);
    void ClearStemEnd(int end);
    // The stem edge on `side` (0 left, 1 right) and the rows from the end to the outermost beam there; 0 when that
    // side has no beam.
    int GetEndBeamSpan(int end, int side, int& x, int& yFrom, int& yTo) const;
    // Counts the beams stacked inwards from the end anew, side by side, band by band.
    void TraceStemEnd(int end, const CRleImage& image, const CStaveParams& params);
    // Counts further beams stacked beyond the end, up to four a side.
    void ExtendEndBeams(int end, const CRleImage& image, const CStaveParams& params);
    // NormaliseCount on beam line `index` when it was found and holds more than one beam.
    void NormaliseBeamCount(const CStaveParams& params, int index);

    // Two voices on one stem: 1 when the stem has two heads or more and beams at both ends, or heads on both sides
    // and the stem reaching 3/8 of the stave height past its heads at both ends.
    int NeedsSplit(const CStaveParams& params) const;
    // Splits the stem into the upper voice, which it keeps (direction up), and the lower voice, which `lower`
    // becomes (direction down), with the bottom end's beams. Heads of both kinds part by kind (SplitByKind);
    // otherwise the split row lies between two heads at one position (the right one goes down) or, without such
    // a pair, between the two head centres closest together. False, nothing changed, when the stem cannot be
    // split into two stems of some length.
    bool Split(CLocStem& lower);
    bool SplitByKind(CLocStem& lower);
    // The split pass's move of the second voice into `lower` (a new record): Split, then RecountAfterSplit of both
    // halves. False, this stem unchanged, when it cannot be split; a CLocExc also leaves it unchanged.
    bool SplitInto(CLocStem& lower, const CRleImage& image, const CStaveParams& params);
    // After a split: the filled-head state, the dots and the flags at the free end of this half anew.
    void RecountAfterSplit(const CRleImage& image, const CStaveParams& params);

    // Conflicts with a neighbouring stem (StemConflicts.cpp). Each returns 1 when the stem the out flag names
    // (1 this stem, 0 `other`) is to leave its table, and 0 when both stay, perhaps with fewer heads.
    // ClipByAccidental: the stem left of the other is cut at an accidental of the other's heads it runs through.
    int ClipByAccidental(CLocStem& other, int& out, const CStaveParams& params);
    // A flag taken for a stem, or open heads that are really a neighbour's flag strokes.
    int ClipByFlagStrokes(CLocStem& other, int& out, const CStaveParams& params);
    // Heads both stems claim: one of them keeps each.
    int ResolveSharedHeads(CLocStem& other, int& out, const CRleImage& image, const CStaveParams& params);
    // Pairs of heads of this stem and `other` inside `rect`: mark 1 for one position both claim, 2 for heads of
    // different positions on each other. 1 when any pair was found.
    int MatchHeads(CLocStem& other, const TRect32& rect, std::array<int, kNotes>& marks,
                   std::array<int, kNotes>& otherMarks, int& shared, int& overlapping, int& lowest, int& highest);
    // Drops the heads that break the chain of a chord from the stem's head end: heads on the wrong side, a second
    // head at one position, a second not beside its neighbour. With `marks`, only marked heads are dropped.
    // 1 when heads were removed.
    int PruneHeadChain(const std::array<int, kNotes>* marks);
    // How much the stem looks like one: long enough (1) and shaped like its heads' side (1). 0 .. 2.
    int EndScore(const CStaveParams& params, const CLocStem& other) const;
    // Limits the stem to rows top .. bottom and removes heads left outside; 1 when a head was removed.
    int ClipStem(int top, int bottom);
    // Heads of this stem and `other` one staff position apart lying on each other (a window that straddled the
    // heads of a third in two voices): the one that still finds a head one step farther away moves there
    // (NoteSearch.cpp). 1 when a head moved.
    int SeparateFrom(CLocStem& other, const CRleImage& image, const CStaveParams& params);
    // Clears this stem's accidentals lying on the other's; 1 when one was cleared.
    int ClearOverlappingAccidentals(const CLocStem& other, const CStaveParams& params);
    // Clears the accidentals that meet `rect`, a symbol read elsewhere (a key signature), and returns 1 when one
    // was cleared. An accidental that meets it closer to its head than a head width belongs to the head: the
    // search stops there with `out` 1 and the result 1, that accidental kept.
    int ClearAccidentalsIn(const TRect32& rect, int& out);
    // Gives up the dots that meet `rect`, a symbol read elsewhere (a staccato, a rest's dot), when the stem has
    // dots at all. A head's single dot, or its dots when the symbol covers more than three quarters of their width,
    // go; of several dots only partly covered, the part left of the symbol stays and counts the dots that fit in
    // it (never more than before). 1 when a head's dots changed; the stem's dot count is then tallied again.
    int ClearDotsIn(const TRect32& rect);
    // CheckMarksAgainst a rectangle of ledger lines, under the name the stem-pair pass uses.
    int ClearMarksNearLedgers(const TRect32& rect, const CStaveParams& params);
    // A tenuto of this stem that meets `rect` (a neighbour's beams or ledger lines) widened by a tenth of the stave
    // height above and below is that neighbour's line, not a mark: its bit is cleared. 1 when one was cleared.
    // Defined in StemMarksCheck.cpp.
    int CheckMarksAgainst(const TRect32& rect, const CStaveParams& params);
    // A rest just right of the heads whose rectangle meets the flags: the flags in the rows the rest shares were
    // its own strokes. The flags are taken as spread evenly over their rectangle from the free end; those wholly
    // between the free end and the rest stay, and the flag rectangle shrinks to them (no flag left: none).
    void TrimAgainstRest(const TRect32& rest);
    // A key signature's rectangle over the chord: `accidentals` 1 when its middle lies among the chord's own
    // accidentals it meets (OwnAccidentals: it was read off them; the heads stay), else heads wholly inside it are
    // dropped as the sign's strokes, and a stem left without heads is no longer valid. True when the rectangle was
    // found to be the accidentals or heads were dropped.
    bool DropNotesInside(const TRect32& rect, int& accidentals);
    // The heads whose accidental is the chord's own: close before the heads, or touching a column that is.
    std::array<bool, kNotes> OwnAccidentals() const;
    // The rectangle over the beam lines found at both ends; empty without beams. Defined in StemMarksCheck.cpp.
    TRect32 BeamRect() const;
    // The finishing pass (StemFinish.cpp): the last decisions on the heads (open heads beside filled ones, heads
    // that are flag strokes, stems too short for their heads), the stem trimmed to its heads, its dots tallied and
    // the marks at its ends looked for. 1 when the stem is to leave its table. `bowings` is the recognition
    // option that lets the bowing test run.
    int Finish(const CRleImage& image, const CStaveParams& params, bool bowings);
    // The articulation tests and the mordent search beyond the stem's ends: sets MarkFlags (the kMark bits of
    // Articulations.h) and the rectangle of every mark found in MarkRects. 1 when a mark was found.
    int DetectEndMarks(const CRleImage& image, const CStaveParams& params, bool bowings);
    // MarkRects[index] = rect; throws CLocExc_BadNum outside 0 .. kMarks - 1.
    void SetMarkRect(int index, const TRleRect& rect);
    // True when both corners of `rect` lie at a fermata of the stem: inside the fermata's rectangle widened by
    // half its width on each side and half its height above and below.
    bool IsNearEndMark(const TRect32& rect) const;
    // Heads of this stem lying in a neighbouring stave (`other` a stem of that stave, `otherParams` its
    // parameters): `fromTop` 1 for the stave above (the heads from the top, staff side -1), 0 for the stave below
    // (from the bottom, side +1). Each head inside that stave but the last one visited takes the side as its
    // builder hint and a staff position of that stave: the one of the head of `other` it overlaps most, else one
    // counted from that stave's bottom line. Inside that stave means within its lines and half a head beyond them,
    // or between `reachTop` and `reachBottom` (the rows nearer that stave than any other, from the middle of the gap
    // above it to the middle of the gap below it; an empty range when unknown), so that a head on a ledger line of
    // that stave goes there too. Clears CrossStaffMark.
    void AssignCrossStaffPositions(const CLocStem& other, const CStaveParams& otherParams, int fromTop,
                                   int reachTop = 1, int reachBottom = 0);
    // The copy of this stem kept by a neighbouring stave takes its heads (StemSharing.cpp): every head on this
    // copy's side of the gap between the two staves that `other` lacks (no head of `other` meets it) moves there,
    // its staff position counted from `otherParams`' lines, and `other`'s stem then reaches over both copies.
    // Heads on the kept side were judged by the kept stave and stay as it left them. `toLower` 1 when `other`
    // belongs to the stave below this one's, 0 when to the stave above; the beams this copy found at the end
    // facing its own stave go with its heads when `other` has none there. This stem is left without heads.
    // Throws CLocExc_NoEmptyNote, nothing moved, when `other` cannot take them all, and CLocExc_BadStaveParams
    // for a stave without a height.
    void MoveNotesTo(const CStaveParams& ownParams, CLocStem& other, const CStaveParams& otherParams, int toLower);

    // The first white gap across the stem from row `from` (exclusive) towards `to` (exclusive) between columns
    // left and right: mode 1 rows white over the whole stem width, mode 0 also rows whose left half is open.
    // 1 with its first and last row when found.
    static int FindEdgeGap(const CRleImage& image, int mode, int from, int to, int left, int right, int& first,
                           int& last);

    // A stem that is a stroke of another sign (FalseStems.cpp): one among the clef's strokes at the start of
    // the stave (not one standing right of a clef located there, one of `clefs`), one more than twice as thick as
    // the stave's stems (`sizes`), an upright of a clef inside the stave (IsClefUpright), or one none of whose
    // heads can be a note of the stave: a head with another stem of `table` inside it, or a head beyond the
    // stave's first ledger-line positions with no line near it, drawn smaller than the stave's notes (a narrower
    // head or a short unbeamed stem).
    bool IsFalseStem(const CRleImage& image, const CStaveParams& params, const CStemTable& table,
                     const TStaveNoteSizes& sizes, std::span<const TRect32> clefs = {}) const;
    // An upright of a clef drawn inside the stave (the smaller clef of a clef change), its curls read as heads:
    // an unbeamed stem without flags whose heads are all open and on one side, running on less than two spacings
    // past them, with another upright less than half a spacing beside it on at least half its rows off the
    // lines, one of the two more than twice as thick as the stave's stems (`sizes`).
    bool IsClefUpright(const CRleImage& image, const CStaveParams& params, const TStaveNoteSizes& sizes) const;
    // The width of head i's ink beside the stem, from the widest of its rows off the staff lines; 0 when no row
    // holds ink touching the stem.
    int MeasuredHeadWidth(int i, const CRleImage& image, const CStaveParams& params) const;
    // The median width of the stroke between the heads and the free end, off the staff lines; 0 when too few
    // rows are left to tell.
    int MeasuredStrokeWidth(const CRleImage& image, const CStaveParams& params) const;

    // The grace note printed just left of this stem (GraceNotes.cpp). The window from one and a half open-head
    // widths left of the stem's bounds to 5 pixels left of them, over the stave and the bounds, must hold a short
    // stem (FitGraceStem) whose glyph `reader` reads as a grace note. 1 with the fitted window in `rect` and the
    // staff position of the grace head (the window's foot, half a head width high) in `position`. 0 without a
    // reader, and for a window narrower than half a head width (a stem at the page's left edge).
    int FindGraceNote(const CStaveParams& params, const CRleImage& image, IStemSideReader* reader, TRect32& rect,
                      int& position) const;
    // Whether `rect` holds a grace note's stem: ink of at least a head width squared (counted with the top lifted
    // to a stroke rising above it, up to 8 staff spaces high), a column at least 1.6 spaces black whose longest
    // run is 1.5 to 3.1 spaces long. `rect` becomes a head width wide, centred on the first such column, from the
    // stroke's top down to where the ink under its foot ends; 1 when that is at most 3.5 spaces high.
    static int FitGraceStem(TRect32& rect, const CRleImage& image, const CStaveParams& params);

    // Erases the stem's pixels from the page through `mask`: mode 0 the stem rectangle (with its flags), every
    // head and every accidental; mode 1 only the accidentals a later accidental pass found (accidentalPass not 0).
    // Defined in StemPixels.cpp.
    void Erase(CEraseMask& mask, int mode, const CStaveParams& params) const;

    // The heads in order after SortNoteHeads: index into Notes, -1 past the heads.
    int NoteOrderAt(int k) const { return m_noteOrder[static_cast<std::size_t>(k)]; }

    int Valid = 0;
    int CrossStaffMark = 0;
    TRect32 StemRect;
    TRect32 BoundsRect;
    int Direction = 0;  // 0 up (heads at the bottom end), 1 down
    std::array<TStemEnd, 2> Ends{};
    std::array<TBeamLine, 2> BeamLines{};
    std::array<THeadWindow, kWindows> Windows{};
    int WindowCount = 0;
    int NoteCount = 0;
    TRect32 NotesRect;
    TRect32 NotesExtRect;
    int HasFilledHead = 1;
    int HeadAdded = 0;
    int BreveHeads = 0;  // a row of heads without a stem that stand between a breve's bars
    int LeftCount = 0;
    int RightCount = 0;
    int LedgerCount = 0;
    TRect32 LedgerRect;
    int DotCount = 0;
    int DotsRight = 0;
    std::array<TRect32, kMarks> MarkRects{};
    unsigned MarkFlags = 0;
    int StrokeCount = 0;  // flags at the free end
    TRect32 StrokeRect;
    int HandedOver = 0;

private:
    // The accidental search of FindAccidentals over every head, or with `bareOnly` over the heads without one.
    int SearchAccidentals(const CRleImage& image, const CStaveParams& params, int pass, bool bareOnly);
    int FindHeads(const CRleImage& image, CStaveParams& params);
    void FindDots(const CRleImage& image, const CStaveParams& params);
    int CountFlags(const CRleImage& image, const CStaveParams& params);
    // Removes the heads `drops` marks (by storage index), then orders the rest and recomputes the bounds.
    void RemoveNotes(const std::array<bool, kNotes>& drops);
    // Moves entries after i down by one and clears the freed last entry.
    void DropEntry(int i);
    // Moves the heads `moves` marks (by storage index) to `lower`, the bottom end with them, and sets both
    // directions and head rectangles.
    void MoveToLower(CLocStem& lower, const std::array<bool, kNotes>& moves);

    std::array<TStemNote, kNotes> m_notes{};
    std::array<int, kNotes> m_noteOrder = NoOrder();

    static constexpr std::array<int, kNotes> NoOrder() {
        std::array<int, kNotes> order{};
        order.fill(-1);
        return order;
    }
};

}  // namespace corv
