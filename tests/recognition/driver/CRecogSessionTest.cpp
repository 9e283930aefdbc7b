// CRecogSession: page preparation before recognition (bilevel conversion, the resolution questions, the page's
// size class) and the page road's turns of a skewed page.

#include "recognition/driver/CRecogSession.h"

#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "recognition/driver/IRecognitionQuestions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {
namespace {

// Answers from a script and keeps every question asked.
class CScriptedQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice lowResolution = LowResolutionChoice::Continue;
    RescaleChoice rescale = RescaleChoice::Rescale;
    std::vector<std::string> asked;

    LowResolutionChoice AskLowResolution(const std::string& text) override {
        asked.push_back(text);
        return lowResolution;
    }
    RescaleChoice AskRescale(const std::string& text) override {
        asked.push_back(text);
        return rescale;
    }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Continue; }
};

RasterImage Page(int width, int height, int dpi, int type) {
    RasterImage image;
    EXPECT_EQ(CreateImage(image, height, width, type), kRasterOk);
    SetDpiX(image, dpi);
    SetDpiY(image, dpi);
    if (type == IMG_GRAY8) {
        // White paper with one dark block, so that the threshold has two levels to choose between.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                GetImageRow(image, y)[x] = (x < width / 4 && y < height / 4) ? 20 : 240;
    }
    return image;
}

