// The rest manager: which rests it keeps, the augmentation dots it counts right of a rest on a drawn stave, and
// its hand-over through the page localizer.

#include "recognition/localizers/CLocMgrRest.h"

#include "CRecordingHandOver.h"
#include "TestPages.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

using Lines = std::vector<std::string>;

TEST(CLocMgrRestTest, AnOverlappingRestOfTheSameKindIsKeptOnce) {
    CPageLocalizer localizer;
    CLocMgrRest& rests = localizer.Rests();
    rests.AddRest(0, {100, 200, 120, 260}, 4);
    const struct {
        const char* name;
        TRect32 rect;
        int kind;
        bool kept;
    } cases[] = {
        {"same kind overlapping", {110, 250, 130, 280}, 4, false},
        {"other kind overlapping", {110, 250, 130, 280}, 5, true},
        {"same kind touching the edge only", {120, 200, 140, 260}, 4, true},
        {"same kind apart", {300, 200, 320, 260}, 4, true},
        {"same kind overlapping, though on another stave", {100, 200, 120, 260}, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = rests.GetCount();
        rests.AddRest(1, c.rect, c.kind);
        EXPECT_EQ(rests.GetCount(), before + (c.kept ? 1 : 0));
    }
}

// A stave at rows 200 .. 281 (spacing 20, lines 2 thick) and a quarter rest over columns 100 .. 111; dots 8
// pixels across sit in the space between the third and fourth line. With spacing 20 a dot is 4 to 14 pixels
// across, and the first window runs from column 118 to 135.
TEST(CLocMgrRestTest, DotsAreCountedWindowByWindowUpToThree) {
    const TRect32 rest{100, 215, 112, 275};
    const struct {
        const char* name;
        std::vector<TRect32> ink;
        int dots;
    } cases[] = {
        {"no dot", {}, 0},
        {"one dot", {{120, 246, 128, 254}}, 1},
        {"two dots", {{120, 246, 128, 254}, {134, 246, 142, 254}}, 2},
        {"four dots count three",
         {{120, 246, 128, 254}, {134, 246, 142, 254}, {148, 246, 156, 254}, {162, 246, 170, 254}},
         3},
        {"the first window empty, a dot further right", {{140, 246, 148, 254}}, 0},
        {"a head is too wide for a dot", {{120, 244, 138, 256}}, 0},
        {"ink joined to the rest", {{112, 246, 126, 254}}, 0},
        {"a dot above the window", {{120, 196, 128, 204}}, 0},
        // A round dot of a fine scan: its edge columns are too short for a dot, its middle columns are not.
        {"a round dot",
         {{120, 249, 121, 252}, {121, 247, 122, 254}, {122, 245, 130, 256}, {130, 247, 131, 254}, {131, 249, 132, 252}},
         1},
        {"a round dot joined to the rest",
         {{112, 249, 114, 252}, {114, 247, 115, 254}, {115, 245, 123, 256}, {123, 247, 124, 254}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(400, 400);
        test::DrawStave(page, 50, 350, 200);
        page.Fill(rest.left, rest.top, rest.right, rest.bottom);
        for (const TRect32& r : c.ink)
            page.Fill(r.left, r.top, r.right, r.bottom);
        const CRleImage image = test::BuildImage(page);
        EXPECT_EQ(CLocMgrRest::CountDots(image, rest, 20), c.dots);
    }
}

TEST(CLocMgrRestTest, RestsGoOverWithTheirDotsAfterTheStems) {
    test::CTestBitmap page(400, 400);
    test::DrawStave(page, 50, 350, 200);
    page.Fill(100, 215, 112, 275);
    page.Fill(120, 246, 128, 254);
    page.Fill(250, 240, 270, 250);  // a half rest, no dot
    const CRleImage image = test::BuildImage(page);
    const TStaveEntry entry = test::StaveEntry(50, 350, 200);
    TRleBitmapDesc desc;
    desc.width = 400;
    desc.height = 400;

    CPageLocalizer localizer;
    localizer.SetStaveGeometry(0, entry, desc, 20, 18);
    localizer.Rests().AddRest(0, {100, 215, 112, 275}, 4);
    localizer.Rests().AddRest(0, {250, 240, 270, 250}, 3);
    localizer.Rests().AddRest(1, {100, 415, 112, 475}, 4);  // a stave without parameters: no dots
    localizer.Jumps().AddCharData(0, {1, 1, 2, 2}, 'S');

    test::CRecordingHandOver withoutImage;
    localizer.MakeScoreObjects(withoutImage, 0);
    EXPECT_EQ(withoutImage.lines, (Lines{"stave 0 0", "rest 250 250,240,270,250 3 0", "rest 100 100,215,112,275 4 0",
                                         "stave 0 1", "rest 100 100,415,112,475 4 0", "stave 0 0", "jump 1,1,2,2 6"}));

    localizer.SetPageImage(&image);
    test::CRecordingHandOver builder;
    localizer.MakeScoreObjects(builder, 0);
    EXPECT_EQ(builder.lines, (Lines{"stave 0 0", "rest 250 250,240,270,250 3 0", "rest 100 100,215,112,275 4 1",
                                    "stave 0 1", "rest 100 100,415,112,475 4 0", "stave 0 0", "jump 1,1,2,2 6"}));
    localizer.Clear();
    EXPECT_TRUE(localizer.IsClear());
    EXPECT_EQ(localizer.PageImage(), nullptr);
}

}  // namespace
}  // namespace corv
