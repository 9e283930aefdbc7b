#pragma once
// The per-worker page recognizer: holds everything one page's analysis needs (resolution and units, the
// run-length image, the system table, the barline tables and the measure grid) and runs the page stages in
// their fixed order (PageStages.cpp). Each recognition worker owns one for its whole life and reuses it for
// every page; nothing in it is shared with other workers.

#include "recognition/driver/CMeasureGrid.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/ISignStage.h"
#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TSystemTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corv {

class CLocMgrTimeSign;
class CScoreBuilder;
struct RasterImage;
// The sign readers' own records (recognition/notes and recognition/localizers).
struct TAccidentalBox;
struct TAccidentalCandidate;
struct TAccidentalHead;
struct TAccidentalSearch;
struct TDigitStats;
struct TKeyReader;
struct TSignatureChange;
struct TStaveSignBoxes;
struct TTimeReader;

// A row or column profile of a box: one black count per row or column.
using TDigitProfile = std::vector<int>;

enum class PageResult {
    Recognised,  // every stage ran
    Skewed,      // first attempt on a skewed page: turn it by Skew() and run again
    Failed,      // a stage failed; FailedStage() and FailureText() say which and why
};

class CPageRecognizer {
public:
    CPageRecognizer();

    // Runs the stages on a bilevel page in recognition form (ink as clear bits). On a first attempt a skewed
    // page stops after the stave stage with PageResult::Skewed.
    PageResult RecognizePage(const RasterImage& page, bool firstAttempt);

    // The builder that turns the page into a page score after the measure grid (its part already added),
    // and the page's image file and page number it records; without one the page road ends at the grid.
    void SetScoreBuilder(CScoreBuilder* builder, const std::string& path = {}, int pageNumber = 1) {
        m_builder = builder;
        m_sourcePath = path;
        m_sourcePage = pageNumber;
    }

