// The ossia search of one bar region (CPageLocalizer::FindOssia) and the ossia pass over a page's staves
// (CSignStage::FindOssias) on drawn pages at 300 dpi: staves with line spacing 20 and small five-line staves above
// them.

#include "TestPages.h"
#include "recognition/driver/ISignStage.h"
#include "recognition/driver/TBarlineTable.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corv {
namespace {

constexpr int kUnit = 4;

// Lines two pixels thick over [left, right), the first at `top`, each next one `spacing` further down.
void DrawLines(test::CTestBitmap& page, int left, int right, int top, const std::vector<int>& spacings) {
    int y = top;
    page.Fill(left, y, right, y + 2);
    for (int spacing : spacings) {
        y += spacing;
        page.Fill(left, y, right, y + 2);
    }
}

// The zone above the second bar of a stave whose top line lies at row 400, as the pass gives it (rows 240 up to
// 370 here, so that the stave's own top line stays out of the region once it is lowered by a spacing).
TRleRect BarRegion(int left = 708, int right = 1492) {
    return {static_cast<std::int16_t>(left), 240, static_cast<std::int16_t>(right), 370};
}

// A page with a stave whose top line lies at row 400 over [100, 1500) and a small stave's lines above it over
// [left, 1490) from row 300; `table` holds the stave's entry (and a stave above it at row 100 with `above`).
struct CBarPage {
    CBarPage(const std::vector<int>& spacings, int left = 710, bool above = false) : bitmap(1600, 700) {
        if (above) {
            test::DrawStave(bitmap, 100, 1500, 100, 20, 2);
            table.entries[table.count++] = test::StaveEntry(100, 1500, 100);
        }
        test::DrawStave(bitmap, 100, 1500, 400, 20, 2);
        table.entries[table.count++] = test::StaveEntry(100, 1500, 400);
        DrawLines(bitmap, left, 1490, 300, spacings);
        image = test::BuildImage(bitmap);
    }

    // FindOssia in `region` above the stave at `stave`.
    int Find(TRleRect region, int stave, bool insert = true) {
        return CPageLocalizer::FindOssia(image, profile, region, stave, end, table, insert);
    }

    test::CTestBitmap bitmap;
    CRleImage image;
    TSystemTable table;
    std::vector<int> profile;
    std::int16_t end = 0;
};

const std::vector<int> kEven = {13, 13, 13, 13};

struct TFindCase {
    const char* name;
    std::vector<int> spacings;  // of the small stave's lines, top first
    TRleRect region;
    bool found;
};

TEST(OssiaTest, FiveEvenlySpacedRowsAcrossMostOfTheRegionAreAnOssia) {
    const TFindCase cases[] = {
        {"five evenly spaced rows", kEven, BarRegion(), true},
        {"four evenly spaced rows", {13, 13, 13}, BarRegion(), false},
        {"spacings 10, 10, 12, 10 (each within a fifth of the one before)", {10, 10, 12, 10}, BarRegion(), true},
        {"spacings 10, 10, 13 (13 differs from 10 by more than a fifth)", {10, 10, 13, 10}, BarRegion(), false},
        {"a region just narrower than 5 spacings / 0.7", kEven, BarRegion(708, 848), false},
        {"a region just wider than 5 spacings / 0.7", kEven, BarRegion(708, 851), true},
    };
    for (const TFindCase& c : cases) {
        CBarPage page(c.spacings);
        EXPECT_EQ(page.Find(c.region, 0), c.found ? 1 : 0) << c.name;
        EXPECT_EQ(page.table.count, c.found ? 2 : 1) << c.name;
    }
}

// The ossia is inserted in front of its stave with the extent its lines have (grown sideways over their ink), its
// own spacing and two samples of its five lines; the stave keeps its place in the page, one entry further on.
TEST(OssiaTest, AnInsertedOssiaStandsBeforeItsStaveWithItsOwnLines) {
    CBarPage page(kEven, 600, true);
    ASSERT_EQ(page.Find(BarRegion(), 1), 1);

    const TSystemTable& table = page.table;
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.entries[0].ossia, 0);
    EXPECT_EQ(table.entries[0].samples[0].y[0], 100);
    const TStaveEntry& ossia = table.entries[1];
    const TStaveEntry& main = table.entries[2];
    EXPECT_EQ(ossia.ossia, 1);
    EXPECT_EQ(ossia.ossiaFlags, kOssiaStave);
    EXPECT_EQ(ossia.partialStave, 1);
    EXPECT_EQ(ossia.leftX, 600);
    EXPECT_EQ(ossia.rightX, 1492);
    EXPECT_EQ(page.end, 1492);
    EXPECT_EQ(ossia.spacing, 13);
    ASSERT_EQ(ossia.sampleCount, 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(ossia.samples[s].x, s == 0 ? 600 : 1492);
        ASSERT_EQ(ossia.samples[s].lineCount, 5);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(ossia.samples[s].y[k], 300 + 13 * k) << "sample " << s << " line " << k;
    }
    EXPECT_EQ(main.ossia, 0);
    EXPECT_EQ(main.ossiaFlags, kHasOssia);
    EXPECT_EQ(main.samples[0].y[0], 400);
}

