// The beam manager on stem tables made by hand: which beamed stem ends join into one beam, which pieces are no
// beam, and the hand-over of a beam with its stems linked to it, before the plain stems.

#include "recognition/localizers/CLocMgrBeam.h"

#include "CRecordingHandOver.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

constexpr int kHeight = 60;  // stave height of the tables below

// A down stem at x .. x+3 whose bottom end at `y` carries `left` and `right` beams and whose slope is `slope`.
CLocStem BeamedStem(int x, int y, int left, int right, double slope = 0) {
    CLocStem stem;
    stem.Valid = 1;
    stem.Direction = 1;
    stem.StemRect = {x, y - 50, x + 3, y + 1};
    stem.Ends[1].y = y;
    stem.Ends[1].leftBeams = left;
    stem.Ends[1].rightBeams = right;
    stem.Ends[1].slope = slope;
    stem.BeamLines[1].found = left > 0 || right > 0;
    TStemNote& n = stem.GetNote(0);
    n.Init(130, {x - 14, y - 56, x, y - 44});
    n.filled = 1;
    stem.NoteCount = 1;
    return stem;
}

// A table holding `stems` in the table's order: rightmost first.
CStemTable Table(std::vector<CLocStem> stems) {
    CStemTable table;
    table.Params().staveHeight = kHeight;
    std::sort(stems.begin(), stems.end(),
              [](const CLocStem& a, const CLocStem& b) { return a.StemRect.left > b.StemRect.left; });
    for (std::size_t i = 0; i < stems.size(); ++i)
        table.InsertAt(static_cast<int>(i), stems[i]);
    return table;
}

// The beams as "stave:stem,stem,...", stems by their left edge.
std::vector<std::string> Groups(const CLocMgrBeam& beams, const std::vector<CStemTable*>& tables) {
    std::vector<std::string> out;
    for (int i = 0; i < beams.GetCount(); ++i) {
        const CLocBeamPage& b = beams.GetBeam(i);
        std::string text = std::to_string(b.stems[0].stave) + ":";
        for (int k = 0; k < b.stemCount; ++k) {
            const TBeamStemRef& ref = b.stems[static_cast<std::size_t>(k)];
            const CStemTable& table = *tables[static_cast<std::size_t>(ref.stave)];
            text += (k ? "," : "") + std::to_string(table.GetStem(ref.stem).StemRect.left);
        }
        out.push_back(text);
    }
    return out;
}

