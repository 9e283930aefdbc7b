// Undoable arpeggio edits on the small score of ScoreUndoFixture: inserting, linking into chains, the limits and
// playback setting, and deleting a chain as one step that undo gives back whole; plus the chain's top and bottom
// notes and a random do/undo/redo run of all of them.

#include "symbols/ArpeggioOperations.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/CPasteAssociations.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

// The vertical event of staff `staff` in system `system` (the fixture gives every measure one).
CVerticalEventChunk& EventOf(TScoreUndoFixture& f, int system, int staff) {
    // The returned reference belongs to the score, so it holds only while the event is there.
    // Tests call this again after an undo instead of keeping the event from before.
    CMeasure& measure = *f.part->GetSystemManager()->GetSystem(system)->GetMeasure(staff);
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return *event;
    }
    // The function returns a reference and so has no null to give back. A bar without an event
    // ends the test with an exception rather than a crash further on.
    throw std::logic_error("no event");
}

// Arpeggios on the events of system 1, staves 0 to 2, linked into one chain through the recorder.
std::vector<CArpeggioChunk*> MakeChain(TScoreUndoFixture& f) {
    // The result runs from top to bottom: index 0 is the chain's upper end, on staff 0, and index
    // 2 its lower end. The callers rely on that order.
    std::vector<CArpeggioChunk*> chain;
    // The three insertions and both links fall between one Begin and End, so a single undo takes
    // the whole chain away. Tests that count their undos depend on this.
    f.Recorder().Begin(44118);
    for (int staff = 0; staff < 3; ++staff)
        chain.push_back(InsertArpeggio(&f.Recorder(), EventOf(f, 1, staff), CArpeggioChunk::kArrowStyle));
    // The argument becomes the lower neighbour of the arpeggio the method is called on. After both
    // calls the middle one has index 0 above it and index 2 below.
    EXPECT_TRUE(chain[0]->ConnectWithUndo(&f.Recorder(), chain[1]));
    EXPECT_TRUE(chain[1]->ConnectWithUndo(&f.Recorder(), chain[2]));
    EXPECT_TRUE(f.Recorder().End());
    return chain;
}

TEST(ArpeggioOperationsTest, DeletingTheMiddleOfAChainDeletesTheChainInOneUndoStep) {
    TScoreUndoFixture f;
    // Taken before the first edit; the last line of the test compares against it once every step
    // is undone.
    const std::vector<std::uint8_t> empty = SnapshotScore(f.Score());
    std::vector<CArpeggioChunk*> chain = MakeChain(f);
    ASSERT_NE(chain[2], nullptr);
    EXPECT_EQ(chain[1]->GetUpper(), chain[0]);
    EXPECT_EQ(chain[1]->GetLower(), chain[2]);
    // A ring and a second link are refused.
    EXPECT_FALSE(chain[2]->ConnectWithUndo(&f.Recorder(), chain[0]));
    // The top arpeggio already has the middle one below it, so it cannot take a second lower
    // neighbour.
    EXPECT_FALSE(chain[0]->ConnectWithUndo(&f.Recorder(), chain[2]));
    // The range is a step of its own, and it gives the middle arpeggio a limit of 40 that undoing
    // the deletion must bring back along with the links.
    f.Recorder().Begin(44163);
    ASSERT_TRUE(chain[1]->SetPitchRangeWithUndo(&f.Recorder(), 40, 20));
    ASSERT_TRUE(f.Recorder().End());
    const std::vector<std::uint8_t> linked = SnapshotScore(f.Score());
    // The ids are copied out while the chain exists. After the deletion the arpeggios are looked
    // up through their events, not through the pointers in the chain.
    const TObjectId ids[] = {chain[0]->GetId(), chain[1]->GetId(), chain[2]->GetId()};

    ASSERT_TRUE(chain[1]->Delete(&f.Recorder()));
    for (int staff = 0; staff < 3; ++staff)
        EXPECT_EQ(EventOf(f, 1, staff).GetArpeggio(), nullptr) << staff;
    // The test opens no step for the deletion. The name 44119 differs from 44118 and 44163 used
    // before, so the current step is the one Delete recorded itself.
    EXPECT_EQ(f.History().GetCurrent()->GetUndoNameId(), 44119);

    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(SnapshotScore(f.Score()), linked);
    for (int staff = 0; staff < 3; ++staff) {
        const CArpeggioChunk* back = EventOf(f, 1, staff).GetArpeggio();
        ASSERT_NE(back, nullptr) << staff;
        EXPECT_EQ(back->GetId(), ids[staff]);
        // Staff 0 must have nothing above it, while staves 1 and 2 must point to the arpeggio one
        // staff up. This checks that the links join the restored arpeggios to each other.
        EXPECT_EQ(back->GetUpper(), staff > 0 ? EventOf(f, 1, staff - 1).GetArpeggio() : nullptr);
    }
    EXPECT_EQ(EventOf(f, 1, 1).GetArpeggio()->GetHighest(), 40);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(EventOf(f, 1, 0).GetArpeggio(), nullptr);
    // Back to the score without arpeggios: the step that made the chain, then the range.
    ASSERT_TRUE(f.History().Undo());
    // The undo above reverses the redone deletion, this one the pitch range and the next one the
    // chain: three undos for three recorded steps.
    ASSERT_TRUE(f.History().Undo());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(SnapshotScore(f.Score()), empty);
}

