// Stave zones: on engraved pages with close staves (piano, choir) every zone of every stave and segment stays
// inside the page and clear of the neighbouring staves; the first and last stave of a page and a page of one
// stave stay inside the page; segments that do not exist are refused.

#include "recognition/notes/StaveZones.h"

#include "CorpusPage.h"
#include "TestPages.h"
#include "recognition/driver/TBarlineTable.h"

#include <gtest/gtest.h>

#include <string>

namespace corv {
namespace {

// A zone may not reach past three quarters of the gap to a neighbour; one pixel is allowed for the truncating
// means of the two ends.
void ExpectZonesWithinBounds(const TSystemTable& table, const TStaveZones& zones, int height, const std::string& what) {
    SCOPED_TRACE(what);
    for (const TRleRect* zone : {&zones.above, &zones.stave, &zones.below}) {
        EXPECT_GE(zone->top, 0);
        EXPECT_LE(zone->bottom, height);
        EXPECT_LE(zone->top, zone->bottom);
        EXPECT_LE(zone->left, zone->right);
    }
    const TStaveEntry& self = table.entries[table.cursor];
    const int lx = zones.stave.left;
    const int rx = zones.stave.right;
    const test::TStaveLinesAt l = test::LinesAt(self, lx);
    const test::TStaveLinesAt r = test::LinesAt(self, rx);
    // The stave zone holds the stave's lines (unless the page's edge cuts it).
    EXPECT_LE(zones.stave.top, std::max(0, std::min(l.top, r.top)));
    EXPECT_GE(zones.stave.bottom, std::min(height, std::max(l.bottom, r.bottom)) - 1);
    if (table.above >= 0) {
        const TStaveEntry& up = table.entries[table.above];
        const int upBottom = (test::LinesAt(up, lx).bottom + test::LinesAt(up, rx).bottom) / 2;
        const int ownTop = (l.top + r.top) / 2;
        EXPECT_GE(zones.stave.top, upBottom + (ownTop - upBottom) / 4 - 1);
        EXPECT_GT(zones.above.top, upBottom);
    }
    if (table.below >= 0) {
        const TStaveEntry& down = table.entries[table.below];
        const int downTop = (test::LinesAt(down, lx).top + test::LinesAt(down, rx).top) / 2;
        const int ownBottom = (l.bottom + r.bottom) / 2;
        EXPECT_LE(zones.stave.bottom, downTop - (downTop - ownBottom) / 4 + 1);
        EXPECT_LT(zones.below.bottom, downTop);
    }
}

TEST(StaveZonesTest, ZonesOfPianoAndChoirPagesStayWithinTheirBounds) {
    for (const std::string name : {"piano-200", "piano-300", "piano-600", "choir-300", "choir-400"}) {
        SCOPED_TRACE(name);
        CPageRecognizer recognizer;
        bool loaded = false;
        ASSERT_EQ(test::RunCorpusPage(name, recognizer, &loaded), PageResult::Recognised);
        TSystemTable table = recognizer.Systems();
        ASSERT_GE(table.count, 4);
        const int height = recognizer.Image().Height();
        const int unit = recognizer.Unit();
        int segments = 0;
        for (int i = 0; i < table.count; ++i) {
            table.cursor = i;
            table.above = i - 1;
            table.below = i + 1 < table.count ? i + 1 : -1;
            TStaveZones zones;
            ASSERT_EQ(ComputeStaveZones(table, unit, height, zones), 1);
            ExpectZonesWithinBounds(table, zones, height, "stave " + std::to_string(i));
            const TBarlineBlock& block = recognizer.Barlines()[i];
            for (int a = block.FirstBarline(); a <= block.NextFree(); ++a) {
                TStaveZones segment;
                if (!ComputeSegmentZones(a, table, block, unit, height, segment))
                    continue;
                ++segments;
                ExpectZonesWithinBounds(table, segment, height,
                                        "stave " + std::to_string(i) + " segment " + std::to_string(a));
            }
        }
        EXPECT_GT(segments, table.count);
    }
}

// A stave 10 pixels from the top of a page 120 pixels high: its zones above and below would reach out of the
// page on both sides.
TEST(StaveZonesTest, AOneStavePageKeepsItsZonesInsideThePage) {
    TSystemTable table;
    table.count = 1;
    table.entries[0] = test::StaveEntry(100, 900, 10);
    table.above = -1;
    table.below = -1;
    const int height = 120;
    TStaveZones zones;
    ASSERT_EQ(ComputeStaveZones(table, 4, height, zones), 1);
    EXPECT_EQ(zones.above.top, 0);
    EXPECT_EQ(zones.stave.top, 0);
    EXPECT_EQ(zones.below.bottom, height);
    EXPECT_EQ(zones.stave.left, 100);
    EXPECT_EQ(zones.stave.right, 900);
    ExpectZonesWithinBounds(table, zones, height, "whole stave");

    TBarlineBlock block;
    block.SetNextFree(2);
    block.SetFirstBarline(1);
    block[1] = {100, 10, 104, 90, kBarlineThin};
    TStaveZones segment;
    ASSERT_EQ(ComputeSegmentZones(2, table, block, 4, height, segment), 1);
    EXPECT_EQ(segment.stave.left, 108);   // one unit right of the opening barline
    EXPECT_EQ(segment.stave.right, 896);  // one unit left of the stave's right end
    ExpectZonesWithinBounds(table, segment, height, "segment");
}

TEST(StaveZonesTest, SegmentsThatDoNotExistAreRefused) {
    TSystemTable table;
    table.count = 1;
    table.entries[0] = test::StaveEntry(100, 900, 200);
    TBarlineBlock block;
    block.SetNextFree(3);
    block.SetFirstBarline(1);
    block[1] = {100, 200, 104, 280, kBarlineThin};
    block[2] = {880, 200, 885, 280, kBarlineThin};  // within a line spacing (20) of the right end
    TStaveZones zones;
    zones.stave = {1, 2, 3, 4};
    const struct {
        const char* name;
        int a;
        int result;
    } cases[] = {
        {"the first segment", 1, 1},
        {"between the barlines", 2, 1},
        {"after a barline at the stave's end", 3, 0},
        {"before the block", 0, 0},
        {"beyond the next free index", 4, 0},
        {"beyond the block", kBarlineBlockEntries, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStaveZones out = zones;
        EXPECT_EQ(ComputeSegmentZones(c.a, table, block, 4, 2000, out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out.stave.right, 3);  // nothing written
        }
    }
}

// A one-line stave (percussion) has no height of its own: its zones take the line's thickness above and below.
TEST(StaveZonesTest, AOneLineStaveIsWidenedByItsLineThickness) {
    TSystemTable table;
    table.count = 1;
    TStaveEntry& entry = table.entries[0];
    entry = test::StaveEntry(100, 900, 300);
    for (TStaveSample& s : entry.samples) {
        s.lineCount = 1;
        s.last = 3;
    }
    TBarlineBlock block;
    block.SetNextFree(1);
    block.SetFirstBarline(1);
    TStaveZones zones;
    ASSERT_EQ(ComputeSegmentZones(1, table, block, 4, 2000, zones), 1);
    EXPECT_EQ(zones.stave.top, 300 - 6);
    EXPECT_EQ(zones.stave.bottom, 300 + 6);
    EXPECT_EQ(zones.above.bottom, 300 - 3);
    EXPECT_EQ(zones.below.top, 300 + 3);
}

}  // namespace
}  // namespace corv
