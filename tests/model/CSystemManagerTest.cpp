/*
 * Exercises the edits and repairs of the grid in which a part's systems, staves, measures and
 * barlines refer to one another. Most tests build a grid with MakeGridPart, given a staff count
 * and a system count, change it through the manager or its objects, and expect CheckScoreGrid to
 * return an empty list. Neighbouring systems share one barline, and a measure is listed by its
 * system and its staff, so one edit has to keep several references in step. Some edits need a
 * second call before the grid is whole, such as CreateMissingMeasures after an insertion or
 * RenumberMeasures after a repair.
 */
#include "model/CSystemManager.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/ITempoChange.h"
#include "model/ScoreLoading.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

using test::CheckScoreGrid;
using testing::IsEmpty;

// A system advances the bar count by its multi-measure rest count, or by one when that count is 0
// or 1. With counts 0, 1, 4, 0 and a first bar of 1, the starts are 1, 2, 3 and 3 + 4 = 7.
TEST(CSystemManagerTest, BarNumbersFollowMultiMeasureRests) {
    auto part = test::MakeGridPart(2, 4);
    CSystemManager& manager = *part->GetSystemManager();
    const std::int32_t rests[] = {0, 1, 4, 0};
    for (int i = 0; i < 4; ++i)
        manager.GetSystem(i)->SetMultiRestCount(rests[i]);
    // The argument becomes the number of the first system; the rest counts have to be set before
    // this pass, since the later numbers are summed from them.
    manager.RenumberMeasures(1);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    const std::int32_t starts[] = {1, 2, 3, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manager.GetSystem(i)->GetBarNumber(), starts[i]) << "system " << i;
    // The closing barline carries the number of the bar that would come next: the last system
    // starts at 7 and takes one bar, so 8.
    EXPECT_EQ(manager.GetLastSystem()->GetEndBarline()->GetBarNumber(), 8);

    // Bars 5 and 6 lie inside the four-bar rest that starts at 3, so they resolve to system 2
    // although no system starts there. Bar 8 is the number on the end barline alone, and 0 lies
    // before the first bar.
    const struct {
        std::int32_t bar;
        int system;  // -1 for none
    } cases[] = {{3, 2}, {5, 2}, {6, 2}, {7, 3}, {8, -1}, {0, -1}, {1, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        // GetSystem answers null for -1, so this one comparison covers both a found system and a
        // miss.
        EXPECT_EQ(manager.FindSystemByBarNumber(c.bar), manager.GetSystem(c.system));
    }
}

TEST(CSystemManagerTest, LastSystemRestHoldsItsBars) {
    auto part = test::MakeGridPart(1, 2);
    CSystemManager& manager = *part->GetSystemManager();
    // No following system bounds this rest, so the lookup has to use the rest count itself: bars 9
    // to 12 are inside and 9 + 4 = 13 is the first one outside.
    manager.GetSystem(1)->SetMultiRestCount(4);
    manager.RenumberMeasures(8);  // the rest starts at bar 9
    ASSERT_EQ(manager.GetSystem(1)->GetBarNumber(), 9);
    const struct {
        std::int32_t bar;
        int system;
    } cases[] = {{9, 1}, {10, 1}, {12, 1}, {13, -1}, {8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(manager.FindSystemByBarNumber(c.bar), manager.GetSystem(c.system));
    }
}

// An insertion between two systems needs two barlines where they shared one. With keepRight the
// old barline, and its repeat, ends the inserted system and the new one ends the first; without it
// the old barline stays with the first system and the new one ends the inserted system.
TEST(CSystemManagerTest, InsertingASystemKeepsTheRepeatOnTheChosenSide) {
    for (const bool keepRight : {false, true}) {
        SCOPED_TRACE(keepRight);
        auto part = test::MakeGridPart(2, 2);
        CSystemManager& manager = *part->GetSystemManager();
        CSystem* first = manager.GetSystem(0);
        CSystem* second = manager.GetSystem(1);
        CBarlineChunk* repeat = first->GetEndBarline();
        repeat->SetParam(0, CBarlineChunk::kRightRepeat);
        auto* segno = new CJumpChunk(90);
        segno->SetJumpType(CJumpChunk::kSegno);
        // The jump hangs on the barline object, so finding it there afterwards shows that the
        // barline itself was kept and not rebuilt with the same repeat.
        segno->SetBarline(repeat);

        // The caller chooses the ids; 71 goes to the new barline, which is how the checks below
        // tell it from the old one.
        CSystem* inserted = manager.InsertSystem(70, 71, 1, keepRight);
        // InsertSystem is followed by this call before the grid is checked, because a whole grid
        // has one measure per staff in each system.
        inserted->CreateMissingMeasures();
        EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
        ASSERT_EQ(manager.GetSystemCount(), 3);
        EXPECT_EQ(manager.GetSystem(1), inserted);
        EXPECT_EQ(manager.GetSystem(2), second);
        if (keepRight) {
            EXPECT_EQ(inserted->GetEndBarline(), repeat);
            EXPECT_EQ(first->GetEndBarline()->CScoreObject::GetId(), 71u);
        } else {
            EXPECT_EQ(first->GetEndBarline(), repeat);
            EXPECT_EQ(inserted->GetEndBarline()->CScoreObject::GetId(), 71u);
        }
        EXPECT_EQ(repeat->GetJump(0), segno);
    }
}

// At the front the new barline 71 opens the chain whatever keepRight says. At the end, keepRight
// leaves the old closing barline last, with 71 in front of the inserted system; without it 71
// closes the chain.
TEST(CSystemManagerTest, InsertingAtEitherEndKeepsTheChain) {
    const struct {
        const char* name;
        // The grid has two systems, so an index of 5 is past the end and has to act as an append.
        int index;
        bool keepRight;
    } cases[] = {{"front", 0, false}, {"front keep right", 0, true}, {"end", 5, false}, {"end keep right", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = test::MakeGridPart(2, 2);
        CSystemManager& manager = *part->GetSystemManager();
        CBarlineChunk* oldFirst = manager.GetSystem(0)->GetStartBarline();
        CBarlineChunk* oldLast = manager.GetSystem(1)->GetEndBarline();
        CSystem* inserted = manager.InsertSystem(70, 71, c.index, c.keepRight);
        inserted->CreateMissingMeasures();
        EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
        EXPECT_EQ(manager.GetSystem(0)->GetStartBarline(), c.index == 0 ? manager.FindBarlineById(71) : oldFirst);
        if (c.index != 0) {
            EXPECT_EQ(manager.GetLastSystem()->GetEndBarline(), c.keepRight ? oldLast : manager.FindBarlineById(71));
        }
    }
}

// Removing a middle system leaves two barlines where its neighbours need one. With joinPrevious
// the removed system's start is dropped and its end kept; without it the start is kept and the end
// dropped.
TEST(CSystemManagerTest, RemovingASystemJoinsTheBarlinesOnTheChosenSide) {
    for (const bool joinPrevious : {false, true}) {
        SCOPED_TRACE(joinPrevious);
        auto part = test::MakeGridPart(2, 3);
        CSystemManager& manager = *part->GetSystemManager();
        CSystem* middle = manager.GetSystem(1);
        CBarlineChunk* start = middle->GetStartBarline();
        CBarlineChunk* end = middle->GetEndBarline();
        std::vector<CScoreObject*> deleted;
        // RemoveSystem unlinks the system but leaves the object to the caller, hence the delete
        // that follows. The list receives the dropped barline alone, without the system.
        manager.RemoveSystem(middle, joinPrevious, &deleted);
        delete middle;
        EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
        ASSERT_EQ(manager.GetSystemCount(), 2);
        const CBarlineChunk* kept = joinPrevious ? end : start;
        EXPECT_EQ(manager.GetSystem(0)->GetEndBarline(), kept);
        EXPECT_THAT(deleted, testing::ElementsAre(joinPrevious ? static_cast<CScoreObject*>(start) : end));
        // The test makes no renumbering call, yet the system that moved from index 2 to 1 must
        // already read the number of its new place.
        EXPECT_EQ(manager.GetSystem(1)->GetBarNumber(), 1);
    }
}

// The flags are chosen so that the inner barline survives in both removals: true at the front
// keeps the first system's end, false at the back keeps the last system's start. Null is accepted
// in place of the list of dropped objects.
TEST(CSystemManagerTest, RemovingTheFirstAndLastSystems) {
    auto part = test::MakeGridPart(1, 3);
    CSystemManager& manager = *part->GetSystemManager();
    CSystem* first = manager.GetSystem(0);
    CBarlineChunk* firstEnd = first->GetEndBarline();
    manager.RemoveSystem(first, true, nullptr);
    delete first;
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(manager.GetSystem(0)->GetStartBarline(), firstEnd);

    CSystem* last = manager.GetLastSystem();
    CBarlineChunk* lastStart = last->GetStartBarline();
    manager.RemoveSystem(last, false, nullptr);
    delete last;
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(manager.GetSystem(0)->GetEndBarline(), lastStart);
}

TEST(CSystemManagerTest, StavesComeAndGoWithTheirMeasures) {
    auto part = test::MakeGridPart(2, 3);
    CSystemManager& manager = *part->GetSystemManager();
    // Index 1 puts the ossia between the two staves, so the old staff 1 moves to 2. An ossia above
    // belongs to the staff below it, so staff 2 counts it, and the non-ossia numbering skips it:
    // non-ossia staff 1 is staff 2.
    CStaff* ossia = manager.CreateStaff(0, CStaff::kOssiaAbove, 1);
    // A new staff gets its measures from this separate call, addressed by staff index, before the
    // grid is checked.
    manager.CreateMeasuresForStaff(1);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(manager.GetNonOssiaStaffCount(), 2);
    EXPECT_EQ(manager.GetNonOssiaStaff(1), manager.GetStaff(2));
    EXPECT_EQ(manager.IndexOfNonOssiaStaff(ossia), CSystemManager::kAbsent);
    EXPECT_EQ(manager.GetStaff(2)->CountOssiasAbove(), 1);
    EXPECT_EQ(manager.GetStaff(2)->GetOssiaAbove(0), ossia);
    EXPECT_FALSE(ossia->GetMeasure(0)->IsShown());

    // Three staves are in place, so an index of 99 is cut back to the end, which is 3. The next
    // call reads the index from the staff instead of reusing the number passed here.
    CStaff* appended = manager.CreateStaff(0, CStaff::kNormal, 99);
    manager.CreateMeasuresForStaff(appended->GetIndex());
    EXPECT_EQ(appended->GetIndex(), 3);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());

    // Removing a staff also has to take its slot out of the systems: they go from four measures
    // back to three, and the appended staff moves from index 3 to 2.
    manager.RemoveStaff(ossia);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(manager.GetStaffCount(), 3);
    EXPECT_EQ(manager.GetSystem(2)->GetMeasureCount(), 3);
    EXPECT_EQ(manager.IndexOfStaff(appended), 2);
}

TEST(CSystemManagerTest, TimeSignaturesChainAndHandOver) {
    auto part = test::MakeGridPart(1, 5);
    CSystemManager& manager = *part->GetSystemManager();
    auto* threeFour = new CTimeSignatureChunk(80);
    threeFour->SetSignature(3, 4, true);
    threeFour->AddSystem(manager.GetSystem(0), true);
    // System 0 alone was given the signature. The chaining pass carries it on through the systems
    // after it that have none, which brings the list to five.
    manager.ChainTimeSignatures();
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(threeFour->GetSystems().size(), 5u);

    auto* sixEight = new CTimeSignatureChunk(81);
    sixEight->SetSignature(6, 8, true);
    // Handing over systems 3 and 4 ends the reach of 3/4 at system 2. The first system under a
    // signature owns it, so 0 and 3 are owners and 2 is not.
    sixEight->AddSystem(manager.GetSystem(3), true);
    sixEight->AddSystem(manager.GetSystem(4), true);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_TRUE(manager.GetSystem(0)->OwnsTimeSignature());
    EXPECT_FALSE(manager.GetSystem(2)->OwnsTimeSignature());
    EXPECT_TRUE(manager.GetSystem(3)->OwnsTimeSignature());
    const CMeasure* sixEightBar = manager.GetSystem(4)->GetMeasure(0);
    // A whole note lasts 0x2A000 time units, so 6/8 gives 0x2A000 * 3 / 4 = 0x1F800.
    EXPECT_EQ(sixEightBar->GetMeasureLength(), 0x1F800);
    // A dotted quarter of 6/8 lies halfway through the bar, a quarter of 3/4 a third of the way.
    EXPECT_EQ(sixEightBar->TimeToLinearPosition(0x2A000 * 3 / 8), 0x8000 / 2);
    // A bar spans 0x8000 linear positions, and the two conversions must undo each other here: time
    // 0xFC00 is half of 0x1F800 and position 0x4000 half of 0x8000.
    EXPECT_EQ(sixEightBar->LinearPositionToTime(0x8000 / 2), 0x2A000 * 3 / 8);
    // A bar of 3/4 is also 0x1F800 long and a quarter lasts 0xA800, exactly a third. A third of
    // 0x8000 is not a whole number, so the expected position is rounded down to 10922.
    EXPECT_EQ(manager.GetSystem(0)->GetMeasure(0)->TimeToLinearPosition(0x2A000 / 4), 0x8000 / 3);

    // A system created after a signed one joins its signature; removing the owner hands it on.
    CSystem* created = manager.CreateSystemAt(1, 3000);
    EXPECT_EQ(created->GetTimeSignature(), threeFour);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    CSystem* owner = manager.GetSystem(0);
    // The created system moves up to index 0 and becomes the first under 3/4, so ownership passes
    // to it.
    manager.RemoveSystem(owner, false, nullptr);
    delete owner;
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_TRUE(manager.GetSystem(0)->OwnsTimeSignature());

    // The last system of a signature takes the signature with it.
    CSystem* last = manager.GetLastSystem();
    // This system is under 6/8 but does not own it, so the signature stays behind with its owner,
    // which is removed next.
    manager.RemoveSystem(last, true, nullptr);
    delete last;
    CSystem* sixEightOwner = manager.GetLastSystem();
    manager.RemoveSystem(sixEightOwner, true, nullptr);
    delete sixEightOwner;
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(manager.GetLastSystem()->GetTimeSignature(), threeFour);
}

// A signature lists a system once however often it is handed the system, and a part closing down lets go of
// its systems and measures while their signatures still list them.
TEST(CSystemManagerTest, ASystemJoinsItsTimeSignatureOnce) {
    auto part = test::MakeGridPart(2, 6);
    CSystemManager& manager = *part->GetSystemManager();
    auto* threeFour = new CTimeSignatureChunk(80);
    threeFour->SetSignature(3, 4, true);
    threeFour->AddSystem(manager.GetSystem(0), true);
    manager.ChainTimeSignatures();
    threeFour->AddSystem(manager.GetSystem(5), true);
    threeFour->AddSystem(manager.GetSystem(2), true);
    manager.ChainTimeSignatures();
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    // Comparing with the manager's own list checks order as well as count: six systems in score
    // order, although 5 and 2 were handed over again in reverse.
    EXPECT_EQ(threeFour->GetSystems(), manager.GetSystems());

    // Handed to another signature, a system leaves the first one's list.
    auto* sixEight = new CTimeSignatureChunk(81);
    sixEight->SetSignature(6, 8, true);
    sixEight->AddSystem(manager.GetSystem(4), true);
    sixEight->AddSystem(manager.GetSystem(5), true);
    sixEight->AddSystem(manager.GetSystem(5), true);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    // Six systems less 4 and 5 leave four, and the system handed over twice counts once among the
    // two of 6/8.
    EXPECT_EQ(threeFour->GetSystems().size(), 4u);
    EXPECT_EQ(sixEight->GetSystems().size(), 2u);
    part.reset();  // the sanitizers see the signatures' lists while the systems go
}

// A tempo change with a fixed time in its measure, as metronome marks and tempo words give one.
class CTestTempo : public CMeasureChunk, public ITempoChange {
public:
    // The tempo and the time stay as given here, because the overrides that would change them with
    // undo refuse and return false.
    CTestTempo(TObjectId id, std::int32_t tempo, std::int32_t time)
        : CMeasureChunk(MakeKind("temk"), id), m_tempo(tempo), m_time(time) {}
    std::int32_t GetQuarterTempo() const override { return m_tempo; }
    bool SetQuarterTempoWithUndo(COperationRecorder*, std::int32_t) override { return false; }
    std::int32_t GetTimeOffset() const override { return m_time; }
    bool MoveToTimeWithUndo(COperationRecorder*, CSystem*, std::int32_t) override { return false; }

private:
    std::int32_t m_tempo;
    std::int32_t m_time;
};

TEST(CSystemManagerTest, TempoPassesToTheNextSystem) {
    auto part = test::MakeGridPart(2, 4);
    CSystemManager& manager = *part->GetSystemManager();
    manager.GetSystem(0)->SetStartTempo(90);
    // System 1: the latest change wins across staves; ties keep the first found.
    manager.GetSystem(1)->GetMeasure(0)->AddChunk(*new CTestTempo(50, 100, 10));
    manager.GetSystem(1)->GetMeasure(1)->AddChunk(*new CTestTempo(51, 140, 30));
    manager.GetSystem(1)->GetMeasure(0)->AddChunk(*new CTestTempo(52, 150, 30));
    // The changes lie at times 10, 30 and 30. The 150 and the 140 tie at 30, and 150 wins because
    // measure 0 is looked at before measure 1, although 150 was added last.
    manager.PropagateTempo();
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    // Changes inside a system do not alter its own start tempo, which comes from the system
    // before. System 3 gets 150 because system 2 holds no change and passes its start tempo on.
    EXPECT_EQ(manager.GetSystem(1)->GetStartTempo(), 90);
    EXPECT_EQ(manager.GetSystem(2)->GetStartTempo(), 150);
    EXPECT_EQ(manager.GetSystem(3)->GetStartTempo(), 150);
}

TEST(CSystemManagerTest, SwappedMeasuresChangePlacesInBothLists) {
    auto part = test::MakeGridPart(2, 3);
    CSystemManager& manager = *part->GetSystemManager();
    CMeasure* a = manager.GetSystem(0)->GetMeasure(0);
    CMeasure* b = manager.GetSystem(2)->GetMeasure(1);
    // The arguments are pairs of staff and system index, the reverse of the system-then-staff
    // reads around this call: staff 0 in system 0 trades places with staff 1 in system 2.
    manager.SwapMeasures(manager.GetStaff(0), 0, manager.GetStaff(1), 2);
    EXPECT_EQ(manager.GetSystem(0)->GetMeasure(0), b);
    EXPECT_EQ(manager.GetSystem(2)->GetMeasure(1), a);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
}

TEST(CSystemManagerTest, WidthsScaleAndImagePagesShift) {
    auto part = test::MakeGridPart(2, 2);
    CSystemManager& manager = *part->GetSystemManager();
    SourceImageRect rect;
    rect.Set(1, 0, 0, 10, 10);
    manager.GetSystem(1)->GetMeasure(1)->SetSourceImageRect(rect);
    // The argument is a percentage, so system 1 goes from 2000 to 1000.
    manager.ScaleWidths(50);
    manager.ShiftPageImageIndexes(3);
    EXPECT_EQ(manager.GetSystem(0)->GetNominalWidth(), CSystem::kDefaultWidth / 2);
    EXPECT_EQ(manager.GetSystem(1)->GetScaledWidth(), 1000);
    EXPECT_EQ(manager.GetSystem(1)->GetMeasure(1)->GetSourceImageRect().page, 4);
    // The shift by 3 raises page 1 to 4, but it must not give a page to a measure that has no
    // image.
    EXPECT_FALSE(manager.GetSystem(1)->GetMeasure(0)->GetSourceImageRect().HasImage());
    // A width that scales to nothing still keeps one unit.
    manager.ScaleWidths(0);
    EXPECT_EQ(manager.GetSystem(0)->GetNominalWidth(), 1);
}

// A damaged grid whose systems name the same barline twice or none: completing it after a load keeps the first
// naming, gives the later ones and the gaps new barlines (numbered in the order of the chain), and joins every
// system to its neighbours through one barline each.
TEST(CSystemManagerTest, CompletingTheGridMendsABarlineNamedTwiceOrMissing) {
    auto part = test::MakeGridPart(1, 4);
    CSystemManager& manager = *part->GetSystemManager();
    // Entry 0 is the start of the chain and entry i + 1 the end of system i. The chain read back
    // below has the same layout, so equal indexes mean the same place.
    std::vector<CBarlineChunk*> original;
    original.push_back(manager.GetSystem(0)->GetStartBarline());
    for (CSystem* system : manager.GetSystems())
        original.push_back(system->GetEndBarline());
    // System 2 ends with the barline that ends system 0; system 3 names no end barline.
    manager.GetSystem(2)->SetBarlineRef(false, original[1]);
    manager.GetSystem(3)->ClearBarlineRef(false);
    // New objects take their ids by raising this counter first, so the first barline made by the
    // completion gets idsBefore + 1.
    const std::int32_t idsBefore = *part->GetIdCounter();

    EXPECT_TRUE(manager.CompleteGridAfterLoad());
    std::vector<CBarlineChunk*> chain{manager.GetSystem(0)->GetStartBarline()};
    for (CSystem* system : manager.GetSystems())
        chain.push_back(system->GetEndBarline());
    EXPECT_EQ(chain[0], original[0]);
    EXPECT_EQ(chain[1], original[1]);
    EXPECT_EQ(chain[2], original[2]);
    // Entries 3 and 4 are new, numbered in chain order.
    for (const int i : {3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::count(original.begin(), original.end(), chain[static_cast<std::size_t>(i)]), 0);
    }
    EXPECT_EQ(chain[3]->GetId(), static_cast<TObjectId>(idsBefore + 1));
    EXPECT_EQ(chain[4]->GetId(), static_cast<TObjectId>(idsBefore + 2));
    // Checks the links from both ends: a barline has to name the system on its side, and
    // neighbours have to hold the very same barline object.
    for (int i = 0; i < manager.GetSystemCount(); ++i) {
        SCOPED_TRACE(i);
        CSystem* system = manager.GetSystem(i);
        EXPECT_EQ(system->GetStartBarline()->GetRightSystem(), system);
        EXPECT_EQ(system->GetEndBarline()->GetLeftSystem(), system);
        if (i > 0) {
            EXPECT_EQ(system->GetStartBarline(), manager.GetSystem(i - 1)->GetEndBarline());
        }
    }
    // The barline a system let go of points at no system; a load deletes it with what the grid does not hold.
    // The one no system names any more is not the grid's to mend.
    EXPECT_EQ(original[3]->GetLeftSystem(), nullptr);
    EXPECT_EQ(original[3]->GetRightSystem(), nullptr);
    delete original[3];
    // Completing the grid did not detach this barline, so the test clears its side reference by
    // hand before the delete.
    original[4]->SetSideRef(nullptr, false);
    delete original[4];
    // Completing restores links and measures; bar numbers are brought up to date by this separate
    // pass before the grid check.
    manager.RenumberMeasures();
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    // A second run finds nothing to mend and reports so, which means completing leaves a whole
    // grid alone.
    EXPECT_FALSE(manager.CompleteGridAfterLoad());
}

// A damaged grid whose systems hold an empty slot, too few slots or too many: completing it gives every system
// one measure per staff, the new ones numbered system by system and top to bottom, and every staff the measures
// its systems hold, in system order. A measure a surplus slot held belongs to no system any more.
TEST(CSystemManagerTest, CompletingTheGridFillsTheMeasureSlotsSystemBySystem) {
    auto part = test::MakeGridPart(3, 4);
    CSystemManager& manager = *part->GetSystemManager();
    // Locals are destroyed in reverse order of declaration, so this list has to be declared after
    // the part to go before it.
    std::vector<std::unique_ptr<CMeasure>> taken;  // let go before the part goes
    taken.emplace_back(manager.GetSystem(0)->TakeMeasure(1));
    taken.emplace_back(manager.GetSystem(1)->TakeMeasure(2));
    // The measure was taken out first, so the list already owns it when its slot goes; system 1 is
    // left with two slots for three staves.
    manager.GetSystem(1)->RemoveMeasureSlot(2);
    taken.emplace_back(new CMeasure(++*part->GetIdCounter()));
    // Slot 3 is one more than three staves need. The list keeps ownership while the system merely
    // points at the measure, so completing has to release it without deleting it.
    manager.GetSystem(2)->SetMeasure(3, taken.back().get());
    taken.emplace_back(manager.GetSystem(3)->TakeMeasure(0));
    // Read after the surplus measure has raised the counter, so that the ids of the fillers count
    // from here.
    const std::int32_t idsBefore = *part->GetIdCounter();

    EXPECT_TRUE(manager.CompleteGridAfterLoad());
    // The three gaps get idsBefore + 1 to + 3. The gap of system 3 comes last although it is in
    // the top staff, and system 2, which had a slot too many, gets no new measure.
    const std::vector<std::pair<int, int>> filled{{0, 1}, {1, 2}, {3, 0}};  // (system, staff) in id order
    for (std::size_t at = 0; at < filled.size(); ++at) {
        const auto [system, staff] = filled[at];
        SCOPED_TRACE(system);
        const CMeasure* measure = manager.GetSystem(system)->GetMeasure(staff);
        ASSERT_NE(measure, nullptr);
        EXPECT_EQ(measure->GetId(), static_cast<TObjectId>(idsBefore) + at + 1);
        // A gap must be filled with a new measure, not with one of those taken out, which the list
        // still owns.
        EXPECT_EQ(std::count_if(taken.begin(), taken.end(), [measure](const auto& t) { return t.get() == measure; }),
                  0);
    }
    for (int i = 0; i < manager.GetSystemCount(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(manager.GetSystem(i)->GetMeasureCount(), 3);
        for (int staff = 0; staff < 3; ++staff) {
            CMeasure* measure = manager.GetSystem(i)->GetMeasure(staff);
            EXPECT_EQ(manager.GetStaff(staff)->GetMeasure(i), measure);
            EXPECT_EQ(measure->GetStaff(), manager.GetStaff(staff));
            EXPECT_EQ(measure->GetSystem(), manager.GetSystem(i));
        }
    }
    EXPECT_EQ(taken[2]->GetSystem(), nullptr);
    manager.RenumberMeasures();
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_FALSE(manager.CompleteGridAfterLoad());
}

TEST(CSystemManagerTest, LookupsAnswerNullOrAbsent) {
    auto part = test::MakeGridPart(2, 2);
    const CSystemManager& manager = *part->GetSystemManager();
    // Indexes just outside the two systems give null, which is what lets the tables above use -1
    // for no system.
    EXPECT_EQ(manager.GetSystem(-1), nullptr);
    EXPECT_EQ(manager.GetSystem(2), nullptr);
    EXPECT_EQ(manager.GetStaff(5), nullptr);
    EXPECT_EQ(manager.IndexOfSystem(nullptr), CSystemManager::kAbsent);
    // These lookups depend on the order in which MakeGridPart deals out ids: staff 0 has 2, system
    // 0 has 3, its first measure 4 and its barlines 5 and 6.
    EXPECT_EQ(manager.FindSystemById(3), manager.GetSystem(0));
    EXPECT_EQ(manager.FindStaffById(2), manager.GetStaff(0));
    EXPECT_EQ(manager.FindMeasureById(4), manager.GetSystem(0)->GetMeasure(0));
    EXPECT_EQ(manager.FindBarlineById(5), manager.GetSystem(0)->GetStartBarline());
    EXPECT_EQ(manager.FindBarlineById(6), manager.GetSystem(0)->GetEndBarline());
    EXPECT_EQ(manager.FindSystemById(12345), nullptr);
    EXPECT_EQ(manager.GetTotalWidth(), CSystem::kDefaultWidth + 2000);
}

TEST(CSystemManagerTest, EmptySystemsAndStavesRemoveThemselves) {
    auto part = test::MakeGridPart(3, 4);
    CSystemManager& manager = *part->GetSystemManager();
    // This text is the sole content of the grid, so system 1 and staff 0 must refuse to be removed
    // while the others may go.
    manager.GetSystem(1)->GetMeasure(0)->AddChunk(*new CMeasureChunk(MakeKind("text"), 90));
    EXPECT_FALSE(manager.GetSystem(1)->IsEmpty());
    EXPECT_TRUE(manager.GetSystem(2)->IsEmpty());
    // System 1 answers false although systems 2 and 3 are empty, so the question includes the
    // system that is asked.
    EXPECT_FALSE(manager.GetSystem(1)->AreFollowingEmpty());
    EXPECT_TRUE(manager.GetSystem(2)->AreFollowingEmpty());
    EXPECT_TRUE(manager.GetSystem(0)->ArePrecedingEmpty());

    EXPECT_FALSE(manager.GetSystem(1)->RemoveIfEmpty(nullptr, true));
    CSystem* third = manager.GetSystem(2);
    std::vector<CScoreObject*> deleted;
    // Unlike RemoveSystem, this call puts the system itself and its measures into the list along
    // with the dropped barline.
    EXPECT_TRUE(third->RemoveIfEmpty(&deleted, true));
    EXPECT_EQ(deleted.size(), 1u + 3u + 1u);  // the system, its three measures, its end barline
    EXPECT_EQ(manager.GetSystemCount(), 3);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());

    EXPECT_FALSE(manager.GetStaff(0)->RemoveIfEmpty(nullptr));
    // Emptied so that the next count covers the staff alone: itself and one measure for each of
    // the three systems left.
    deleted.clear();
    EXPECT_TRUE(manager.GetStaff(2)->RemoveIfEmpty(&deleted));
    EXPECT_EQ(deleted.size(), 3u + 1u);
    EXPECT_EQ(manager.GetStaffCount(), 2);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    std::map<TKindCode, int> kinds;
    manager.GetSystem(1)->CountKinds(kinds);
    EXPECT_EQ(kinds[MakeKind("text")], 1);
}

// Readers of old files fill the reference rows by hand instead of reading records; the grid links the same.
TEST(CSystemManagerTest, HandFilledReferencesLinkLikeRecords) {
    // The objects get the ids part 1, staff 2, system 3, measure 4, barlines 5 and 6 and jump 7.
    // The references set below hold these ids, which FinishLoad turns into links between the
    // objects in the list.
    auto* part = new CPart(1);
    part->AddStaffRef(2);
    part->AddSystemRef(3);
    auto* staff = new CStaff(2);
    staff->SetPartReference(1);
    // The measure is named here and again by the system, since both have to list it.
    staff->AddMeasureReference(4);
    auto* system = new CSystem(3);
    system->SetPartReference(1);
    system->AddMeasureReference(4);
    system->SetStartBarlineReference(5);
    system->SetEndBarlineReference(6);
    auto* measure = new CMeasure(4);
    auto* start = new CBarlineChunk(5);
    // The first two ids are the systems to the left and right, the third is the part. 0 stands for
    // no system, so barline 5 opens the chain and barline 6, with system 3 on its left, closes it.
    start->SetReferenceIds(0, 3, 1);
    auto* end = new CBarlineChunk(6);
    end->SetReferenceIds(3, 0, 1);
    end->AddJumpReference(7);
    auto* fine = new CJumpChunk(7);
    fine->SetJumpType(CJumpChunk::kFine);
    fine->SetBarlineReference(6);
    std::vector<CScoreObject*> list = {part, staff, system, measure, start, end, fine};

    CScore holder;
    // The score takes ownership of the part; the raw pointer in the list goes on naming it without
    // owning it. The part is in the score before it is attached and before FinishLoad runs.
    holder.AddPart(std::unique_ptr<CPart>(part));
    part->AttachAfterLoad(holder);
    std::int32_t counter = 0;
    EXPECT_EQ(FinishLoad(list, counter), 0);
    // Mending could fill a forgotten reference and still leave a whole grid, so this check is
    // needed to show that the rows were complete by themselves.
    EXPECT_FALSE(part->WasMendedAfterLoad());
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    EXPECT_EQ(part->GetSystemManager()->GetSystem(0)->GetMeasure(0), measure);
    EXPECT_EQ(end->GetJump(0), fine);
}

}  // namespace
}  // namespace corv
