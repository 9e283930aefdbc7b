// The beam manager on stem tables made by hand: which beamed stem ends join into one beam, which pieces are no
// beam, and the hand-over of a beam with its stems linked to it, before the plain stems.

#include "recognition/localizers/CLocMgrBeam.h"

#include "CRecordingHandOver.h"
#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CSpanMask.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

// Builds stem tables and drawn pages in memory, runs the beam manager on them and compares the
// beams, the edited stems and the recorded hand-over calls with worked values. Sort needs both a
// table and the run image of the same page; the beams it makes refer to stems by stave, position
// in the table and end (0 top, 1 bottom), so the tables must stay alive and in step with the
// beams. The merging, extending and thickness steps are static and are tested on hand-made beams
// or parameters without an image.
constexpr int kHeight = 60;  // stave height of the tables below

// A down stem at x .. x+3 whose bottom end at `y` carries `left` and `right` beams and whose slope is `slope`.
CLocStem BeamedStem(int x, int y, int left, int right, double slope = 0) {
    CLocStem stem;
    stem.Valid = 1;
    stem.Direction = 1;
    // Right and bottom lie one past the last pixel: with y = 300 the rectangle covers rows 250 to
    // 300 and columns x to x + 2.
    stem.StemRect = {x, y - 50, x + 3, y + 1};
    stem.Ends[1].y = y;
    stem.Ends[1].leftBeams = left;
    stem.Ends[1].rightBeams = right;
    stem.Ends[1].slope = slope;
    stem.BeamLines[1].found = left > 0 || right > 0;
    TStemNote& n = stem.GetNote(0);
    // The head's box is centred on the stem's top row and lies to its left. Its left edge, x - 14,
    // is the position the hand-over tests expect for the stem event.
    n.Init(130, {x - 14, y - 56, x, y - 44});
    n.filled = 1;
    stem.NoteCount = 1;
    return stem;
}

// A table holding `stems` in the table's order: rightmost first.
CStemTable Table(std::vector<CLocStem> stems) {
    CStemTable table;
    table.Params().staveHeight = kHeight;
    // The tests address stems by this order: left edges 100, 150, 200 become positions 2, 1, 0.
    std::sort(stems.begin(), stems.end(),
              [](const CLocStem& a, const CLocStem& b) { return a.StemRect.left > b.StemRect.left; });
    for (std::size_t i = 0; i < stems.size(); ++i)
        table.InsertAt(static_cast<int>(i), stems[i]);
    return table;
}

// The beams as "stave:stem,stem,...", stems by their left edge in the beam's order.
std::vector<std::string> Groups(const CLocMgrBeam& beams, const std::vector<CStemTable*>& tables) {
    std::vector<std::string> out;
    for (int i = 0; i < beams.GetCount(); ++i) {
        const CLocBeamPage& b = beams.GetBeam(i);
        std::vector<int> lefts;
        for (int k = 0; k < b.stemCount; ++k) {
            const TBeamStemRef& ref = b.stems[static_cast<std::size_t>(k)];
            lefts.push_back(tables[static_cast<std::size_t>(ref.stave)]->GetStem(ref.stem).StemRect.left);
        }
        // Sorted so that the text does not depend on the order in which the beam took up its
        // stems.
        std::sort(lefts.begin(), lefts.end());
        // The stave is read from the first reference without a check, so a beam needs at least one
        // stem here, and stems of a second stave would not show in the prefix.
        std::string text = std::to_string(b.stems[0].stave) + ":";
        for (std::size_t k = 0; k < lefts.size(); ++k)
            text += (k ? "," : "") + std::to_string(lefts[k]);
        out.push_back(text);
    }
    return out;
}

