#pragma once
// The clef passes of the sign stage: the clef at a stave's left end, and the clef changes inside the measures of
// a five-line stave. Both cut the column profile of a window on the stave into candidate windows three ways (one
// search per clef shape: F, G and C), score each window with the matching scorer (CClefScorer) and decide on the
// scores. A stave start answers the best clef; inside a measure every clef scored above 0.86 is emitted, the
// better of two overlapping ones. One finder per page; the caller owns the found clefs it hands on.

#include "recognition/driver/TRleRect.h"
#include "recognition/notes/CClefScorer.h"
#include "recognition/notes/StrokeRuns.h"

#include <functional>
#include <span>
#include <vector>

namespace corv {

class CRleImage;
struct TSystemTable;

// Clef kinds as the clef manager and the page score take them.
constexpr int kClefNone = 0;
constexpr int kClefG = 1;
constexpr int kClefF = 2;
constexpr int kClefCLow = 3;     // mezzo-soprano: the C on the second line
constexpr int kClefCMiddle = 4;  // alto: the C on the middle line
constexpr int kClefCHigh = 5;    // tenor: the C on the fourth line
constexpr int kClefPercussion = 10;
constexpr int kClefInMeasure = 0x80;  // added to the kind of a clef that changes the clef inside a measure

// A clef the inner search accepted: its glyph's box and its kind with kClefInMeasure.
struct TFoundClef {
    TRleRect rect;
    int value = 0;
};

// The clef kind in force at column x of a stave: that of the last clef change starting left of x (`changes` left
// to right, as the inner search gives them), else the stave's start clef.
int ClefKindAt(int startKind, std::span<const TFoundClef> changes, int x);

// The decision at a stave start over the best scores of the three searches: G above 0.64, F above 0.66 or C
// above 0.55, the highest winning and G before F before C on equal scores; with all three under their limits
// the percussion clef when its bars were found, else kClefNone.
int ChooseStartClef(double g, double f, double c, int cKind, bool percussionBars);

// The kind of a C clef from its glyph's box and the stave's rows at the window: centred (alto), high (tenor)
// or low (mezzo-soprano), by the room left above and below it.
int CClefKindOf(const TRleRect& glyph, const TRleRect& staveWindow);

// The candidate windows of the G and C searches: the runs of `profile` above `threshold` (NextPeakRun), each
// tried alone and merged back with up to `slots` earlier runs that start at most h before its end and end at
// most h/2 before the merged window's start; `score` gets every window [first, last] whose width last - first
// lies in [h/4, h], and no other.
void PeakWindows(std::span<const int> profile, int threshold, int slots, int h,
                 const std::function<void(int first, int last)>& score);

class CClefFinder {
public:
    // The page, its stave table and its pixel unit; all stay the caller's. The finder moves the table's cursor
    // to the stave it searches.
    CClefFinder(const CRleImage& image, TSystemTable& table, int unit);

    // The clef at the left end of stave `stave`: its kind (kClefNone when none) and its box in `clefRect`.
    int RecognizeStaveStartClef(TRleRect& clefRect, int stave);

    // Every clef change inside `region` (from a measure's music start to its barline, the stave zone's rows) of
    // five-line stave `stave`: each accepted clef goes into `foundList` (when given) and is appended to `found`,
    // except one that overlaps a clef already found there. Returns 0.
    int RecognizeInnerClefs(const TRleRect& region, TFoundRectList* foundList, int stave,
                            std::vector<TFoundClef>& found);

    // The stave's rectangles at the region's two ends (its x range, the top and bottom line at that end) and
    // their mean height: (unit + left height + right height + 1) / 2.
    int GetStaveEndRects(const TRleRect& region, TRleRect& left, TRleRect& right) const;

    // The percussion clef's two bars in the middle band of `search` (profile: its column counts): 0, 0.5 or 1
    // when one or both bars of a pair reach from the second line to the fourth; `rect` the pair's box.
    double TestPercussionClef(const TRleRect& search, std::span<const int> profile, TRleRect& rect) const;

    CClefScorer& Scorer() { return m_scorer; }

    // The best window of a search: score -1 until one is accepted; the C clef's kind.
    struct TBest {
        double score = -1.0;
        TRleRect window{};
        int kind = kClefNone;
    };
    // One search over `search` on the stave (left and right: the stave's rectangles at the search's ends). At a
    // stave start (`emit` null) each only raises `best`; inside a measure each emits its accepted windows
    // through `emit`. `count`: the stave height H for F, the profile's least column count for G.
    struct TEmit;
    void SearchFClef(int stave, const TRleRect& left, const TRleRect& right, const TRleRect& search, int count,
                     TBest& best, TEmit* emit);
    void SearchGClef(int stave, const TRleRect& left, const TRleRect& right, const TRleRect& search, int count,
                     TBest& best, TEmit* emit);
    void SearchCClef(int stave, const TRleRect& left, const TRleRect& right, const TRleRect& search, TBest& best,
                     TEmit* emit);

    // One scored window of a search. At a stave start (`emit` null) a better score becomes the best. Inside a
    // measure only scores above 0.86 count: the first becomes the best, one overlapping the best replaces it
    // when it scores at least as high, one clear of it has the best emitted and takes its place.
    void Accept(double score, const TRleRect& window, int kind, TBest& best, TEmit* emit);
    // Hands a clef to the found-symbol list and the found clefs, unless one found there already overlaps it.
    void EmitClef(TEmit& emit, const TRleRect& rect, int value);

private:
    TRleRect CandidateWindow(const TRleRect& left, const TRleRect& right, const TRleRect& search, int first,
                             int last) const;
    // The column counts of the current stave's middle band over the columns of `search` into m_profile: per
    // column, the rows from a quarter of the stave height `h` ((h + 2) / 4) below its top line to as far above its
    // bottom line, the lines taken where the stave's samples put them at that column.
    void MiddleBandProfile(const TRleRect& search, int h);

    const CRleImage& m_image;
    TSystemTable& m_table;
    int m_unit;
    CClefScorer m_scorer;
    std::vector<int> m_profile;  // one value per column of the widest search rectangle
};

// Where the inner searches put their clefs.
struct CClefFinder::TEmit {
    TFoundRectList* foundList = nullptr;
    std::vector<TFoundClef>* found = nullptr;
    std::vector<TRleRect> gAccepted;  // the G search's first-pass windows, which its second pass leaves alone
};

}  // namespace corv
