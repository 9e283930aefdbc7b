// Pedal lines drawn under a stave: the recogniser takes a thin line with a stroke rising at each end (or running
// off the stave), reads each notch as a step, and refuses plain lines and lines on the stave.

#include "ArcDrawing.h"
#include "COneStavePage.h"
#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CPedalLineAnalyser.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corv {
namespace {

// The page with the pedal-line analyser over its stave; `Plot` inks pixels inside the page.
struct CPedalPage : test::CStaveParamsPage {
    test::TPlot Plot() {
        return [this](int x, int y) {
            if (x >= 0 && x < 600 && y >= 0 && y < 600)
                bitmap.Set(x, y, true);
        };
    }
    bool Test(const TRect32& rect) {
        image.emplace(test::BuildImage(bitmap));
        analyser.emplace(*image, params);
        return analyser->Test(rect);
    }
    std::optional<CPedalLineAnalyser> analyser;
};

TEST(PedalLineRecognitionTest, BracketsUnderTheStaveAreTakenWithTheirNotches) {
    const struct {
        const char* name;
        int bottom;  // the line's bottom row
        int right;   // the line's last column
        bool leftEnd, rightEnd;
        std::vector<int> notches;
        bool taken;
    } cases[] = {
        {"a bracket", 330, 400, true, true, {}, true},
        {"a bracket notched once", 330, 400, true, true, {250}, true},
        {"a bracket notched twice", 330, 460, true, true, {200, 330}, true},
        {"a line running off the stave's end", 330, 550, true, false, {300}, true},
        {"a plain line", 330, 400, false, false, {}, false},
        {"a line with one end stroke", 330, 400, true, false, {}, false},
        {"a bracket on the stave", 262, 400, true, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPedalPage page;
        test::DrawPedalBracket(page.Plot(), 100, c.right, c.bottom, c.notches, c.leftEnd, c.rightEnd);
        // The search offers the piece of the line right of the last notch, its bottom row at the seed's row.
        const int from = c.notches.empty() ? 100 : c.notches.back() + 11;
        const TRect32 rect{from + 4, c.bottom - 20, c.right - 5, c.bottom};
        ASSERT_EQ(page.Test(rect), c.taken);
        if (!c.taken)
            continue;
        const CPedalLineAnalyser& analyser = *page.analyser;
        EXPECT_NEAR(analyser.LineBox().left, 100, 1);
        EXPECT_NEAR(analyser.LineBox().right, c.right, 1);
        EXPECT_EQ(analyser.LineBox().bottom, c.bottom);
        EXPECT_LE(analyser.LineBox().top, c.bottom - 20) << "the end strokes belong to the line";
        ASSERT_EQ(analyser.Steps().size(), c.notches.size());
        for (std::size_t k = 0; k < c.notches.size(); ++k)
            EXPECT_NEAR(analyser.Steps()[k], c.notches[k], 3);
    }
}

}  // namespace
}  // namespace corv
