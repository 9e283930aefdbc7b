// Walking along a staff across its barlines (the finders that start after or before a chunk and go on through
// the following or preceding bars) and the questions asked of all of a staff's measures at once, on the small
// score of ScoreUndoFixture: every bar holds marks at 0x1000, 0x4000 and 0x4000 and a column of rests at 0x6000
// (two voices in the even systems, one in the odd ones).

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>

#include "base/ScoreKinds.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CAnchoredSpanData.h"

namespace corv::test {
namespace {

CStaff& StaffOf(TScoreUndoFixture& f, int index) {
    return *f.part->GetSystemManager()->GetStaff(index);
}

CVerticalEventChunk* EventOf(CStaff& staff, int slot) {
    return staff.GetMeasure(slot)->FindNextVerticalEvent(nullptr);
}

// The i-th chunk of the bar's list: 0..2 the marks, 3 the column.
CMeasureChunk* ChunkOf(CStaff& staff, int slot, int i) {
    return staff.GetMeasure(slot)->GetChunks()[static_cast<std::size_t>(i)];
}

TEST(StaffNavigationTest, FindersCrossTheBarlinesAndStopAtTheStaffsEnds) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 1);
    CStaff& other = StaffOf(f, 2);
    const int last = TScoreUndoFixture::kSystems - 1;
    // A grace column before the last bar's column: the event finders pass over it, the kind finder does not.
    auto* grace = new CVerticalEventChunk(f.document.Next());
    grace->SetPosition(0x5000);
    grace->SetGrace(true);
    grace->AttachToMeasure(*staff.GetMeasure(last));
    const struct {
        const char* name;
        const CMeasureChunk* found;
        const CMeasureChunk* expected;
    } cases[] = {
        {"next event from the start", staff.FindNextVerticalEvent(nullptr), EventOf(staff, 0)},
        {"next event across a barline", staff.FindNextVerticalEvent(EventOf(staff, 0)), EventOf(staff, 1)},
        {"next event from a mark", staff.FindNextVerticalEvent(ChunkOf(staff, 2, 0)), EventOf(staff, 2)},
        {"next event passes a grace column", staff.FindNextVerticalEvent(EventOf(staff, last - 1)),
         EventOf(staff, last)},
        {"no event after the last", staff.FindNextVerticalEvent(EventOf(staff, last)), nullptr},
        {"next column is the grace one", staff.FindNextVerticalEventChunk(EventOf(staff, last - 1)), grace},
        {"next column from the start", staff.FindNextVerticalEventChunk(nullptr), EventOf(staff, 0)},
        {"previous event from the end", staff.FindPreviousVerticalEvent(nullptr), EventOf(staff, last)},
        {"previous event across a barline", staff.FindPreviousVerticalEvent(ChunkOf(staff, 2, 2)), EventOf(staff, 1)},
        {"previous event passes a grace column", staff.FindPreviousVerticalEvent(EventOf(staff, last)),
         EventOf(staff, last - 1)},
        {"no event before the first", staff.FindPreviousVerticalEvent(ChunkOf(staff, 0, 0)), nullptr},
        {"previous mark in the bar", staff.FindPreviousChunkOfKind(EventOf(staff, 2), CTestMark::Kind()),
         ChunkOf(staff, 2, 2)},
        {"previous mark across a barline", staff.FindPreviousChunkOfKind(ChunkOf(staff, 2, 0), CTestMark::Kind()),
         ChunkOf(staff, 1, 2)},
        {"previous chunk of any kind", staff.FindPreviousChunkOfKind(ChunkOf(staff, 2, 0), 0), EventOf(staff, 1)},
        {"last mark of the staff", staff.FindPreviousChunkOfKind(nullptr, CTestMark::Kind()), ChunkOf(staff, last, 2)},
        {"no clef anywhere", staff.FindPreviousChunkOfKind(nullptr, kClefKind), nullptr},
        {"a chunk of another staff", staff.FindNextVerticalEvent(ChunkOf(other, 0, 0)), nullptr},
        {"a chunk of another staff, backwards", staff.FindPreviousVerticalEvent(EventOf(other, 2)), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

TEST(StaffNavigationTest, NextVoiceChunkTakesTheLaterVoicesOfTheColumnFirst) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 0);
    CDurationChunk* first = EventOf(staff, 0)->GetVoiceChunk(0);
    CDurationChunk* second = EventOf(staff, 0)->GetVoiceChunk(1);
    CDurationChunk* odd = EventOf(staff, 1)->GetVoiceChunk(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(staff.FindNextVoiceChunk(nullptr), first);
    EXPECT_EQ(staff.FindNextVoiceChunk(first), second);
    EXPECT_EQ(staff.FindNextVoiceChunk(second), odd);
    const int last = TScoreUndoFixture::kSystems - 1;
    EXPECT_EQ(staff.FindNextVoiceChunk(EventOf(staff, last)->GetVoiceChunk(0)), nullptr);
    EXPECT_EQ(StaffOf(f, 1).FindNextVoiceChunk(first), nullptr);
}

TEST(StaffNavigationTest, QuestionsOverEveryMeasure) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 0);
    EXPECT_TRUE(staff.AnyMeasureShown());
    EXPECT_TRUE(staff.AnyMeasureLineVisible());
    EXPECT_TRUE(staff.AnyMeasureHasVoice(1));
    EXPECT_FALSE(staff.AnyMeasureHasVoice(3));
    EXPECT_FALSE(staff.AnyMeasureHasSelection(0));
    // The even bars hold two voices, the odd ones one: the staff needs what both kinds of bar need.
    const std::int32_t even = staff.GetMeasure(0)->GetDivisionsNeeded();
    const std::int32_t odd = staff.GetMeasure(1)->GetDivisionsNeeded();
    EXPECT_NE(even, odd);
    EXPECT_EQ(staff.GetDivisionsLcm(), std::lcm(even, odd));