// A page of drawn beams and the down stems that hang over them: each stem runs from 60 rows above the beam's
// top edge to its bottom edge. A stem's own search found the beam line when it is `traced`; it then spans the
// beam as drawn.
struct TBeamSheet {
    struct TBeam {
        int x0, x1, y;  // the top edge at x0
        double slope;
        std::vector<int> stems;  // left edges
        // May be shorter or longer than `stems`: a stem without an entry counts as not traced, and
        // surplus entries are ignored.
        std::vector<bool> traced;
        int thickness = 8;
    };
    // The sheet keeps pointers to its own bitmap and table, so it has to stay where it was built;
    // a copy would still point into the first one.
    explicit TBeamSheet(const std::vector<TBeam>& beams) {
        params.image = &bitmap.desc;
        std::vector<CLocStem> stems;
        for (const TBeam& b : beams) {
            // Adding 0.5 before the cut rounds to the nearest row as long as the product is not
            // negative. With x0 = 100, y = 300 and slope 0.2, column 223 gives 24.6 + 0.5, cut to
            // 25, so row 325.
            auto top = [&](int x) { return b.y + static_cast<int>((x - b.x0) * b.slope + 0.5); };
            // x1 is the last column drawn, not one past it.
            for (int x = b.x0; x <= b.x1; ++x)
                bitmap.Fill(x, top(x), x + 1, top(x) + b.thickness);
            for (std::size_t k = 0; k < b.stems.size(); ++k) {
                const int x = b.stems[k];
                // The last row of the beam under the stem's middle column. A level beam at 300, 8
                // thick, gives 307; the ink then starts at row 247, while the stem's rectangle
                // from BeamedStem starts at 257.
                const int bottom = top(x + 1) + b.thickness - 1;
                bitmap.Fill(x, bottom - 60, x + 3, bottom + 1);
                // The outer stems get a beam on their inner side only, the stems between them one
                // on both sides.
                CLocStem stem = BeamedStem(x, bottom, k > 0 ? 1 : 0, k + 1 < b.stems.size() ? 1 : 0, b.slope);
                TBeamLine& line = stem.BeamLines[1];
                // Overrides what BeamedStem set: a traced stem standing alone has no beam count on
                // either side, yet its line is marked as found.
                line.found = k < b.traced.size() && b.traced[k] ? 1 : 0;
                if (!line.found)
                    stem.Ends[1].leftBeams = stem.Ends[1].rightBeams = 0;  // nor did its end search count any
                // The line holds the whole drawn beam, not the piece between two stems, so the
                // stems of one beam carry the same line.
                line.x0 = b.x0;
                line.y0 = b.y;
                line.x1 = b.x1;
                line.y1 = top(b.x1);
                line.thickness = b.thickness;
                line.count = 1;
                line.slope = b.slope;
                stems.push_back(stem);
            }
        }
        table = Table(stems);
        // Set after the assignment, which replaces the whole table; Table itself fills in the
        // stave height alone.
        table.Params().image = &bitmap.desc;
        table.Params().beamThickness = 8;
        // Built after the last Fill, since the runs are made from the bitmap as it is now. A test
        // that draws more has to build the image again before Sort.
        image = test::BuildImage(bitmap);
        tables = {&table};
    }
    test::CTestBitmap bitmap{900, 500};
    CStaveParams params;
    CStemTable table;
    CRleImage image;
    std::vector<CStemTable*> tables;
};

