// The octave-line search on drawn pages: which marks are dashes, which dash rows become lines by the text before
// them, where the hook points, and which of the lines found twice or over the stave stay.

#include "../driver/TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/COctaveLineLocalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

constexpr int kSpace = 20;  // d and s

// Answers every text rectangle with the given texts, one line each, standing left of the row's first dash (which
// lies 6 s right of the rectangle's left edge and 3 s below its top).
class CTextScript {
public:
    explicit CTextScript(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    TTextLineReader Reader() {
        return [this](const CRleImage&, const TRect32& r) {
            ++reads;
            std::vector<TTextResult> results;
            int line = 1;
            for (const std::string& t : m_texts) {
                TTextResult result;
                result.text = t;
                result.left = r.left + 6 * kSpace - 30;
                result.right = result.left + 14;
                result.top = r.top + 3 * kSpace - 10 + 20 * (line - 1);
                result.bottom = result.top + 18;
                result.line = line++;
                result.state = kTextAccepted;
                results.push_back(result);
            }
            return results;
        };
    }
    int reads = 0;

private:
    std::vector<std::string> m_texts;
};

struct TOctavePage {
    test::CTestBitmap bitmap{1600, 800};
    CRleImage image;
    TSystemTable staves;

    explicit TOctavePage(std::vector<int> tops = {300}) {
        bitmap.dpi = 300;
        staves.count = static_cast<int>(tops.size());
        for (std::size_t i = 0; i < tops.size(); ++i) {
            test::DrawStave(bitmap, 100, 1500, tops[i], kSpace, 2);
            staves.entries[i] = test::StaveEntry(100, 1500, tops[i]);
        }
    }
    // `count` dashes 12 wide and 2 high from x, `gap` apart, at row y.
    void Dashes(int x, int y, int count, int gap = 30, int width = 12, int height = 2) {
        for (int k = 0; k < count; ++k)
            bitmap.Fill(x + k * (width + gap), y, x + k * (width + gap) + width, y + height);
    }
    const CRleImage& Image() {
        image = test::BuildImage(bitmap);
        return image;
    }
};

TEST(COctaveLineLocalizerTest, DashesAndTheRowsTheyMake) {
    const struct {
        const char* what;
        int count;
        int gap;
        int height;
        std::size_t lines;
    } cases[] = {
        {"one dash is no row", 1, 30, 2, 0},
        {"two similar dashes 1.5 d apart", 2, 30, 2, 1},
        {"a long row of dashes", 12, 30, 2, 1},
        {"marks d / 2 + 1 tall are no dashes", 5, 30, kSpace / 2 + 1, 0},
        {"marks just under d / 2 + 1 tall are", 5, 30, kSpace / 2, 1},
        {"marks more than 2 d apart", 4, 2 * kSpace + 1, 2, 0},
    };
    for (const auto& c : cases) {
        TOctavePage page;
        page.Dashes(400, 240, c.count, c.gap, 12, c.height);
        CTextScript script({"8"});
        COctaveLineLocalizer localizer(script.Reader());
        localizer.Run(page.Image(), page.staves);
        EXPECT_EQ(localizer.Lines().size(), c.lines) << c.what;
    }
}

TEST(COctaveLineLocalizerTest, TheTextBeforeTheRowDecides) {
    const struct {
        std::vector<std::string> texts;
        bool line;
    } cases[] = {
        {{"8"}, true},  {{"8va"}, true}, {{"g"}, true}, {{"x", "8"}, true},
        {{"a"}, false}, {{}, false},     {{""}, false}, {{"B"}, false},
    };
    for (const auto& c : cases) {
        TOctavePage page;
        page.Dashes(400, 240, 6);
        CTextScript script(c.texts);
        COctaveLineLocalizer localizer(script.Reader());
        localizer.Run(page.Image(), page.staves);
        ASSERT_EQ(localizer.Lines().size(), c.line ? 1U : 0U) << ::testing::PrintToString(c.texts);
        EXPECT_EQ(script.reads, 1);
        if (!c.line)
            continue;
        const COctaveLine& line = localizer.Lines()[0];
        EXPECT_EQ(line.stave, 0);
        EXPECT_EQ(line.dashes.size(), 6U);
        EXPECT_EQ(line.rect.left, 370);
        EXPECT_EQ(line.rect.right, 400 + 5 * 42 + 12 - kSpace);
        EXPECT_TRUE(localizer.IntersectsLine({380, 230, 390, 270}));
        EXPECT_FALSE(localizer.IntersectsLine({1000, 230, 1010, 270}));
    }
}

TEST(COctaveLineLocalizerTest, WhereTheHookPoints) {
    const struct {
        const char* what;
        int hookTop;
        int hookBottom;
        int side;
    } cases[] = {
        {"no hook", 0, 0, 0},
        {"hooked downwards", 242, 262, 1},
        {"hooked upwards", 220, 240, -1},
    };
    for (const auto& c : cases) {
        TOctavePage page;
        page.Dashes(400, 240, 6);
        const int right = 400 + 5 * 42 + 12;
        if (c.hookBottom > c.hookTop)
            page.bitmap.Fill(right - 2, c.hookTop, right, c.hookBottom);
        CTextScript script({"8"});
        COctaveLineLocalizer localizer(script.Reader());
        localizer.SetStave(page.Image(), page.staves, 0);
        COctaveLine line;
        for (int k = 0; k < 6; ++k)
            line.dashes.push_back({400 + 42 * k, 240, 412 + 42 * k, 242});
        EXPECT_EQ(localizer.FindHookSide(line), c.side) << c.what;
    }
}

TEST(COctaveLineLocalizerTest, ALineFoundTwiceStaysWithTheNearerStave) {
    // Two staves of different systems: the space between them is the lower region of the first and the upper one
    // of the second; the row lies nearer the first.
    TOctavePage page({100, 400});
    page.Dashes(400, 250, 6);
    CTextScript script({"8"});
    COctaveLineLocalizer localizer(script.Reader());
    localizer.Run(page.Image(), page.staves);
    EXPECT_EQ(script.reads, 2);
    ASSERT_EQ(localizer.Lines().size(), 1U);
    EXPECT_EQ(localizer.Lines()[0].stave, 0);
}

TEST(COctaveLineLocalizerTest, AHookPointingIntoTheStaveRemovesALineOverIt) {
    // The text reaches down past the top line (300) and the hook points down into the stave: the line lies partly
    // over the stave.
    TOctavePage page;
    page.Dashes(400, 294, 6);
    const int right = 400 + 5 * 42 + 12;
    page.bitmap.Fill(right + 2, 296, right + 4, 316);
    CTextScript script({"8"});
    COctaveLineLocalizer localizer(script.Reader());
    localizer.Run(page.Image(), page.staves);
    EXPECT_EQ(script.reads, 1);
    EXPECT_TRUE(localizer.Lines().empty());
}

}  // namespace
}  // namespace corv
