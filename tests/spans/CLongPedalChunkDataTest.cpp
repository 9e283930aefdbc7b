/*
 * Tests a sustain pedal line whose steps turn into MIDI control changes. A step gets its place
 * with SetPosition and AttachToMeasure and joins through AddStep; what it sends depends on where
 * it stands among the line's steps, so adding or removing one can change what another sends. On
 * grouped staves a step also keeps copies on the other staves of its group. The last test loads a
 * line from a hand-written record and links steps to it by id.
 */
#include "spans/CLongPedalChunkData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "SpanRecordFixtures.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

class CLongPedalChunkDataTest : public testing::Test {
protected:
    void SetUp() override {
        m_part = test::MakeGridPart(1, 4);
        m_line = new CLongPedalChunkData(NextId());
        m_line->SetStaff(&Staff());
    }

    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }
    CStaff& Staff() { return *m_part->GetSystemManager()->GetStaff(0); }
    // The step already has its measure and position when the line takes it in.
    CLongPedalStepChunk* Step(int slot, std::int32_t position) {
        auto* step = new CLongPedalStepChunk(NextId());
        step->SetPosition(position);
        step->AttachToMeasure(*Staff().GetMeasure(slot));
        m_line->AddStep(*step);
        return step;
    }
    // Lists voice and value pairs in index order. Controller 64 is the MIDI sustain pedal: 127
    // presses, 0 releases.
    static std::vector<std::pair<int, int>> Events(const IControlChange& step) {
        std::vector<std::pair<int, int>> events;
        for (int i = 0; i < step.GetEventCount(); ++i) {
            EXPECT_EQ(step.GetController(i), 64);
            events.emplace_back(step.GetEventVoice(i), step.GetEventValue(i));
        }
        return events;
    }

    std::unique_ptr<CPart> m_part;
    CLongPedalChunkData* m_line = nullptr;
};

