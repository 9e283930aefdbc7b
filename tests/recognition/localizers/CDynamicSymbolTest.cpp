// The dynamics verifiers on drawn boxes below a stave of spacing 20: size windows, tolerances, the shape tests
// of f and ff, the marks that are never accepted, and the hand-over with the score's dynamic kinds.

#include "recognition/localizers/CDynamicSymbol.h"

#include "CRecordingHandOver.h"
#include "VerifierPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

using Lines = std::vector<std::string>;

constexpr CSymbol::TReferences kForte{297, 259, 23, 24, 0, 12};
constexpr CSymbol::TReferences kFortissimo{265, 156, 11, 12, 0, 4};

TEST(CDynamicSymbolTest, TheForteTests) {
    const struct {
        const char* name;
        TRect32 box;
        TRect32 stem;       // drawn besides the band unless empty
        int emptyRow = -1;  // a row cleared after drawing, relative to the box
        int offset = 0;
        int answer = 0;
    } cases[] = {
        {"a slanted stroke", {100, 320, 130, 370}, {}, -1, 0, 0},
        {"at the tolerance", {100, 320, 130, 370}, {}, -1, 50, 50},
        {"past the tolerance", {100, 320, 130, 370}, {}, -1, 51, -1},
        {"a column black over the whole height", {100, 320, 130, 370}, {100, 320, 103, 370}, -1, 0, -1},
        {"an empty row", {100, 320, 130, 370}, {}, 25, 0, -1},
        {"as wide as one and a half heights", {100, 320, 160, 360}, {}, -1, 0, -1},
        {"lower than two spaces", {100, 320, 130, 359}, {}, -1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.DrawBand(c.box, 12);
        if (c.stem.right > c.stem.left)
            page.bitmap.Fill(c.stem.left, c.stem.top, c.stem.right, c.stem.bottom);
        if (c.emptyRow >= 0)
            page.bitmap.Fill(c.box.left, c.box.top + c.emptyRow, c.box.right, c.box.top + c.emptyRow + 1, false);
        page.Build();
        CDynamicF forte(page.localizer);
        forte.SetStaves(&page.staves);
        EXPECT_EQ(forte.TestCandidate(c.box, 0, page.Features(kForte, c.box, c.offset)), c.answer);
    }
}

TEST(CDynamicSymbolTest, TheFortissimoTestsAndItsTwoReferenceSets) {
    const TRect32 box{100, 320, 160, 370};
    const struct {
        const char* name;
        CSymbol::TReferences features;
        int emptyColumn;
        int answer;
    } cases[] = {
        {"the first set", kFortissimo, -1, 0},
        {"the second set", CDynamicFF::kSecondReferences, -1, 0},
        {"25 off the first set", {290, 156, 11, 12, 0, 4}, -1, 25},
        {"26 off the first set, far from the second", {291, 156, 11, 12, 0, 4}, -1, -1},
        {"an empty column", kFortissimo, 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CVerifierPage page;
        page.DrawBand(box, 16);
        if (c.emptyColumn >= 0)
            page.bitmap.Fill(box.left + c.emptyColumn, box.top, box.left + c.emptyColumn + 1, box.bottom, false);
        page.Build();
        CDynamicFF ff(page.localizer);
        ff.SetStaves(&page.staves);
        EXPECT_EQ(ff.TestCandidate(box, 0, page.Features(c.features, box)), c.answer);
    }
}

TEST(CDynamicSymbolTest, SforzandoBySizeAndFeaturesAndTheMarksNeverAccepted) {
    test::CVerifierPage page;
    const TRect32 box{100, 320, 160, 380};
    page.bitmap.Fill(box.left, box.top, box.right, box.bottom);
    page.Build();
    CDynamicSFZ sfz(page.localizer);
    sfz.SetStaves(&page.staves);
    const CSymbol::TReferences refs{285, 158, 34, 11, 0, 2};
    EXPECT_EQ(sfz.TestCandidate(box, 0, page.Features(refs, box, 20)), 20);
    EXPECT_EQ(sfz.TestCandidate(box, 0, page.Features(refs, box, 21)), -1);
    EXPECT_EQ(sfz.TestCandidate({100, 320, 155, 380}, 0, page.Features(refs, box)), -1) << "under 2.8 spaces wide";

    CDynamicPPPP pppp(page.localizer);
    CDynamicPPP ppp(page.localizer);
    CDynamicFFF fff(page.localizer);
    CDynamicFFFF ffff(page.localizer);
    for (CDynamicSymbol* never : std::initializer_list<CDynamicSymbol*>{&pppp, &ppp, &fff, &ffff}) {
        never->SetStaves(&page.staves);
        EXPECT_EQ(never->TestCandidate(box, 0, page.Features({}, box)), -1);
    }
}

TEST(CDynamicSymbolTest, KindCodesBecomeTheScoresDynamicKinds) {
    const struct {
        int code;
        int kind;
    } cases[] = {{16508, 3},  {16509, 4},  {16510, 5},  {16511, 6},  {16512, 7}, {16513, 8}, {16514, 9},
                 {16515, 10}, {16554, 13}, {16555, 14}, {16558, 15}, {16516, 5}, {0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CDynamicSymbol::DynamicKindFor(c.code), c.kind);
    }
    test::CVerifierPage page;
    CDynamicFF ff(page.localizer);
    test::CRecordingHandOver builder;
    ff.MakeScoreObjects(builder, 0);
    EXPECT_TRUE(builder.lines.empty());
    ff.AddBox(2, {100, 10, 160, 60});
    ff.AddBox(0, {100, 10, 160, 60});
    ff.AddBox(2, {300, 10, 360, 60});
    ff.MakeScoreObjects(builder, 0);
    EXPECT_EQ(builder.lines, (Lines{"stave 0 0", "dynamic 100,10,160,60 9", "stave 0 2", "dynamic 300,10,360,60 9",
                                    "dynamic 100,10,160,60 9"}));
}

}  // namespace
}  // namespace corv
