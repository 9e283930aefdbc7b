// Relocating the anchors of a slur after the notes at the edge of a bar went: the anchor takes hold of the
// nearest event left, moves into the neighbouring bar when none is left, and the slur is deleted when its other
// end would lie on the wrong side. Each case is one undoable step.

#include <gtest/gtest.h>

#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CLongChunkEnd.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CSlurChunkData.h"

namespace corv::test {
namespace {

CSlurChunkData* AddSlur(TScoreUndoFixture& f, CMeasure& startBar, std::int32_t start, CMeasure& endBar,
                        std::int32_t end) {
    auto* slur = new CSlurChunkData(f.document.Next());
    slur->SetStaff(startBar.GetStaff());
    for (const auto& [kind, bar, position] :
         {std::tuple{kSlurStartKind, &startBar, start}, {kSlurEndKind, &endBar, end}}) {
        auto* anchor = new CLongChunkEnd(kind, f.document.Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*bar);
        bar->SortChunks();
        slur->AttachAnchor(*anchor);
    }
    slur->RebuildPieces();
    return slur;
}

TEST(CMeasureSpanAnchorsTest, AnchorsFollowTheNearestNoteOrTheSlurGoes) {
    // The fixture's bars hold marks at 0x1000 and 0x4000 and an event of rests at 0x6000.
    const struct {
        const char* name;
        bool withoutEvent;  // the bar's event is deleted first
        bool endInNextBar;  // the slur ends in the next system's bar at 0x2000, else in this bar
        std::int32_t end;   // the end anchor's position in this bar
        bool deleted;       // the slur is expected to go
        int startSystem;    // where the start anchor is expected
        std::int32_t startPosition;
    } cases[] = {
        {"start moves to just before the event", false, false, 0x7000, false, 1, 0x5FFF},
        {"end before the event: the slur goes", false, false, 0x2000, true, 0, 0},
        {"no event: into the next bar before its first mark", true, true, 0, false, 2, 0x0FFF},
        {"no event and the end in this bar: the slur goes", true, false, 0x7000, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        CMeasure* bar = manager.GetSystem(1)->GetMeasure(0);
        CMeasure* next = manager.GetSystem(2)->GetMeasure(0);
        if (c.withoutEvent)
            bar->DeleteVerticalEventsWithUndo(nullptr);
        CSlurChunkData* slur = AddSlur(f, *bar, 0x0800, c.endInNextBar ? *next : *bar, c.endInNextBar ? 0x2000 : c.end);
        const TObjectId slurId = slur->GetId();
        CStaff* staff = bar->GetStaff();
        CheckEditUndoRedo(f, kUndoDeleteSymbol,
                          [&] { return bar->RelocateLeadingAnchorsWithUndo(&f.Recorder(), nullptr); });
        auto* after = dynamic_cast<CSlurChunkData*>(staff->FindSpanningDataById(slurId));
        if (c.deleted) {
            EXPECT_EQ(after, nullptr);
            continue;
        }
        ASSERT_NE(after, nullptr);
        CLongChunkEnd* start = after->GetStartAnchor();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->GetMeasure(), manager.GetSystem(c.startSystem)->GetMeasure(0));
        EXPECT_EQ(start->GetPosition(), c.startPosition);
    }
}

TEST(CMeasureSpanAnchorsTest, TrailingAnchorsFollowTheLastNoteOrGoBackABar) {
    {
        SCOPED_TRACE("end moves to just after the last event");
        TScoreUndoFixture f;
        CMeasure* bar = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
        CSlurChunkData* slur = AddSlur(f, *bar, 0x0800, *bar, 0x7000);
        CheckEditUndoRedo(f, kUndoDeleteSymbol,
                          [&] { return bar->RelocateTrailingAnchorsWithUndo(&f.Recorder(), nullptr); });
        EXPECT_EQ(slur->GetEndAnchor()->GetPosition(), 0x6001);
    }
    {
        SCOPED_TRACE("no event: into the previous bar after its last event");
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        CMeasure* previous = manager.GetSystem(0)->GetMeasure(0);
        CMeasure* bar = manager.GetSystem(1)->GetMeasure(0);
        bar->DeleteVerticalEventsWithUndo(nullptr);
        CSlurChunkData* slur = AddSlur(f, *previous, 0x0800, *bar, 0x7000);
        CheckEditUndoRedo(f, kUndoDeleteSymbol,
                          [&] { return bar->RelocateTrailingAnchorsWithUndo(&f.Recorder(), nullptr); });
        EXPECT_EQ(slur->GetEndAnchor()->GetMeasure(), previous);
        EXPECT_EQ(slur->GetEndAnchor()->GetPosition(), 0x6001);
    }
}

TEST(CMeasureSpanAnchorsTest, TheDeletedListNamesTheSlurAndBothAnchors) {
    TScoreUndoFixture f;
    CMeasure* bar = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    CSlurChunkData* slur = AddSlur(f, *bar, 0x0800, *bar, 0x2000);
    CLongChunkEnd* start = slur->GetStartAnchor();
    std::vector<CScoreObject*> deleted;
    ASSERT_TRUE(bar->RelocateSpanAnchorWithUndo(nullptr, *start, &deleted));
    EXPECT_EQ(deleted.size(), 3U);
    EXPECT_TRUE(bar->GetStaff()->GetSpanningData().empty());
}

}  // namespace
}  // namespace corv::test