TEST(OssiaTest, AStaveThatHasAnOssiaAlreadyPassesItsFlagToTheNewOne) {
    CBarPage page(kEven);
    page.table.entries[0].ossiaFlags = kHasOssia;
    ASSERT_EQ(page.Find(BarRegion(), 0), 1);
    EXPECT_EQ(page.table.entries[0].ossiaFlags, kOssiaStave | kHasOssia);
    EXPECT_EQ(page.table.entries[1].ossiaFlags, kHasOssia);
}

// A table of 36 staves takes no more: the ossia is refused and nothing of the table changes; its right edge is
// still given, so that the pass goes on right of it.
TEST(OssiaTest, AFullTableRefusesTheOssiaWithoutWritingPastIt) {
    CBarPage page(kEven);
    TSystemTable& table = page.table;
    while (table.count < kMaxStaves)
        table.entries[table.count++] = test::StaveEntry(100, 1500, 400);
    table.entries[kMaxStaves - 1].leftX = 123;
    EXPECT_EQ(page.Find(BarRegion(), 0), CPageLocalizer::kOssiaRefused);
    EXPECT_EQ(table.count, kMaxStaves);
    EXPECT_EQ(page.end, 1492);
    for (int i = 0; i < kMaxStaves; ++i)
        EXPECT_EQ(table.entries[i].ossia, 0) << i;
    EXPECT_EQ(table.entries[0].ossiaFlags, 0);
    EXPECT_EQ(table.entries[kMaxStaves - 1].leftX, 123);
}

// Without the insert flag the ossia is appended at the end of the table, carrying both ossia flags.
TEST(OssiaTest, WithoutInsertingTheOssiaIsAppended) {
    CBarPage page(kEven);
    ASSERT_EQ(page.Find(BarRegion(), 0, false), 1);
    ASSERT_EQ(page.table.count, 2);
    EXPECT_EQ(page.table.entries[0].ossia, 0);
    EXPECT_EQ(page.table.entries[1].ossia, 1);
    EXPECT_EQ(page.table.entries[1].ossiaFlags, kOssiaStave | kHasOssia);
}

// ---- The pass over a page ----

// Two staves with top lines at rows 250 and 550 over [100, 1500), each with an opening barline and barlines at
// 796 and 1496 in its block (nothing of them drawn: the pass reads the blocks).
struct COssiaPage {
    COssiaPage()
        : bitmap(1600, 800), barlines(std::make_unique<TBarlineTable>()), space(std::make_unique<TBarlineTable>()) {
        test::DrawStave(bitmap, 100, 1500, 250, 20, 2);
        test::DrawStave(bitmap, 100, 1500, 550, 20, 2);
        table.entries[table.count++] = test::StaveEntry(100, 1500, 250);
        table.entries[table.count++] = test::StaveEntry(100, 1500, 550);
        for (int i = 0; i < kMaxStaves; ++i)
            SetBarlines(i, {{100, 104}, {796, 800}, {1496, 1500}});
    }