    // One selected rest in the last bar is enough; one bar shown or with its lines visible is enough.
    const int last = TScoreUndoFixture::kSystems - 1;
    CDurationChunk* rest = EventOf(staff, last - 1)->GetVoiceChunk(0);
    rest->Select();
    EXPECT_TRUE(staff.AnyMeasureHasSelection(0));
    EXPECT_TRUE(staff.AnyMeasureHasSelection(rest->GetKind()));
    EXPECT_FALSE(staff.AnyMeasureHasSelection(kStemKind));
    for (int slot = 0; slot < staff.GetMeasureCount(); ++slot) {
        staff.GetMeasure(slot)->SetShown(slot == last);
        staff.GetMeasure(slot)->SetLineVisible(slot == last);
    }
    EXPECT_TRUE(staff.AnyMeasureShown());
    EXPECT_TRUE(staff.AnyMeasureLineVisible());
    staff.GetMeasure(last)->SetShown(false);
    staff.GetMeasure(last)->SetLineVisible(false);
    EXPECT_FALSE(staff.AnyMeasureShown());
    EXPECT_FALSE(staff.AnyMeasureLineVisible());
}

TEST(StaffNavigationTest, SpanningMarkingsAreDeletedWholeAndComeBackInTheirOrder) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 1);
    f.Recorder().Begin(0);
    for (const TKindCode kind : {kSlurDataKind, kTrillDataKind, kSlurDataKind}) {
        ASSERT_NE(CAnchoredSpanData::CreateWithUndo(f.Recorder(), kind, 0, *staff.GetMeasure(0), 0x1000,
                                                    *staff.GetMeasure(2), 0x5000),
                  nullptr);
    }
    ASSERT_TRUE(f.Recorder().End());
    ASSERT_EQ(staff.GetSpanningData().size(), 3u);
    CheckEditUndoRedo(f, 44004, [&] { return staff.DeleteSpanningMarkingsWithUndo(&f.Recorder()); });
    EXPECT_TRUE(staff.GetSpanningData().empty());
    for (int slot = 0; slot < staff.GetMeasureCount(); ++slot) {
        for (const CMeasureChunk* chunk : staff.GetMeasure(slot)->GetChunks())
            EXPECT_FALSE(chunk->IsSpanAnchor() || chunk->IsSpanPiece());
    }
}

}  // namespace
}  // namespace corv::test
