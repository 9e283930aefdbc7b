// The vertical event's voice editing and the chord split, through the undo fixture's recorder: each command is
// checked for what it leaves in the measure and for undo giving back the saved bytes from before it.

#include <gtest/gtest.h>

#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CVoiceOrderer.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchTestScore.h"

namespace corv {
namespace {

using test::kB4;
using test::kC4;
using test::kC5;
using test::kF4;

// The undo fixture's first measure with a new event at 0x3000 before the fixture's rests at 0x6000.
struct TVoiceFixture : test::TScoreUndoFixture {
    // The measure is set first because NewEvent attaches to it. Starting at 0x3000 leaves free
    // room on both sides: down to the bar's start at 0 and up to the rests at 0x6000.
    TVoiceFixture() {
        measure = part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
        event = NewEvent(0x3000);
    }

    // The position is set before the event joins the measure, and the sort then puts it in its
    // place, so events may be made in any order of position. Tests count on this order when they
    // take the last entry of Events() for the fixture's rests.
    CVerticalEventChunk* NewEvent(std::int32_t position) {
        auto* made = new CVerticalEventChunk(document.Next());
        made->SetPosition(position);
        made->AttachToMeasure(*measure);
        measure->SortChunks();
        return made;
    }

    // Chords take the event's voices in the order of the calls: on a new event the first call
    // fills voice 0 and the second voice 1. The ids come from the fixture's document, as for the
    // events.
    CStemChunk* Chord(CVerticalEventChunk& into, test::TNotes notes, int code = CDurationChunk::kQuarter) {
        return test::AddChordTo(into, code, notes, [this] { return document.Next(); });
    }

    // Runs the command in one undo step and checks that undoing it gives back the bytes from before.
    template <typename TCommand>
    void RunAndUndo(TCommand command, bool expected) {
        // Whatever a test sets up directly, without the recorder, has to be done before this
        // snapshot. It then belongs to the state that undo must give back.
        const std::vector<std::uint8_t> before = test::SnapshotScore(Score());
        Recorder().Begin(44164);
        EXPECT_EQ(command(), expected);
        const bool ended = Recorder().End();
        // Taken after End, so that the bytes Redo has to reproduce include whatever closing the
        // step does to the score.
        afterCommand = test::SnapshotScore(Score());
        // A refused command is compared and left here, without Undo or Redo. The answer of End is
        // not looked at in this case.
        if (!expected) {
            EXPECT_EQ(afterCommand, before) << "a refused command changes nothing";
            return;
        }
        ASSERT_TRUE(ended);
        ASSERT_TRUE(History().Undo());
        EXPECT_EQ(test::SnapshotScore(Score()), before) << "undo gives back the score from before";
        // Redo leaves the command done, so the checks a test makes after this call see its effect.
        // Tests also go on using chord pointers from before the command, which needs undo and redo
        // to bring back the same objects.
        ASSERT_TRUE(History().Redo());
        EXPECT_EQ(test::SnapshotScore(Score()), afterCommand);
    }

    // Collects the events afresh from the measure at each call, since commands add and delete
    // them. The event with the fixture's rests is among them.
    std::vector<CVerticalEventChunk*> Events() const {
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (auto* found = dynamic_cast<CVerticalEventChunk*>(chunk))
                events.push_back(found);
        }
        return events;
    }

