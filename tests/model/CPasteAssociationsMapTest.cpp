// The paste table of the score clipboard: copies by clipboard id (the first stays, measures are not recorded)
// and the placements of clipboard measures that anchored spanning markings resolve through.

#include <gtest/gtest.h>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociationsMap.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CRestChunk.h"

namespace corv::test {
namespace {

TEST(CPasteAssociationsMapTest, CopiesKeepTheFirstAndMeasuresAreNeverRecorded) {
    const auto part = MakeGridPart(1, 2);
    CMeasure& measure = *part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    CRestChunk first(901, CDurationChunk::kQuarter, 0);
    CRestChunk second(902, CDurationChunk::kQuarter, 0);
    CPasteAssociationsMap map;
    map.AddPasted(10, &measure);
    EXPECT_EQ(map.Find(10), nullptr);
    map.AddPasted(11, &first);
    map.AddPasted(11, &second);
    EXPECT_EQ(map.Find(11), &first);
    EXPECT_EQ(map.Find(12), nullptr);
    map.Clear();
    EXPECT_EQ(map.Find(11), nullptr);
}

TEST(CPasteAssociationsMapTest, PlacementsResolveToTheMeasureThatTookThePosition) {
    const auto part = MakeGridPart(1, 3);
    CStaff& staff = *part->GetSystemManager()->GetStaff(0);
    CMeasure& target = *staff.GetMeasure(0);
    CMeasure& next = *staff.GetMeasure(1);
    CPasteAssociationsMap map;
    // A clipboard measure pasted at offset 0x3000: from 0x5000 on its contents run on into the next measure.
    map.Register(20, 0, target);
    map.Register(20, 0x5000, next);
    map.Register(20, 0, next);  // a later record for a recorded position is ignored
    map.Register(21, 0x1000, target);
    const struct {
        TObjectId measure;
        std::int32_t position;
        CMeasure* expected;
    } cases[] = {
        {20, 0, &target},      {20, 0x4FFF, &target}, {20, 0x5000, &next},   {20, 0x8000, &next},
        {21, 0x0FFF, nullptr}, {21, 0x1000, &target}, {22, 0x4000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measure << " at " << std::hex << c.position);
        EXPECT_EQ(map.FindPastedAtOrBefore(c.measure, c.position), c.expected);
    }
    map.Clear();
    EXPECT_EQ(map.FindPastedAtOrBefore(20, 0), nullptr);
}

TEST(CPasteAssociationsMapTest, AMeasurePastedAtAnOffsetRecordsWhereItsContentsRunOn) {
    const auto clipboard = MakeGridPart(1, 1);
    const auto target = MakeGridPart(1, 3);
    COperationRecorder recorder(nullptr, nullptr, target->GetIdCounter());
    const CMeasure& source = *clipboard->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    CStaff& staff = *target->GetSystemManager()->GetStaff(0);
    CPasteAssociationsMap map;
    ASSERT_TRUE(source.PasteInto(*staff.GetMeasure(0), &recorder, map, 0x3000));
    EXPECT_EQ(map.FindPastedAtOrBefore(source.GetId(), 0x4FFF), staff.GetMeasure(0));
    EXPECT_EQ(map.FindPastedAtOrBefore(source.GetId(), 0x5000), staff.GetMeasure(1));
    EXPECT_EQ(map.FindStaff(clipboard->GetSystemManager()->GetStaff(0)->GetId()), &staff);
    // At offset 0 a single placement; a bar or more on starts in the following measure.
    map.Clear();
    ASSERT_TRUE(source.PasteInto(*staff.GetMeasure(0), &recorder, map, 0x8000));
    EXPECT_EQ(map.FindPastedAtOrBefore(source.GetId(), 0), staff.GetMeasure(1));
    EXPECT_EQ(map.FindPastedAtOrBefore(source.GetId(), 0x7FFF), staff.GetMeasure(1));
}

}  // namespace
}  // namespace corv::test
