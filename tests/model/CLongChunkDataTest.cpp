/*
 * Checks how a marking that runs over several measures and its two end anchors stay consistent
 * when they are moved, edited with undo, selected, shifted to another staff, cut into pieces or
 * deleted. The marking is listed by a staff, while its CLongChunkEnd anchors sit in measures and
 * link back to it, so many tests change one side and then look at the other. The fixture tests
 * work on a small part with plain calls; the undo tests build their own score, pass edits through
 * a recorder and compare bytes after undo. Positions in a measure run from 0 to 0x8000, which the
 * move tables rely on. A last test covers the order in which a drag handle pool gives out indices.
 */
#include "model/CLongChunkData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutPool.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"

namespace corv {
namespace {

using test::CTestSpanData;

// A part of two staves by three systems with one marking on the first staff, anchored in its first two measures.
class CLongChunkDataTest : public testing::Test {
protected:
    // The part must exist first, because NextId and Staff both read it. A test may call this again
    // to start over: assigning m_part destroys the previous part and the raw pointers below are
    // replaced, so a pointer kept from the earlier score is stale.
    void SetUp() override {
        m_part = test::MakeGridPart(2, 3);
        m_span = new CTestSpanData(NextId());
        m_span->SetStaff(&Staff(0));
        m_start = AddAnchor("tup[", Staff(0).GetMeasure(0), 0x1000);
        m_end = AddAnchor("tup]", Staff(0).GetMeasure(1), 0x2000);
    }

    // The counter holds the last id given out, so it is raised before it is read. RecreatePieces
    // takes the same counter and continues from there.
    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }
    CStaff& Staff(int index) { return *m_part->GetSystemManager()->GetStaff(index); }

    // The array reference accepts a literal of four characters plus its terminator; a kind of
    // another length does not compile. The anchor is linked twice, to its measure and to the
    // marking, and the two links can later be cut separately.
    CLongChunkEnd* AddAnchor(const char (&kind)[5], CMeasure* measure, std::int32_t position) {
        auto* anchor = new CLongChunkEnd(MakeKind(kind), NextId());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*measure);
        m_span->AttachAnchor(*anchor);
        return anchor;
    }

    // Puts the anchor into the first staff's measure of the slot at the position.
    void Place(CLongChunkEnd& anchor, int slot, std::int32_t position) {
        // The false argument keeps the anchor alive, as the same object is attached again two
        // lines on. Passing true deletes it, which the test for dangling links makes use of.
        anchor.DetachFromMeasure(*anchor.GetMeasure(), false, nullptr);
        anchor.SetPosition(position);
        anchor.AttachToMeasure(*Staff(0).GetMeasure(slot));
    }

    std::unique_ptr<CPart> m_part;
    // The fixture never deletes these three. They go stale once a test lets RecreatePieces replace
    // the marking or deletes a side itself.
    CTestSpanData* m_span = nullptr;
    CLongChunkEnd* m_start = nullptr;
    CLongChunkEnd* m_end = nullptr;
};