    CMeasure* measure = nullptr;
    CVerticalEventChunk* event = nullptr;
    std::vector<std::uint8_t> afterCommand;
};

// Three chords share one event and the outer two are selected, so the split has to make two events
// and leave the old one with the middle chord.
TEST(VoiceEditingTest, SelectedVoicesSplitIntoEventsBetweenTheNeighbours) {
    TVoiceFixture f;
    CStemChunk* low = f.Chord(*f.event, {{kC4, 0}});
    CStemChunk* middle = f.Chord(*f.event, {{kF4, 0}});
    CStemChunk* high = f.Chord(*f.event, {{kC5, 0}});
    low->Select();
    high->Select();
    // Left and right lie a third of the way to the neighbours: (0 + 2 x 0x3000) / 3 and (0x6000 + 2 x 0x3000) / 3.
    f.RunAndUndo([&] { return f.event->SplitVoices(&f.Recorder()); }, true);
    ASSERT_NE(low->GetVerticalEvent(), nullptr);
    EXPECT_EQ(low->GetVerticalEvent()->GetPosition(), 0x2000) << "the first of three keys at left";
    // Left is 0x2000 and right is 0x4000, so the span is 0x2000. Two thirds of it, rounded down,
    // is 0x1555, which puts the chord at 0x3555.
    EXPECT_EQ(high->GetVerticalEvent()->GetPosition(), 0x2000 + 0x2000 * 2 / 3) << "the third two thirds along";
    EXPECT_EQ(middle->GetVerticalEvent(), f.event) << "an unselected voice stays";
    // The two events made by the split, the old one with the middle chord, and the fixture's
    // rests.
    EXPECT_EQ(f.Events().size(), 4U);

    // With every voice selected the old event is left empty, and goes.
    middle->Select();
    const std::size_t events = f.Events().size();
    // The event is looked up through the chord, its only voice. The command deletes that event, so
    // f.event is not used after this.
    f.RunAndUndo([&] { return middle->GetVerticalEvent()->SplitVoices(&f.Recorder()); }, true);
    EXPECT_EQ(f.Events().size(), events) << "one event made, the emptied one deleted";
    for (CVerticalEventChunk* left : f.Events())
        EXPECT_TRUE(left->HasVoices());
}

TEST(VoiceEditingTest, MergingFillsTheTargetAndSeparatesEqualOrderKeys) {
    TVoiceFixture f;
    CVerticalEventChunk* target = f.NewEvent(0x4800);
    CStemChunk* down = f.Chord(*target, {{kC5, 0}});
    // The sign of the stored stem length carries the direction: negating the length of a new chord
    // turns its stem down.
    down->SetStemLength(-down->GetStoredStemLength());
    CStemChunk* moving = f.Chord(*f.event, {{kC4, 0}});
    CStemChunk* second = f.Chord(*f.event, {{kF4, 0}});
    // Each is the first chord of its event, so their keys are equal. Without this clash the merge
    // would have no reason to move a key on, and the check for key + 4 would mean nothing.
    ASSERT_EQ(moving->GetOrderKey(), down->GetOrderKey());
    const std::uint8_t key = moving->GetOrderKey();
    EXPECT_TRUE(f.event->CanMergeWith(*target));
    f.RunAndUndo([&] { return f.event->MergeInto(&f.Recorder(), *target); }, true);
    EXPECT_EQ(moving->GetVerticalEvent(), target);
    EXPECT_EQ(second->GetVerticalEvent(), target);
    EXPECT_EQ(moving->GetOrderKey(), key + 4) << "the voice without a downward stem moves its key on";
    EXPECT_EQ(down->GetOrderKey(), key);
    EXPECT_EQ(target->CountVoices(false), 3);

    // A full target takes nothing more.
    CVerticalEventChunk* more = f.NewEvent(0x1000);
    f.Chord(*more, {{kB4, 0}});
    f.Chord(*more, {{kC4, 0}});
    EXPECT_FALSE(more->CanMergeWith(*target));
    // CanMergeWith asks whether all voices fit, but MergeInto still moves what it can and answers
    // true. The target holds 3 voices and the source 2, so one moves, making 4, and one stays
    // behind.
    f.RunAndUndo([&] { return more->MergeInto(&f.Recorder(), *target); }, true);
    EXPECT_EQ(target->CountVoices(false), 4);
    EXPECT_EQ(more->CountVoices(false), 1);
}

TEST(VoiceEditingTest, SelectedVoicesMoveIntoAnotherEventDeselectedWithRaisedKeys) {
    TVoiceFixture f;
    CVerticalEventChunk* target = f.NewEvent(0x4800);
    CStemChunk* stays = f.Chord(*f.event, {{kC4, 0}});
    CStemChunk* moves = f.Chord(*f.event, {{kF4, 0}});
    moves->Select();
    const std::uint8_t key = moves->GetOrderKey();
    f.RunAndUndo([&] { return f.event->MoveSelectedVoicesTo(&f.Recorder(), *target); }, true);
    EXPECT_EQ(moves->GetVerticalEvent(), target);
    EXPECT_EQ(stays->GetVerticalEvent(), f.event);
    EXPECT_FALSE(moves->IsSelected());
    // The key is raised by 4 even though the target was empty and held no equal key.
    EXPECT_EQ(moves->GetOrderKey(), key + 4);
    // The move took the only selected voice away, so the event has nothing left to move and
    // refuses.
    f.RunAndUndo([&] { return f.event->MoveSelectedVoicesTo(&f.Recorder(), *target); }, false);
}

TEST(VoiceEditingTest, TwoSelectedVoicesExchangeTheirOrderKeys) {
    TVoiceFixture f;
    CStemChunk* first = f.Chord(*f.event, {{kC4, 0}});
    CStemChunk* second = f.Chord(*f.event, {{kF4, 0}});
    f.Chord(*f.event, {{kC5, 0}});
    first->Select();
    // One selected voice is not enough for an exchange, so the command refuses.
    f.RunAndUndo([&] { return f.event->SwapVoiceOrderKeys(&f.Recorder()); }, false);
    second->Select();
    const std::uint8_t keyFirst = first->GetOrderKey();
    const std::uint8_t keySecond = second->GetOrderKey();
    ASSERT_NE(keyFirst, keySecond);
    f.RunAndUndo([&] { return f.event->SwapVoiceOrderKeys(&f.Recorder()); }, true);
    EXPECT_EQ(first->GetOrderKey(), keySecond);
    EXPECT_EQ(second->GetOrderKey(), keyFirst);
    // Equal keys: the voice shifted less to the right moves on.
    first->SetHorizontalShift(2);
    // After the exchange the second chord holds keyFirst. Giving the same key to the first chord
    // makes the two equal, and its shift of 2 then decides that the second chord is the one to
    // move on by 4.
    f.RunAndUndo([&] { return first->SetParam1WithUndo(&f.Recorder(), second->GetOrderKey()); }, true);
    f.RunAndUndo([&] { return f.event->SwapVoiceOrderKeys(&f.Recorder()); }, true);
    EXPECT_EQ(second->GetOrderKey(), keyFirst + 4);
    EXPECT_EQ(first->GetOrderKey(), keyFirst);
}

TEST(VoiceEditingTest, DeletingTheSelectedVoicesAnswersTheFirstLeftOrDeletesTheEvent) {
    TVoiceFixture f;
    CStemChunk* first = f.Chord(*f.event, {{kC4, 0}, {kF4, 0}});
    CStemChunk* second = f.Chord(*f.event, {{kC5, 0}});
    first->Select();
    int answer = 0;
    f.RunAndUndo(
        [&] {
            // The answer is kept outside the lambda because RunAndUndo passes on only whether the
            // command succeeded. The lambda runs once, so Undo and Redo leave the answer alone.
            answer = f.event->DeleteSelectedWithUndo(&f.Recorder());
            return answer >= 0;
        },
        true);
    // Voice 0 is emptied and the remaining chord keeps voice 1: the voices do not close up after a
    // deletion.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(f.event->GetVoiceChunk(0), nullptr);
    second->Select();
    const std::size_t events = f.Events().size();
    f.RunAndUndo(
        [&] {
            answer = f.event->DeleteSelectedWithUndo(&f.Recorder());
            return answer == CVerticalEventChunk::kEventDeleted;
        },
        true);
    EXPECT_EQ(f.Events().size(), events - 1);
}

TEST(VoiceEditingTest, EveryNoteHeadOfTheEventTakesTheVelocity) {
    TVoiceFixture f;
    CStemChunk* first = f.Chord(*f.event, {{kC4, 0}, {kF4, 0}});
    CStemChunk* second = f.Chord(*f.event, {{kC5, 0}});
    f.RunAndUndo([&] { return f.event->SetNotesVelocityWithUndo(&f.Recorder(), 40); }, true);
    for (const CStemChunk* chord : {first, second}) {
        for (const CNoteChunk* note : chord->GetNotes())
            EXPECT_EQ(note->GetStoredVelocity(), 40);
    }
    // The rests at 0x6000 come last in the sorted measure. They have no note heads to take a
    // velocity, so the command refuses.
    CVerticalEventChunk* rests = f.Events().back();
    f.RunAndUndo([&] { return rests->SetNotesVelocityWithUndo(&f.Recorder(), 40); }, false);
}

TEST(VoiceEditingTest, AChordOfAnEvenNumberOfNotesSplitsIntoTwoStems) {
    TVoiceFixture f;
    CStemChunk* three = f.Chord(*f.event, {{kC4, 0}, {kF4, 0}, {kC5, 0}});
    // Three notes have no equal halves, so the split refuses and the chord keeps them all.
    f.RunAndUndo([&] { return three->SplitWithUndo(&f.Recorder()); }, false);
    EXPECT_EQ(three->GetNotes().size(), 3U);

    CVerticalEventChunk* other = f.NewEvent(0x4800);
    CStemChunk* four = f.Chord(*other, {{kC4, 0}, {kF4, 0x80}, {kB4, 0}, {kC5, 0}}, CDurationChunk::kHalf);
    four->SetDots(1);
    // The stem is turned down first so that the split has to turn it up again for the upper half.
    four->SetStemLength(-four->GetStoredStemLength());
    ASSERT_TRUE(four->IsStemDown());
    f.RunAndUndo([&] { return four->SplitWithUndo(&f.Recorder()); }, true);
    ASSERT_EQ(other->CountVoices(false), 2);
    // The original chord stays in voice 0 with the upper two notes. The lower two go to a new
    // chord in the next free voice, with the note value, the dot and the accidental.
    auto* lower = dynamic_cast<CStemChunk*>(other->GetVoiceChunk(1));
    ASSERT_NE(lower, nullptr);
    EXPECT_FALSE(four->IsStemDown()) << "the upper half points up";
    EXPECT_TRUE(lower->IsStemDown()) << "the lower half points down";
    EXPECT_EQ(lower->GetDurationCode(), CDurationChunk::kHalf);
    EXPECT_EQ(lower->GetDots(), 1);
    ASSERT_EQ(lower->GetNotes().size(), 2U);
    EXPECT_EQ(lower->GetNotes()[0]->GetPitch(), kC4);
    EXPECT_EQ(lower->GetNotes()[1]->GetPitch(), kF4);
    EXPECT_EQ(lower->GetNotes()[1]->GetAccidental(), 0x80);
    ASSERT_EQ(four->GetNotes().size(), 2U);
    EXPECT_EQ(four->GetNotes()[0]->GetPitch(), kB4);
}

TEST(VoiceEditingTest, AnEventMovesWithTheEventsItsArpeggioLinks) {
    TVoiceFixture f;
    CMeasure* below = f.part->GetSystemManager()->GetStaff(1)->GetMeasure(0);
    auto* partner = new CVerticalEventChunk(f.document.Next());
    partner->SetPosition(0x3000);
    partner->AttachToMeasure(*below);
    below->SortChunks();
    f.Chord(*f.event, {{kC5, 0}});
    f.Chord(*partner, {{kC4, 0}});
    auto* upper = new CArpeggioChunk(f.document.Next());
    auto* lower = new CArpeggioChunk(f.document.Next());
    upper->SetVerticalEvent(f.event);
    lower->SetVerticalEvent(partner);
    ASSERT_TRUE(upper->LinkNext(lower, true));

    // The move is asked of the partner on the lower staff, and the event on the upper staff has to
    // follow through the arpeggio link.
    f.RunAndUndo([&] { return partner->SetPositionWithUndo(&f.Recorder(), 0x3800); }, true);
    EXPECT_EQ(f.event->GetPosition(), 0x3800);
    EXPECT_EQ(partner->GetPosition(), 0x3800);

    // The chain refuses a place one of its events may not take: the staff below has an event close by.
    auto* near = new CVerticalEventChunk(f.document.Next());
    near->SetPosition(0x2000);
    near->AttachToMeasure(*below);
    below->SortChunks();
    std::int32_t allowed = 0;
    // Alone, the upper event may go to 0x2080, as its own staff has nothing close by. Moving the
    // chain would also bring the partner there, only 0x80 from the event at 0x2000, so CanMoveTo
    // refuses and gives back the present position.
    EXPECT_TRUE(f.event->CanMoveAloneTo(0x2000 + 0x80, allowed));
    EXPECT_FALSE(f.event->CanMoveTo(0x2000 + 0x80, allowed));
    EXPECT_EQ(allowed, 0x3800) << "the chain stays where it is";
}

TEST(VoiceEditingTest, ReorderingByContextTakesTheMarkingsThatBeginAtAVoiceAlong) {
    const struct {
        const char* name;
        bool fixSpans;
        int markingVoice;   // the marking's voice before; -1 for one of all voices
        int expectedVoice;  // -2: the chord's new voice
    } cases[] = {
        {"a marking of the moved voice follows it", true, 1, -2},
        {"without fixing, the marking keeps its voice", false, 1, 1},
        {"a marking of all voices stays so", true, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVoiceFixture f;
        f.Chord(*f.event, {{kC4, 0}});
        CStemChunk* high = f.Chord(*f.event, {{kC5, 0}});
        ASSERT_EQ(high->GetVoice(), 1);
        TVoiceOrder order{0, 1, 2, 3};
        CVoiceOrderer().ComputeOrder(*f.event, order);
        // If the computed order were the present one, the reordering would have nothing to move
        // and the cases below would prove nothing.
        ASSERT_NE(order, (TVoiceOrder{0, 1, 2, 3})) << "the heights ask for another order";
        // A tuplet that begins at the upper chord, and one that begins elsewhere and is left alone.
        auto* marking = new test::CTestSpanData(f.document.Next());
        marking->SetStaff(f.measure->GetStaff());
        marking->SetVoice(c.markingVoice);
        high->AddTuplet(*marking);

        f.RunAndUndo([&] { return f.event->ReorderVoicesWithUndo(&f.Recorder(), c.fixSpans); }, true);
        EXPECT_NE(high->GetVoice(), 1) << "the upper chord moved";
        // The chord's new voice is read only after the command, which is why the table marks it
        // with -2 instead of a number.
        EXPECT_EQ(marking->GetVoice(), c.expectedVoice == -2 ? high->GetVoice() : c.expectedVoice);
    }
}

}  // namespace
}  // namespace corv
