// Engraved corpus pages of one staff layout recognised one by one in one run (page road, sign stage, score
// builder) as the pages of one document: the merge appends each page's grid to the part the first page began and
// the finishing pass tidies the whole. The part must hold exactly the bars the engraver set on all pages, and the
// document must save and load back with the same grid.

#include "RecognisedCorpusPage.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystemManager.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

// The bars the engraver set on the page: the bars of the first staff of every line.
int EngravedBars(const std::string& name) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    int bars = 0;
    for (const auto& line : page["systems"])
        bars += page["staves"][line[0].get<int>()]["bars"].get<int>();
    return bars;
}

TEST(RecognisedPagesMergeTest, ThreePianoPagesMakeOnePartOfAllTheirBarsThatSavesAndLoadsBack) {
    const std::vector<std::string> pages = {"piano-300", "longpiano-300", "octpiano-300"};
    std::vector<std::string> files;
    int engraved = 0;
    for (const std::string& page : pages) {
        files.push_back(page + ".tif");
        engraved += EngravedBars(page);
    }
    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_TRUE(test::RecognizeCorpusPages(files, score, document));
    ASSERT_EQ(score.GetPartCount(), 1);
    CPart& part = static_cast<CPart&>(score.GetPart(0)->GetPartObject());
    const CSystemManager& manager = *part.GetSystemManager();
    std::printf("three pages merged: %d bars of %d engraved, %d staves\n", manager.GetSystemCount(), engraved,
                manager.GetStaffCount());
    EXPECT_EQ(manager.GetSystemCount(), engraved);
    EXPECT_EQ(manager.GetStaffCount(), 2);
    EXPECT_EQ(part.GetPageImages().GetSlotCount(), 3);
    EXPECT_TRUE(test::CheckScoreGrid(part).empty());

    test::CReopenedScore loaded(score);
    ASSERT_EQ(loaded.Status(), ScoreLoadStatus::Loaded);
    ASSERT_EQ(loaded.Score().GetPartCount(), 1);
    EXPECT_EQ(test::DumpScoreGrid(static_cast<CPart&>(loaded.Score().GetPart(0)->GetPartObject())),
              test::DumpScoreGrid(part));
}

}  // namespace
}  // namespace corv