TEST(ArpeggioOperationsTest, PlaybackFollowsTheChainAndUndoGivesEachItsOwn) {
    TScoreUndoFixture f;
    std::vector<CArpeggioChunk*> chain = MakeChain(f);
    chain[2]->SetOwnPlayback(96);  // a file may hold a chain whose settings differ
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(44163);
    // The setting is changed on the middle arpeggio, so it has to travel both up and down to reach
    // all three.
    ASSERT_TRUE(chain[1]->SetPropertyWithUndo(&f.Recorder(), 128));
    ASSERT_TRUE(f.Recorder().End());
    for (const CArpeggioChunk* arpeggio : chain)
        EXPECT_EQ(arpeggio->GetPlayback(), 128);
    ASSERT_TRUE(f.History().Undo());
    // The top returns to the default and the bottom to 96. An undo that kept one old value for the
    // whole chain would get one of them wrong.
    EXPECT_EQ(chain[0]->GetPlayback(), CArpeggioChunk::kDefaultPlayback);
    EXPECT_EQ(chain[2]->GetPlayback(), 96);
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    // Disconnecting works from either side and only between neighbours.
    f.Recorder().Begin(44163);
    // The first and third arpeggios share a chain but are not neighbours, so this is refused. The
    // step stays open, and the valid call after it is still recorded.
    EXPECT_FALSE(chain[0]->DisconnectWithUndo(&f.Recorder(), chain[2]));
    ASSERT_TRUE(chain[2]->DisconnectWithUndo(&f.Recorder(), chain[1]));
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(chain[1]->GetLower(), nullptr);
    EXPECT_EQ(chain[2]->GetUpper(), nullptr);
}

// A chain is struck across the staves of one system: arpeggios of two systems are not linked, with a history or
// without, nor by the operation itself, and nothing is left to undo.
TEST(ArpeggioOperationsTest, ArpeggiosOfTwoSystemsAreNotLinked) {
    TScoreUndoFixture f;
    f.Recorder().Begin(44118);
    CArpeggioChunk* upper = InsertArpeggio(&f.Recorder(), EventOf(f, 1, 0), CArpeggioChunk::kArrowStyle);
    // The staves are 0 and 1, the same pair that links within system 1 at the end of the test, so
    // the refusal can only come from the difference in system.
    CArpeggioChunk* lower = InsertArpeggio(&f.Recorder(), EventOf(f, 2, 1), CArpeggioChunk::kArrowStyle);
    ASSERT_TRUE(f.Recorder().End());
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    const int undos = f.History().GetUndoCount();
    f.Recorder().Begin(44118);
    EXPECT_FALSE(upper->ConnectWithUndo(&f.Recorder(), lower));
    // The operation goes straight to the recorder, past the checks in ConnectWithUndo, so it has
    // to refuse the pair by itself.
    EXPECT_FALSE(f.Recorder().Do(std::make_unique<COpArpeggioConnect>(upper, lower, true)));
    f.Recorder().End();
    EXPECT_FALSE(upper->ConnectWithUndo(nullptr, lower));
    EXPECT_EQ(upper->GetLower(), nullptr);
    EXPECT_EQ(lower->GetUpper(), nullptr);
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    // The count is the same as before Begin, so a step in which everything was refused adds no
    // entry to the history.
    EXPECT_EQ(f.History().GetUndoCount(), undos);
    // Within one system the same two staves link.
    CArpeggioChunk* beside = nullptr;
    f.Recorder().Begin(44118);
    beside = InsertArpeggio(&f.Recorder(), EventOf(f, 1, 1), CArpeggioChunk::kArrowStyle);
    EXPECT_TRUE(upper->ConnectWithUndo(&f.Recorder(), beside));
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(upper->GetLower(), beside);
}