    void SetBarlines(int block, const std::vector<std::pair<int, int>>& xs) {
        TBarlineBlock& b = (*barlines)[block];
        b = TBarlineBlock{};
        for (std::size_t k = 0; k < xs.size(); ++k) {
            b[static_cast<int>(k) + 1] = {static_cast<std::int16_t>(xs[k].first), 0,
                                          static_cast<std::int16_t>(xs[k].second), 0, kBarlineThin};
        }
        b.SetNextFree(static_cast<int>(xs.size()) + 1);
        b.SetFirstBarline(xs.empty() ? 0 : 1);
    }

    // Runs the pass with the Ossias option as given.
    void Run(bool ossias) {
        image = test::BuildImage(bitmap);
        TSignStagePage page{image, table, *barlines, *space, bitmap.desc, kUnit, nullptr, warnings, nullptr};
        CSignStage stage;
        stage.SetOssias(ossias);
        stage.FindOssias(page);
    }

    int OssiaEntries() const {
        int n = 0;
        for (int i = 0; i < table.count; ++i)
            n += table.entries[i].ossia;
        return n;
    }

    test::CTestBitmap bitmap;
    CRleImage image;
    TSystemTable table;
    std::unique_ptr<TBarlineTable> barlines;
    std::unique_ptr<TBarlineTable> space;
    std::vector<std::string> warnings;
};

TEST(OssiaTest, WithTheOptionOffThePassFindsNothing) {
    COssiaPage page;
    DrawLines(page.bitmap, 810, 1490, 440, kEven);
    page.Run(false);
    EXPECT_EQ(page.table.count, 2);
    EXPECT_EQ(page.OssiaEntries(), 0);
}

// An ossia over both bars of the first stave is found once, in its first bar; after it the walk goes on with the
// stave that followed it and finds the second stave's one-bar ossia.
TEST(OssiaTest, ThePassFindsEachOssiaOnceAndGoesOnAfterAnInsertion) {
    COssiaPage page;
    DrawLines(page.bitmap, 110, 1490, 150, kEven);
    DrawLines(page.bitmap, 810, 1490, 440, kEven);
    page.Run(true);
    ASSERT_EQ(page.table.count, 4);
    const TStaveEntry* e = page.table.entries.data();
    EXPECT_EQ(e[0].ossia, 1);
    EXPECT_LE(e[0].leftX, 110);
    EXPECT_GE(e[0].rightX, 1489);
    EXPECT_EQ(e[0].samples[0].y[0], 150);
    EXPECT_EQ(e[1].ossia, 0);
    EXPECT_EQ(e[1].samples[0].y[0], 250);
    EXPECT_EQ(e[2].ossia, 1);
    EXPECT_LE(e[2].leftX, 810);
    EXPECT_EQ(e[2].samples[0].y[0], 440);
    EXPECT_EQ(e[3].ossia, 0);
    EXPECT_EQ(e[3].samples[0].y[0], 550);
    EXPECT_TRUE(page.warnings.empty());
}

// A stave whose block holds no barline is searched as one measure over its whole length.
TEST(OssiaTest, AStaveWithoutBarlinesIsOneMeasureToItsRightEnd) {
    COssiaPage page;
    page.SetBarlines(1, {});
    DrawLines(page.bitmap, 300, 1490, 440, kEven);
    page.Run(true);
    ASSERT_EQ(page.table.count, 3);
    EXPECT_EQ(page.table.entries[1].ossia, 1);
    EXPECT_LE(page.table.entries[1].leftX, 300);
    EXPECT_GE(page.table.entries[1].rightX, 1489);
}

// A page whose table is full keeps its 36 staves; the ossias it could not take are told in one warning.
TEST(OssiaTest, AFullPageWarnsOnceAndKeepsItsStaves) {
    COssiaPage page;
    page.table = TSystemTable{};
    for (int i = 0; i < kMaxStaves; ++i)
        page.table.entries[page.table.count++] = test::StaveEntry(100, 1500, 550);
    DrawLines(page.bitmap, 810, 1490, 440, kEven);
    page.Run(true);
    EXPECT_EQ(page.table.count, kMaxStaves);
    EXPECT_EQ(page.OssiaEntries(), 0);
    EXPECT_EQ(page.warnings.size(), 1u);
}

}  // namespace
}  // namespace corv
