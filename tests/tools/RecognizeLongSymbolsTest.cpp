// The main job's tool on a corpus page with a slur and a crescendo drawn above one of its staves: the report
// counts them and the document it writes holds them; the page as engraved, which has neither, gets at most one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "../recognition/localizers/ArcDrawing.h"
#include "base/CDizReadStream.h"
#include "imaging/CGear.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystemManager.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

struct TLongSymbolCounts {
    int slurs = -1;
    int ties = -1;
    int hairpins = -1;
};

// Runs the tool on `page` and reads its report line of slurs, ties and hairpins.
TLongSymbolCounts Recognize(const test::CTempFolder& folder, const std::filesystem::path& page) {
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' '" + page.string() + "' >'" +
                                (folder / "output.txt").string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code has to be unpacked with the macros. An
    // ASSERT cannot be used in a function that returns a value, so a failed run is recorded and
    // parsing goes on.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(folder / "output.txt");
    const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::smatch match;
    TLongSymbolCounts counts;
    // The three numbers match together or not at all; without the report line all counts stay -1.
    if (std::regex_search(out, match, std::regex("slurs ([0-9]+), ties ([0-9]+), hairpins ([0-9]+)"))) {
        counts.slurs = std::stoi(match[1]);
        counts.ties = std::stoi(match[2]);
        counts.hairpins = std::stoi(match[3]);
    }
    return counts;
}

// The slurs, ties and hairpins of the written document, read back.
TLongSymbolCounts Saved(const std::filesystem::path& diz) {
    CStandaloneScoreDocument document;
    CScore score;
    CDizReadStream in(diz.string());
    TLongSymbolCounts counts;
    if (!in.LoadFile())
        return counts;
    in.ReadHeader();
    // Loading starts from the beginning of the stream, not from where ReadHeader left it.
    in.SetPosition(0);
    if (score.LoadFromStream(&document, in) != ScoreLoadStatus::Loaded)
        return counts;
    // Zeroed only after a successful load, so a document without marks gives 0 and an unreadable
    // one -1.
    counts = {0, 0, 0};
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        for (const CStaff* staff : manager.GetStaves())
            for (const CLongChunkData* data : staff->GetSpanningData()) {
                counts.slurs += dynamic_cast<const CSlurChunkData*>(data) != nullptr;
                counts.ties += dynamic_cast<const CTieChunkData*>(data) != nullptr;
                counts.hairpins += dynamic_cast<const CHairpinChunkData*>(data) != nullptr;
            }
    }
    return counts;
}

TEST(RecognizeLongSymbolsTest, ADrawnSlurAndCrescendoReachTheWrittenDocument) {
    test::CTempFolder folder;
    const std::string name = "melody-300";
    std::ifstream truthFile(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json truth = nlohmann::json::parse(truthFile);
    const auto& stave = truth["staves"][1];
    const auto& topLine = stave["lines"][0];
    const int top = static_cast<int>(topLine["y0"].get<double>());
    const int left = static_cast<int>(topLine["x0"].get<double>());
    const int right = static_cast<int>(topLine["x1"].get<double>());

    const std::filesystem::path engraved = folder / "engraved.tif";
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", engraved);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(engraved, 1, nullptr), kGearOk);
    RasterImage page = *gear.Image();
    // Sampled on the top line halfway along the stave, before anything is drawn, so that the marks
    // get the same bit value as the engraved line. The row is rounded: a y0 of 412.7 samples row
    // 413, while top is cut to 412.
    const bool ink = test::PixelBit(page, (left + right) / 2, static_cast<int>(topLine["y0"].get<double>() + 0.5));
    test::DrawMarksAboveStave(test::RasterPlot(page, ink), top, left, right, stave["space"].get<double>());
    ASSERT_EQ(gear.SetImage(&page), kGearOk);
    const std::filesystem::path drawn = folder / "drawn.tif";
    ASSERT_EQ(gear.Save(drawn, 0, false), kGearOk);

    const TLongSymbolCounts reported = Recognize(folder, drawn);
    // The sum accepts the drawn arc as either a slur or a tie. It also fails on a missing report,
    // where it would be -2.
    EXPECT_GE(reported.slurs + reported.ties, 1);
    EXPECT_GE(reported.hairpins, 1);
    const TLongSymbolCounts saved = Saved(folder / "drawn.diz");
    EXPECT_EQ(saved.slurs, reported.slurs);
    EXPECT_EQ(saved.ties, reported.ties);
    EXPECT_EQ(saved.hairpins, reported.hairpins);

    const TLongSymbolCounts plain = Recognize(folder, engraved);
    // Without this check a missing report would pass the next one, since three counts of -1 add up
    // to -3.
    ASSERT_GE(plain.slurs, 0);
    EXPECT_LE(plain.slurs + plain.ties + plain.hairpins, 1);
}

}  // namespace
}  // namespace corv
