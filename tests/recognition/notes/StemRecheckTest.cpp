// The accidental search of the erasure's re-check: on the treble key page, a head without an accidental takes the
// sharp printed before it, marked with the re-check's pass, and a head that has one keeps it.

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>

namespace corv {
namespace {

// The stave and the head are built from the page's JSON truth instead of being searched for, so
// the result depends only on the re-check and the pixels it reads.
TEST(StemRecheckTest, OnlyHeadsWithoutAnAccidentalAreSearchedAgain) {
    const test::CTestBitmap bitmap = test::LoadCorpusPage("keystreble-300");
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/keystreble-300.json");
    const nlohmann::json truth = nlohmann::json::parse(in);
    const nlohmann::json& lines = truth["staves"][0]["lines"];
    TStaveEntry entry;
    entry.sampleCount = 2;
    entry.typicalBlack = 2;
    // One sample at each end of the stave lines, so a slant between the ends is kept in the entry.
    for (int s = 0; s < 2; ++s) {
        TStaveSample& sample = entry.samples[static_cast<std::size_t>(s)];
        sample.x = static_cast<int>(lines[0][s == 0 ? "x0" : "x1"].get<double>());
        sample.lineCount = 5;
        for (int k = 0; k < 5; ++k)
            sample.y[static_cast<std::size_t>(k)] =
                static_cast<int>(std::lround(lines[k][s == 0 ? "y0" : "y1"].get<double>()));
    }
    entry.leftX = entry.samples[0].x;
    entry.rightX = entry.samples[1].x;
    entry.spacing = (entry.samples[0].y[4] - entry.samples[0].y[0]) / 4;
    CStaveParams params;
    params.entry = &entry;
    params.image = &bitmap.desc;
    params.staveHeight = entry.samples[0].y[4] - entry.samples[0].y[0];
    const CRleImage image = test::BuildImage(bitmap);

    // The first note of the page: a sharp before the head on the first space.
    const nlohmann::json& note = truth["staves"][0]["notes"][0];
    // Stops here if the page's truth changes, since the expectations below rest on this note's
    // kind.
    ASSERT_EQ(note["accidental"].get<int>(), 128);
    // Half a head's width: with a spacing of 20 it is 12, so the head is 24 pixels wide and,
    // divided by 1.3, about 18 tall.
    const double half = 0.6 * entry.spacing;
    const int x = static_cast<int>(note["x"].get<double>());
    const int y = static_cast<int>(note["y"].get<double>());
    // Builds a fresh stem for each call, so the first re-check cannot influence the second. The
    // stem rises three spaces from the head's centre along its right edge, which is why the head
    // is marked as lying on the left.
    auto stem = [&](int kind) {
        CLocStem s;
        s.Valid = 1;
        s.StemRect = {static_cast<int>(x + half), y - 3 * entry.spacing, static_cast<int>(x + half) + 3, y};
        TStemNote& n = s.GetNote(0);
        n.Init(note["position"].get<int>(), {static_cast<int>(x - half), static_cast<int>(y - half / 1.3),
                                             static_cast<int>(x + half), static_cast<int>(y + half / 1.3)});
        n.onLeft = 1;
        n.accidentalKind = kind;
        s.NoteCount = 1;
        s.SortNoteHeads();
        return s;
    };
    // A kind of -1 stands for no accidental yet.
    CLocStem bare = stem(-1);
    EXPECT_EQ(bare.RecheckNoteHeads(image, params, 1), 1);
    EXPECT_EQ(bare.GetNote(0).accidentalKind, 128);
    EXPECT_EQ(bare.GetNote(0).accidentalPass, 1);

    // 32 differs from the printed 128, so a search that ran anyway would show as an overwritten
    // kind; the pass staying 0 shows the head was left alone.
    CLocStem marked = stem(32);
    EXPECT_EQ(marked.RecheckNoteHeads(image, params, 1), 0);
    EXPECT_EQ(marked.GetNote(0).accidentalKind, 32);
    EXPECT_EQ(marked.GetNote(0).accidentalPass, 0);
}

}  // namespace
}  // namespace corv
