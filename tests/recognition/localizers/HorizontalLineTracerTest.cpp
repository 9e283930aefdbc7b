// The horizontal line tracer on drawn lines under a stave: the share of four spacings a thin line covers, the
// stave it must lie below, and the end strokes that make a line with ends.

#include "COneStavePage.h"
#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CHorizontalLineTracer.h"

#include <gtest/gtest.h>

#include <optional>

namespace corv {
namespace {

// The page with the tracer over its stave.
struct CTracerPage : test::CStaveParamsPage {
    // Draw on the bitmap before calling this: the image is built from the bitmap as it stands
    // here, and the tracer is initialised on that image.
    CHorizontalLineTracer& Build() {
        image.emplace(test::BuildImage(bitmap));
        tracer.Init(*image, params);
        return tracer;
    }
    CHorizontalLineTracer tracer;
};

TEST(HorizontalLineTracerTest, AThinLineScoresItsShareOfFourSpacings) {
    const struct {
        const char* name;
        int length;
        int thickness;
        bool below;  // under the stave rather than on it
        // Length over four spacings of 20 pixels, at most 1: 40 / 80 gives 0.5, and 160 / 80 is
        // held at 1.
        double score;
        bool shortLine;
    } cases[] = {
        {"exactly four spacings", 80, 3, true, 1, true},
        {"eight spacings: capped", 160, 3, true, 1, true},
        {"two spacings", 40, 3, true, 0.5, true},
        {"a fifth of four spacings", 16, 3, true, 0.2, false},
        {"too thick to be a thin line", 80, 8, true, 0, false},
        {"in the stave", 80, 3, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTracerPage page;
        const int top = c.below ? 330 : 250;
        page.bitmap.Fill(200, top, 200 + c.length, top + c.thickness);
        CHorizontalLineTracer& tracer = page.Build();
        // Fill leaves out its right and bottom edge while the rectangle includes them: length 80
        // inks columns 200 to 279.
        const TRect32 rect{200, top, 200 + c.length - 1, top + c.thickness - 1};
        EXPECT_EQ(tracer.TestShortLine(rect), c.shortLine);
        // On the stave the refusal is all that is checked; the row's score is not compared.
        if (!c.below)
            continue;
        EXPECT_EQ(tracer.Tolerance(), 5);
        // MeasureLine takes no rectangle, so TestShortLine must run first, even where it answers
        // false.
        EXPECT_DOUBLE_EQ(tracer.MeasureLine(), c.score);
        EXPECT_EQ(tracer.LineBox().left, 200);
        // The cap applies to the score alone: the line of 160 still reaches column 359.
        EXPECT_EQ(tracer.LineBox().right, 200 + c.length - 1);
    }
}

TEST(HorizontalLineTracerTest, AnEndStrokeMakesALineWithEnds) {
    const struct {
        const char* name;
        bool stroke;
        int rightCode;
        bool withEnds;
    } cases[] = {
        {"a plain line", false, CHorizontalLineTracer::kEndPlain, false},
        {"a stroke rising from the line's top past its right end", true, CHorizontalLineTracer::kEndStroke, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTracerPage page;
        page.bitmap.Fill(100, 330, 260, 333);
        // The stroke starts in the column after the line's last, 259, and shares only row 330 with
        // it.
        if (c.stroke)
            page.bitmap.Fill(260, 312, 263, 331);
        CHorizontalLineTracer& tracer = page.Build();
        // The rectangle covers the line alone, so the stroke has to be found from the image.
        const TRect32 rect{100, 330, 259, 332};
        ASSERT_TRUE(tracer.TestLine(rect, true, true));
        EXPECT_EQ(tracer.LeftEnd(), CHorizontalLineTracer::kEndPlain);
        EXPECT_EQ(tracer.RightEnd(), c.rightCode);
        // One stroked end is enough; the left one stays plain.
        EXPECT_EQ(tracer.TestLineWithEnds(rect), c.withEnds);
        if (c.stroke) {
            EXPECT_EQ(tracer.LineBox().top, 312) << "the stroke raises the line's top";
        }
        EXPECT_TRUE(tracer.Gaps().empty());
    }
}

}  // namespace
}  // namespace corv
