// Volta brackets on drawn pages. The text recogniser is replaced by a reader that knows what each drawn blob says,
// so the tests look at which lines become voltas (their thickness, hooks, length, place between the staves) and
// which numbers are read under them, and at what is handed over.

#include "CRecordingHandOver.h"
#include "DrawnStaveFigures.h"
#include "TestPages.h"
#include "TextBlobs.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corv {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kTop0 = 300;  // the first stave's top line; spacing 20, so d = 20 and its bottom line at 380
constexpr int kTop1 = 600;  // the second stave's

using test::TBlob;

// A page of one or two staves.
struct CVoltaPage : test::CBlobPage {
    explicit CVoltaPage(int staveCount = 1) : CBlobPage(kWidth, kHeight) {
        staves.count = staveCount;
        for (int i = 0; i < staveCount; ++i) {
            const int top = i == 0 ? kTop0 : kTop1;
            test::DrawStave(bitmap, 100, 1500, top);
            staves.entries[static_cast<std::size_t>(i)] = test::StaveEntry(100, 1500, top);
        }
    }
    std::vector<TStaveFigures> Figures() const { return test::DrawnStaveFigures(staves); }
    // Reads the blobs whose centre lies in the box, left to right, and counts the boxes it was given.
    TTextLineReader Reader() {
        return [this](const CRleImage&, const TRect32& box) {
            ++reads;
            return test::ReadBlobsIn(blobs, box);
        };
    }

    TSystemTable staves;
    int reads = 0;
    std::optional<CRleImage> image;
};

// A volta's line from x0 to x1 with its top row at y, `thickness` rows thick, with hooks of `left` and `right`
// rows hanging down from its ends (0: none), 3 columns wide.
struct TVolta {
    int x0, x1, y, thickness, left, right;
};

void DrawVolta(CVoltaPage& page, const TVolta& v) {
    page.Fill({v.x0, v.y, v.x1, v.y + v.thickness});
    if (v.left > 0)
        page.Fill({v.x0, v.y, v.x0 + 3, v.y + v.left});
    if (v.right > 0)
        page.Fill({v.x1 - 3, v.y, v.x1, v.y + v.right});
}

// The page searched as the top-down scan of stave `stave` offers the volta's rows: every black run longer than a
// head width on each of its rows is tried.
struct CVoltaSearch {
    CVoltaSearch(CVoltaPage& page, const TVolta& v, int stave = 0) {
        page.image.emplace(test::BuildImage(page.bitmap));
        CLongSymbolLocalizer& search = localizer.LongSymbols();
        search.SetUpPage(*page.image, page.Figures());
        search.SelectStave(stave);
        search.SetLineReader(page.Reader());
        for (int row = v.y; row < v.y + std::max(1, v.thickness); ++row)
            for (int x = 0; x < kWidth;) {
                int start = 0;
                int end = 0;
                const int kind = page.image->GetRowRun(x, row, start, end);
                if (end <= x)
                    break;
                if (kind == kRunBlack && end - start > 24)
                    search.TryVolta({start, row, end, row});
                x = end;
            }
    }
    const std::vector<CEnding>& Endings() { return localizer.LongSymbols().Endings(); }
    CPageLocalizer localizer;
};

