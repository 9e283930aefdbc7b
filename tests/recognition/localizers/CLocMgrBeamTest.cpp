// The beam manager on stem tables made by hand: which beamed stem ends join into one beam, which pieces are no
// beam, and the hand-over of a beam with its stems linked to it, before the plain stems.

#include "recognition/localizers/CLocMgrBeam.h"

#include "CRecordingHandOver.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

}  // namespace
}  // namespace corv
