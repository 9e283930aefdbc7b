// Appending one part's grid to another's, as recognition joins the parts it read page by page: the staves
// paired by kind, each side given the staves it lacks, the systems joined across one barline, and the measures
// going to their staves.

#include "model/CSystemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/CIdAssigner.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "support/CTestEditDocument.h"
#include "support/CTestScoreDocument.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CTextChunk.h"

namespace corv {
namespace {

// 'n' a normal staff, 't' a tablature staff, 'p' a percussion staff, 'o' an ossia staff below.
CPart& PartOf(test::CTestEditDocument& document, const std::string& staves, int bars) {
    CPart& part = test::AddGridPart(document, static_cast<int>(staves.size()), bars);
    CSystemManager& manager = *part.GetSystemManager();
    for (std::size_t i = 0; i < staves.size(); ++i) {
        CStaff& staff = *manager.GetStaff(static_cast<int>(i));
        if (staves[i] == 't')
            EXPECT_TRUE(staff.MakeTablature(nullptr, 6, nullptr, false));
        else if (staves[i] == 'p')
            EXPECT_TRUE(staff.MakePercussion(nullptr));
        else if (staves[i] == 'o')
            staff.SetOssiaKind(CStaff::kOssiaBelow);
    }
    return part;
}

TEST(PartAppendTest, StavesPairByKindAndEachSideGetsWhatItLacks) {
    const struct {
        const char* name;
        std::string own, other;
        bool fromTheEnd;
        int staves;                // on both sides once paired
        std::vector<int> landsOn;  // the own staff that takes each of the other's staves' measures
    } cases[] = {
        {"(normal, tablature) onto (normal, normal), forwards", "nn", "nt", false, 3, {0, 2}},
        {"the same from the end: the unmatched page staff comes first", "nn", "nt", true, 3, {0, 1}},
        {"a page with a staff fewer, from the top", "nnn", "nn", false, 3, {0, 1}},
        {"a page with a staff fewer, from the end", "nnn", "nn", true, 3, {1, 2}},
        {"an ossia staff only on the page", "n", "on", false, 3, {1, 2}},
        {"percussion here, normal there", "np", "nn", false, 3, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestEditDocument document;
        CPart& own = PartOf(document, c.own, 2);
        CPart& other = PartOf(document, c.other, 3);
        CSystemManager& here = *own.GetSystemManager();
        CSystemManager& there = *other.GetSystemManager();
        std::vector<CMeasure*> appended;
        for (const CStaff* staff : there.GetStaves())
            appended.push_back(staff->GetMeasure(0));
        ASSERT_TRUE(here.AppendPartSystems(there, c.fromTheEnd));
        EXPECT_EQ(here.GetStaffCount(), c.staves);
        EXPECT_EQ(there.GetStaffCount(), c.staves);
        EXPECT_EQ(there.GetSystemCount(), 0);
        ASSERT_EQ(here.GetSystemCount(), 5);
        for (std::size_t i = 0; i < appended.size(); ++i)
            EXPECT_EQ(here.GetStaff(c.landsOn[i])->GetMeasure(2), appended[i]) << "page staff " << i;
        EXPECT_EQ(here.GetLastBarNumber() - here.GetFirstBarNumber(), 4);
        for (int s = 0; s < 5; ++s)
            for (const CStaff* staff : here.GetStaves())
                EXPECT_EQ(staff->GetMeasure(s), here.GetSystem(s)->GetMeasure(staff->GetIndex()));
        EXPECT_EQ(here.GetSystem(2)->GetStartBarline(), here.GetSystem(1)->GetEndBarline()) << "one joint barline";
        EXPECT_EQ(here.GetSystem(2)->GetSystemManager(), &here);
        EXPECT_TRUE(test::CheckScoreGrid(own).empty());
    }
}

// The tablature staff the page brings lands at index 2 here, and the page's grid got a normal staff at index 1
// before it handed its measures over.
TEST(PartAppendTest, ANewStaffStandsAtItsPairsPlace) {
    test::CTestEditDocument document;
    CPart& own = PartOf(document, "nn", 1);
    CPart& other = PartOf(document, "nt", 1);
    CSystemManager& here = *own.GetSystemManager();
    CSystemManager& there = *other.GetSystemManager();
    CMeasure* tablatureMeasure = there.GetStaff(1)->GetMeasure(0);
    CMeasure* firstMeasure = there.GetStaff(0)->GetMeasure(0);
    ASSERT_TRUE(here.AppendPartSystems(there, false));
    EXPECT_EQ(here.GetStaff(2)->GetMeasure(1), tablatureMeasure);
    EXPECT_EQ(here.GetStaff(0)->GetMeasure(1), firstMeasure);
    EXPECT_FALSE(here.GetStaff(1)->GetMeasure(1)->IsShown()) << "the page's new normal staff has empty bars";
    EXPECT_FALSE(here.GetStaff(2)->GetMeasure(0)->IsShown()) << "and so has the part's new tablature staff";
}

// The bars each side's new staff gets are empty and hidden, and stay so through a save and a load of the part.
// A load of the whole score paginates it, and pagination shows a staff in every bar of a line once it shows in
// one of them: the score saved after a pagination loads back with the flags it had.
TEST(PartAppendTest, TheEmptyBarsOfANewStaffStayHiddenThroughSaveAndLoad) {
    test::CTestEditDocument document;
    CPart& own = PartOf(document, "nn", 1);
    CPart& other = PartOf(document, "nt", 1);
    ASSERT_TRUE(own.GetSystemManager()->AppendPartSystems(*other.GetSystemManager(), false));
    const auto shown = [](const CPart& part) {
        std::vector<std::vector<bool>> rows;
        for (const CStaff* staff : part.GetSystemManager()->GetStaves()) {
            rows.emplace_back();
            for (const CMeasure* measure : staff->GetMeasures())
                rows.back().push_back(measure && measure->IsShown());
        }
        return rows;
    };
    ASSERT_EQ(shown(own), (std::vector<std::vector<bool>>{{true, true}, {true, false}, {false, true}}));
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(own)));
    EXPECT_EQ(shown(static_cast<CPart&>(holder.GetPart(0)->GetPartObject())), shown(own)) << "the part alone";

