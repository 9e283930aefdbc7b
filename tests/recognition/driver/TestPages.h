#pragma once
// Test pages for page analysis: bitmaps written as text rows ('#' ink, anything else background), drawn
// rectangles, and the corpus pages of tests/data/corpus read with libtiff. All produce the bottom-up,
// ink-is-clear bitmap that CRleImage builds from.

#include "imaging/RasterImage.h"
#include "layout/CPageTemplate.h"
#include "recognition/driver/CEraseMask.h"
#include "recognition/driver/CLongRunFinder.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveAssembler.h"
#include "recognition/driver/CStaveEnds.h"
#include "recognition/driver/CStaveLineFollower.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TSystemTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corv::test {

// Answers every question of a recognition run so that it goes on: the pages of the tests are read as they are.
class CContinueQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Continue; }
};

struct CTestBitmap {
    TRleBitmapDesc desc;
    std::vector<std::uint8_t> bits;
    int dpi = 300;

    CTestBitmap(int width, int height);
    void Set(int x, int y, bool ink);
    bool Get(int x, int y) const;
    void Fill(int left, int top, int right, int bottom, bool ink = true);  // right and bottom exclusive
};

CTestBitmap FromRows(const std::vector<std::string>& rows);

// A corpus page (name without extension); an empty bitmap (width 0) when it cannot be read.
CTestBitmap LoadCorpusPage(const std::string& name);

// Ground truth of a corpus page (tests/corpus/README.md): staves top to bottom, five lines each.
struct TTruthLine {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, thickness = 0;  // first and last pixel column, centre y there
};
struct TTruthBarline {
    double x0 = 0, x1 = 0;  // left and right edge at the stave's middle line
    bool thick = false;
    bool dots = false;  // repeat dots beside it
};
struct TTruthStave {
    double space = 0;
    std::vector<TTruthLine> lines;
    std::vector<TTruthBarline> barlines;  // left to right
    int bars = 0;                         // measures on the stave
};
struct TCorpusTruth {
    int dpi = 0;
    int stavesPerSystem = 1;       // the page's systems are runs of this many staves
    std::vector<int> systemSizes;  // staves of each system, top to bottom
    std::vector<TTruthStave> staves;
};
// Reads the staves and their barlines of <name>.json; empty when the file is missing.
TCorpusTruth LoadCorpusTruth(const std::string& name);

// The drawn page as the page holder keeps it: a bilevel image in recognition form, at the bitmap's dpi.
RasterImage ToRaster(const CTestBitmap& bitmap);
// The rows of a page image as a drawn bitmap of its size holds them, padding included.
std::vector<std::uint8_t> RasterBits(const RasterImage& page);
// The bits of `drawn` after `erase` ran on it through an erase mask that knows no staff line.
std::vector<std::uint8_t> BitsAfterErasing(const CTestBitmap& drawn, const std::function<void(CEraseMask&)>& erase);

// Builds the image with the page's scale (sixth inch and unit from its dpi).
CRleImage BuildImage(const CTestBitmap& bitmap);

// Five lines `spacing` apart from row `top`, over [left, right).
void DrawStave(CTestBitmap& page, int left, int right, int top, int spacing = 20, int thickness = 2);

// A system of two staves (spacing 20, lines 3 thick, over [100, 1604), top lines at rows 200 and 400) with a
// barline 4 pixels wide at each x of `barlines`, drawn through both staves and their gap.
void DrawTwoStaveSystem(CTestBitmap& page, const std::vector<int>& barlines);

// A line 5 pixels thick from `top` to `bottom` whose centre swings by `amplitude` with `period` rows: an
// arpeggio's line at 300 dpi.
void DrawWavyLine(CTestBitmap& page, int x, int top, int bottom, double amplitude, double period);

// A US-letter page format in page units (1/360 mm), and a table of lines of `staves` staves each, 300 pixels apart,
// from x `left` to 2300 (StaveEntry), for score builder tests.
constexpr int kLetterWidth = 8 * 9144 + 4572;
constexpr int kLetterHeight = 11 * 9144;
CPageTemplate LetterPage();
TSystemTable Lines(const std::vector<int>& staves, int left = 300);

// A record of five four-point lines `spacing` apart from row `top` over [left, right) (slots 4 to 8), with the
// spacing in its header; the middle segments lie at the middle of the span.
TStaveRecord StaveRecord(int left, int right, int top, int spacing = 20);

// A system-table entry over [left, right), spacing 20, with five samples at equal steps; its top line lies at
// `top` at the left x and drifts by `drift` pixels to the right x.
TStaveEntry StaveEntry(int left, int right, int top, int drift = 0);

// A drawn page at 300 dpi (unit 4, sixth inch 50) and the page-analysis workers over it; Build() after drawing.
struct CAnalysisPage {
    explicit CAnalysisPage(int width = 1600, int height = 700) : bitmap(width, height) {}
    void Build();

    CTestBitmap bitmap;
    CRleImage image;
    TPageScale scale;
    std::optional<CLongRunFinder> finder;
    std::optional<CStaveAssembler> assembler;
    std::optional<CStaveLineFollower> follower;
    std::optional<CStaveEnds> ends;
};

}  // namespace corv::test
