// The recognition options for tuplets on a whole run of the engraved tuplets page: with tuplets on, the score
// holds triplets and the page's other tuplets (fives, sixes); with "Limit to Triplets" on only triplets reach it;
// with the tuplets option off none is searched.

#include "RecognisedCorpusPage.h"
#include "imaging/CGear.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/localizers/CSignStage.h"
#include "spans/CTupletChunkData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corv {
namespace {

// The tuplets of the recognised score by their number of notes.
std::map<int, int> RecognisedTuplets(bool tuplets, bool limitToTriplets) {
    CGear gear;
    std::vector<TRecogItem> items{
        TRecogItem{&gear, std::string(CORV_TEST_DATA_DIR) + "/corpus/tuplets-300.tif", 1, false}};
    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    test::CQuietQuestions questions;
    CRecognitionRun run(items, questions, nullptr, 1, true);
    run.SetLimitToTriplets(limitToTriplets);
    run.SetSignStageMaker([tuplets] {
        auto stage = std::make_unique<CSignStage>();
        stage->SetTuplets(tuplets);
        return stage;
    });
    std::map<int, int> counts;
    EXPECT_TRUE(run.RecognizeAll(score, document.m_counter));
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        for (const CStaff* staff : manager.GetStaves())
            for (const CLongChunkData* data : staff->GetSpanningData())
                if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data))
                    ++counts[tuplet->GetActualCount()];
    }
    return counts;
}

TEST(RecognisedTupletsTest, TheTupletOptionsDecideWhatReachesTheScore) {
    const std::map<int, int> all = RecognisedTuplets(true, false);
    EXPECT_GE(all.count(3) ? all.at(3) : 0, 10);
    EXPECT_GE(all.count(5) ? all.at(5) : 0, 1);
    EXPECT_GE(all.count(6) ? all.at(6) : 0, 1);

    const std::map<int, int> triplets = RecognisedTuplets(true, true);
    EXPECT_EQ(triplets.size(), 1u);
    EXPECT_EQ(triplets.count(3) ? triplets.at(3) : 0, all.count(3) ? all.at(3) : -1);

    EXPECT_TRUE(RecognisedTuplets(false, false).empty());
}

}  // namespace
}  // namespace corv