TEST(CRecogSessionTest, PreparationOfLowAndNormalResolutions) {
    const struct {
        const char* name;
        int width, height, dpi, type;
        LowResolutionChoice lowResolution;
        RescaleChoice rescale;
        bool prepared;
        int dpiAfter;
        std::vector<std::string> asked;
        bool rescan;
    } cases[] = {
        {"300 dpi gray page: binarised, no question",
         2550,
         3300,
         300,
         IMG_GRAY8,
         LowResolutionChoice::Continue,
         RescaleChoice::Rescale,
         true,
         300,
         {},
         false},
        {"150 dpi, 7 inches wide: Continue keeps 150 dpi",
         1050,
         1500,
         150,
         IMG_BILEVEL,
         LowResolutionChoice::Continue,
         RescaleChoice::Rescale,
         true,
         150,
         {"This image was scanned at original 150 dpi. It should probably be rescanned at a higher resolution. Do "
          "you want to continue?"},
         false},
        {"150 dpi, 7 inches wide: Rescan fails the page and asks for a scan",
         1050,
         1500,
         150,
         IMG_BILEVEL,
         LowResolutionChoice::Rescan,
         RescaleChoice::Rescale,
         false,
         150,
         {"This image was scanned at original 150 dpi. It should probably be rescanned at a higher resolution. Do "
          "you want to continue?"},
         true},
        {"150 dpi letter page: rescaled to T = 157",
         1275,
         1650,
         150,
         IMG_BILEVEL,
         LowResolutionChoice::Continue,
         RescaleChoice::Rescale,
         true,
         157,
         {"This image was scanned at original 150 dpi and will be rescaled to new 157 dpi."},
         false},
        {"150 dpi letter page, not rescaled",
         1275,
         1650,
         150,
         IMG_BILEVEL,
         LowResolutionChoice::Continue,
         RescaleChoice::DoNotRescale,
         true,
         150,
         {"This image was scanned at original 150 dpi and will be rescaled to new 157 dpi."},
         false},
        {"exactly 200 dpi: no question",
         1700,
         2200,
         200,
         IMG_BILEVEL,
         LowResolutionChoice::Rescan,
         RescaleChoice::Rescale,
         true,
         200,
         {},
         false},
        {"no resolution: taken for 300 dpi, no question and no division by zero",
         1700,
         2200,
         0,
         IMG_BILEVEL,
         LowResolutionChoice::Rescan,
         RescaleChoice::Rescale,
         true,
         0,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedQuestions questions;
        questions.lowResolution = c.lowResolution;
        questions.rescale = c.rescale;
        CRecogSession session(questions, 8.5, 11);
        CGear gear;
        const RasterImage image = Page(c.width, c.height, c.dpi, c.type);
        ASSERT_EQ(gear.SetImage(&image), kGearOk);
        TRecogItem item{&gear, {}, 3};
        TRecogPageJob job;
        job.item = &item;
        EXPECT_EQ(session.PreparePage(job), c.prepared);
        EXPECT_EQ(questions.asked, c.asked);
        EXPECT_EQ(session.RescanRequested(), c.rescan);
        EXPECT_TRUE(gear.IsBilevel());
        EXPECT_EQ(GetDpiX(*gear.Image()), c.dpiAfter);
        EXPECT_EQ(GetDpiY(*gear.Image()), c.dpiAfter);
        if (c.prepared) {
            EXPECT_EQ(job.pageNumber, 3);
        }
    }
}

// The rescale question is asked once per run; its answer holds for every later low-resolution page.
TEST(CRecogSessionTest, RescaleAnswerHoldsForTheRun) {
    for (const RescaleChoice choice : {RescaleChoice::Rescale, RescaleChoice::DoNotRescale}) {
        CScriptedQuestions questions;
        questions.rescale = choice;
        CRecogSession session(questions, 8.5, 11);
        for (int page = 0; page < 3; ++page) {
            CGear gear;
            const RasterImage image = Page(1275, 1650, 150, IMG_BILEVEL);
            ASSERT_EQ(gear.SetImage(&image), kGearOk);
            TRecogItem item{&gear, {}, page + 1};
            TRecogPageJob job;
            job.item = &item;
            ASSERT_TRUE(session.PreparePage(job));
            EXPECT_EQ(GetDpiX(*gear.Image()), choice == RescaleChoice::Rescale ? 157 : 150);
        }
        EXPECT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(session.RescaleAnswer(), choice == RescaleChoice::Rescale ? 1 : 2);
    }
}

TEST(CRecogSessionTest, SizeClassAndOrientationFromTheListsLargestPage) {
    const struct {
        double width, height;
        int sizeClass, landscape;
    } cases[] = {
        {8.5, 11, 0, 0}, {11, 8.5, 0, 1}, {8.27, 11.69, 1, 0},
        {8.5, 14, 2, 0}, {11, 17, 3, 0},  {0, 0, 0, 0},  // no page of the list has a usable resolution
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CScriptedQuestions questions;
        CRecogSession session(questions, c.width, c.height);
        CGear gear;
        const RasterImage image = Page(1700, 2200, 200, IMG_BILEVEL);
        ASSERT_EQ(gear.SetImage(&image), kGearOk);
        TRecogItem item{&gear, {}, 1};
        TRecogPageJob job;
        job.item = &item;
        ASSERT_TRUE(session.PreparePage(job));
        EXPECT_EQ(job.sizeClass, c.sizeClass);
        EXPECT_EQ(job.landscape, c.landscape);
        EXPECT_EQ(job.widthInches, c.width);
        EXPECT_EQ(job.heightInches, c.height);
    }
}

TEST(CRecogSessionTest, WithoutAPageNothingIsPreparedOrReleased) {
    CScriptedQuestions questions;
    CRecogSession session(questions, 8.5, 11);
    TRecogPageJob none;
    EXPECT_FALSE(session.PreparePage(none));
    EXPECT_FALSE(session.ReleasePage(none));
    CGear empty;
    TRecogItem item{&empty, {}, 1};
    TRecogPageJob job;
    job.item = &item;
    EXPECT_FALSE(session.PreparePage(job));
    EXPECT_FALSE(session.ReleasePage(job));

    CGear gear;
    const RasterImage image = Page(1700, 2200, 200, IMG_BILEVEL);
    ASSERT_EQ(gear.SetImage(&image), kGearOk);
    TRecogItem held{&gear, {}, 1};
    job.item = &held;
    ASSERT_TRUE(session.PreparePage(job));
    EXPECT_TRUE(session.ReleasePage(job));
    EXPECT_EQ(gear.Image(), nullptr);
    EXPECT_EQ(job.item, nullptr);
}

// A page in recognition form (paper set bits) with staff-like lines 3 rows thick, 20 rows apart, and a few
// uprights across them: a turn steps its lines, and a second turn of the stepped page would shear the steps.
RasterImage LinedPage() {
    RasterImage page = Page(1200, 900, 300, IMG_BILEVEL);
    for (int y = 0; y < 900; ++y) {
        std::uint8_t* row = GetImageRow(page, y);
        for (int x = 0; x < 1200; ++x) {
            const bool line = x >= 60 && x < 1140 && y >= 200 && y < 700 && (y - 200) % 20 < 3;
            const bool upright = x % 150 < 3 && y >= 200 && y < 683;
            const int bit = 0x80 >> (x % 8);
            row[x / 8] = static_cast<std::uint8_t>(line || upright ? row[x / 8] & ~bit : row[x / 8] | bit);
        }
    }
    return page;
}

// The rows in which two bilevel pages of one size differ.
int RowsApart(const RasterImage& a, const RasterImage& b) {
    int rows = 0;
    for (int y = 0; y < GetImageHeight(a); ++y) {
        const std::uint8_t* ra = GetImageRow(a, y);
        const std::uint8_t* rb = GetImageRow(b, y);
        for (int x = 0; x < GetImageWidth(a); ++x)
            if (((ra[x / 8] ^ rb[x / 8]) & (0x80 >> (x % 8))) != 0) {
                ++rows;
                break;
            }
    }
    return rows;
}

// However often a page is turned, it is turned once from the page as prepared, by all the turns together.
TEST(CRecogSessionTest, ATurnAfterATurnStartsFromThePreparedPage) {
    const struct {
        const char* name;
        std::vector<double> turns;
        double once;  // the single turn the turns amount to
    } cases[] = {
        {"measured, then finished by a finer turn", {3.46, 0.54}, 3.46 + 0.54},
        {"three turns", {-1.5, -1, 0.25}, -1.5 + -1 + 0.25},
        {"turned and turned back", {2.5, -2.5}, 0},
    };
    const RasterImage original = LinedPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedQuestions questions;
        CRecogSession session(questions, 4, 3);
        CGear turned;
        ASSERT_EQ(turned.SetImage(&original), kGearOk);
        TRecogItem item{&turned, {}, 1};
        TRecogPageJob job;
        job.item = &item;
        ASSERT_TRUE(session.PreparePage(job));
        for (const double degrees : c.turns)
            ASSERT_TRUE(session.RetryTurned(job, degrees));
        EXPECT_DOUBLE_EQ(job.turnedBy, c.once);

        CGear once;
        ASSERT_EQ(once.SetImage(&original), kGearOk);
        TRecogItem onceItem{&once, {}, 1};
        TRecogPageJob onceJob;
        onceJob.item = &onceItem;
        ASSERT_TRUE(session.PreparePage(onceJob));
        if (c.once != 0) {
            ASSERT_TRUE(session.RetryTurned(onceJob, c.once));
        }
        EXPECT_EQ(RowsApart(*turned.Image(), *once.Image()), 0);
        if (c.once != 0) {
            EXPECT_GT(RowsApart(*turned.Image(), original), 0) << "the page was turned";
        }

        EXPECT_TRUE(session.ReleasePage(job));
        EXPECT_EQ(job.prepared, nullptr);
    }
}