TEST(ArpeggioOperationsTest, APastedPairKeepsItsLinkAndALoneCopyHasNone) {
    TScoreUndoFixture f;
    std::vector<CArpeggioChunk*> chain = MakeChain(f);
    f.Recorder().Begin(44163);
    ASSERT_TRUE(chain[0]->SetPitchRangeWithUndo(&f.Recorder(), 33, 4));
    ASSERT_TRUE(f.Recorder().End());
    f.Recorder().Begin(44040);
    // One table serves both pastes. It leads from a source's id to its copy, and that is how the
    // second paste can restore the link between the two copies.
    CPasteAssociations together;
    CArpeggioChunk* upper = chain[0]->PasteInto(EventOf(f, 3, 0), &f.Recorder(), together);
    CArpeggioChunk* lower = chain[1]->PasteInto(EventOf(f, 3, 1), &f.Recorder(), together);
    // With a table of its own, the copy of the third arpeggio cannot find a copy of its upper
    // neighbour and stays single.
    CPasteAssociations alone;
    CArpeggioChunk* single = chain[2]->PasteInto(EventOf(f, 2, 2), &f.Recorder(), alone);
    EXPECT_EQ(chain[2]->PasteInto(EventOf(f, 3, 1), &f.Recorder(), alone), nullptr);  // taken already
    ASSERT_TRUE(f.Recorder().End());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(upper->GetLower(), lower);
    EXPECT_EQ(lower->GetUpper(), upper);
    EXPECT_EQ(single->GetUpper(), nullptr);
    EXPECT_EQ(upper->GetHighest(), 33);
    EXPECT_EQ(upper->GetLowest(), 4);
    EXPECT_EQ(upper->GetStyle(), CArpeggioChunk::kArrowStyle);
    EXPECT_EQ(together.Find(chain[1]->GetId()), lower);
    EXPECT_NE(upper->GetId(), chain[0]->GetId());
}

TEST(ArpeggioOperationsTest, TopAndBottomNotesComeFromTheChainsEnds) {
    TScoreUndoFixture f;
    // Without history: the arpeggios are made directly.
    CArpeggioChunk* upper = InsertArpeggio(nullptr, EventOf(f, 2, 0), 0);
    CArpeggioChunk* lower = InsertArpeggio(nullptr, EventOf(f, 2, 1), 0);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(InsertArpeggio(nullptr, EventOf(f, 2, 0), 0), nullptr);  // one per event
    ASSERT_TRUE(upper->ConnectWithUndo(nullptr, lower));
    EXPECT_EQ(upper->GetTopNote(), nullptr);  // rests only
    // Chords in free slots: the upper event's highest note and the lower event's lowest one count.
    const auto addChord = [&](CVerticalEventChunk& event, std::vector<std::int32_t> pitches) {
        auto* chord = new CStemChunk(f.document.Next());
        int slot = -1;
        EXPECT_TRUE(event.AddDurationChunk(*chord, slot));
        std::vector<CNoteChunk*> notes;
        // Notes are returned in the order of the pitches given, so an index into the result
        // matches the index into the list.
        for (std::int32_t pitch : pitches)
            notes.push_back(chord->AddNewNote(f.document.Next(), pitch));
        return notes;
    };
    const std::vector<CNoteChunk*> upperNotes = addChord(EventOf(f, 2, 0), {30, 34});
    const std::vector<CNoteChunk*> lowerNotes = addChord(EventOf(f, 2, 1), {12, 16});
    // Asked of the lower arpeggio, the top note still comes from the upper event: index 1 there is
    // pitch 34, above 30. The bottom note works the other way round and gives 12, not 16.
    EXPECT_EQ(lower->GetTopNote(), upperNotes[1]);
    EXPECT_EQ(upper->GetBottomNote(), lowerNotes[0]);
    // Deleting the event deletes its arpeggio chain with it.
    ASSERT_TRUE(EventOf(f, 2, 1).Delete(nullptr));
    // Only the lower event was deleted, yet the upper event has lost its arpeggio too. It is read
    // through the event because the chain's own pointers are no longer valid.
    EXPECT_EQ(EventOf(f, 2, 0).GetArpeggio(), nullptr);
}

// Every arpeggio of the score.
std::vector<CArpeggioChunk*> Arpeggios(CScore& score) {
    // The score is walked afresh on each call, since edits, undo and redo add and remove
    // arpeggios. The order follows systems, measures and chunks, so a pick depends on the score
    // and the random numbers alone.
    std::vector<CArpeggioChunk*> found;
    const CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    for (CSystem* system : manager.GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                if (event && event->GetArpeggio())
                    found.push_back(event->GetArpeggio());
            }
        }
    }
    return found;
}

