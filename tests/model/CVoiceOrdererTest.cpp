/*
 * Checks which of an event's four slots each chord ends up in, first by height and stem alone,
 * then as a continuation of the voices sounding before. Tests add events to a one-measure part in
 * time order, because the last event takes its context from the earlier ones. OrderVoices gives
 * the simple order and ReorderVoicesByContext also moves the chords, so tests compare the returned
 * order, the chords now in the slots, or both. Two tests look closer, at the cost of an
 * arrangement and at the context gathered from earlier events.
 */
#include "model/CVoiceOrderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::CTestChord;

// One chord of a test event: its height (a pitch word, 0 for an empty slot), stem and fixed voice.
struct TChordSpec {
    std::int32_t top = 0;
    bool down = false;
    // -1 leaves the chord free to move; a slot number holds it there.
    int permanentVoice = -1;
};

class CVoiceOrdererTest : public testing::Test {
protected:
    void SetUp() override { m_part = test::MakeGridPart(1, 1); }

    CMeasure& Measure() { return *m_part->GetSystemManager()->GetStaff(0)->GetMeasure(0); }
    // Advances the part's own counter, so the ids made here stay apart from those the part hands
    // out later.
    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }

    // An event of quarter chords at the position, its time set as the time pass would.
    CVerticalEventChunk& AddEvent(std::int32_t position, std::int32_t time, const std::array<TChordSpec, 4>& chords) {
        auto* event = new CVerticalEventChunk(NextId());
        event->SetPosition(position);
        event->SetTime(time);
        event->AttachToMeasure(Measure());
        // Chords go into the slot matching their place in the list, and empty entries leave a gap,
        // so a test decides the starting arrangement exactly. Top and bottom are equal, which
        // makes each chord a single height.
        for (int slot = 0; slot < 4; ++slot) {
            const TChordSpec& spec = chords[static_cast<std::size_t>(slot)];
            if (spec.top == 0)
                continue;
            auto* chord = new CTestChord(NextId(), CDurationChunk::kQuarter);
            chord->m_top = spec.top;
            chord->m_bottom = spec.top;
            chord->m_stemDown = spec.down;
            chord->SetPermanentVoice(spec.permanentVoice);
            int wanted = slot;
            EXPECT_TRUE(event->AddDurationChunk(*chord, wanted));
        }
        return *event;
    }

    // Answers 0 for an empty slot, the same value that marks an empty slot in TChordSpec.
    static std::int32_t TopAt(const CVerticalEventChunk& event, int slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        return chunk ? chunk->GetTopPosition() : 0;
    }

    std::unique_ptr<CPart> m_part;
};

TEST_F(CVoiceOrdererTest, WithoutAnEarlierEventVoicesAreOrderedByHeight) {
    CVerticalEventChunk& event = AddEvent(1000, 0, {{{0x88001}, {0x88003}, {0x88002}, {0x88004}}});
    EXPECT_EQ(event.ReorderVoicesByContext(), (TVoiceOrder{3, 1, 2, 0}));
    for (int slot = 0; slot < 4; ++slot) {
        // The greatest height goes to slot 0 and each later slot is one lower: 0x88004, 0x88003,
        // 0x88002, 0x88001.
        EXPECT_EQ(TopAt(event, slot), 0x88004 - slot);
        EXPECT_EQ(event.GetVoiceChunk(slot)->GetVoice(), slot);
    }
}

TEST_F(CVoiceOrdererTest, UpwardStemsComeFirstEmptySlotsLastFixedVoicesStay) {
    // Slots 1 and 2 have equal heights, so only the stem separates them. The chord in slot 3 is
    // the highest, yet its fixed voice keeps it from moving to the front.
    CVerticalEventChunk& event = AddEvent(1000, 0, {{{}, {0x88005, true}, {0x88005, false}, {0x88009, false, 3}}});
    TVoiceOrder order{};
    OrderVoices(event, order);
    EXPECT_EQ(order, (TVoiceOrder{2, 1, 0, 3}));
}

TEST_F(CVoiceOrdererTest, VoicesContinueTheVoicesBeforeThem) {
    // The lower voice sits in slot 0 before; the event offers it in slot 1.
    AddEvent(1000, 0, {{{0x88000, true}, {0x88009, false}, {}, {}}});
    // 0xA800 is one quarter, so this event begins as the earlier quarters end. Swapping lets
    // 0x88001 follow 0x88000 and 0x8800A follow 0x88009, each one step away with the same stem.
    CVerticalEventChunk& event = AddEvent(5000, 0xA800, {{{0x8800A, false}, {0x88001, true}, {}, {}}});
    TVoiceOrder simple{};
    OrderVoices(event, simple);
    EXPECT_EQ(simple, (TVoiceOrder{0, 1, 2, 3})) << "by height alone nothing would move";
    EXPECT_EQ(event.ReorderVoicesByContext(), (TVoiceOrder{1, 0, 2, 3}));
    EXPECT_EQ(TopAt(event, 0), 0x88001);
    EXPECT_EQ(TopAt(event, 1), 0x8800A);
}