// A skewed first attempt turns the page by its table's skew, or, when that skew rests on one or two staves, by the
// staff-line skew measured on the whole page if every such stave shows that turn's drift to within three pixels:
// the same turn, measured finer than a whole-pixel drift over a stave piece allows. Three staves or more average
// their drifts' play out, and their skew stands; so does a skew whose turn levels the page's lines to within
// those three pixels of the measured one (the first case is a page turned by 1.5
// degrees whose only stave spans 1581 pixels and drifts 39 of the 41 pixels its turn makes there; turned by the
// table's 1.40 degrees it lost two of its five staves). The ys of a stave's end samples are read over windows of
// two sixths of an inch (50 pixels here) reaching inward, so the drift between them may span the samples'
// distance less one such window: the three-staff chords turned by 1.5 degrees show one stave piece 912 pixels
// long that drifts 20 pixels, 21.3 of the 23.9 its turn makes over its distance (turned by the piece's 1.25
// degrees, the page's lines stepped between two rows and a stave lost its first bar and its system). A stave
// whose lines do not drift alike (followed off its lower lines on the first attempt) measures no turn: it neither
// vouches for the table's skew nor against the measured one.
TEST(CRecogSessionTest, ASkewedPageIsTurnedByTheFinerOfTwoAgreeingMeasures) {
    auto stave = [](int leftX, int rightX, int drift) {
        TStaveEntry entry;
        entry.leftX = leftX;
        entry.rightX = rightX;
        entry.drift = drift;
        entry.sampleCount = 7;
        entry.samples[0].x = leftX;
        entry.samples[6].x = rightX - 1;
        return entry;
    };
    // The five lines of the first and the last sample, each line drifting by its own number of pixels.
    auto lines = [](TStaveEntry entry, std::array<int, 5> drifts) {
        for (std::size_t l = 0; l < drifts.size(); ++l) {
            entry.samples[0].y[l] = 361 + 21 * static_cast<int>(l);
            entry.samples[6].y[l] = entry.samples[0].y[l] + drifts[l];
        }
        entry.samples[0].lineCount = entry.samples[6].lineCount = 5;
        return entry;
    };
    const struct {
        const char* what;
        std::vector<TStaveEntry> staves;
        int skew;
        double measured;
        bool measuredTaken;
    } cases[] = {
        {"a stave piece, its drift two pixels short", {stave(58, 1640, -39)}, -41, 1.497, true},
        {"two staves agreeing", {stave(58, 2420, -62), stave(58, 1641, -42)}, -41, 1.497, true},
        {"five staves agreeing",
         {stave(58, 2420, -62), stave(58, 2420, -61), stave(58, 2420, -62), stave(58, 2420, -62), stave(58, 1641, -42)},
         -38,
         1.497,
         false},
        {"one stave four pixels off", {stave(58, 2420, -62), stave(58, 2420, -58)}, -39, 1.497, false},
        {"measured the other way", {stave(58, 1640, -39)}, -41, -1.497, false},
        {"not measured", {stave(58, 1640, -39)}, -41, 0, false},
        {"a measure far from the table's", {stave(58, 1640, -39)}, -41, 2.5, false},
        {"only level staves besides", {stave(58, 2420, 3)}, 0, 1.497, true},
        {"falling staves", {stave(58, 2420, 62)}, 36, -1.497, true},
        {"turns three pixels apart over the page", {stave(58, 2420, 62)}, 38, -1.53, false},
        {"a stave piece read inside its ends, a level piece beside it",
         {stave(604, 1517, 20), stave(1094, 1510, 0)},
         46,
         -1.503,
         true},
        {"a stave piece read inside its ends", {stave(571, 1465, 20)}, 45, -1.533, true},
        {"a stave piece drifting less than even its inner reach makes", {stave(604, 1517, 17)}, 54, -1.503, false},
        {"a stave piece drifting more than its whole reach makes", {stave(604, 1517, 28)}, 33, -1.503, false},
        // A page turned by 1.5 degrees whose one stave piece was followed off its lower lines: its top line drifts
        // 20 of the 23 pixels the measured turn makes over its samples, its bottom line not at all. Turned by the
        // table's 1.27 degrees the page's long stems leant by three pixels and a third of its notes were lost.
        {"a stave piece whose lines do not drift alike",
         {lines(stave(592, 1465, 20), {20, 20, 22, 9, 0})},
         45,
         -1.533,
         true},
        // A top line drifting 16 pixels is too little for the measured turn even read inside its ends: only its
        // lower lines, which do not follow it, make it no measure at all.
        {"a stave piece drifting too little, its lines not alike",
         {lines(stave(592, 1465, 16), {16, 16, 16, 5, 0})},
         45,
         -1.533,
         true},
        {"the same stave piece drifting alike", {lines(stave(592, 1465, 16), {16, 16, 16, 16, 16})}, 45, -1.533, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSystemTable table;
        table.count = static_cast<int>(c.staves.size());
        for (std::size_t i = 0; i < c.staves.size(); ++i)
            table.entries[i] = c.staves[i];
        table.skew = c.skew;
        const double tableTurn = c.skew == 0 ? 0 : -std::atan(1.0 / c.skew) * 57.29577950560105;
        EXPECT_DOUBLE_EQ(CRecogSession::TurnForSkew(table, c.measured, 2480, 50),
                         c.measuredTaken ? c.measured : tableTurn);
    }
}

}  // namespace
}  // namespace corv
