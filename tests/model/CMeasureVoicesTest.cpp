// Voice reordering run from one measure: its events, and with neighbours every later measure of the staff,
// put the higher voice in the first slot; the measures before keep theirs, and the whole run undoes as one step.

#include <gtest/gtest.h>

#include <vector>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kLow = 0x88000;
constexpr std::int32_t kHigh = 0x88008;
constexpr std::int32_t kReorderStep = 44164;

// An event at 0x2000 whose slot 0 holds a chord on the bottom line and slot 1 one on the top line.
CVerticalEventChunk* AddLowThenHigh(TScoreUndoFixture& f, CMeasure& measure) {
    auto* event = new CVerticalEventChunk(f.document.Next());
    event->SetPosition(0x2000);
    event->AttachToMeasure(measure);
    for (const std::int32_t pitch : {kLow, kHigh}) {
        auto* chord = new CStemChunk(f.document.Next(), CDurationChunk::kQuarter, 0);
        EXPECT_TRUE(chord->SetVerticalEvent(event));
        chord->AddNewNote(f.document.Next(), pitch);
    }
    measure.SortChunks();
    return event;
}

bool HighFirst(const CVerticalEventChunk& event) {
    const auto* first = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(0));
    return first && first->GetNotes().front()->GetPitch() == kHigh;
}

TEST(CMeasureVoicesTest, ReorderingRunsOnToTheEndOfTheStaffOnlyWithNeighbours) {
    for (const bool noNeighbours : {false, true}) {
        SCOPED_TRACE(noNeighbours ? "the measure alone" : "on to the end of the staff");
        TScoreUndoFixture f;
        CStaff& staff = *f.part->GetSystemManager()->GetStaff(0);
        std::vector<CVerticalEventChunk*> events;
        for (CMeasure* measure : staff.GetMeasures())
            events.push_back(AddLowThenHigh(f, *measure));
        ASSERT_EQ(events.size(), 4U);
        CheckEditUndoRedo(f, kReorderStep,
                          [&] { return staff.GetMeasure(1)->ReorderVoicesEx(&f.Recorder(), false, noNeighbours); });
        EXPECT_FALSE(HighFirst(*events[0]));
        EXPECT_TRUE(HighFirst(*events[1]));
        EXPECT_EQ(HighFirst(*events[2]), !noNeighbours);
        EXPECT_EQ(HighFirst(*events[3]), !noNeighbours);
    }
}

}  // namespace
}  // namespace corv::test