int Pick(std::mt19937& random, int count) {
    // The result lies between 0 and count - 1, so a count of 3 gives 0, 1 or 2. The count must be
    // at least 1, because the distribution needs a lower bound no greater than the upper.
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

CArpeggioChunk* AnyArpeggio(std::mt19937& random, CScore& score) {
    const std::vector<CArpeggioChunk*> all = Arpeggios(score);
    // The test for an empty list comes first, as Pick cannot take a count of 0.
    return all.empty() ? nullptr : all[static_cast<std::size_t>(Pick(random, static_cast<int>(all.size())))];
}

// The time column of a random bar (the fixture gives every bar one).
CVerticalEventChunk* AnyEvent(std::mt19937& random, CScore& score) {
    const CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    CMeasure& measure =
        *manager.GetSystem(Pick(random, manager.GetSystemCount()))->GetMeasure(Pick(random, manager.GetStaffCount()));
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return event;
    }
    // The "event deleted" action can leave a bar without its event, so this answers null where
    // EventOf throws.
    return nullptr;
}

TEST(ArpeggioOperationsTest, RandomEditsUndoAndRedoExactly) {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    // Each action returns true only if its edit went through. Picks are made blindly, so refusals
    // are expected and counted apart from the edits.
    const std::vector<TUndoAction> actions = {
        {"inserted",
         [](R& r, Rec& rec, CScore& s) {
             const CSystemManager& manager = *dynamic_cast<CPart&>(s.GetPart(0)->GetPartObject()).GetSystemManager();
             CMeasure& measure =
                 *manager.GetSystem(Pick(r, manager.GetSystemCount()))->GetMeasure(Pick(r, manager.GetStaffCount()));
             for (CMeasureChunk* chunk : measure.GetChunks()) {
                 if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                     return InsertArpeggio(&rec, *event, static_cast<std::uint8_t>(Pick(r, 2))) != nullptr;
             }
             return false;
         }},
        {"connected",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* upper = AnyArpeggio(r, s);
             CArpeggioChunk* lower = AnyArpeggio(r, s);
             // Only the first pick needs a null check: both come from the same unchanged score, so
             // either both are null or neither is. They may lie in different systems, which is
             // refused.
             return upper && upper->ConnectWithUndo(&rec, lower);
         }},
        {"disconnected",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* arpeggio = AnyArpeggio(r, s);
             return arpeggio &&
                    arpeggio->DisconnectWithUndo(&rec, Pick(r, 2) ? arpeggio->GetUpper() : arpeggio->GetLower());
         }},
        {"range",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* arpeggio = AnyArpeggio(r, s);
             // The upper limit is 30 to 32 and the lower 0 to 2, so the two never cross.
             return arpeggio && arpeggio->SetPitchRangeWithUndo(&rec, 30 + Pick(r, 3), Pick(r, 3));
         }},
        {"playback",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* arpeggio = AnyArpeggio(r, s);
             // The values are 0, 32, 64, 96 and 128, which all fit the unsigned byte.
             return arpeggio && arpeggio->SetPropertyWithUndo(&rec, static_cast<std::uint8_t>(32 * Pick(r, 5)));
         }},
        {"pasted",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* source = AnyArpeggio(r, s);
             CVerticalEventChunk* target = AnyEvent(r, s);
             CPasteAssociations associations;
             return source && target && source->PasteInto(*target, &rec, associations) != nullptr;
         }},
        {"deleted",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* arpeggio = AnyArpeggio(r, s);
             return arpeggio && arpeggio->Delete(&rec);
         }},
        {"event deleted",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* arpeggio = AnyArpeggio(r, s);
             return arpeggio && arpeggio->GetVerticalEvent()->Delete(&rec);
         }},
        {"event moved with its chain",
         [](R& r, Rec& rec, CScore& s) {
             CArpeggioChunk* arpeggio = AnyArpeggio(r, s);
             // The factor runs from 1 to 15, giving positions from 0x800 to 0x7800 and never 0.
             return arpeggio && arpeggio->GetVerticalEvent()->SetPositionWithUndo(&rec, 0x800 * (1 + Pick(r, 15)));
         }},
    };
    // The fixed seed repeats the same run each time, the other is supplied by UndoPropertyRunSeed.
    // Each starts from a new fixture, and the seed is printed so that a failing run can be
    // repeated.
    for (const std::uint32_t seed : {20261213u, UndoPropertyRunSeed()}) {
        TScoreUndoFixture f;
        const TUndoRunResult result = RunUndoProperty(f.document, actions, seed, 600);
        std::cout << "seed " << seed << ": " << result.edits << " edits, " << result.refusedEdits << " refused\n";
        EXPECT_EQ(result.failure, "");
        // Without this, a run in which nearly every edit was refused would pass while testing
        // almost nothing.
        EXPECT_GT(result.edits, 100);
    }
}

}  // namespace
}  // namespace corv::test
