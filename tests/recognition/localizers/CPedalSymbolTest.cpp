// The pedal-mark verifiers on drawn boxes below a stave of spacing 20: the size window, the feature tolerance,
// the shape tests of the press mark and of the star, and the hand-over as pedal marks.

#include "recognition/localizers/CPedalSymbol.h"

#include "CRecordingHandOver.h"
#include "VerifierPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corv {
namespace {

using Lines = std::vector<std::string>;
using Draw = std::function<void(test::CVerifierPage&, const TRect32&)>;

// Press-mark shapes in a box `w` wide and 40 high (coordinates relative to the box).
void Fill(test::CVerifierPage& p, const TRect32& b, int left, int top, int right, int bottom) {
    p.bitmap.Fill(b.left + left, b.top + top, b.left + right, b.top + bottom);
}
// The stem over the whole height and a foot along the bottom.
void SolidPed(test::CVerifierPage& p, const TRect32& b) {
    Fill(p, b, 2, 0, 7, 40);
    Fill(p, b, 0, 36, b.right - b.left, 40);
}
// The stem with the letters joined to it, one gap and the low stop.
void PedWithStop(test::CVerifierPage& p, const TRect32& b) {
    Fill(p, b, 0, 4, 6, 40);
    Fill(p, b, 6, 20, 31, 40);
    Fill(p, b, 34, 31, b.right - b.left, 40);
}
// As above with the stop cut off by a second gap.
void PedWithTwoGaps(test::CVerifierPage& p, const TRect32& b) {
    Fill(p, b, 0, 4, 6, 40);
    Fill(p, b, 6, 20, 31, 40);
    Fill(p, b, 34, 31, 50, 40);
    Fill(p, b, 55, 36, b.right - b.left, 40);
}
// The d's upstroke at the right is the tallest column; the P's stem at the left reaches `stem` of its 40 rows, as
// in the music fonts, whose slanted P holds less ink than the d.
void PedWithStemOf(test::CVerifierPage& p, const TRect32& b, int stem) {
    Fill(p, b, 0, 40 - stem, 6, 40);
    Fill(p, b, 50, 0, 56, 40);
    Fill(p, b, 0, 36, b.right - b.left, 40);
}
void SlantedPed(test::CVerifierPage& p, const TRect32& b) {
    PedWithStemOf(p, b, 32);  // eight tenths of the upstroke
}
void ShortStemPed(test::CVerifierPage& p, const TRect32& b) {
    PedWithStemOf(p, b, 31);
}
// A short stem and a foot right of the middle: a white row crosses the box above the foot.
void OpenPed(test::CVerifierPage& p, const TRect32& b) {
    Fill(p, b, 2, 0, 7, 30);
    Fill(p, b, 30, 36, b.right - b.left, 40);
}

TEST(CPedalSymbolTest, ThePressMarkTests) {
    const struct {
        const char* name;
        int width;
        int top;
        Draw draw;
        int offset;  // added to the first invariant; the tolerance cases go below the references, away from the
                     // rows fitted to the engraver's font above them
        int answer;
    } cases[] = {
        {"a solid mark", 64, 320, SolidPed, 0, 0},
        {"2.9 spaces wide", 58, 320, SolidPed, 0, 0},
        {"3.9 spaces wide", 78, 320, SolidPed, 0, -1},
        {"at the tolerance", 64, 320, SolidPed, -45, 45},
        {"past the tolerance", 64, 320, SolidPed, -46, -1},
        {"above the stave", 64, 100, SolidPed, 0, -1},
        {"one gap before a low stop", 64, 320, PedWithStop, 0, 0},
        {"two gaps after the stem", 64, 320, PedWithTwoGaps, 0, -1},
        {"a white row above the foot", 64, 320, OpenPed, 0, -1},
        {"a stem eight tenths of the tallest column", 64, 320, SlantedPed, 0, 0},
        {"a stem below eight tenths of it", 64, 320, ShortStemPed, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        const TRect32 box{100, c.top, 100 + c.width, c.top + 40};
        c.draw(page, box);
        page.Build();
        CPedalPed ped(page.localizer);
        ped.SetStaves(&page.staves);
        EXPECT_EQ(ped.TestCandidate(box, 0, page.Features({278, 167, 25, 13, 0, 5}, box, c.offset)), c.answer);
    }
}

TEST(CPedalSymbolTest, TheStarTests) {
    const struct {
        const char* name;
        TRect32 box;
        std::vector<TRect32> ink;  // relative to the box
        int offset;                // below the references, away from the rows fitted to the music fonts above them
        int answer;
    } cases[] = {
        {"a cross with its bar at the middle", {300, 320, 330, 350}, {{10, 0, 20, 30}, {0, 11, 30, 19}}, 0, 0},
        {"at the tolerance", {300, 320, 330, 350}, {{10, 0, 20, 30}, {0, 11, 30, 19}}, -35, 35},
        {"past the tolerance", {300, 320, 330, 350}, {{10, 0, 20, 30}, {0, 11, 30, 19}}, -36, -1},
        {"a full row at the top as well",
         {300, 320, 330, 350},
         {{10, 0, 20, 30}, {0, 11, 30, 19}, {0, 0, 30, 1}},
         0,
         -1},
        {"a thin cross", {300, 320, 330, 350}, {{13, 0, 17, 30}, {0, 13, 30, 17}}, 0, -1},
        {"an arm longer than two spaces", {300, 320, 330, 370}, {{10, 0, 20, 50}, {0, 21, 30, 29}}, 0, -1},
        {"above the first stave", {300, 100, 330, 130}, {{10, 0, 20, 30}, {0, 11, 30, 19}}, 0, -1},
        {"too small", {300, 320, 312, 332}, {{0, 0, 12, 12}}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.Draw(c.box, c.ink);
        page.Build();
        CPedalStar star(page.localizer);
        star.SetStaves(&page.staves);
        EXPECT_EQ(star.TestCandidate(c.box, 0, page.Features({227, 8, 5, 2, 0, 0}, c.box, c.offset)), c.answer);
    }
}

TEST(CPedalSymbolTest, NoPageNoStaveOrABoxOffThePageIsNoMark) {
    test::CVerifierPage page;
    const TRect32 box{100, 320, 164, 360};
    SolidPed(page, box);
    CPedalPed ped(page.localizer);
    const TSymbolFeatures features = page.Features({278, 167, 25, 13, 0, 5}, box);
    ped.SetStaves(&page.staves);
    EXPECT_EQ(ped.TestCandidate(box, 0, features), -1) << "no page image";
    page.Build();
    EXPECT_EQ(ped.TestCandidate(box, 1, features), -1) << "no such stave";
    EXPECT_EQ(ped.TestCandidate({560, 320, 624, 360}, 0, features), -1) << "off the page";
    EXPECT_EQ(ped.TestCandidate(box, 0, features), 0);
}

TEST(CPedalSymbolTest, MarksGoOverStaveByStaveRightToLeft) {
    test::CVerifierPage page;
    CPedalPed ped(page.localizer);
    CPedalStar star(page.localizer);
    ped.AddBox(1, {100, 10, 160, 50});
    ped.AddBox(0, {100, 10, 160, 50});
    ped.AddBox(1, {300, 10, 360, 50});
    star.AddBox(0, {200, 10, 230, 40});
    test::CRecordingHandOver builder;
    ped.MakeScoreObjects(builder, 0);
    star.MakeScoreObjects(builder, 0);
    EXPECT_EQ(builder.lines, (Lines{"stave 0 0", "pedalmark 100,10,160,50 1", "stave 0 1", "pedalmark 300,10,360,50 1",
                                    "pedalmark 100,10,160,50 1", "stave 0 0", "pedalmark 200,10,230,40 0"}));
}

}  // namespace
}  // namespace corv