TEST_F(CVoiceOrdererTest, AStemTurnedAgainstItsContextVoiceCosts20000) {
    AddEvent(1000, 0, {{{0x88004, false}, {}, {}, {}}});
    CVerticalEventChunk& event = AddEvent(5000, 0xA800, {{{0x88004, true}, {}, {}, {}}});
    CVoicesStruct context;
    context.FillFromPrevious(event);
    const TVoiceOrder identity{0, 1, 2, 3};
    CVoicesStruct turned;
    // Must be filled before the stem is turned below: the two fillings then differ in the stem
    // alone, and the subtraction cancels every other part of the cost.
    turned.Fill(event, &identity);
    dynamic_cast<CTestChord*>(event.GetVoiceChunk(0))->m_stemDown = false;
    CVoicesStruct kept;
    kept.Fill(event, &identity);
    EXPECT_EQ(CVoiceOrderer::Cost(context, turned, identity) - CVoiceOrderer::Cost(context, kept, identity), 20000);
}

TEST_F(CVoiceOrdererTest, AChordInsideABeamKeepsTheBeamsVoice) {
    AddEvent(1000, 0, {{{0x88009, false}, {0x88000, true}, {}, {}}});
    // By context alone the chords would trade slots, since 0x88009 was in slot 0 before. The
    // beam's voice 1 has to outweigh that.
    CVerticalEventChunk& event = AddEvent(5000, 0xA800, {{{0x88000, true}, {0x88009, false}, {}, {}}});
    test::CTestSpanData beam(NextId());
    beam.SetVoice(1);
    CTestChord first(NextId(), CDurationChunk::kEighth);
    beam.AddMember(first);
    auto* inside = dynamic_cast<CTestChord*>(event.GetVoiceChunk(1));
    inside->m_beam = &beam;
    // Noted before reordering, so the check can tell whether the same chord is still in slot 1.
    const std::int32_t insideTop = inside->GetTopPosition();
    event.ReorderVoicesByContext();
    EXPECT_EQ(TopAt(event, 1), insideTop);
    EXPECT_EQ(inside->GetVoice(), 1);
    // The beam is local and is destroyed before the fixture's part, so the chord must let go of it
    // here.
    inside->m_beam = nullptr;
}

TEST_F(CVoiceOrdererTest, WithNoValidArrangementTheSimpleOrderIsUsed) {
    AddEvent(1000, 0, {{{0x88004}, {0x88002}, {}, {}}});
    // Two chords that both insist on slot 1: no arrangement can honour both.
    CVerticalEventChunk& event = AddEvent(5000, 0xA800, {{{0x88001, false, 1}, {0x88009, false, 1}, {}, {}}});
    CVoiceOrderer orderer;
    TVoiceOrder order{};
    // Success is reported even though no candidate was found, because the simple order still fills
    // the result.
    EXPECT_TRUE(orderer.ComputeOrder(event, order));
    EXPECT_EQ(orderer.GetCandidateCount(), 0);
    TVoiceOrder simple{};
    OrderVoices(event, simple);
    EXPECT_EQ(order, simple);
}

TEST_F(CVoiceOrdererTest, EarlierVoicesThatStillSoundFillTheContext) {
    // A half note in slot 1 still sounds at the second quarter, where slot 1 is empty.
    CVerticalEventChunk& first = AddEvent(1000, 0, {{{0x88008}, {0x88000}, {}, {}}});
    // AddEvent makes only quarters, so the length is changed afterwards. The half note now runs
    // from 0 to 0x15000, through the second event and up to the third.
    first.GetVoiceChunk(1)->SetDurationCode(CDurationChunk::kHalf);
    AddEvent(3000, 0xA800, {{{0x88007}, {}, {}, {}}});
    CVerticalEventChunk& third = AddEvent(5000, 0x15000, {{{0x88006}, {0x88001}, {}, {}}});
    CVoicesStruct context;
    context.FillFromPrevious(third);
    ASSERT_NE(context.GetSlot(1), nullptr);
    // Slot 0 comes from the second event, but slot 1 reaches back to the first. The quarter begun
    // at 0xA800 ends at 0x15000 as well, which gives both the same end order.
    EXPECT_EQ(context.GetSlot(1)->top, 0x88000);
    EXPECT_EQ(context.GetCount(), 2);
    EXPECT_EQ(context.GetSlot(0)->endOrder, context.GetSlot(1)->endOrder) << "both end at the half note's end";
}

}  // namespace
}  // namespace corv