TEST_F(CLongChunkDataTest, AnchorsMoveAcrossTheMeasuresOfTheirLine) {
    // Positions count from the start of the measure the anchor is in now, and one measure is
    // 0x8000 long. From the second measure, -100 becomes 0x8000 - 100 = 0x7F9C in the first. From
    // the first, 0xA800 becomes 0x2800 in the second, which is past the end at 0x2000, so the
    // start stops at 0x1FFF. Where no neighbouring measure can take the rest, the position is held
    // to 0 or 0x8000.
    const struct {
        const char* name;
        int startSlot;
        std::int32_t startPosition;
        int endSlot;
        std::int32_t endPosition;
        bool movesStart;
        std::int32_t position;
        int toSlot;
        std::int32_t landed;
    } cases[] = {
        {"end to -100 in the second measure lands in the first", 0, 0x1000, 1, 0x2000, false, -100, 0, 0x7F9C},
        {"start to -100 in the first measure stops at 0", 0, 0x1000, 1, 0x2000, true, -100, 0, 0},
        {"end to 0x18000 lands in the next measure", 0, 0x1000, 1, 0x2000, false, 0x18000, 2, 0x8000},
        {"end to 0x8001 lands just inside the next measure", 0, 0x1000, 1, 0x2000, false, 0x8001, 2, 1},
        {"end past the last measure stops at 0x8000", 0, 0x1000, 2, 0x2000, false, 0x9000, 2, 0x8000},
        {"start past its end in one measure stops one before it", 1, 0x1000, 1, 0x2000, true, 0x3000, 1, 0x1FFF},
        {"end before its start in one measure stops one after it", 0, 0x1000, 0, 0x4000, false, 0x800, 0, 0x1001},
        {"start into its end's measure past it stops one before", 0, 0x1000, 1, 0x2000, true, 0xA800, 1, 0x1FFF},
        {"a wild position lands after the start", 0, 0x1000, 1, 0x2000, false, INT32_MIN, 0, 0x1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh score, since the move before it left the anchors elsewhere.
        SetUp();
        Place(*m_start, c.startSlot, c.startPosition);
        Place(*m_end, c.endSlot, c.endPosition);
        CLongChunkEnd* anchor = c.movesStart ? m_start : m_end;
        ASSERT_TRUE(anchor->MoveTo(Staff(0).GetMeasures(), c.position));
        EXPECT_EQ(anchor->GetMeasure(), Staff(0).GetMeasure(c.toSlot));
        EXPECT_EQ(anchor->GetPosition(), c.landed);
        // The anchor's own measure pointer could be right while the measure's list is not, so the
        // anchor is also looked up from the measure's side.
        EXPECT_EQ(Staff(0).GetMeasure(c.toSlot)->FindChunkById(anchor->CScoreObject::GetId()), anchor);
    }
}

TEST_F(CLongChunkDataTest, AMoveShowsAHiddenMeasureAndIgnoresOtherLines) {
    Staff(0).GetMeasure(2)->SetShown(false);
    // The end stands in the second measure, so 0x9000 leaves 0x1000 in the third, which the move
    // has to show again.
    ASSERT_TRUE(m_end->MoveTo(Staff(0).GetMeasures(), 0x9000));
    EXPECT_EQ(m_end->GetMeasure(), Staff(0).GetMeasure(2));
    EXPECT_TRUE(Staff(0).GetMeasure(2)->IsShown());
    // The measures of the second staff do not contain the anchor's measure. The move must report
    // false and leave the position from the move before, 0x1000, untouched.
    EXPECT_FALSE(m_end->MoveTo(Staff(1).GetMeasures(), 0x100));
    EXPECT_EQ(m_end->GetPosition(), 0x1000);
}

TEST(CLongChunkEndTest, UndoableMovesCrossMeasuresShowTheirTargetAndUndoToTheSameBytes) {
    // The anchors start at 0x1000 in measure 1 and 0x2000 in measure 2, counted from 0. The last
    // case lands exactly on the start: -0x7000 + 0x8000 = 0x1000 in measure 1. Equal positions are
    // not allowed either, so the end goes to 0x1001.
    const struct {
        const char* name;
        bool movesStart;
        std::int32_t position;
        int toSlot;
        std::int32_t landed;
    } cases[] = {
        {"-100 from the second bar into the hidden first", true, -100, 0, 0x7F9C},
        {"0x18000 from the third bar into the fourth", false, 0x18000, 3, 0x8000},
        {"a start stops one before its end", true, 0xA800, 2, 0x1FFF},
        {"an end stops one after its start", false, -0x7000, 1, 0x1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScoreUndoFixture fixture;
        CStaff& staff = *fixture.part->GetSystemManager()->GetStaff(0);
        auto* span = new CTestSpanData(fixture.document.Next());
        span->SetStaff(&staff);
        CLongChunkEnd* anchors[2] = {};
        for (int i = 0; i < 2; ++i) {
            anchors[i] = new CLongChunkEnd(i == 0 ? kTupletStartKind : kTupletEndKind, fixture.document.Next());
            anchors[i]->SetPosition(0x1000 * (i + 1));
            anchors[i]->AttachToMeasure(*staff.GetMeasure(i + 1));
            span->AttachAnchor(*anchors[i]);
        }
        // Hidden before the snapshot is taken, so the undo has to bring back the hidden state
        // along with the anchor's place. The first case moves into this measure and shows it.
        staff.GetMeasure(0)->SetShown(false);
        const std::vector<std::uint8_t> before = test::SnapshotScore(fixture.Score());
        CLongChunkEnd& anchor = *anchors[c.movesStart ? 0 : 1];
        fixture.Recorder().Begin(44164);
        EXPECT_TRUE(anchor.MoveWithUndo(staff.GetMeasures(), c.position, &fixture.Recorder()));
        ASSERT_TRUE(fixture.Recorder().End());
        EXPECT_EQ(anchor.GetMeasure(), staff.GetMeasure(c.toSlot));
        EXPECT_EQ(anchor.GetPosition(), c.landed);
        EXPECT_TRUE(staff.GetMeasure(c.toSlot)->IsShown());
        // The check returns a list of messages, so comparing with an empty list prints what is
        // broken when it fails.
        EXPECT_EQ(test::CheckScoreGrid(*fixture.part), std::vector<std::string>{});
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(test::SnapshotScore(fixture.Score()), before);
        EXPECT_FALSE(staff.GetMeasure(0)->IsShown());
    }
}

// A random run of the undoable setters comes first, then fixed checks on whatever values that run
// left behind. The fixed checks therefore read the current value first instead of assuming one.
TEST(CLongChunkDataUndoTest, ValueSettersUndoToTheSameBytesAndRefuseWhatTheFieldCannotHold) {
    test::TScoreUndoFixture fixture;
    CStaff& staff = *fixture.part->GetSystemManager()->GetStaff(1);
    auto* span = new CTestSpanData(fixture.document.Next());
    span->SetStaff(&staff);
    for (const TKindCode kind : {kTupletStartKind, kTupletEndKind}) {
        auto* anchor = new CLongChunkEnd(kind, fixture.document.Next());
        anchor->SetPosition(kind == kTupletStartKind ? 0x1000 : 0x3000);
        anchor->AttachToMeasure(*staff.GetMeasure(0));
        span->AttachAnchor(*anchor);
    }
    using R = std::mt19937;
    // Gives a number from 0 to count - 1, as the bounds of uniform_int_distribution are inclusive.
    const auto pick = [](R& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const std::vector<test::TUndoAction> actions = {
        {"hidden",
         [&](R& r, COperationRecorder& rec, CScore&) { return span->SetHiddenWithUndo(&rec, pick(r, 2) == 1); }},
        {"voice", [&](R& r, COperationRecorder& rec, CScore&) { return span->SetVoiceWithUndo(&rec, pick(r, 6) - 1); }},
        {"property", [&](R& r, COperationRecorder& rec,
                         CScore&) { return span->SetPropertyWithUndo(&rec, pick(r, 2), 10 * pick(r, 3)); }},
        {"base pitch", [&](R& r, COperationRecorder& rec,
                           CScore&) { return span->SetBasePitchWithUndo(&rec, 0x88000 + pick(r, 4)); }},
        {"name", [&](R& r, COperationRecorder& rec,
                     CScore&) { return span->SetUncommonNameWithUndo(&rec, "n" + std::to_string(pick(r, 3))); }},
        {"anchor moved",
         [&](R& r, COperationRecorder& rec, CScore&) {
             // The anchor is asked from the marking at each step. The positions run from -0x8000
             // to 0x8000 in steps of 0x2000, so moves can cross into a neighbouring measure and
             // can also run into the other anchor.
             CLongChunkEnd* anchor = pick(r, 2) == 0 ? span->GetStartAnchor() : span->GetEndAnchor();
             return anchor->MoveWithUndo(staff.GetMeasures(), 0x2000 * (pick(r, 9) - 4), &rec);
         }},
    };
    const test::TUndoRunResult result = test::RunUndoProperty(fixture.document, actions, 20261213, 400);
    EXPECT_EQ(result.failure, "");
    // Without this the run would also pass if every action had been refused.
    EXPECT_GT(result.edits, 0);

    COperationRecorder& recorder = fixture.Recorder();
    const int voice = span->GetVoice();
    recorder.Begin(44164);
    EXPECT_FALSE(span->SetVoiceWithUndo(&recorder, 4));
    recorder.End();
    EXPECT_EQ(span->GetVoice(), voice);
    // This marking is on no staff, so nothing but this scope owns it and it can live on the stack.
    CTestSpanData loose(fixture.document.Next());
    EXPECT_FALSE(loose.SetHiddenWithUndo(&recorder, true)) << "a marking on no staff has no path";

    // The visibility is an edit of its own.
    const bool hidden = span->IsHidden();
    // No Begin comes before this call: the setter opens and closes its own step. Flipping the
    // current value guarantees a real change, and the new step's name is then first in the undo
    // list.
    ASSERT_TRUE(span->SetHiddenWithUndo(&recorder, !hidden));
    EXPECT_NE(span->IsHidden(), hidden);
    EXPECT_EQ(fixture.History().GetListNameIds(COperationHistory::kCommandUndo).front(), 44115);
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(span->IsHidden(), hidden);
}

TEST_F(CLongChunkDataTest, MarkedStateFollowsTheAnchorsAndWholeMeasures) {
    EXPECT_FALSE(m_span->UpdateMarked());
    // The qualified call skips any override, so just this anchor's own flag changes. UpdateMarked
    // then has to find it and carry it to the marking and the other anchor.
    m_end->CScoreObject::SetMarked(true);
    EXPECT_TRUE(m_span->UpdateMarked());
    EXPECT_TRUE(m_start->IsMarked()) << "a marked marking marks both anchors";

    // Here the state travels the other way, from the marking down to its anchors.
    m_span->SetMarked(false);
    EXPECT_FALSE(m_end->IsMarked());
    // The start anchor alone lies in this measure, yet selecting the measure is enough to mark the
    // whole marking.
    Staff(0).GetMeasure(0)->SelectMeasure();
    EXPECT_TRUE(m_span->UpdateMarked());
    Staff(0).GetMeasure(0)->DeselectMeasure();

    m_start->SetMarked(false);
    EXPECT_FALSE(m_span->IsMarked()) << "unmarking an anchor unmarks its marking";
    m_span->Select();
    EXPECT_TRUE(Staff(0).UpdateMarked());

    CTestSpanData loose(999);
    loose.Select();
    EXPECT_FALSE(loose.UpdateMarked()) << "a marking without anchors stays unmarked";
}

TEST_F(CLongChunkDataTest, MarkingByVoice) {
    const std::array<int, 2> voices{0, 2};
    m_span->SetVoice(2);
    // An anchor goes by the voice of its marking: with voice 2 it is in the list, and with voice 1
    // below it is not.
    m_start->MarkIfInVoices(voices);
    EXPECT_TRUE(m_start->IsMarked());
    m_span->SetVoice(1);
    m_end->MarkIfInVoices(voices);
    EXPECT_FALSE(m_end->IsMarked());
    m_span->MarkIfInVoices(voices);
    EXPECT_FALSE(m_span->IsMarked());
    m_span->SetVoice(-1);
    m_span->MarkIfInVoices(voices);
    EXPECT_TRUE(m_span->IsMarked()) << "a marking of all voices is in every voice";
}

// RecreatePieces compares the staff its anchors are on with the staff that lists the marking. It
// returns null both when there is nothing to do and when it has deleted the marking, so null does
// not tell a caller whether the old object still exists.
TEST_F(CLongChunkDataTest, AMarkingWhoseAnchorsMovedToAnotherStaffIsMadeAgainThere) {
    m_span->SetVoice(3);
    m_span->SetRatio(7, 4);
    std::int32_t& ids = *m_part->GetIdCounter();
    EXPECT_EQ(m_span->RecreatePieces(ids), nullptr) << "both anchors on the own staff: nothing happens";

    for (CLongChunkEnd* anchor : {m_start, m_end}) {
        // The slot is read before the detach, while the anchor still has a measure to ask.
        const int slot = Staff(0).IndexOfMeasure(dynamic_cast<CMeasure*>(&anchor->GetMeasure()->GetMeasureObject()));
        anchor->DetachFromMeasure(*anchor->GetMeasure(), false, nullptr);
        anchor->AttachToMeasure(*Staff(1).GetMeasure(slot));
    }
    // Both values are saved now because the call below deletes the old marking and its anchors;
    // m_span, m_start and m_end must not be used after it.
    const TObjectId oldId = m_span->GetId();
    const std::int32_t before = ids;
    // The factory is passed in so that the new marking can be of the test's own type. A null
    // result and a wrong type both give null from the cast, and the next check catches either.
    auto* made = dynamic_cast<CTestSpanData*>(m_span->RecreatePieces(ids, test::ScoreKindFactoryWithTestSpans()));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(Staff(0).GetSpanningData().empty());
    ASSERT_EQ(Staff(1).GetSpanningData().size(), 1u);
    EXPECT_EQ(Staff(1).GetSpanningData().front(), made);
    EXPECT_NE(made->GetId(), oldId);
    EXPECT_EQ(ids, before + 3) << "new ids for the data object and both anchors";
    EXPECT_EQ(made->GetVoice(), 3);
    EXPECT_EQ(made->GetActualCount(), 7);
    ASSERT_NE(made->GetStartAnchor(), nullptr);
    EXPECT_EQ(made->GetStartAnchor()->GetMeasure(), Staff(1).GetMeasure(0));
    EXPECT_EQ(made->GetStartAnchor()->GetPosition(), 0x1000);
    EXPECT_EQ(made->GetEndAnchor()->GetMeasure(), Staff(1).GetMeasure(1));
    EXPECT_EQ(Staff(1).GetMeasure(0)->GetChunks().size(), 1u) << "the old anchors went with the old marking";

    // Anchors in two different staves delete the marking.
    CLongChunkEnd* end = made->GetEndAnchor();
    // Now the start is on the second staff and the end on the first, so no single staff could list
    // the marking. It is removed together with both anchors.
    end->DetachFromMeasure(*end->GetMeasure(), false, nullptr);
    end->AttachToMeasure(*Staff(0).GetMeasure(1));
    EXPECT_EQ(made->RecreatePieces(ids), nullptr);
    EXPECT_TRUE(Staff(1).GetSpanningData().empty());
    EXPECT_TRUE(Staff(0).GetMeasure(1)->GetChunks().empty());
}

TEST_F(CLongChunkDataTest, PiecesShareOneContinuousLength) {
    // The pieces have to be made before they can be laid out. The marking covers two measures,
    // which gives one piece with its start and one with its end.
    m_span->RebuildPieces();
    m_span->LayoutPieces();
    const auto& pieces = m_span->GetPieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[0]->StartsHere());
    EXPECT_TRUE(pieces[1]->EndsHere());
    const std::int32_t first = pieces[0]->GetRightX() - pieces[0]->GetLeftX();
    // Where the marking does not start or end, the lengths reach over the extensions at its ends.
    EXPECT_EQ(pieces[1]->GetLengthBefore(600), first - CTestSpanData::kStartExtension);
    EXPECT_EQ(pieces[0]->GetLengthAfter(600),
              pieces[1]->GetRightX() - pieces[1]->GetLeftX() + CTestSpanData::kEndExtension);
    EXPECT_EQ(pieces[0]->GetStartExtension(600), CTestSpanData::kStartExtension);
    // The marking goes on past the first piece, so there is no extension on that side, and nothing
    // lies before it to add to its length.
    EXPECT_EQ(pieces[0]->GetEndExtension(600), 0);
    EXPECT_EQ(pieces[0]->GetLengthBefore(600), 0);
    EXPECT_EQ(pieces[0]->GetId(), m_span->GetId());
    EXPECT_EQ(pieces[0]->GetPosition(), 0x7FFF);
    // The pieces made earlier follow the marking's visibility without another rebuild.
    m_span->SetHidden(true);
    EXPECT_TRUE(pieces[1]->IsHidden());
}

// The owner is the staff whose list holds the marking, through every move between staves and off them.
TEST_F(CLongChunkDataTest, TheOwnerIsTheStaffThatListsTheMarking) {
    // Counts entries instead of testing for presence, so a marking listed twice on one staff fails
    // as well.
    const auto listings = [this](const CStaff& staff) {
        const std::vector<CLongChunkData*>& listed = staff.GetSpanningData();
        return std::count(listed.begin(), listed.end(), m_span);
    };
    // The steps build on one another and must run in this order. Setting the same staff again must
    // not add a second entry, and a marking taken off stays alive with no owner until it is put
    // back.
    const struct {
        const char* name;
        int staff;  // -1: off every staff
    } steps[] = {{"moved to the second staff", 1},
                 {"set to the same staff again", 1},
                 {"taken off", -1},
                 {"put back on the first staff", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        m_span->SetStaff(step.staff < 0 ? nullptr : &Staff(step.staff));
        EXPECT_EQ(m_span->GetOwner(), step.staff < 0 ? nullptr : &Staff(step.staff));
        EXPECT_EQ(listings(Staff(0)), step.staff == 0 ? 1 : 0);
        EXPECT_EQ(listings(Staff(1)), step.staff == 1 ? 1 : 0);
    }
    // A marking keeps its owner and its one listing while others on its staff come and go.
    auto* before = new CTestSpanData(NextId());
    auto* after = new CTestSpanData(NextId());
    before->SetStaff(&Staff(0));
    after->SetStaff(&Staff(0));
    before->DetachAndDelete(nullptr);
    after->DetachAndDelete(nullptr);
    EXPECT_EQ(m_span->GetOwner(), &Staff(0));
    EXPECT_EQ(listings(Staff(0)), 1);
}

TEST_F(CLongChunkDataTest, DeletingEitherSideLeavesNoDanglingLink) {
    // Deleting an anchor has to clear the marking's pointer to it, or the deletion of the marking
    // below would follow a dead link.
    m_start->DetachFromMeasure(*m_start->GetMeasure(), true, nullptr);
    EXPECT_EQ(m_span->GetStartAnchor(), nullptr);
    m_span->DetachAndDelete(nullptr);
    EXPECT_TRUE(Staff(0).GetSpanningData().empty());
    // Deleting the marking leaves the remaining anchor alive in its measure. With no marking to
    // ask, its voice reads as -1.
    EXPECT_EQ(m_end->GetData(), nullptr);
    EXPECT_EQ(m_end->GetVoice(), -1);
}

// Indices are given out from the top down: with 1000 entries the first is 999 and the next 998. A
// fresh entry knows its own index and has -1 as its partner.
TEST(CDragHandlePoolTest, AllocOnAnEmptyPoolGrowsItAndAnswersTheHighestIndex) {
    CDragHandlePool pool;
    EXPECT_EQ(pool.Capacity(), 1000);
    const int index = pool.Alloc();
    EXPECT_EQ(index, 999);
    EXPECT_EQ(pool[index].GetIndex(), 999);
    EXPECT_EQ(pool[index].GetPartnerIndex(), -1);
    EXPECT_EQ(pool.Alloc(), 998);
}

}  // namespace
}  // namespace corv
