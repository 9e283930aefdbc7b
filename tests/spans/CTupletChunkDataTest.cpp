/*
 * Checks tuplets from three sides: the ratio and label chosen for a count, the fields loaded from
 * records of different versions, and the behaviour over real events in a bar. For the last, a
 * fixture attaches start and end anchors to a measure, and rebuilding the tuplet then collects the
 * members between them. Those members determine the scaled durations and the bracket height, so
 * anchors and chords must be in place before the rebuild.
 */
#include "spans/CTupletChunkData.h"

#include <gtest/gtest.h>

#include <memory>

#include "SpanRecordFixtures.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CRestChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

TEST(CTupletChunkDataTest, CountsGiveTheirRatioLabelAndTool) {
    // From 8 on, the counts share both the normal count 12 and one tool command, so the command
    // alone does not tell 8, 9 and 10 apart.
    const struct {
        int count;
        std::int32_t actual;
        std::int32_t normal;
        int tool;
    } cases[] = {
        {2, 2, 3, 16498}, {3, 3, 2, 16499},  {4, 4, 3, 16500},  {5, 5, 4, 16501},    {6, 6, 4, 16502},
        {7, 7, 4, 16561}, {8, 8, 12, 16503}, {9, 9, 12, 16503}, {10, 10, 12, 16503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CTupletChunkData tuplet(1);
        ASSERT_TRUE(tuplet.SetDataForCount(c.count));
        EXPECT_EQ(tuplet.GetActualCount(), c.actual);
        EXPECT_EQ(tuplet.GetNormalCount(), c.normal);
        EXPECT_EQ(tuplet.GetLabel(), std::to_string(c.count));
        EXPECT_EQ(tuplet.GetToolCommand(), c.tool);
    }
    // A refused count must leave the tuplet untouched: after four refusals it still holds the 3
    // and the label it was created with.
    CTupletChunkData tuplet(1);
    for (const int count : {0, 1, 11, -3})
        EXPECT_FALSE(tuplet.SetDataForCount(count)) << count;
    EXPECT_EQ(tuplet.GetActualCount(), 3);
    EXPECT_EQ(tuplet.GetLabel(), "3");
}

// The function takes the normal count first but prints the actual count first. A ratio shortens to
// its count only when both numbers match a common pair: 7 with 4 gives "7", while 7 with 2 gives
// "7:2". Zeros are printed as they are.
TEST(CTupletChunkDataTest, RatioTextNamesOnlyTheCommonRatiosByTheirCount) {
    const struct {
        std::int32_t actual;
        std::int32_t normal;
        const char* label;
    } cases[] = {{2, 3, "2"}, {3, 2, "3"},   {4, 3, "4"},   {5, 4, "5"},   {6, 4, "6"},
                 {7, 4, "7"}, {7, 2, "7:2"}, {9, 8, "9:8"}, {0, 0, "0:0"}, {6, 8, "6:8"}};
    for (const auto& c : cases)
        EXPECT_EQ(TupletRatioText(c.normal, c.actual), c.label) << c.actual << ":" << c.normal;
}

TEST(CTupletChunkDataTest, VoiceHeightsAndLabelCodeAreReadWhereTheirVersionHasThem) {
    // The versions sit on both sides of each change: 514 adds the heights, 524 the voice, and 583
    // changes the label's encoding.
    const struct {
        int version;
        int voice;
        std::int32_t begin;
    } cases[] = {
        {513, -1, 0x8801000}, {514, -1, 0x87FF000}, {523, -1, 0x87FF000},
        {524, 1, 0x87FF000},  {582, 1, 0x87FF000},  {583, 1, 0x87FF000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        test::CDizFixtureWriter out(c.version);
        test::WriteSpanBaseFields(out);
        // Before 583 the label is Windows-1252 without a code byte; from 583 on UTF-8 with one.
        out.BESince(524, 1, 1).BE(4, 2).BE(7, 2).Text("7 \xC3\xA9");
        // The two heights differ, so swapping start and end would show. Version 513 stores
        // neither, and both ends then read 0x8801000.
        out.BESince(514, 0x87FF000, 4).BESince(514, 0x87FF400, 4);
        out.BE(0xABCD, 2);
        test::TSpanFixtureReader reader(out);
        CTupletChunkData tuplet(1);
        tuplet.Load(reader.in);
        EXPECT_EQ(tuplet.GetVoice(), c.voice);
        EXPECT_EQ(tuplet.GetActualCount(), 7);
        EXPECT_EQ(tuplet.GetNormalCount(), 4);
        EXPECT_EQ(tuplet.GetLabel(), "7 \xC3\xA9");
        EXPECT_EQ(tuplet.GetPosition(0), c.begin);
        EXPECT_EQ(tuplet.GetPosition(1), c.version >= 514 ? 0x87FF400 : 0x8801000);
        // The record carries heights for indices 0 and 1 only; index 2 reads 0.
        EXPECT_EQ(tuplet.GetPosition(2), 0);
        EXPECT_EQ(reader.in.ReadBE(2), 0xABCDu);
        test::ExpectRewriteIsStable(tuplet);
    }
}

// A tuplet over the events of the first bar of a one-staff part.
class CTupletMembersTest : public testing::Test {
protected:
    // The tuplet is tied to the staff but gets no anchors here, so each test picks its own range
    // and then calls RebuildPieces.
    void SetUp() override {
        m_part = test::MakeGridPart(1, 2);
        m_tuplet = new CTupletChunkData(NextId());
        m_tuplet->SetStaff(&Staff());
    }

    // Increments the part's own counter first, so ids made here do not repeat one another.
    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }
    CStaff& Staff() { return *m_part->GetSystemManager()->GetStaff(0); }
    CMeasure& Bar(int slot) { return *Staff().GetMeasure(slot); }

    void Anchor(TKindCode kind, int slot, std::int32_t position) {
        auto* anchor = new CLongChunkEnd(kind, NextId());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(Bar(slot));
        m_tuplet->AttachAnchor(*anchor);
    }
    CVerticalEventChunk* Event(int slot, std::int32_t position) {
        auto* event = new CVerticalEventChunk(NextId());
        event->SetPosition(position);
        event->AttachToMeasure(Bar(slot));
        return event;
    }
    // The test chord's top and bottom are set directly, which lets the bracket test choose the
    // extent without building note heads and stems. The event keeps the chord once it is added, so
    // the unique_ptr gives it up.
    test::CTestChord* Chord(CVerticalEventChunk& event, int voice, std::int32_t top, std::int32_t bottom) {
        auto chord = std::make_unique<test::CTestChord>(NextId(), CDurationChunk::kEighth);
        chord->m_top = top;
        chord->m_bottom = bottom;
        EXPECT_TRUE(event.AddDurationChunk(*chord, voice));
        return chord.release();
    }
    CRestChunk* Rest(CVerticalEventChunk& event, int voice) {
        auto rest = std::make_unique<CRestChunk>(NextId(), CDurationChunk::kEighth, 0);
        EXPECT_TRUE(event.AddDurationChunk(*rest, voice));
        return rest.release();
    }

    std::unique_ptr<CPart> m_part;
    // A plain pointer that the fixture does not delete; a test that calls DeleteMarking clears it.
    CTupletChunkData* m_tuplet = nullptr;
};

// Slot 2 holds a chord, a rest and a chord before the end anchor at 0x6000. The slot 0 chord is
// left out by its voice, the chord at 0x7000 by its position.
TEST_F(CTupletMembersTest, AVoicedTupletTakesOnlyItsSlotRestsIncludedAndScalesThem) {
    auto* a = Event(0, 0x1000);
    auto* b = Event(0, 0x3000);
    auto* c = Event(0, 0x5000);
    auto* outside = Event(0, 0x7000);
    test::CTestChord* first = Chord(*a, 2, 0x88004, 0x88004);
    Chord(*a, 0, 0x88006, 0x88006);
    CRestChunk* rest = Rest(*b, 2);
    test::CTestChord* last = Chord(*c, 2, 0x88002, 0x88002);
    Chord(*outside, 2, 0x88002, 0x88002);
    Anchor(m_tuplet->GetStartKind(), 0, 0x0800);
    Anchor(m_tuplet->GetEndKind(), 0, 0x6000);
    m_tuplet->SetVoice(2);
    m_tuplet->RebuildPieces();
    ASSERT_EQ(m_tuplet->GetMembers().size(), 3u);
    EXPECT_EQ(m_tuplet->GetFirstMember(), first);
    EXPECT_EQ(m_tuplet->GetMembers()[1], rest);
    EXPECT_EQ(m_tuplet->GetLastMember(), last);
    // A triplet eighth lasts two thirds of an eighth.
    EXPECT_EQ(first->GetDuration(true), 0x2A000 / 8 * 2 / 3);
    EXPECT_EQ(rest->GetTupletCount(), 1);

    // Voice -1 stands for all voices, so collecting again adds the slot 0 chord of the first event
    // as the fourth member.
    m_tuplet->SetVoice(-1);
    m_tuplet->Reassociate();
    EXPECT_EQ(m_tuplet->GetMembers().size(), 4u);
    // A ratio that plays no notes leaves the length as written instead of dividing by zero.
    m_tuplet->SetData(0, 0, "0");
    EXPECT_EQ(first->GetDuration(true), 0x2A000 / 8);
    // The tuplet goes before its members: they forget it.
    m_tuplet->DeleteMarking();
    m_tuplet = nullptr;
    // The rest belongs to its event and outlives the tuplet, so its count can still be read and
    // must have dropped from 1 to 0.
    EXPECT_EQ(rest->GetTupletCount(), 0);
}

// Chord extents are in whole steps and bracket heights in 1/256 steps, so 0x88008 corresponds to
// 0x8800800. On each side two limits compete and the one farther from the staff wins. For a top of
// 0x88010, three steps more give 0x8801300, which beats the staff limit 0x8800E00.
TEST_F(CTupletMembersTest, TheBracketClearsTheNotesAndTheStaff) {
    auto* a = Event(0, 0x2000);
    auto* b = Event(0, 0x4000);
    test::CTestChord* low = Chord(*a, 0, 0x88008, 0x88002);
    test::CTestChord* high = Chord(*b, 0, 0x88008, 0x88004);
    Anchor(m_tuplet->GetStartKind(), 0, 0x1000);
    Anchor(m_tuplet->GetEndKind(), 0, 0x5000);
    m_tuplet->RebuildPieces();
    ASSERT_EQ(m_tuplet->GetMembers().size(), 2u);
    const struct {
        const char* name;
        std::int32_t highTop;
        std::int32_t startHeight;
        std::int32_t placed;
    } cases[] = {
        // Above the middle line: at least six steps above the top line ...
        {"stems to the top line", 0x88008, 0x8801000, 0x8800E00},
        // ... or three steps above the highest point.
        {"a note eight steps above the top line", 0x88010, 0x8801000, 0x8801300},
        // Below: at least nine steps below the bottom line, or six below the lowest point.
        {"below the staff", 0x88008, 0x8800000, 0x87FF700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        high->m_top = c.highTop;
        // The height before the call selects the side, and PlaceBracket overwrites it, so both
        // ends are set anew for each case.
        m_tuplet->SetPosition(0, c.startHeight);
        m_tuplet->SetPosition(1, c.startHeight);
        m_tuplet->PlaceBracket();
        EXPECT_EQ(m_tuplet->GetPosition(0), c.placed);
        EXPECT_EQ(m_tuplet->GetPosition(1), c.placed);
    }
    low->m_bottom = 0x87FF8;  // eight steps below the bottom line
    // The last case left the bracket below the staff, so it stays on that side. Six steps under
    // the new lowest point is 0x87FF200, lower than the staff limit 0x87FF700, and therefore
    // decides.
    m_tuplet->PlaceBracket();
    EXPECT_EQ(m_tuplet->GetPosition(0), 0x87FF800 - 0x600);
}

// With no members there is nothing to clear, so the start keeps the height set here and the end
// keeps its initial one.
TEST_F(CTupletMembersTest, WithoutMembersTheBracketStays) {
    Anchor(m_tuplet->GetStartKind(), 0, 0x1000);
    Anchor(m_tuplet->GetEndKind(), 0, 0x5000);
    m_tuplet->RebuildPieces();
    m_tuplet->SetPosition(0, 0x8801234);
    m_tuplet->PlaceBracket();
    EXPECT_EQ(m_tuplet->GetPosition(0), 0x8801234);
    EXPECT_EQ(m_tuplet->GetPosition(1), 0x8801000);
}

}  // namespace
}  // namespace corv