TEST(VoltaRecognitionTest, LinesWithHooksBecomeVoltas) {
    const struct {
        const char* name;
        TVolta volta;
        bool found;
        bool left, right;
    } cases[] = {
        {"hooks at both ends", {400, 800, 220, 3, 40, 40}, true, true, true},
        {"a left hook only: open at its end", {400, 800, 220, 3, 40, 0}, true, true, false},
        {"a right hook only", {400, 800, 220, 3, 0, 40}, true, false, true},
        {"a line two rows thick", {400, 800, 220, 2, 40, 40}, true, true, true},
        {"a line one row thick: nothing below it beside the hook", {400, 800, 220, 1, 40, 40}, false, false, false},
        {"hooks shorter than a staff space and a half do not count", {400, 800, 220, 3, 25, 25}, false, false, false},
        {"a left hook reaching the stave's top line", {400, 800, 220, 3, 85, 40}, false, false, false},
        {"shorter than five head widths", {400, 510, 220, 3, 40, 40}, false, false, false},
        {"a line as thick as a beam", {400, 800, 220, 8, 40, 40}, false, false, false},
        {"within a staff space of the stave", {400, 800, 285, 3, 10, 10}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVoltaPage page;
        DrawVolta(page, c.volta);
        CVoltaSearch search(page, c.volta);
        ASSERT_EQ(search.Endings().size(), c.found ? 1u : 0u);
        if (!c.found)
            continue;
        const CEnding& e = search.Endings()[0];
        EXPECT_EQ(e.stave, 0);
        EXPECT_EQ(e.leftHook, c.left);
        EXPECT_EQ(e.rightHook, c.right);
        EXPECT_EQ(e.box.left, c.volta.x0);
        EXPECT_EQ(e.box.right, c.volta.x1);
        EXPECT_EQ(e.box.top, c.volta.y);
        EXPECT_EQ(e.box.bottom, c.volta.y + std::max(c.volta.left, c.volta.right));
    }
}

TEST(VoltaRecognitionTest, NumbersUnderTheLineMakeTheMask) {
    const struct {
        const char* name;
        std::vector<TBlob> blobs;
        int numbers;
    } cases[] = {
        {"1.", {{{410, 230, 418, 248}, "1"}, {{420, 244, 423, 248}, "."}}, 1},
        {"1. and 2. under one bracket",
         {{{410, 230, 418, 248}, "1"}, {{420, 244, 423, 248}, "."}, {{426, 230, 436, 248}, "2"}},
         3},
        {"I and l read as 1", {{{410, 230, 418, 248}, "I"}, {{424, 230, 430, 248}, "l"}}, 1},
        {"a number two staff spaces right of the previous one is ignored",
         {{{410, 230, 418, 248}, "1"}, {{458, 230, 468, 248}, "2"}},
         1},
        {"letters and 9 are no ending numbers", {{{410, 230, 418, 248}, "B"}, {{422, 230, 430, 248}, "9"}}, 0},
        {"3 after a letter", {{{410, 230, 418, 248}, "x"}, {{422, 230, 432, 248}, "3"}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVoltaPage page;
        const TVolta v{400, 800, 220, 3, 40, 40};
        DrawVolta(page, v);
        for (const TBlob& b : c.blobs)
            page.Blob(b.rect, b.text);
        CVoltaSearch search(page, v);
        ASSERT_EQ(search.Endings().size(), 1u);
        EXPECT_EQ(search.Endings()[0].numbers, c.numbers);
    }
}

TEST(VoltaRecognitionTest, ARightHookAloneReadsNoNumbers) {
    CVoltaPage page;
    const TVolta v{400, 800, 220, 3, 0, 40};
    DrawVolta(page, v);
    page.Blob({410, 230, 418, 248}, "1");
    CVoltaSearch search(page, v);
    ASSERT_EQ(search.Endings().size(), 1u);
    EXPECT_EQ(search.Endings()[0].numbers, 0);
    EXPECT_EQ(page.reads, 0);
    test::CRecordingHandOver builder;
    search.localizer.LongSymbols().MakeScoreObjects(builder, 0);
    const std::vector<std::string> expected = {"stave 0 0", "ending 400,220,800,260 end 0"};
    EXPECT_EQ(builder.lines, expected);
}

TEST(VoltaRecognitionTest, ABracketBelowAStaveBelongsToTheNextOne) {
    // Between the two staves, searched from the first: the second stave's volta.
    {
        CVoltaPage page(2);
        const TVolta v{400, 800, 520, 3, 40, 40};
        DrawVolta(page, v);
        page.Blob({410, 530, 418, 548}, "2");
        CVoltaSearch search(page, v, 0);
        ASSERT_EQ(search.Endings().size(), 1u);
        EXPECT_EQ(search.Endings()[0].stave, 1);
        EXPECT_EQ(search.Endings()[0].numbers, 2);
        test::CRecordingHandOver builder;
        search.localizer.LongSymbols().MakeScoreObjects(builder, 0);
        const std::vector<std::string> expected = {"stave 0 1", "ending 400,520,800,560 start end 2"};
        EXPECT_EQ(builder.lines, expected);
    }
    // Below the last stave of the page: dropped.
    {
        CVoltaPage page(1);
        const TVolta v{400, 800, 420, 3, 40, 40};
        DrawVolta(page, v);
        CVoltaSearch search(page, v, 0);
        EXPECT_TRUE(search.Endings().empty());
    }
}

TEST(VoltaRecognitionTest, ABoxWithNoRowsAboveTheStaveReadsNoNumbers) {
    // Boxes ending on the stave's top line, or reaching into the stave, leave no text area: nothing is profiled
    // or read. Boxes reaching off the page are read on it.
    const struct {
        TRect32 box;
        int reads;
    } cases[] = {
        {{400, 299, 800, 300}, 0},
        {{400, 310, 800, 340}, 0},
        {{-50, 250, 20, 299}, 1},
        {{1580, 250, 1700, 290}, 1},
    };
    for (const auto& c : cases) {
        CVoltaPage page;
        page.Blob({410, 302, 418, 320}, "1");
        page.image.emplace(test::BuildImage(page.bitmap));
        CPageLocalizer localizer;
        CLongSymbolLocalizer& search = localizer.LongSymbols();
        search.SetUpPage(*page.image, page.Figures());
        search.SetLineReader(page.Reader());
        CEnding ending;
        ending.box = c.box;
        ending.leftHook = true;
        search.ReadVoltaNumbers(ending);
        EXPECT_EQ(ending.numbers, 0);
        EXPECT_EQ(page.reads, c.reads);
    }
}

TEST(VoltaRecognitionTest, AMeanLineThicknessCountsBlackColumnsUpToABeam) {
    CVoltaPage page;
    page.Fill({400, 220, 500, 223});  // 3 rows
    page.Fill({500, 220, 600, 240});  // 20 rows, counted as 8
    page.image.emplace(test::BuildImage(page.bitmap));
    CPageLocalizer localizer;
    CLongSymbolLocalizer& search = localizer.LongSymbols();
    search.SetUpPage(*page.image, page.Figures());
    const TStaveFigures f = page.Figures()[0];
    EXPECT_DOUBLE_EQ(search.MeanLineThickness(400, 220, 500, f), 3.0);
    EXPECT_DOUBLE_EQ(search.MeanLineThickness(400, 220, 600, f), 5.5);
    EXPECT_DOUBLE_EQ(search.MeanLineThickness(400, 230, 500, f), 0.0);
}

}  // namespace
}  // namespace corv