TEST(CLocMgrBeamTest, SortJoinsTheStemsOfEachDrawnBeam) {
    using TBeam = TBeamSheet::TBeam;
    // Long enough for the longest row; shorter beams leave the rest unread.
    const std::vector<bool> all(4, true);
    // In the row with the untraced middle stem, the stem at 140 has neither a line nor a beam
    // count, yet it joins the beam its neighbours found. In the last row the beam covers 100 to
    // 126, 27 columns against half the stave height of 60, which is 30, and the stem at 123 is
    // untraced, so the beam goes although two stems touch it.
    const struct {
        const char* name;
        std::vector<TBeam> beams;
        std::vector<std::string> groups;
    } cases[] = {
        {"a pair", {TBeam{100, 153, 300, 0, {100, 150}, all}}, {"0:100,150"}},
        {"four on a slope", {TBeam{100, 223, 300, 0.2, {100, 140, 180, 220}, all}}, {"0:100,140,180,220"}},
        {"two pairs side by side",
         {TBeam{100, 153, 300, 0, {100, 150}, all}, TBeam{300, 353, 300, 0, {300, 350}, all}},
         {"0:100,150", "0:300,350"}},
        {"a middle stem whose own search found no beam is attached",
         {TBeam{100, 183, 300, 0, {100, 140, 180}, {true, false, true}}},
         {"0:100,140,180"}},
        {"a beam only one stem reaches goes", {TBeam{100, 160, 300, 0, {100}, all}}, {}},
        {"a beam shorter than half the stave with one stem of its own goes",
         {TBeam{100, 126, 300, 0, {100, 123}, {true, false}}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBeamSheet sheet(c.beams);
        CLocMgrBeam beams;
        beams.Sort(sheet.tables, sheet.image);
        EXPECT_EQ(Groups(beams, sheet.tables), c.groups);
    }
}

TEST(CLocMgrBeamTest, SortClipsTheBeamToItsStemsAndSetsTheirEnds) {
    // The beam is drawn 10 columns beyond its outer stems on both sides, from 90 to 233, so that
    // there is something to clip. The last stem covers 220 to 222, hence the right end at 222.
    TBeamSheet sheet({{90, 233, 300, 0.2, {100, 140, 180, 220}, std::vector<bool>(4, true)}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    beams.Sort(sheet.tables, sheet.image);  // starts afresh
    ASSERT_EQ(beams.GetCount(), 1);
    const CLocBeamPage& beam = beams.GetBeam(0);
    EXPECT_EQ(beam.x0, 100);
    EXPECT_EQ(beam.x1, 222);
    EXPECT_NEAR(beam.slope, 0.2, 0.02);
    // Every stem end now has one beam on each side the beam reaches past it.
    for (int i = 0; i < sheet.table.Count(); ++i) {
        const CLocStem& stem = sheet.table.GetStem(i);
        SCOPED_TRACE(stem.StemRect.left);
        // The ink runs on past the stems at 100 and 220, but the counts follow the clipped beam:
        // the outer stems have none on their outer side.
        EXPECT_EQ(stem.Ends[1].leftBeams, stem.StemRect.left > 100 ? 1 : 0);
        EXPECT_EQ(stem.Ends[1].rightBeams, stem.StemRect.left < 220 ? 1 : 0);
    }
    int x = 0;
    int y = 0;
    EXPECT_EQ(beams.GetBegin(0, x, y), 0);
    EXPECT_EQ(x, 100);
    // One beam exists, so index 1 is out of range: GetEnd answers -1, while GetBeam throws for the
    // same index.
    EXPECT_EQ(beams.GetEnd(1, x, y), -1);
    EXPECT_EQ(beams.GetStemCount(0), 4);
    int stave = -1;
    int side = -1;
    EXPECT_EQ(beams.GetMajority(0, stave, side), 0);
    // Side 1 is the bottom end, at which all four stems hold the beam.
    EXPECT_EQ(side, 1);
    EXPECT_THROW(beams.GetBeam(1), CLocExc_BadNum);
    beams.RemoveAll();
    EXPECT_EQ(beams.GetCount(), 0);
}

TEST(CLocMgrBeamTest, AStemBeamedAtBothEndsJoinsTwoBeams) {
    // The middle stem carries the lower beam at its bottom end and the upper beam at its top end.
    TBeamSheet sheet({{100, 203, 300, 0, {100, 150, 200}, std::vector<bool>(3, true)}});
    // This reference and `upper` point into the table. InsertAt may move the stems, so neither is
    // used after it.
    CLocStem& middle = sheet.table.GetStem(1);
    ASSERT_EQ(middle.StemRect.left, 150);
    sheet.bitmap.Fill(150, 220, 253, 228);  // the upper beam, from the middle stem to one more stem
    sheet.bitmap.Fill(250, 220, 253, 300);
    // The rectangle has to reach the upper beam's first row; as built by the sheet it started at
    // 257.
    middle.StemRect.top = 220;
    TBeamLine& upper = middle.BeamLines[0];
    upper = {1, 150, 220, 252, 220, 8, 1, 0, 0};
    CLocStem right;
    right.Valid = 1;
    right.StemRect = {250, 220, 253, 300};
    right.BeamLines[0] = upper;
    // 250 is the rightmost left edge, so the stem goes in at position 0 to keep the table's order,
    // and the others move up by one.
    sheet.table.InsertAt(0, right);
    sheet.image = test::BuildImage(sheet.bitmap);
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    // The stem at 150 stands in both beams, once by its bottom end and once by its top end.
    EXPECT_EQ(Groups(beams, sheet.tables), (std::vector<std::string>{"0:100,150,200", "0:150,250"}));
}

TEST(CLocMgrBeamTest, StemTableEditsRenumberTheReferencesOfTheirStaveOnly) {
    TBeamSheet sheet({{100, 203, 300, 0, {100, 150, 200}, std::vector<bool>(3, true)}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    ASSERT_EQ(beams.GetCount(), 1);
    // Fetches the beam anew on each call, because the edits below change its references and their
    // number.
    auto stems = [&] {
        std::vector<std::pair<int, int>> out;
        const CLocBeamPage& b = beams.GetBeam(0);
        for (int k = 0; k < b.stemCount; ++k)
            out.emplace_back(b.stems[static_cast<std::size_t>(k)].stave, b.stems[static_cast<std::size_t>(k)].stem);
        return out;
    };
    EXPECT_EQ(stems(), (std::vector<std::pair<int, int>>{{0, 2}, {0, 1}, {0, 0}}));
    // Tells the manager about a stem put in at position 1 of stave 0, without editing the table
    // itself. References at or above 1 go up by one, so 2 and 1 become 3 and 2, and 0 stays.
    beams.OnStemInserted(0, 1, 0);
    EXPECT_EQ(stems(), (std::vector<std::pair<int, int>>{{0, 3}, {0, 2}, {0, 0}}));
    beams.OnStemRemoved(1, 0);  // another stave
    EXPECT_EQ(stems(), (std::vector<std::pair<int, int>>{{0, 3}, {0, 2}, {0, 0}}));
    // The reference to the removed stem goes, and those above it move down: 3 becomes 2.
    beams.OnStemRemoved(0, 2);
    EXPECT_EQ(stems(), (std::vector<std::pair<int, int>>{{0, 2}, {0, 0}}));
    beams.OnStemInserted(0, 0, 1);  // the flag keeps top-end references to that stem: these are bottom ends
    EXPECT_EQ(stems(), (std::vector<std::pair<int, int>>{{0, 3}, {0, 1}}));
    // The higher position goes first, so the other reference is still 1 for the next call. A beam
    // that has lost all its stems is dropped from the list.
    beams.OnStemRemoved(0, 3);
    beams.OnStemRemoved(0, 1);
    EXPECT_EQ(beams.GetCount(), 0);
}

TEST(CLocMgrBeamTest, CollectRectsMasksTheBeamBetweenNeighbouringStems) {
    TBeamSheet sheet({{100, 203, 300, 0, {100, 150, 200}, std::vector<bool>(3, true)}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    // One entry for each of the page's 500 rows.
    CSpanMask mask(500);
    beams.CollectRects(mask, sheet.tables);
    // Column 125 lies midway between the stems at 100 and 150, and row 303 inside the beam's rows
    // 300 to 307.
    EXPECT_TRUE(mask.Covers(125, 303));
    EXPECT_TRUE(mask.Covers(175, 303));
    EXPECT_FALSE(mask.Covers(125, 250));  // above the beam, among the heads
    EXPECT_FALSE(mask.Covers(260, 303));  // right of the last stem
}

// Stems of one stave at the given left edges, beamed at the bottom (down) or top end.
struct TStaveStems {
    explicit TStaveStems(std::vector<int> lefts, bool down = true) {
        std::vector<CLocStem> stems;
        for (int x : lefts) {
            CLocStem stem = BeamedStem(x, 300, 1, 1);
            if (!down) {
                // The end and its beam line are swapped together, so that both describe the top
                // end. The rectangle stays at rows 250 to 300 and the end keeps row 300.
                std::swap(stem.Ends[0], stem.Ends[1]);
                std::swap(stem.BeamLines[0], stem.BeamLines[1]);
                stem.Direction = 0;
            }
            stems.push_back(stem);
        }
        table = Table(stems);
    }
    // The entry of the stem whose left edge is x, beamed at `end`.
    TBeamStemRef Ref(int x, int end) const {
        for (int i = 0; i < table.Count(); ++i)
            if (table.GetStem(i).StemRect.left == x)
                return {0, i, end};
        // Records a failure without stopping the test, so the caller goes on with a default
        // reference.
        ADD_FAILURE() << "no stem at " << x;
        return {};
    }
    CLocBeamPage Beam(int x0, int y0, int x1, int y1, double slope, std::vector<int> stemLefts, int end = 1,
                      int thickness = 4) const {
        CLocBeamPage beam;
        beam.x0 = x0;
        beam.y0 = y0;
        beam.x1 = x1;
        beam.y1 = y1;
        // Stored as given and not worked out from the end points; the merge cases use it to give
        // level ends a slope.
        beam.slope = slope;
        beam.thickness = thickness;
        for (int x : stemLefts) {
            const TBeamStemRef ref = Ref(x, end);
            beam.AddStemRef(ref.stave, ref.stem, ref.end);
        }
        return beam;
    }
    // The beam's stems as their left edges, in the beam's order.
    std::vector<int> Lefts(const CLocBeamPage& beam) const {
        // Left unsorted, unlike Groups, because the merge cases check the order too.
        std::vector<int> lefts;
        for (int k = 0; k < beam.stemCount; ++k)
            lefts.push_back(table.GetStem(beam.stems[static_cast<std::size_t>(k)].stem).StemRect.left);
        return lefts;
    }
    CStemTable table;
};

TEST(CLocMgrBeamTest, AreNeighboursWantsThePieceInsideOnTheLineAndOverAStem) {
    // Stems 3 pixels wide; the stave height 60 lets a stem of A stand up to 15 pixels beside the piece.
    const TStaveStems s({100, 150, 200, 247});
    // The functions take pointers to tables that may be changed, and `s` is const, hence the cast.
    const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
    // The right end is the last column of the stem at 247, 247 + 3 - 1 = 249. The default
    // thickness of 4 applies to both beams, which lets a piece lie 4 + 4 = 8 rows off A's line:
    // 308 passes, 309 does not.
    const CLocBeamPage flat = s.Beam(100, 300, 249, 300, 0, {100, 247});
    // 149 columns at slope 0.1 are 14.9 rows, so the right end lies at 315.
    const CLocBeamPage sloped = s.Beam(100, 300, 249, 315, 0.1, {100, 247});
    // The piece from 150 to 202 fails on distance: 48 columns from A's left stem, which ends at
    // 102, and 45 from the one at 247, both over the 15 allowed. The level piece under the sloped
    // A fails at its right end, 15 rows from the line at column 249.
    const struct {
        const char* name;
        const CLocBeamPage& a;
        CLocBeamPage b;
        bool part;
    } cases[] = {
        {"the same beam twice", flat, flat, true},
        {"a piece near A's left stem", flat, s.Beam(110, 300, 160, 300, 0, {150}), true},
        {"a piece near A's right stem", flat, s.Beam(180, 300, 249, 300, 0, {200}), true},
        {"a piece between A's stems, far from both", flat, s.Beam(150, 300, 202, 300, 0, {150, 200}), false},
        {"one pixel beyond A's right end", flat, s.Beam(150, 300, 250, 300, 0, {247}), false},
        {"one pixel before A's left end", flat, s.Beam(99, 300, 160, 300, 0, {100}), false},
        {"off A's line by both thicknesses", flat, s.Beam(110, 308, 160, 308, 0, {150}), true},
        {"off A's line by more", flat, s.Beam(110, 309, 160, 309, 0, {150}), false},
        {"one end off A's line", flat, s.Beam(110, 300, 160, 310, 0.2, {150}), false},
        {"on a sloped A", sloped, s.Beam(110, 301, 160, 306, 0.1, {150}), true},
        {"level under a sloped A", sloped, s.Beam(180, 300, 249, 300, 0, {200}), false},
        {"without stems", flat, s.Beam(110, 300, 160, 300, 0, {}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLocMgrBeam::AreNeighbours(c.a, c.b, tables), c.part);
    }
}

TEST(CLocMgrBeamTest, MergeSharingLetsTheBeamNearerTheHeadsTakeTheOther) {
    const struct {
        const char* name;
        bool down;  // stems beamed at their bottom ends, heads above the beams
        // Ascending, because the end columns are taken from the first and last entry.
        std::vector<int> qStems, pStems;
        int qY, pY;
        double qSlope, pSlope;
        // 1 when the two beams share a stem and were merged, 0 when they were left alone.
        int answer;
        // 1 means p took over q, 0 means q took over p. With heads above, the beam with the
        // smaller row is nearer to them, so q at 303 goes into p at 300.
        int absorbed;  // -1 not written
        // The survivor keeps its own stems in front and appends those it lacked: p with 150 and
        // 200 takes 100 from q and ends as 150, 200, 100.
        std::vector<int> survivorStems;
        // A survivor that gained a stem reaches the outer edges of its outer stems, 100 and 202.
        // One that gained none keeps the ends it came with, such as 101 and 151.
        int survivorX0, survivorX1;
        // The mean of both slopes when a stem was gained, 0.1 and 0 giving 0.05. When q already
        // holds every stem of p, q's slope stays: 0.1, not the mean of 0.1 and 0.3.
        double survivorSlope;
    } cases[] = {
        {"no shared stem", true, {100, 150}, {200, 250}, 300, 300, 0, 0, 0, -1, {}, 0, 0, 0},
        {"q beyond p, away from the heads",
         true,
         {100, 150},
         {150, 200},
         303,
         300,
         0.1,
         0,
         1,
         1,
         {150, 200, 100},
         100,
         202,
         0.05},
        {"q between p and the heads",
         true,
         {100, 150},
         {150, 200},
         297,
         300,
         0.1,
         0,
         1,
         0,
         {100, 150, 200},
         100,
         202,
         0.05},
        {"stems up: q above p is beyond it",
         false,
         {100, 150},
         {150, 200},
         297,
         300,
         0,
         0,
         1,
         1,
         {150, 200, 100},
         100,
         202,
         0},
        {"the same stems", true, {100, 150}, {100, 150}, 300, 300, 0.1, 0.3, 1, 0, {100, 150}, 101, 151, 0.1},
        {"q holds all of p", true, {100, 150, 200}, {150, 200}, 300, 302, 0, 0, 1, 0, {100, 150, 200}, 101, 201, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TStaveStems s({100, 150, 200, 250}, c.down);
        const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
        const int end = c.down ? 1 : 0;
        // From the middle column of the first stem to that of the last, one column short of the
        // outer edges, so that a merge that extends the ends shows.
        const auto span = [](const std::vector<int>& lefts) {
            return std::make_pair(lefts.front() + 1, lefts.back() + 1);
        };
        CLocBeamPage q = s.Beam(span(c.qStems).first, c.qY, span(c.qStems).second, c.qY, c.qSlope, c.qStems, end);
        CLocBeamPage p = s.Beam(span(c.pStems).first, c.pY, span(c.pStems).second, c.pY, c.pSlope, c.pStems, end);
        // Copies from before the merge, to check that the absorbed beam was not changed.
        const CLocBeamPage q0 = q;
        const CLocBeamPage p0 = p;
        int absorbed = -1;
        EXPECT_EQ(CLocMgrBeam::MergeSharing(q, p, absorbed, tables), c.answer);
        EXPECT_EQ(absorbed, c.absorbed);
        // Without a merge there is no survivor to look at; both beams must still have their stems.
        if (c.absorbed < 0) {
            EXPECT_EQ(s.Lefts(q), c.qStems);
            EXPECT_EQ(s.Lefts(p), c.pStems);
            continue;
        }
        const CLocBeamPage& survivor = c.absorbed == 1 ? p : q;
        const CLocBeamPage& other = c.absorbed == 1 ? q : p;
        EXPECT_EQ(s.Lefts(survivor), c.survivorStems);
        EXPECT_EQ(survivor.x0, c.survivorX0);
        EXPECT_EQ(survivor.x1, c.survivorX1);
        EXPECT_NEAR(survivor.slope, c.survivorSlope, 1e-9);
        // The absorbed beam is the caller's to drop; the merge leaves it as it was.
        EXPECT_EQ(s.Lefts(other), s.Lefts(c.absorbed == 1 ? q0 : p0));
    }
}

TEST(CLocMgrBeamTest, MergeSharingCountsOnlyStemsBeamedAtTheSameEnd) {
    const TStaveStems s({100, 150, 200});
    const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
    // Both beams name the stem at 150, q by its bottom end and p by its top end. It does not count
    // as shared, and `absorbed` stays unwritten.
    CLocBeamPage q = s.Beam(101, 300, 151, 300, 0, {100, 150}, 1);
    CLocBeamPage p = s.Beam(151, 250, 201, 250, 0, {150, 200}, 0);
    int absorbed = -1;
    EXPECT_EQ(CLocMgrBeam::MergeSharing(q, p, absorbed, tables), 0);
    EXPECT_EQ(absorbed, -1);
}

TEST(CLocMgrBeamTest, ExtendToStemsMovesTheEndsAlongTheLineToTheOuterStemEdges) {
    const TStaveStems s({100, 150, 200});
    const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
    const struct {
        const char* name;
        CLocBeamPage beam;
        // The expected rows fit slope times distance plus 0.5, cut toward zero. On the steep line
        // the left end moves by -1 column: -1 + 0.5 = -0.5 is cut to 0, so it stays at 300. In the
        // third row the right end is 300 + 5.2 from the moved left end, giving 305; 12 columns on
        // from 303 would give 304.
        int x0, y0, x1, y1;
    } cases[] = {
        {"both ends move", s.Beam(101, 300, 151, 305, 0.1, {100, 150}), 100, 300, 152, 305},
        {"a steep line, rounded toward zero", s.Beam(101, 300, 151, 350, 1.0, {100, 150}), 100, 300, 152, 352},
        {"the right end from the moved left end", s.Beam(110, 300, 140, 303, 0.1, {100, 150}), 100, 300, 152, 305},
        {"ends beyond the stems stay", s.Beam(90, 300, 160, 307, 0.1, {100, 150}), 90, 300, 160, 307},
        {"a stem between the ends adds nothing", s.Beam(101, 300, 201, 300, 0, {100, 150, 200}), 100, 300, 202, 300},
        {"one stem is not enough", s.Beam(101, 300, 120, 300, 0.1, {100}), 101, 300, 120, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, as the function moves the ends in place and the cases are const.
        CLocBeamPage beam = c.beam;
        CLocMgrBeam::ExtendToStems(beam, tables);
        EXPECT_EQ(beam.x0, c.x0);
        EXPECT_EQ(beam.y0, c.y0);
        EXPECT_EQ(beam.x1, c.x1);
        EXPECT_EQ(beam.y1, c.y1);
    }
    CLocBeamPage lost = s.Beam(101, 300, 151, 300, 0, {100, 150});
    // There is one table, so stave 3 lies outside the list.
    lost.stems[1].stave = 3;
    EXPECT_THROW(CLocMgrBeam::ExtendToStems(lost, tables), CLocExc_BadNumStave);
}

TEST(CLocMgrBeamTest, UnifyThicknessPoolsTheWeighedMeansOfStavesOfOneSize) {
    struct TStave {
        int height;
        int mean, weight;
    };
    // Weights of 3 and 6 count as weighed, 1 and 0 do not. The first row pools (8 * 3 + 10 * 6) /
    // 9 = 9.33, stored as 9, and gives it to the light stave as well, with the weights back at 1.
    // In the second row the light stave's 5 does not enter: the result is 8, where pooling it
    // would give 7.
    const struct {
        const char* name;
        std::vector<TStave> staves;
        std::vector<TStave> after;
    } cases[] = {
        {"two weighed staves and a light one",
         {{60, 8, 3}, {60, 10, 6}, {62, 20, 1}},
         {{60, 9, 1}, {60, 9, 1}, {62, 9, 1}}},
        {"one weighed stave resets to itself", {{60, 8, 3}, {60, 5, 1}}, {{60, 8, 1}, {60, 8, 1}}},
        {"no weighed stave", {{60, 8, 1}, {60, 5, 0}}, {{60, 8, 1}, {60, 5, 0}}},
        {"a stave a fifth taller", {{60, 8, 3}, {72, 10, 6}}, {{60, 8, 3}, {72, 10, 6}}},
        {"a stave a fifth lower", {{60, 8, 3}, {48, 10, 6}}, {{60, 8, 3}, {48, 10, 6}}},
        {"staves a tenth apart", {{60, 7, 3}, {66, 10, 6}}, {{60, 9, 1}, {66, 9, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized in full before addresses are taken; growing the vector later would leave the
        // pointers dangling.
        std::vector<CStemTable> tables(c.staves.size());
        std::vector<CStemTable*> pointers;
        for (std::size_t i = 0; i < c.staves.size(); ++i) {
            CStaveParams& params = tables[i].Params();
            params.staveHeight = c.staves[i].height;
            params.beamThickness = c.staves[i].mean;
            params.weightSum = c.staves[i].weight;
            // Kept equal to mean times weight, so that the sums agree with the thickness set
            // above.
            params.weightedSum = c.staves[i].mean * c.staves[i].weight;
            pointers.push_back(&tables[i]);
        }
        CLocMgrBeam::UnifyThickness(pointers);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            const CStaveParams& params = tables[i].Params();
            EXPECT_EQ(params.beamThickness, c.after[i].mean) << "stave " << i;
            EXPECT_EQ(params.weightSum, c.after[i].weight) << "stave " << i;
        }
    }
}

TEST(CLocMgrBeamTest, UnifyThicknessStopsAtTheFirstStaveWithoutATable) {
    CStemTable first;
    CStemTable third;
    for (CStemTable* t : {&first, &third}) {
        t->Params().staveHeight = 60;
        // These two calls leave a weight sum of 4, enough for the stave to count as weighed. Both
        // staves are 60 high, so the empty entry between them is what keeps the third out.
        t->Params().SeedWeighted(8);
        t->Params().AddWeighted(12, 1);
    }
    const std::vector<CStemTable*> tables{&first, nullptr, &third};
    const int thirdMean = third.Params().beamThickness;
    CLocMgrBeam::UnifyThickness(tables);
    // Back at 1, which shows that the first stave was unified before the pass stopped.
    EXPECT_EQ(first.Params().weightSum, 1);
    EXPECT_EQ(third.Params().beamThickness, thirdMean);
    EXPECT_EQ(third.Params().weightSum, 4);
}

// Writes the calls it receives as text into `lines`, so that a test can compare both their content
// and their order.
class CBeamRecorder : public test::CRecordingHandOver {
public:
    int AddStemEvent(int, int x, int kind, int, bool) override {
        lines.push_back("stem x" + std::to_string(x) + " kind" + std::to_string(kind));
        // Numbers the events from 0. The number comes back as `stem` in SetStemBeam: the first
        // link is 0 for the stem at 100, whose table position is 1.
        return events++;
    }
    int AddBeam(int, int y0, int y1) override {
        lines.push_back("beam " + std::to_string(y0) + " " + std::to_string(y1));
        // -1 stands for a builder that makes no beam; the call is logged all the same.
        return makeBeams ? beamCount++ : -1;
    }
    void SetStemBeam(int, int stem, int beam) override {
        lines.push_back("link " + std::to_string(stem) + " " + std::to_string(beam));
    }
    bool makeBeams = true;
    int events = 0;
    int beamCount = 0;
};

TEST(CLocMgrBeamTest, StavePassHandsOverEachBeamWithItsStemsLinked) {
    TBeamSheet sheet({{100, 153, 300, 0.1, {100, 150}, {true, true}}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    CBeamRecorder recorder;
    beams.StavePass(recorder, 0, sheet.tables);
    // The beam comes before its stems, and each stem event is followed at once by its link. Row
    // 305 is 300 plus 52 columns at slope 0.1, and x86 is the left edge of the head at the stem at
    // 100.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"stave 0 0", "beam 300 305", "stem x86 kind5", "link 0 0",
                                                        "stem x136 kind5", "link 1 0"}));
    EXPECT_TRUE(sheet.table.GetStem(0).HandedOver);
    EXPECT_TRUE(sheet.table.GetStem(1).HandedOver);
}

TEST(CLocMgrBeamTest, ABuilderWithoutBeamsLeavesTheStemsToThePlainHandOver) {
    TBeamSheet sheet({{100, 153, 300, 0, {100, 150}, {true, true}}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    CBeamRecorder recorder;
    recorder.makeBeams = false;
    beams.StavePass(recorder, 0, sheet.tables);
    // The refused beam is followed by no stem event, and the unset flags below leave its stems
    // open to a later hand-over.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"stave 0 0", "beam 300 300"}));
    EXPECT_FALSE(sheet.table.GetStem(0).HandedOver);
    EXPECT_FALSE(sheet.table.GetStem(1).HandedOver);
}

TEST(CLocMgrBeamTest, StavePassDropsBeamsWhoseStemsLostTheirBeams) {
    TBeamSheet sheet({{100, 153, 300, 0, {100, 150}, {true, true}}, {300, 353, 300, 0, {300, 350}, {true, true}}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    ASSERT_EQ(beams.GetCount(), 2);
    CLocStem& lost = sheet.table.GetStem(3);  // the stem at 100
    ASSERT_EQ(lost.StemRect.left, 100);
    // Done after Sort, so the beam still refers to a stem end that no longer carries a beam.
    lost.ClearStemEnd(1);
    CBeamRecorder recorder;
    beams.StavePass(recorder, 0, sheet.tables);
    // One stem is too few for a beam, so the left one goes, while the stem at 350, position 0, is
    // handed over with the other beam.
    EXPECT_EQ(beams.GetCount(), 1);
    EXPECT_EQ(sheet.table.GetStem(2).Ends[1].Beams(), 0);  // the stem at 150, left alone in its beam
    EXPECT_TRUE(sheet.table.GetStem(0).HandedOver);
    EXPECT_FALSE(sheet.table.GetStem(2).HandedOver);
}

TEST(CLocMgrBeamTest, ABuilderWithoutTheStaveStopsThePass) {
    class CNoStaves : public CBeamRecorder {
    public:
        // Answers without logging, so `lines` stays empty even of the stave entry. The refusal
        // ends the pass before a beam is offered or dropped.
        bool SelectStave(int, int) override { return false; }
    };
    TBeamSheet sheet({{100, 153, 300, 0, {100, 150}, {true, true}}, {300, 353, 300, 0, {300, 350}, {true, true}}});
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    CNoStaves recorder;
    beams.StavePass(recorder, 0, sheet.tables);
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(beams.GetCount(), 2);
}

TEST(CLocMgrBeamTest, AlignStemDirectionsPointsBeamedStemsTheWayTheirBeamHoldsThem) {
    // Two stems beamed at their bottom ends and one plain stem, all read as pointing up: the beamed ones turn
    // down with their beam, the plain one keeps its direction.
    TBeamSheet sheet({{100, 153, 300, 0, {100, 150}, {true, true}}});
    // Put into the table alone and not drawn. With no beam on either side its line is not marked
    // as found, so Sort has nothing to join it by.
    CLocStem plain = BeamedStem(400, 300, 0, 0);
    sheet.table.InsertAt(0, plain);
    for (int i = 0; i < sheet.table.Count(); ++i)
        sheet.table.GetStem(i).Direction = 0;
    CLocMgrBeam beams;
    beams.Sort(sheet.tables, sheet.image);
    ASSERT_EQ(Groups(beams, sheet.tables), (std::vector<std::string>{"0:100,150"}));
    // Works from the beams Sort made, so it has to come after it.
    beams.AlignStemDirections(sheet.tables);
    EXPECT_EQ(sheet.table.GetStem(0).Direction, 0);  // the plain stem at 400, first from the right
    EXPECT_EQ(sheet.table.GetStem(1).Direction, 1);
    EXPECT_EQ(sheet.table.GetStem(2).Direction, 1);
}

}  // namespace
}  // namespace corv