TEST_F(CLongPedalChunkDataTest, StepsPressChangeAndReleaseThePedalOnEveryVoice) {
    // Added last step first; the line still orders them by bar and position: bar 1 at 0x4000, then
    // bar 2 at 0x1000 and 0x6000.
    CLongPedalStepChunk* last = Step(2, 0x6000);
    CLongPedalStepChunk* first = Step(1, 0x4000);
    CLongPedalStepChunk* inner = Step(2, 0x1000);
    // Each of the four voices gets its own run of events. The first step sends 0 then 127, 8
    // events in all; an inner step sends 0, 0, 127, making 12; the last sends one 0, making 4.
    EXPECT_EQ(Events(*first), (std::vector<std::pair<int, int>>{
                                  {0, 0}, {0, 127}, {1, 0}, {1, 127}, {2, 0}, {2, 127}, {3, 0}, {3, 127}}));
    EXPECT_EQ(
        Events(*inner),
        (std::vector<std::pair<int, int>>{
            {0, 0}, {0, 0}, {0, 127}, {1, 0}, {1, 0}, {1, 127}, {2, 0}, {2, 0}, {2, 127}, {3, 0}, {3, 0}, {3, 127}}));
    EXPECT_EQ(Events(*last), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // The interface and the anchor base must give the same offset, or the events would be timed
    // apart from the step.
    EXPECT_EQ(static_cast<const IControlChange*>(first)->GetTimeOffset(), first->CLongChunkEnd::GetTimeOffset());

    // Two pieces: bar 2 and bar 3, the second listing both steps of its bar.
    m_line->RebuildPieces();
    ASSERT_EQ(m_line->GetPieces().size(), 2u);
    const auto* second = dynamic_cast<const CLongPedalChunk*>(m_line->GetPieces()[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSteps(), (std::vector<CLongPedalStepChunk*>{inner, last}));
    EXPECT_EQ(m_line->GetPieces()[0]->GetLeftX(), first->GetX());
    EXPECT_EQ(second->GetRightX(), last->GetX());

    // A step that leaves its line sends nothing; a deleted step leaves the line, whose only step then counts
    // as its first.
    m_line->RemoveStep(*inner);
    EXPECT_EQ(inner->GetEventCount(), 0);
    EXPECT_EQ(second->GetSteps(), (std::vector<CLongPedalStepChunk*>{last}));
    // Passing true deletes the step, so last must not be used afterwards. The one step left is too
    // few for a complete line.
    last->DetachFromMeasure(*last->GetMeasure(), true, nullptr);
    EXPECT_EQ(m_line->GetSteps().size(), 1u);
    EXPECT_FALSE(m_line->IsComplete());
    EXPECT_EQ(Events(*first).size(), 8u);
}

TEST_F(CLongPedalChunkDataTest, DeletingTheLineSilencesItsSteps) {
    CLongPedalStepChunk* first = Step(0, 0x2000);
    Step(1, 0x2000);
    EXPECT_TRUE(m_line->IsComplete());
    // The steps outlive the line, so first can still be read and must have lost its pointer to the
    // deleted data.
    m_line->DetachAndDelete(nullptr);
    m_line = nullptr;
    EXPECT_EQ(first->GetData(), nullptr);
    EXPECT_EQ(first->GetEventCount(), 0);
}

// The measure and position of every copy of the step, by staff index.
std::vector<std::tuple<int, int, std::int32_t>> CopyPlaces(const CLongPedalStepChunk& step) {
    std::vector<std::tuple<int, int, std::int32_t>> places;
    for (const CLongPedalStepVisitingChunk* copy : step.GetCopies()) {
        const CMeasure* measure = MeasureOfChunk(copy);
        places.emplace_back(measure->GetStaff()->GetIndex(), measure->GetSystem()->GetIndex(), copy->GetPosition());
    }
    // Sorted so that the comparison does not depend on the order of the copies.
    std::sort(places.begin(), places.end());
    return places;
}

TEST(CLongPedalStepCopiesTest, StepsOnAGrandStaffKeepCopiesThatFollowMovesGroupingAndDeletion) {
    auto part = test::MakeGridPart(3, 3);
    CSystemManager& manager = *part->GetSystemManager();
    // Staves 0 and 1 form a group and staff 2 stays outside, so a step on staff 1 has one copy, on
    // staff 0.
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    auto* line = new CLongPedalChunkData(manager.NewId());
    line->SetStaff(manager.GetStaff(1));
    auto* step = new CLongPedalStepChunk(manager.NewId());
    step->SetPosition(0x2000);
    step->AttachToMeasure(*manager.GetStaff(1)->GetMeasure(0));
    line->AddStep(*step);
    using Places = std::vector<std::tuple<int, int, std::int32_t>>;
    EXPECT_EQ(CopyPlaces(*step), (Places{{0, 0, 0x2000}}));
    // The copy sends the step's events on its own staff.
    const CLongPedalStepVisitingChunk& copy = *step->GetCopies().front();
    EXPECT_EQ(copy.GetEventCount(), step->GetEventCount());
    // The line's only step counts as its first, so event 1 is the press of voice 0, value 127.
    EXPECT_EQ(copy.GetEventValue(1), step->GetEventValue(1));

    // The file names the steps, not their copies: the part loads back whole and makes the copies again.
    auto* end = new CLongPedalStepChunk(manager.NewId());
    end->SetPosition(0x6000);
    end->AttachToMeasure(*manager.GetStaff(1)->GetMeasure(1));
    line->AddStep(*end);
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(*part)));
    const auto& loaded = dynamic_cast<CPart&>(holder.GetPart(0)->GetPartObject());
    for (const int system : {0, 1}) {
        const CMeasure& upper = *loaded.GetSystemManager()->GetStaff(0)->GetMeasure(system);
        EXPECT_NE(upper.FindFirstChunkOfKind(kLongPedalVisitKind), nullptr) << system;
    }
    EXPECT_TRUE(test::CheckScoreGrid(loaded).empty());

    step->SetPosition(0x3000);
    EXPECT_EQ(CopyPlaces(*step), (Places{{0, 0, 0x3000}}));
    // Into the next bar: the copy of the old bar goes, one in the new bar comes.
    step->DetachFromMeasure(*step->GetMeasure(), false, nullptr);
    step->AttachToMeasure(*manager.GetStaff(1)->GetMeasure(2));
    EXPECT_EQ(CopyPlaces(*step), (Places{{0, 2, 0x3000}}));

    // The group grows to the third staff, then breaks up; the measures' refresh follows it.
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember);
    // Staff 1 is now in the middle of the group, so its step needs a copy above and one below.
    manager.GetStaff(2)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    manager.RefreshPedalsAll();
    EXPECT_EQ(CopyPlaces(*step), (Places{{0, 2, 0x3000}, {2, 2, 0x3000}}));
    for (int s = 0; s < 3; ++s)
        manager.GetStaff(s)->SetGrouping(0);
    manager.RefreshPedalsAll();
    EXPECT_EQ(CopyPlaces(*step), Places{});

    // A deleted step takes its copies along.
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    manager.RefreshPedalsAll();
    CMeasure& visited = *manager.GetStaff(0)->GetMeasure(2);
    // Without a copy here, finding none after the deletion would prove nothing. The measure is
    // searched because the deleted step can no longer be asked.
    ASSERT_NE(visited.FindFirstChunkOfKind(kLongPedalVisitKind), nullptr);
    step->DetachFromMeasure(*step->GetMeasure(), true, nullptr);
    EXPECT_EQ(visited.FindFirstChunkOfKind(kLongPedalVisitKind), nullptr);
    EXPECT_TRUE(test::CheckScoreGrid(*part).empty());
}

