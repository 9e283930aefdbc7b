// "Delete selection" on a part: selected symbols and voices go, a bar selected as a whole is emptied and hidden,
// a system the deletion leaves without a shown bar goes, and the part never loses its last system.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kDeleteSelection = 44043;

CSystemManager& Manager(TScoreUndoFixture& f) {
    return *f.part->GetSystemManager();
}

void SelectWholeSystem(CSystem& system) {
    for (CMeasure* measure : system.GetMeasures())
        measure->SelectMeasure();
}

int CountKind(const CMeasure& measure, TKindCode kind) {
    int count = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        count += chunk->GetKind() == kind ? 1 : 0;
    return count;
}

TEST(SelectionDeletionTest, SelectedSymbolsAndVoicesGoAndTheBarStays) {
    TScoreUndoFixture f;
    CSystem& system = *Manager(f).GetSystem(0);
    CMeasure& measure = *system.GetMeasure(1);
    const int marks = CountKind(measure, CTestMark::Kind());
    CMeasureChunk* mark = nullptr;
    CVerticalEventChunk* event = nullptr;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (!mark && chunk->GetKind() == CTestMark::Kind())
            mark = chunk;
        if (!event)
            event = dynamic_cast<CVerticalEventChunk*>(chunk);
    }
    ASSERT_TRUE(mark && event && event->GetVoiceChunk(0) && event->GetVoiceChunk(1));
    mark->Select();
    event->GetVoiceChunk(1)->Select();

    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    EXPECT_EQ(Manager(f).GetSystemCount(), TScoreUndoFixture::kSystems);
    EXPECT_EQ(CountKind(measure, CTestMark::Kind()), marks - 1);
    int events = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        events += dynamic_cast<const CVerticalEventChunk*>(chunk) ? 1 : 0;
    ASSERT_EQ(events, 1);
    EXPECT_NE(event->GetVoiceChunk(0), nullptr) << "the unselected voice stays";
    EXPECT_EQ(event->GetVoiceChunk(1), nullptr);
    EXPECT_TRUE(measure.IsShown());
}

// A whole bar selected on every staff empties and hides each measure, and the system goes.
TEST(SelectionDeletionTest, ASystemLeftWithoutShownBarsGoes) {
    TScoreUndoFixture f;
    CSystem* doomed = Manager(f).GetSystem(2);
    const TObjectId doomedId = doomed->GetId();
    SelectWholeSystem(*doomed);
    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    EXPECT_EQ(Manager(f).GetSystemCount(), TScoreUndoFixture::kSystems - 1);
    EXPECT_EQ(Manager(f).FindSystemById(doomedId), nullptr);
    EXPECT_EQ(Manager(f).GetStaffCount(), TScoreUndoFixture::kStaves);
}

// One staff's bar selected: that measure is emptied and hidden, the others keep the system.
TEST(SelectionDeletionTest, ABarSelectedOnOneStaffIsHiddenAndItsSystemStays) {
    TScoreUndoFixture f;
    CMeasure& measure = *Manager(f).GetSystem(1)->GetMeasure(0);
    measure.SelectMeasure();
    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    EXPECT_EQ(Manager(f).GetSystemCount(), TScoreUndoFixture::kSystems);
    EXPECT_FALSE(measure.IsShown());
    EXPECT_TRUE(measure.GetChunks().empty());
}

// Everything selected: the systems go one by one until the last, which empties the part instead of going.
TEST(SelectionDeletionTest, TheLastSystemIsNeverDropped) {
    TScoreUndoFixture f;
    for (CSystem* system : Manager(f).GetSystems())
        SelectWholeSystem(*system);
    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    ASSERT_EQ(Manager(f).GetSystemCount(), 1);
    EXPECT_EQ(Manager(f).GetStaffCount(), 1) << "emptying the part keeps one staff";
    for (const CMeasure* measure : Manager(f).GetSystem(0)->GetMeasures()) {
        EXPECT_TRUE(measure->GetChunks().empty());
        EXPECT_FALSE(measure->IsMeasureSelected());
    }

    // Deleting again, on what is left, still keeps the one system.
    SelectWholeSystem(*Manager(f).GetSystem(0));
    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    EXPECT_EQ(Manager(f).GetSystemCount(), 1);
}

// Bars hidden before the deletion are not the deletion's doing: their systems stay, and with nothing selected the
// part is left exactly as it was, a part of one hidden system included.
TEST(SelectionDeletionTest, SystemsWhoseBarsWereAlreadyHiddenStay) {
    TScoreUndoFixture f;
    for (CMeasure* measure : Manager(f).GetSystem(1)->GetMeasures())
        measure->SetShown(false);
    std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(kDeleteSelection);
    ASSERT_TRUE(Manager(f).DeleteSelectionWithUndo(&f.Recorder()));
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(Manager(f).GetSystemCount(), TScoreUndoFixture::kSystems);
    EXPECT_EQ(SnapshotScore(f.Score()), before);

    // A whole system selected elsewhere goes; the hidden one still stays.
    SelectWholeSystem(*Manager(f).GetSystem(3));
    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    EXPECT_EQ(Manager(f).GetSystemCount(), TScoreUndoFixture::kSystems - 1);
    EXPECT_TRUE(Manager(f).GetSystem(1)->AreAllMeasuresHidden());

    TScoreUndoFixture single;
    while (Manager(single).GetSystemCount() > 1)
        ASSERT_TRUE(Manager(single).GetLastSystem()->DeleteWithUndo(nullptr));
    for (CMeasure* measure : Manager(single).GetSystem(0)->GetMeasures())
        measure->SetShown(false);
    before = SnapshotScore(single.Score());
    single.Recorder().Begin(kDeleteSelection);
    ASSERT_TRUE(Manager(single).DeleteSelectionWithUndo(&single.Recorder()));
    ASSERT_TRUE(single.Recorder().End());
    EXPECT_EQ(SnapshotScore(single.Score()), before) << "nothing selected empties nothing";
}

// A selected time signature goes unless it is the part's first, which the bars after it need.
TEST(SelectionDeletionTest, ASelectedTimeSignatureGoesButThePartsFirstStays) {
    TScoreUndoFixture f(true);
    CTimeSignatureChunk* first = Manager(f).GetSystem(0)->GetTimeSignature();
    CTimeSignatureChunk* second = Manager(f).GetSystem(2)->GetTimeSignature();
    ASSERT_TRUE(first && second && first != second);
    first->Select();
    second->Select();
    CheckEditUndoRedo(f, kDeleteSelection, [&] { return Manager(f).DeleteSelectionWithUndo(&f.Recorder()); });
    EXPECT_EQ(Manager(f).GetSystem(0)->GetTimeSignature(), first);
    EXPECT_EQ(Manager(f).GetSystem(2)->GetTimeSignature(), first);
    EXPECT_EQ(Manager(f).GetSystemCount(), TScoreUndoFixture::kSystems);
}

}  // namespace
}  // namespace corv::test