    CScore& score = document.m_score;
    score.RemovePartAt(1);
    score.Repaginate();
    test::CReopenedScore loaded(score);
    ASSERT_EQ(loaded.Status(), ScoreLoadStatus::Loaded);
    ASSERT_EQ(loaded.Score().GetPartCount(), 1);
    EXPECT_EQ(shown(static_cast<CPart&>(loaded.Score().GetPart(0)->GetPartObject())), shown(own)) << "the whole score";
}

TEST(PartAppendTest, TheJointBarlineTakesTheEndingAndRepeatOfTheDroppedOne) {
    test::CTestEditDocument document;
    CPart& own = PartOf(document, "n", 1);
    CPart& other = PartOf(document, "n", 1);
    CBarlineChunk& dropped = *other.GetSystemManager()->GetSystem(0)->GetStartBarline();
    dropped.SetEndingNumbers(2);
    dropped.SetParam(3, 4);
    ASSERT_TRUE(own.GetSystemManager()->AppendPartSystems(*other.GetSystemManager(), false));
    const CBarlineChunk& joint = *own.GetSystemManager()->GetSystem(1)->GetStartBarline();
    EXPECT_EQ(joint.GetEndingNumbers(), 2u);
    EXPECT_EQ(joint.GetRepeatCount(), 4);
}

TEST(PartAppendTest, AGridWithoutSystemsIsRefused) {
    test::CTestEditDocument document;
    CPart& own = PartOf(document, "n", 2);
    CPart& other = PartOf(document, "n", 1);
    ASSERT_TRUE(own.GetSystemManager()->AppendPartSystems(*other.GetSystemManager(), false));
    const std::vector<std::uint8_t> before = test::SavePartRecords(own);
    EXPECT_FALSE(own.GetSystemManager()->AppendPartSystems(*other.GetSystemManager(), false));
    EXPECT_FALSE(other.GetSystemManager()->AppendPartSystems(*own.GetSystemManager(), false));
    EXPECT_FALSE(own.GetSystemManager()->AppendPartSystems(*own.GetSystemManager(), false));
    EXPECT_EQ(test::SavePartRecords(own), before);
}

// Three pages read one by one, each a part of its own, appended in page order: one part holding every bar of the
// three, numbered on, whose grid loads back equal once the emptied page parts are gone.
TEST(PartAppendTest, ThreePagesAppendedInOrderMakeOnePartThatSavesAndLoadsBack) {
    test::CTestEditDocument document;
    const int bars[] = {3, 4, 2};
    CPart& whole = PartOf(document, "nn", bars[0]);
    CPart& second = PartOf(document, "nn", bars[1]);
    CPart& third = PartOf(document, "nn", bars[2]);
    CSystemManager& manager = *whole.GetSystemManager();
    const std::vector<CSystem*> pageOne = manager.GetSystems();
    const std::vector<CSystem*> pageTwo = second.GetSystemManager()->GetSystems();
    const std::vector<CSystem*> pageThree = third.GetSystemManager()->GetSystems();
    ASSERT_TRUE(manager.AppendPartSystems(*second.GetSystemManager(), false));
    ASSERT_TRUE(manager.AppendPartSystems(*third.GetSystemManager(), false));
    CScore& score = document.m_score;
    score.RemovePartAt(2);
    score.RemovePartAt(1);
    ASSERT_EQ(score.GetPartCount(), 1);
    // The staves and measures the pairing made drew ids of their own grids; the merged part is numbered afresh
    // from the document's counter, as the recognition run does.
    std::vector<CScoreObject*> objects;
    whole.CollectLeafObjects(objects);
    CIdAssigner assigner;
    assigner.SetCounter(&document.m_counter);
    assigner.AssignNewIds(objects);

    ASSERT_EQ(manager.GetSystemCount(), bars[0] + bars[1] + bars[2]);
    std::vector<CSystem*> inOrder = pageOne;
    inOrder.insert(inOrder.end(), pageTwo.begin(), pageTwo.end());
    inOrder.insert(inOrder.end(), pageThree.begin(), pageThree.end());
    EXPECT_EQ(manager.GetSystems(), inOrder);
    EXPECT_EQ(manager.GetLastBarNumber() - manager.GetFirstBarNumber() + 1, manager.GetSystemCount());
    EXPECT_EQ(manager.GetStaffCount(), 2);
    EXPECT_TRUE(test::CheckScoreGrid(whole).empty());

    test::CReopenedScore loaded(score);
    ASSERT_EQ(loaded.Status(), ScoreLoadStatus::Loaded);
    ASSERT_EQ(loaded.Score().GetPartCount(), 1);
    const CPart& back = static_cast<CPart&>(loaded.Score().GetPart(0)->GetPartObject());
    EXPECT_EQ(back.GetSystemManager()->GetSystemCount(), manager.GetSystemCount());
    EXPECT_EQ(test::DumpScoreGrid(back), test::DumpScoreGrid(whole));
}

// A recognised page: a score of one part with one staff of `bars` bars, its own text styles of the heights and
// slants given (from index 5 on), a text in its first bar in the last of them, and one scan, of the page.
struct TPage {
    test::CTestScoreDocument document;
    CScore score;
    CTextChunk* text = nullptr;