TEST(CLongPedalRecordTest, TheRecordReadsKindHeightsAndStepIds) {
    test::CDizFixtureWriter out(585);
    test::WriteSpanBaseFields(out);
    // BE takes a value and its width in bytes. The list is a count of 2, then ids 31 and 32. The
    // closing 0xABCD lies after the record: reading it back shows that Load stopped at the right
    // byte.
    out.BE(7, 2).BE(0x87FF200, 4).BE(1536, 4).BE(2, 2).BE(31, 4).BE(32, 4).BE(0xABCD, 2);
    test::TSpanFixtureReader reader(out);
    CLongPedalChunkData line(1);
    line.Load(reader.in);
    EXPECT_EQ(line.GetSubtype(), CLongPedalChunkData::kPlain);
    EXPECT_EQ(line.GetToolCommand(), 16535);
    EXPECT_EQ(line.GetBasePitch(), 0x87FF200);
    EXPECT_EQ(line.GetProperty0(), 1536);
    EXPECT_EQ(line.GetMemberReferenceCount(), 2);
    EXPECT_EQ(reader.in.ReadBE(2), 0xABCDu);
    // Only pedal steps named in the list join: another kind with a listed id links nothing.
    CLongPedalStepChunk listed(31);
    CLongPedalStepChunk unlisted(33);
    CLongChunkEnd otherKind(MakeKind("slu["), 32);
    // Id 32 is listed but belongs to another kind, and id 33 is a pedal step the list does not
    // name; only id 31 meets both conditions.
    line.LinkByKind(&otherKind);
    line.LinkByKind(&unlisted);
    line.LinkByKind(&listed);
    ASSERT_EQ(line.GetSteps().size(), 1u);
    EXPECT_EQ(line.GetSteps()[0], &listed);
    EXPECT_EQ(listed.GetLine(), &line);
    // Declared later, listed is destroyed before line, so the two are unlinked while both exist.
    line.RemoveStep(listed);
}

}  // namespace
}  // namespace corv
