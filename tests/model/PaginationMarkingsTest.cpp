// A spanning marking has one piece per bar it crosses, and each piece is as wide as the line layout made its bar.
// Every pagination moves bars between lines and so changes their widths: the pieces must follow, in the score
// being edited and in a score opened from its saved file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "layout/CPageTemplateList.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "support/CTestEditDocument.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEditStep = 44164;

CPart& FirstPart(CScore& score) {
    return dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
}

// Every piece's extent and its bar's width on the line, "bar:left-right/width" in piece order, then the length.
std::string Pieces(const CAnchoredSpanData& slur) {
    std::string text;
    for (const CAnchoredSpanPiece* piece : slur.GetPieces()) {
        const auto* measure = dynamic_cast<const CMeasure*>(piece->GetMeasure());
        text += std::to_string(measure ? measure->GetSystem()->GetIndex() : -1) + ":" +
                std::to_string(piece->GetLeftX()) + "-" + std::to_string(piece->GetRightX()) + "/" +
                std::to_string(measure ? measure->GetSystemWidth() : -1) + " ";
    }
    return text + "= " + std::to_string(slur.GetTotalLength());
}

// What the pieces must be after a layout: bars first..last, the first from the start anchor, the last to the end
// anchor, those between across their whole bar, each bar as wide as its line made it.
std::string Expected(const CSystemManager& manager, int first, std::int32_t startX, int last, std::int32_t endX) {
    std::string text;
    std::int32_t length = 0;
    for (int bar = first; bar <= last; ++bar) {
        const std::int32_t width = manager.GetStaff(0)->GetMeasure(bar)->GetSystemWidth();
        const std::int32_t left = bar == first ? startX : 0;
        const std::int32_t right = bar == last ? endX : width;
        text += std::to_string(bar) + ":" + std::to_string(left) + "-" + std::to_string(right) + "/" +
                std::to_string(width) + " ";
        length += right - left;
    }
    return text + "= " + std::to_string(length);
}

CAnchoredSpanData* TheSlur(CPart& part) {
    for (CLongChunkData* data : part.GetSystemManager()->GetStaff(0)->GetSpanningData()) {
        if (auto* slur = dynamic_cast<CAnchoredSpanData*>(data))
            return slur;
    }
    return nullptr;
}

TEST(PaginationMarkingsTest, PiecesFollowTheBarWidthsOfEveryNewLayout) {
    // Four bars of 3000 on a line of 9000: bars 0..2 share the first line, bar 3 fills the second alone.
    CTestEditDocument doc;
    CPart& part = AddGridPart(doc, 1, 4);
    CSystemManager& manager = *part.GetSystemManager();
    CPageTemplate page;
    page.SetSize(9000, 100000);
    page.SetMargins({0, 0, 0, 0});
    part.GetPageTemplates().SetLayoutKind(kLayoutLooseLeaf);
    part.GetPageTemplates().SetTemplate(kRolePlain, page);
    for (CSystem* system : manager.GetSystems())
        system->SetWidth(3000);
    doc.m_score.Repaginate();

    doc.m_recorder.Begin(kEditStep);
    CAnchoredSpanData* slur =
        CAnchoredSpanData::CreateWithUndo(doc.m_recorder, kSlurDataKind, 0, *manager.GetStaff(0)->GetMeasure(1), 0x2000,
                                          *manager.GetStaff(0)->GetMeasure(3), 0x4000);
    ASSERT_TRUE(doc.m_recorder.End());
    ASSERT_NE(slur, nullptr);
    doc.m_score.Repaginate();
    const auto anchorX = [&] { return std::pair{slur->GetStartAnchor()->GetX(), slur->GetEndAnchor()->GetX()}; };
    ASSERT_EQ(manager.GetStaff(0)->GetMeasure(3)->GetSystemWidth(), 9000);
    EXPECT_EQ(Pieces(*slur), Expected(manager, 1, anchorX().first, 3, anchorX().second));

    // Bar 0 grows to 6000: bar 2 moves to the second line, where bars 2 and 3 share 9000 by their widths.
    doc.m_recorder.Begin(kEditStep);
    ASSERT_TRUE(manager.GetSystem(0)->SetWidthWithUndo(&doc.m_recorder, 6000));
    ASSERT_TRUE(doc.m_recorder.End());
    doc.m_score.Repaginate();
    ASSERT_EQ(manager.GetStaff(0)->GetMeasure(2)->GetSystemWidth(), 4500);
    EXPECT_EQ(Pieces(*slur), Expected(manager, 1, anchorX().first, 3, anchorX().second));

    // Long view puts every bar on one line at its nominal width.
    doc.m_score.SetViewMode(ViewMode::LongView);
    ASSERT_EQ(manager.GetStaff(0)->GetMeasure(3)->GetSystemWidth(), 3000);
    EXPECT_EQ(Pieces(*slur), Expected(manager, 1, anchorX().first, 3, anchorX().second));

    // The saved file opens with the pieces laid out on the lines of the opened score.
    doc.m_score.SetViewMode(ViewMode::Vertical);
    CReopenedScore opened(doc.m_score);
    ASSERT_EQ(opened.Status(), ScoreLoadStatus::Loaded);
    opened.Score().Repaginate();
    CAnchoredSpanData* openedSlur = TheSlur(FirstPart(opened.Score()));
    ASSERT_NE(openedSlur, nullptr);
    EXPECT_EQ(Pieces(*openedSlur), Pieces(*slur));
}

}  // namespace
}  // namespace corv::test