    // The sign stage that ends the page road after the page score (null: the road ends there), and the test
    // that tells it the user asked to stop. Both stay the caller's.
    void SetSignStage(ISignStage* stage) { m_signStage = stage; }
    void SetCancelTest(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // How far the page's staff lines are turned, in degrees, as measured on the whole page before the stave
    // search (0: not measured). A first attempt whose staves show no skew although the lines are turned this
    // far also stops with PageResult::Skewed, and Skew() stays 0: its staves were pieces too short to measure.
    void SetMeasuredTurn(double degrees) { m_measuredTurn = degrees; }

    // The glyph dispatcher's run of the recognition driver over this recognizer's image: through the sign stage
    // (nothing without one), on `staves` (the recognizer's own after RecognizePage, or a caller's copy), stopped
    // between its steps by the cancel test. What it finds stays in the sign stage's page localizer.
    void RunGlyphDispatcher(const TSystemTable& staves);

    int Dpi() const { return m_nDpi; }
    int Unit() const { return m_nUnit; }
    int SixthInch() const { return m_nSixthInch; }
    const TRleBitmapDesc& BitmapDesc() const { return m_desc; }
    const CRleImage& Image() const { return m_image; }
    const TPageScale& Scale() const { return m_scale; }
    const TSystemTable& Systems() const { return *m_systems; }
    // The measure boundaries of every stave once the grid is built (before it: the barlines as found).
    const TBarlineTable& Barlines() const { return *m_barlines; }
    // The barlines as the barline stage found them, before the grid rewrote them.
    const TBarlineTable& FoundBarlines() const { return *m_found; }
    const CMeasureGrid& Grid() const { return *m_grid; }
    int Skew() const { return m_systems->skew; }
    const std::string& FailedStage() const { return m_failedStage; }
    const std::string& FailureText() const { return m_failureText; }
    // Texts for the user about this page (too many staves, a full barline list).
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    // The stages' results as text, one line per stave, barline and system.
    std::string Dump() const;

    // The resolution of a page as the recognizer takes it: the mean of the two resolutions, 300 when the page
    // gives none.
    static int PageDpi(const RasterImage& page);
    // The page stages in running order: how many, and the name of stage `stage` (1 the first; "" outside).
    static int StageCount();
    static const char* StageName(int stage);

    // Rectangles kept on the page: 0 and the destination untouched when the source is empty, else the source
    // clipped to the page and 1 when the result is not empty; and a rectangle grown by dx and dy on each side,
    // then clipped in place, 1 when the clipping changed nothing.
    static int ClipRectToPage(TRleRect& destination, const TRleRect& source, int width, int height);
    static int InflateRectInPage(TRleRect& rect, int dx, int dy, int width, int height);

    // The readers of accidentals, key signatures and time signatures on one stave and one system. They work on
    // the run-length image and the stave they are handed, and keep nothing between calls. They build into the
    // libraries named beside them (recognition/notes: AccidentalScores.cpp, KeySignatures.cpp, KeyChanges.cpp,
    // HeadAccidentals.cpp, PeakRuns.cpp, DigitShapes.cpp, TimeSignatures.cpp, TimeSignatureNumbers.cpp;
    // recognition/localizers: SystemTimeSignatures.cpp), whose headers say what each one reads and answers; the
    // page stages here never call them, so this library does not link those.
    //
    // Profile measures shared by the accidental scores.
    static int FirstPeakIndex(std::span<const int> profile, int key, int drop);
    static int LastPeakIndex(std::span<const int> profile, int from, int key, int drop);
    static int MinInRange(std::span<const int> profile, int a, int b);
    static bool HasAtMostOneFall(std::span<const int> profile, int n);
    // Per column x0 .. x1 (exclusive), the height of its black run through row y; a single white row where the
    // stroke stands a pixel aside (a step of a turned page) does not end the run. The bridged form adds the run
    // beyond a gap of `gap` rows at an end lying less than `reach` rows from y.
    static void ColumnRunHeights(const CRleImage& image, int x0, int x1, int y, std::vector<int>& buffer, int& max,
                                 int& min);
    static void BridgedColumnRunHeights(const CRleImage& image, int x0, int x1, int y, std::vector<int>& buffer,
                                        int& max, int& min, int gap, int reach);
    static void DiagonalRunHeights(const CRleImage& image, const TRleRect& box, std::vector<int>& buffer, int& max,
                                   int& min, int direction);
    static int CountEmptyRows(const TRleRect& rect, std::span<const int> rows);
    static int OverlapPermille(const TRleRect& a, const TRleRect& b);
    static TRleRect UnionOfPackedRects(std::uint32_t a1, std::uint32_t a2, std::uint32_t b1, std::uint32_t b2);
    // The point scores of one sign's box.
    static int ScoreSharp(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& buffer,
                          TRleRect& accepted);
    static int ScoreNatural(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& buffer,
                            TRleRect& accepted);
    static int ScoreFlat(const CRleImage& image, const TAccidentalBox& sign, std::vector<int>& buffer,
                         TRleRect& accepted);
    // Key signatures at a stave start and key changes at a barline.
    static int ReadKeySignature(const TKeyReader& reader, bool staveStart, int clefKind,
                                std::array<TRleRect, 8>& boxes);
    static int ReadAccidentalSequence(const TKeyReader& reader, int kind, const std::array<int, 7>& sequence,
                                      bool retries, bool atBarline, std::array<TRleRect, 8>& boxes);
    static int FindKeyAccidentalAt(const TKeyReader& reader, int kind, TRleRect& box, int p);
    static int FindSharpAt(const TKeyReader& reader, TRleRect& box, int p);
    static int FindFlatAt(const TKeyReader& reader, TRleRect& box, int p);
    static int ReadNaturals(const TKeyReader& reader, int clefKind, int keyInForce, TRleRect& box);
    static TSignatureChange RecognizeSignatureChange(const TKeyReader& reader, int clefKind, int keyInForce, int x,
                                                     std::array<TRleRect, 9>& boxes);
    // Time signatures, and the guard that keeps the key reader off them.
    static int RecognizeTimeSignature(const TTimeReader& reader, TRleRect& region);
    static int IsTimeSignatureAt(const TTimeReader& reader, const TRleRect& region,
                                 int leftLimit = std::numeric_limits<int>::min());
    // Accidentals beside the note heads of one stem.
    static bool FindAccidentals(const CRleImage& image, const TStaveEntry& entry, std::span<TRleRect> heads,
                                std::span<int> positions, std::vector<int>& buffer);
    static int ScoreDoubleSharp(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result);
    static int FindFlat(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result);
    static int FindSharpOrNatural(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result,
                                  int& kind);
    static bool ChooseAccidental(const CRleImage& image, TAccidentalCandidate& candidate, std::vector<int>& buffer);
    // The questions the time-signature digit reader asks of a half box (recognition/notes: DigitShapes.cpp).
    static TDigitStats LowerHalfColumnProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
    static TDigitStats LeftHalfRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
    static TDigitStats RightHalfRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
    static TDigitStats LeftQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
    static TDigitStats RightQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
    static TDigitStats ThirdQuarterRowProfile(const CRleImage& image, const TRleRect& box, TDigitProfile& p);
    static int MinOfRange(const TDigitProfile& p, int a, int b, int* index = nullptr);
    static int MaxOfRange(const TDigitProfile& p, int a, int b, int* index = nullptr);
    static int MeanOfRange(const TDigitProfile& p, int a, int b);
    static bool TwoRightGapTest(const TDigitProfile& rightHalf, int n, int w, int yB);
    static bool TwoLeftEndsTest(const TDigitProfile& leftHalf, int n, int w);
    static bool TwoBaseTest(const TDigitProfile& lowerColumns, const TDigitStats& stats, int n, int w);
    static bool RightHalfInkedTest(const TDigitProfile& rightHalf, int n, int w, int yB);
    static bool RightUpperGapTest(const TDigitProfile& rightHalf, int n, int w, int yB);
    static bool RightQuarterClosedTest(const TDigitProfile& rightQuarter, const TDigitStats& stats, int n, int w);
    static bool LeftMiddleInkedTest(const TDigitProfile& leftHalf, int n, int w);
    static bool LeftEndsInkedTest(const TDigitProfile& leftHalf, int n, int w);
    static bool FiveLeftHalfTest(const TDigitProfile& leftHalf, int n, int w, int yB);
    static bool FiveRightHalfTest(const TDigitProfile& rightHalf, int n, int w, int yB);
    static bool FourCrossbarTest(const TDigitProfile& rows, int n, int w, int yB);
    static bool OneStemTest(const TDigitProfile& rows, int n, int w, int yB, int unit);
    static bool TwoColumnPeaksTest(const TDigitProfile& columns, const TDigitStats& stats, int n, int w);
    static bool LeftQuarterDipTest(const TDigitProfile& leftQuarter, int n);
    static bool NoRiseAndFallTest(const TDigitProfile& thirdQuarter, int n);
    static bool TwoDiagonalTest(const CRleImage& image, const TRleRect& box, int yB);
    static int DigitHalfShape(const CRleImage& image, const TRleRect& half, int y0, bool upper);
    static int ClassifyLoops(int upperShape, int lowerShape, bool& closed);
    static int ClassifyLoops(const CRleImage& image, const TRleRect& box, bool& closed);
    static int TestFiveShape(const CRleImage& image, const TRleRect& box);
    static int TraceFourDiagonal(const CRleImage& image, const TRleRect& box, int lineB);
    // The time-signature number reader and the symbol tests (recognition/notes: TimeSignatureNumbers.cpp,
    // TimeSignatures.cpp).
    static int IsInZeroTerminatedList(const std::int16_t* list, int value);
    static int ReadTimeSignature(const TTimeReader& reader, const TRleRect& box, int& numerator, int& denominator);
    static void SplitAtMiddleLine(const CRleImage& image, const TRleRect& box, int middleLine, int lineGap,
                                  TRleRect& upper, TRleRect& lower);
    static int ReadNumber(const TTimeReader& reader, TRleRect box, int lineA, int lineB, int lineC);
    static int ReadDigit(const TTimeReader& reader, const TRleRect& box, int lineA, int lineB, int lineC);
    static void TrimRows(const CRleImage& image, TRleRect& box, int lineGap);
    static void TrimColumns(const CRleImage& image, TRleRect& box);
    static void TrimWide(const CRleImage& image, TRleRect& box, int lineB);
    static int IsDoubleBar(const TTimeReader& reader, const TRleRect& region);
    static int VerifyCutTime(const TTimeReader& reader, const TRleRect& region, const TStaveLines& lines);
    static int VerifyCommonTime(const TTimeReader& reader, const TRleRect& region, const TStaveLines& lines);
    // The time signatures of one system (recognition/localizers: SystemTimeSignatures.cpp).
    static int RecognizeSystemTimeSignatures(const CRleImage& image, int unit, const TSystemTable& table, int first,
                                             std::span<TStaveSignBoxes> staves, CLocMgrTimeSign& manager);

private:
    friend struct TPageStageAccess;

    // Page state the stages fill; `m_page` is set for the length of one RecognizePage.
    const RasterImage* m_page = nullptr;
    bool m_firstAttempt = true;
    double m_measuredTurn = 0;
    int m_nDpi = 0;
    int m_nUnit = 0;
    int m_nSixthInch = 0;
    TRleBitmapDesc m_desc;
    TPageScale m_scale;
    CRleImage m_image;
    // The tables are large; they live on the heap so that a recognizer fits on any worker's stack.
    std::unique_ptr<TSystemTable> m_systems;
    std::unique_ptr<TBarlineTable> m_barlines;
    std::unique_ptr<TBarlineTable> m_found;
    std::unique_ptr<TBarlineTable> m_space;
    std::unique_ptr<CMeasureGrid> m_grid;
    int m_alignTolerance = 0;
    std::vector<std::string> m_warnings;
    CScoreBuilder* m_builder = nullptr;
    std::string m_sourcePath;
    int m_sourcePage = 1;
    ISignStage* m_signStage = nullptr;
    std::function<bool()> m_cancelled;
    std::string m_failedStage;
    std::string m_failureText;
};

}  // namespace corv