TEST(CLocMgrBeamTest, BeamedEndsThatFaceEachOtherOnOneLineJoin) {
    const struct {
        const char* name;
        std::vector<CLocStem> stems;
        std::vector<std::string> groups;
    } cases[] = {
        {"a pair", {BeamedStem(100, 300, 0, 1), BeamedStem(150, 300, 1, 0)}, {"0:100,150"}},
        {"four on a slope",
         {BeamedStem(100, 300, 0, 2, 0.2), BeamedStem(140, 308, 2, 2, 0.2), BeamedStem(180, 316, 2, 1, 0.2),
          BeamedStem(220, 324, 1, 0, 0.2)},
         {"0:100,140,180,220"}},
        {"two pairs side by side",
         {BeamedStem(100, 300, 0, 1), BeamedStem(150, 300, 1, 0), BeamedStem(200, 300, 0, 1),
          BeamedStem(250, 300, 1, 0)},
         {"0:100,150", "0:200,250"}},
        {"the second end lies off the line", {BeamedStem(100, 300, 0, 1), BeamedStem(150, 330, 1, 0)}, {}},
        {"beams on the wrong sides", {BeamedStem(100, 300, 1, 0), BeamedStem(150, 300, 0, 1)}, {}},
        {"too far apart", {BeamedStem(100, 300, 0, 1), BeamedStem(100 + 3 * kHeight + 10, 300, 1, 0)}, {}},
        {"one beamed stem and a plain one", {BeamedStem(100, 300, 0, 1), BeamedStem(150, 300, 0, 0)}, {}},
        {"a middle stem whose beams on the right were missed",
         {BeamedStem(100, 300, 0, 1), BeamedStem(140, 300, 1, 0), BeamedStem(180, 300, 1, 0)},
         {"0:100,140,180"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStemTable table = Table(c.stems);
        const std::vector<CStemTable*> tables{&table};
        CLocMgrBeam beams;
        beams.Sort(tables);
        EXPECT_EQ(Groups(beams, tables), c.groups);
    }
}

TEST(CLocMgrBeamTest, PiecesTracedFromBothEndsBecomeOneBeamAlongTheStems) {
    // Five stems on a slope of 0.2: each piece is traced from both its stems and shares stems with its
    // neighbours; one beam remains, its ends at the outer edges of its outer stems.
    std::vector<CLocStem> stems;
    for (int k = 0; k < 5; ++k)
        stems.push_back(BeamedStem(100 + 40 * k, 300 + 8 * k, k ? 1 : 0, k < 4 ? 1 : 0, 0.2));
    CStemTable table = Table(stems);
    const std::vector<CStemTable*> tables{&table};
    CLocMgrBeam beams;
    beams.Sort(tables);
    ASSERT_EQ(Groups(beams, tables), (std::vector<std::string>{"0:100,140,180,220,260"}));
    const CLocBeamPage& beam = beams.GetBeam(0);
    EXPECT_EQ(beam.x0, 100);
    EXPECT_EQ(beam.x1, 262);
    EXPECT_NEAR(beam.slope, 0.2, 1e-9);
    EXPECT_EQ(beam.y0, 300);
    EXPECT_EQ(beam.y1, 332);
    EXPECT_EQ(beam.lines, 1);
}

TEST(CLocMgrBeamTest, StavesAreJoinedApartAndSortStartsAfresh) {
    CStemTable top = Table({BeamedStem(100, 300, 0, 1), BeamedStem(150, 300, 1, 0)});
    CStemTable bottom = Table({BeamedStem(120, 300, 0, 1), BeamedStem(170, 300, 1, 0)});
    const std::vector<CStemTable*> tables{&top, nullptr, &bottom};
    CLocMgrBeam beams;
    beams.Sort(tables);
    beams.Sort(tables);
    EXPECT_EQ(Groups(beams, tables), (std::vector<std::string>{"0:100,150", "2:120,170"}));
    EXPECT_THROW(beams.GetBeam(2), CLocExc_BadNum);
    beams.RemoveAll();
    EXPECT_EQ(beams.GetCount(), 0);
}

// Stems of one stave at the given left edges, beamed at the bottom (down) or top end.
struct TStaveStems {
    explicit TStaveStems(std::vector<int> lefts, bool down = true) {
        std::vector<CLocStem> stems;
        for (int x : lefts) {
            CLocStem stem = BeamedStem(x, 300, 1, 1);
            if (!down) {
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
        beam.slope = slope;
        beam.thickness = thickness;
        for (int x : stemLefts)
            beam.AddStemRef(Ref(x, end));
        return beam;
    }
    // The beam's stems as their left edges, in the beam's order.
    std::vector<int> Lefts(const CLocBeamPage& beam) const {
        std::vector<int> lefts;
        for (int k = 0; k < beam.stemCount; ++k)
            lefts.push_back(table.GetStem(beam.stems[static_cast<std::size_t>(k)].stem).StemRect.left);
        return lefts;
    }
    CStemTable table;
};

TEST(CLocMgrBeamTest, IsPartOfBeamWantsThePieceInsideOnTheLineAndOverAStem) {
    // Stems 3 pixels wide; the stave height 60 lets a stem of A stand up to 15 pixels beside the piece.
    const TStaveStems s({100, 150, 200, 247});
    const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
    const CLocBeamPage flat = s.Beam(100, 300, 249, 300, 0, {100, 247});
    const CLocBeamPage sloped = s.Beam(100, 300, 249, 315, 0.1, {100, 247});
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
        EXPECT_EQ(CLocMgrBeam::IsPartOfBeam(c.a, c.b, tables), c.part);
    }
}

TEST(CLocMgrBeamTest, MergeBeamsLetsTheBeamNearerTheHeadsTakeTheOther) {
    const struct {
        const char* name;
        bool down;  // stems beamed at their bottom ends, heads above the beams
        std::vector<int> qStems, pStems;
        int qY, pY;
        double qSlope, pSlope;
        int answer;
        int absorbed;  // -1 not written
        std::vector<int> survivorStems;
        int survivorX0, survivorX1;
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
        const auto span = [](const std::vector<int>& lefts) {
            return std::make_pair(lefts.front() + 1, lefts.back() + 1);
        };
        CLocBeamPage q = s.Beam(span(c.qStems).first, c.qY, span(c.qStems).second, c.qY, c.qSlope, c.qStems, end);
        CLocBeamPage p = s.Beam(span(c.pStems).first, c.pY, span(c.pStems).second, c.pY, c.pSlope, c.pStems, end);
        const CLocBeamPage q0 = q;
        const CLocBeamPage p0 = p;
        int absorbed = -1;
        EXPECT_EQ(CLocMgrBeam::MergeBeams(q, p, absorbed, tables), c.answer);
        EXPECT_EQ(absorbed, c.absorbed);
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

TEST(CLocMgrBeamTest, MergeBeamsCountsOnlyStemsBeamedAtTheSameEnd) {
    const TStaveStems s({100, 150, 200});
    const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
    CLocBeamPage q = s.Beam(101, 300, 151, 300, 0, {100, 150}, 1);
    CLocBeamPage p = s.Beam(151, 250, 201, 250, 0, {150, 200}, 0);
    int absorbed = -1;
    EXPECT_EQ(CLocMgrBeam::MergeBeams(q, p, absorbed, tables), 0);
    EXPECT_EQ(absorbed, -1);
}

TEST(CLocMgrBeamTest, ExtendToStemsMovesTheEndsAlongTheLineToTheOuterStemEdges) {
    const TStaveStems s({100, 150, 200});
    const std::vector<CStemTable*> tables{const_cast<CStemTable*>(&s.table)};
    const struct {
        const char* name;
        CLocBeamPage beam;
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
        CLocBeamPage beam = c.beam;
        CLocMgrBeam::ExtendToStems(beam, tables);
        EXPECT_EQ(beam.x0, c.x0);
        EXPECT_EQ(beam.y0, c.y0);
        EXPECT_EQ(beam.x1, c.x1);
        EXPECT_EQ(beam.y1, c.y1);
    }
    CLocBeamPage lost = s.Beam(101, 300, 151, 300, 0, {100, 150});
    lost.stems[1].stave = 3;
    EXPECT_THROW(CLocMgrBeam::ExtendToStems(lost, tables), CLocExc_BadNumStave);
}

TEST(CLocMgrBeamTest, ShareBeamThicknessPoolsTheWeighedMeansOfStavesOfOneSize) {
    struct TStave {
        int height;
        int mean, weight;
    };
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
        std::vector<CStemTable> tables(c.staves.size());
        std::vector<CStemTable*> pointers;
        for (std::size_t i = 0; i < c.staves.size(); ++i) {
            CStaveParams& params = tables[i].Params();
            params.staveHeight = c.staves[i].height;
            params.beamThickness = c.staves[i].mean;
            params.weightSum = c.staves[i].weight;
            params.weightedSum = c.staves[i].mean * c.staves[i].weight;
            pointers.push_back(&tables[i]);
        }
        CLocMgrBeam::ShareBeamThickness(pointers);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            const CStaveParams& params = tables[i].Params();
            EXPECT_EQ(params.beamThickness, c.after[i].mean) << "stave " << i;
            EXPECT_EQ(params.weightSum, c.after[i].weight) << "stave " << i;
        }
    }
}

TEST(CLocMgrBeamTest, ShareBeamThicknessStopsAtTheFirstStaveWithoutATable) {
    CStemTable first;
    CStemTable third;
    for (CStemTable* t : {&first, &third}) {
        t->Params().staveHeight = 60;
        t->Params().SeedWeighted(8);
        t->Params().AddWeighted(12, 1);
    }
    const std::vector<CStemTable*> tables{&first, nullptr, &third};
    const int thirdMean = third.Params().beamThickness;
    CLocMgrBeam::ShareBeamThickness(tables);
    EXPECT_EQ(first.Params().weightSum, 1);
    EXPECT_EQ(third.Params().beamThickness, thirdMean);
    EXPECT_EQ(third.Params().weightSum, 4);
}

class CBeamRecorder : public test::CRecordingHandOver {
public:
    int AddStemEvent(int, int x, int kind, int, bool) override {
        lines.push_back("stem x" + std::to_string(x) + " kind" + std::to_string(kind));
        return events++;
    }
    int AddBeam(int, int y0, int y1) override {
        lines.push_back("beam " + std::to_string(y0) + " " + std::to_string(y1));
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
    CStemTable table = Table({BeamedStem(100, 300, 0, 2, 0.1), BeamedStem(150, 305, 2, 0, 0.1)});
    const std::vector<CStemTable*> tables{&table};
    CLocMgrBeam beams;
    beams.Sort(tables);
    CBeamRecorder recorder;
    beams.StavePass(recorder, 0, tables);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"stave 0 0", "beam 300 305", "stem x86 kind6", "link 0 0",
                                                        "stem x136 kind6", "link 1 0"}));
    EXPECT_TRUE(table.GetStem(0).HandedOver);
    EXPECT_TRUE(table.GetStem(1).HandedOver);
}

TEST(CLocMgrBeamTest, ABuilderWithoutBeamsLeavesTheStemsToThePlainHandOver) {
    CStemTable table = Table({BeamedStem(100, 300, 0, 1), BeamedStem(150, 300, 1, 0)});
    const std::vector<CStemTable*> tables{&table};
    CLocMgrBeam beams;
    beams.Sort(tables);
    CBeamRecorder recorder;
    recorder.makeBeams = false;
    beams.StavePass(recorder, 0, tables);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"stave 0 0", "beam 300 300"}));
    EXPECT_FALSE(table.GetStem(0).HandedOver);
    EXPECT_FALSE(table.GetStem(1).HandedOver);
}

TEST(CLocMgrBeamTest, AlignStemDirectionsPointsBeamedStemsTheWayTheirBeamHoldsThem) {
    // Two stems beamed at their bottom ends and one plain stem, all read as pointing up: the beamed ones turn
    // down with their beam, the plain one keeps its direction.
    std::vector<CLocStem> stems{BeamedStem(100, 300, 0, 1), BeamedStem(150, 300, 1, 0), BeamedStem(400, 300, 0, 0)};
    for (CLocStem& stem : stems)
        stem.Direction = 0;
    CStemTable table = Table(stems);
    const std::vector<CStemTable*> tables{&table};
    CLocMgrBeam beams;
    beams.Sort(tables);
    ASSERT_EQ(Groups(beams, tables), (std::vector<std::string>{"0:100,150"}));
    beams.AlignStemDirections(tables);
    EXPECT_EQ(table.GetStem(0).Direction, 0);  // the plain stem at 400, first from the right
    EXPECT_EQ(table.GetStem(1).Direction, 1);
    EXPECT_EQ(table.GetStem(2).Direction, 1);
}

}  // namespace
}  // namespace corv