    TPage(int bars, const std::vector<std::pair<int, bool>>& styles) {
        score.SetDocument(&document);
        auto owned = std::make_unique<CPart>(1);
        CPart& part = *owned;
        part.Init(&score, 2, 3, 4, 5, 6);
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part.GetSystemManager();
        for (int bar = 1; bar < bars; ++bar)
            manager.CreateSystemAt(bar, 3000);
        int style = 0;
        for (const auto& [height, italic] : styles)
            style = score.GetTextStyles().AddRecognitionStyle(height, italic);
        CMeasure& first = *manager.GetStaff(0)->GetMeasure(0);
        text = new CTextChunk(manager.NewId());
        text->SetTextData(CTextData({"Allegro"}, style));
        text->AttachToMeasure(first);
        SourceImageRect rect;
        rect.page = 0;
        first.SetSourceImageRect(rect);
        part.GetPageImages().SetEntry(0, "page.tif", 1, "", nullptr);
    }
};

TEST(PartAppendTest, RecognisedPagesJoinTheScoreWithTheirTextStylesAndScans) {
    test::CTestEditDocument document;
    CScore& score = document.m_score;
    // The first page makes the first part; the second joins it; the third, starting a part, makes the second.
    TPage first(2, {{30, false}});
    score.AppendPageScore(first.score, false);
    EXPECT_EQ(first.score.GetPartCount(), 0);
    ASSERT_EQ(score.GetPartCount(), 1);
    CPart& part = dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
    EXPECT_EQ(first.text->GetTextData().StyleIndex(), score.GetTextStyles().FindRecognitionStyle(30, false));

    TPage second(3, {{30, false}, {20, true}});
    auto* secondFirstBar = dynamic_cast<CMeasure*>(second.text->GetMeasure());
    ASSERT_NE(secondFirstBar, nullptr);
    score.AppendPageScore(second.score, false);
    EXPECT_EQ(second.score.GetPartCount(), 0);
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(part.GetSystemManager()->GetSystemCount(), 5);
    EXPECT_EQ(part.GetSystemManager()->GetStaff(0)->GetMeasure(2), secondFirstBar);
    EXPECT_EQ(secondFirstBar->GetSourceImageRect().page, 1) << "the second page's bars point at the second scan";
    EXPECT_EQ(part.GetPageImages().GetSlotCount(), 2);
    const int italic = score.GetTextStyles().FindRecognitionStyle(20, true);
    EXPECT_EQ(second.text->GetTextData().StyleIndex(), italic);
    EXPECT_EQ(score.GetTextStyles().GetSize(), CETextStyleMgr::kFixedStyleCount + 2) << "30 upright is shared";

    TPage third(1, {});
    score.AppendPageScore(third.score, true);
    EXPECT_EQ(score.GetPartCount(), 2);
    EXPECT_EQ(third.text->GetTextData().StyleIndex(), 0) << "a text in a fixed style keeps it";
    auto* thirdBar = dynamic_cast<CMeasure*>(third.text->GetMeasure());
    ASSERT_NE(thirdBar, nullptr);
    EXPECT_EQ(thirdBar->GetStaff()->GetPart(), &score.GetPart(1)->GetPartObject());
}

}  // namespace
}  // namespace corv
