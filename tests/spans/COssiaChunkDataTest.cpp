/*
 * Checks a marking stretched between two anchors: where its pieces begin and end, how moved
 * anchors snap, and what its record holds. Add builds each ossia on the fixture's part, attaches
 * an anchor at either end and then rebuilds the pieces, which the geometry checks read. The record
 * check needs no part and loads from a byte fixture.
 */
#include "spans/COssiaChunkData.h"

#include <gtest/gtest.h>

#include <memory>

#include "SpanRecordFixtures.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

class COssiaChunkDataTest : public testing::Test {
protected:
    void SetUp() override { m_part = test::MakeGridPart(1, 6); }

    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }
    // Bars count from 1 here but GetMeasure counts from 0, so Bar(4) is slot 3.
    CMeasure& Bar(int bar) { return *m_part->GetSystemManager()->GetStaff(0)->GetMeasure(bar - 1); }

    COssiaChunkData* Add(int startBar, std::int32_t start, int endBar, std::int32_t end) {
        auto* ossia = new COssiaChunkData(NextId());
        ossia->SetStaff(m_part->GetSystemManager()->GetStaff(0));
        for (const auto& [kind, bar, position] :
             {std::tuple{ossia->GetStartKind(), startBar, start}, std::tuple{ossia->GetEndKind(), endBar, end}}) {
            auto* anchor = new CLongChunkEnd(kind, NextId());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(Bar(bar));
            ossia->AttachAnchor(*anchor);
        }
        ossia->RebuildPieces();
        return ossia;
    }

    std::unique_ptr<CPart> m_part;
};

TEST_F(COssiaChunkDataTest, AnOssiaOverAWholeBarCoversItEdgeToEdge) {
    COssiaChunkData* ossia = Add(4, 0, 4, COssiaChunkData::kBarEnd);
    ASSERT_EQ(ossia->GetPieces().size(), 1u);
    EXPECT_EQ(ossia->GetPieces()[0]->GetLeftX(), 0);
    EXPECT_EQ(ossia->GetPieces()[0]->GetRightX(), Bar(4).GetSystemWidth());
    EXPECT_EQ(ossia->GetBasePitch(), 0x8800400);
    // Setting another base pitch has no effect; the old value is read back.
    ossia->SetBasePitch(0x8801000);
    EXPECT_EQ(ossia->GetBasePitch(), 0x8800400);
    // Inside the bar the anchors' x count, as for every marking.
    COssiaChunkData* inner = Add(2, 0x2000, 3, 0x4000);
    ASSERT_EQ(inner->GetPieces().size(), 2u);
    EXPECT_EQ(inner->GetPieces()[0]->GetLeftX(), inner->GetStartAnchor()->GetX());
    // The second piece's length before it is what the first one covers, from the start anchor to
    // the right edge of bar 2.
    EXPECT_EQ(inner->GetPieces()[1]->GetRawLengthBefore(), Bar(2).GetSystemWidth() - inner->GetStartAnchor()->GetX());
}

TEST_F(COssiaChunkDataTest, MovedAnchorsSnapToTheEdgesAndNeverCross) {
    // 1000 and 32000 snap to the edges, while 1638 and 31130, each 1638 from its edge of a 0x8000
    // bar, stay. Crossed anchors are each held against the other's dragged place: 0x5000 and
    // 0x3000 become 0x2FFF and 0x5001.
    const struct {
        const char* name;
        std::int32_t start;
        std::int32_t end;
        std::int32_t snappedStart;
        std::int32_t snappedEnd;
    } cases[] = {
        {"near the left edge", 1000, 0x6000, 0, 0x6000},
        {"near the right edge", 0x2000, 32000, 0x2000, COssiaChunkData::kBarEnd},
        {"start dragged past the end", 0x5000, 0x3000, 0x2FFF, 0x5001},
        {"away from the edges", 1638, 31130, 1638, 31130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COssiaChunkData* ossia = Add(2, 0x1000, 2, 0x7000);
        ossia->GetStartAnchor()->SetPosition(c.start);
        ossia->GetEndAnchor()->SetPosition(c.end);
        ossia->AnchorMoved(nullptr);
        EXPECT_EQ(ossia->GetStartAnchor()->GetPosition(), c.snappedStart);
        EXPECT_EQ(ossia->GetEndAnchor()->GetPosition(), c.snappedEnd);
        ossia->DeleteMarking();
    }
}

TEST(COssiaRecordTest, TheRecordIsTheBaseFieldsAlone) {
    test::CDizFixtureWriter out(585);
    test::WriteSpanBaseFields(out);
    test::TSpanFixtureReader reader(out);
    COssiaChunkData ossia(1);
    ossia.Load(reader.in);
    // Reaching the end shows that Load reads nothing beyond the base fields.
    EXPECT_TRUE(reader.in.AtEnd());
    EXPECT_EQ(test::WrittenBody(ossia).size(), 13u);
    test::ExpectRewriteIsStable(ossia);
}

}  // namespace
}  // namespace corv
