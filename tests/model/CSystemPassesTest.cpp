// The system's passes and edits over its measures: scaling records only what changes and undoes to the same
// bytes, showing skips ossia staves, appending the next bar carries the larger multi-measure rest into a bar
// without events, setting a time signature answers the one in force when it already reads so, and clearing the
// highlight reaches chunks, barlines, jumps and the time signature. The measure passes with undo: text styles
// reset, applied to the selection and remapped; signatures recorded again; the selection counted and deleted;
// selected bars beamed; and the lock flag handed to the MIDI twin.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScoreChangeChannel.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// Runs the edit in one undo step and checks that undo gives back the bytes from before.
template <typename TEdit>
void EditAndUndo(TScoreUndoFixture& fixture, TEdit edit) {
    // A failed ASSERT leaves this helper but not the test that called it, so the lines after a
    // call still run.
    CScore& score = fixture.document.m_score;
    const std::vector<std::uint8_t> before = SnapshotScore(score);
    COperationRecorder& recorder = fixture.document.m_recorder;
    recorder.Begin(1);
    // The result is kept and checked after End, so that a refused edit does not leave the
    // recorder's step open.
    const bool done = edit(recorder);
    ASSERT_TRUE(recorder.End());
    ASSERT_TRUE(done);
    ASSERT_TRUE(fixture.document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(score), before);
}

TEST(CSystemPassesTest, ScalingChangesSpacingWidthAndGeometryAndUndoesToTheSameBytes) {
    TScoreUndoFixture fixture;
    CSystem& system = *fixture.part->GetSystemManager()->GetSystem(1);
    system.SetSpacingParam(0, 200);
    CMeasure& measure = *system.GetMeasure(0);
    measure.SetParam(0, 1000);
    measure.SetParam(3, 77);
    const std::int32_t width = system.GetNominalWidth();
    // Zero and negative percentages are refused. No step has been begun here, so the refusal also
    // has to come before anything is recorded.
    EXPECT_FALSE(system.ScaleWithUndo(&fixture.document.m_recorder, 0));
    EXPECT_FALSE(system.ScaleWithUndo(&fixture.document.m_recorder, -50));

    // A null recorder applies the change with nothing to undo. At 150 percent 200 becomes 300 and
    // 1000 becomes 1500, and the 50 percent edit at the end starts from these scaled values.
    ASSERT_TRUE(system.ScaleWithUndo(nullptr, 150));
    EXPECT_EQ(system.GetSpacingParam(0), 300);
    EXPECT_EQ(system.GetNominalWidth(), width * 3 / 2);
    EXPECT_EQ(measure.GetParam(0), 1500);
    EXPECT_EQ(measure.GetParam(3), 77) << "the low position is a place, not a size";
    EditAndUndo(fixture, [&](COperationRecorder& recorder) { return system.ScaleWithUndo(&recorder, 50); });
}

TEST(CSystemPassesTest, ShowingAllMeasuresLeavesOssiaStavesAlone) {
    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    manager.GetStaff(2)->SetOssiaKind(CStaff::kOssiaBelow);
    CSystem& system = *manager.GetSystem(0);
    // Hides the measures of all three staves, so that the pass has work to do on the first two and
    // showing the ossia by mistake would be noticed on the third.
    for (CMeasure* measure : system.GetMeasures())
        measure->SetShown(false);
    EditAndUndo(fixture, [&](COperationRecorder& recorder) { return system.ShowAllMeasuresWithUndo(&recorder); });
    // Undo has hidden the measures again, so the pass is run a second time without a recorder and
    // its result stays in place to be read.
    ASSERT_TRUE(system.ShowAllMeasuresWithUndo(nullptr));
    EXPECT_TRUE(system.GetMeasure(0)->IsShown());
    EXPECT_TRUE(system.GetMeasure(1)->IsShown());
    EXPECT_FALSE(system.GetMeasure(2)->IsShown());
}

TEST(CSystemPassesTest, AppendingTheNextBarTakesItsContentAndItsMultiRest) {
    struct TCase {
        const char* name;
        // Empties both bars of events first, because a multi-measure rest survives the append only
        // when neither bar has any.
        bool clearEvents;
        std::int32_t restCount;
        std::int32_t expectedCount;
    };
    const TCase cases[] = {
        {"bars with events keep no multi-measure rest", false, 4, 0},
        {"bars without events become a rest of the larger count", true, 4, 4},
        {"no rest in either bar", true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CSystem& system = *manager.GetSystem(0);
        CSystem& next = *manager.GetSystem(1);
        if (c.clearEvents) {
            for (CSystem* each : {&system, &next}) {
                for (CMeasure* measure : each->GetMeasures())
                    measure->DeleteVerticalEventsWithUndo(nullptr);
            }
        }
        // The count is given to the next bar alone, so a result of 4 must have been carried over
        // from there. In the first case the events win and the same 4 ends as 0.
        next.SetMultiRestCount(c.restCount);
        // Counted before the append, since the joined measure has to hold the chunks of both bars,
        // no more and no fewer, while the next bar ends up empty.
        const std::size_t chunks = system.GetMeasure(0)->GetChunks().size() + next.GetMeasure(0)->GetChunks().size();
        EditAndUndo(fixture,
                    [&](COperationRecorder& recorder) { return system.AppendNextWithUndo(next, &recorder, false); });
        ASSERT_TRUE(system.AppendNextWithUndo(next, nullptr, false));
        EXPECT_EQ(system.GetMeasure(0)->GetChunks().size(), chunks);
        EXPECT_TRUE(next.GetMeasure(0)->GetChunks().empty());
        EXPECT_EQ(system.GetMultiRestCount(), c.expectedCount);
        // Appending moves content out of the next bar into this one, so a bar given as its own
        // next is refused.
        EXPECT_FALSE(system.AppendNextWithUndo(system, nullptr, false));
    }
}

TEST(CSystemPassesTest, SettingATimeSignatureGivesTheBarItsOwn) {
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    // The fixture's signatures: 3/8 from system 0, 6/8 from system 2.
    CSystem& governed = *manager.GetSystem(1);
    CTimeSignatureChunk* inForce = governed.GetTimeSignature();
    ASSERT_NE(inForce, nullptr);
    // System 1 is already under 3/8, so the call hands back that same object. No step is open, as
    // there is nothing to record.
    EXPECT_EQ(governed.SetTimeSignatureWithUndo(&fixture.document.m_recorder, 3, 8), inForce);
    EditAndUndo(fixture, [&](COperationRecorder& recorder) {
        return governed.SetTimeSignatureWithUndo(&recorder, 2, 4) != nullptr;
    });
    COperationRecorder& recorder = fixture.document.m_recorder;
    // Puts one change into a step of its own and answers null if the step does not close, so a
    // pointer from here stands for a finished edit. The denominator is fixed at 4.
    const auto set = [&](std::int32_t numerator) {
        recorder.Begin(1);
        CTimeSignatureChunk* signature = governed.SetTimeSignatureWithUndo(&recorder, numerator, 4);
        return recorder.End() ? signature : nullptr;
    };
    // The 2/4 of the edit above was undone, so 3/8 is in force again and this call has to make a
    // signature once more. System 0 keeps the old one.
    CTimeSignatureChunk* own = set(2);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, inForce);
    EXPECT_TRUE(governed.OwnsTimeSignature());
    EXPECT_EQ(own->GetNumerator(), 2);
    EXPECT_EQ(manager.GetSystem(0)->GetTimeSignature(), inForce);
    // System 1 now owns its signature, so a further change rewrites that object instead of making
    // another: the pointer is the same and the numerator goes from 2 to 5.
    EXPECT_EQ(set(5), own);
    EXPECT_EQ(own->GetNumerator(), 5);
}

TEST(CSystemPassesTest, UnhighlightingReachesChunksBarlinesJumpsAndTheTimeSignature) {
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    std::vector<CScoreObject*> objects;
    for (CSystem* system : manager.GetSystems()) {
        // Neighbouring systems share a barline, so the end barlines cover the chain except for the
        // first start, which is added after the loop.
        objects.push_back(system->GetEndBarline());
        for (CJumpChunk* jump : system->GetEndBarline()->GetJumps())
            objects.push_back(jump);
        // Systems under one signature point at the same object, so it is taken from its owner and
        // listed once.
        if (system->OwnsTimeSignature())
            objects.push_back(system->GetTimeSignature());
        for (CMeasure* measure : system->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks())
                objects.push_back(chunk);
        }
    }
    objects.push_back(manager.GetSystem(0)->GetStartBarline());
    for (CScoreObject* object : objects)
        object->Highlight();
    fixture.part->UnhighlightAll();
    for (const CScoreObject* object : objects)
        EXPECT_FALSE(object->IsHighlighted());
}

// Makes a text with the given style, places it and hands it to the measure; the returned reference
// lets a test select it and read its style later.
CTextChunk& AddText(TScoreUndoFixture& fixture, CMeasure& measure, std::int32_t position, int style) {
    auto* text = new CTextChunk(fixture.document.Next());
    text->SetTextData(CTextData({"dolce"}, style));
    text->SetPosition(position);
    text->AttachToMeasure(measure);
    // The new text was attached without regard to its position, so the chunks are put in order
    // before a pass or a snapshot reads them.
    measure.SortChunks();
    return *text;
}

TEST(CSystemPassesTest, TextStylePassesChangeOnlyTheTextsTheyName) {
    struct TCase {
        const char* name;
        std::function<bool(CSystem&, COperationRecorder*)> run;
        // The styles after the pass, in the order in which the texts are created; before the pass
        // they are 1, 2, 1 and 1.
        std::vector<int> expected;
    };
    // Texts of styles 1, 2 (selected) and 1 in the bar, and one of style 1 in the next bar, which stays.
    const TCase cases[] = {
        {"a removed style falls back to 0",
         [](CSystem& system, COperationRecorder* recorder) { return system.ResetTextStyleWithUndo(recorder, 1); },
         {0, 2, 0, 1}},
        {"the selected text takes the style",
         [](CSystem& system, COperationRecorder* recorder) {
             // The second text alone is selected, so its 2 becomes 4 and the unselected texts keep
             // their 1.
             return system.ApplyTextStyleToSelectedWithUndo(recorder, 4);
         },
         {1, 4, 1, 1}},
        {"the map's styles are taken, an entry to itself changes nothing",
         [](CSystem& system, COperationRecorder* recorder) {
             // 1 maps to 3, which changes the first and third text, while 2 maps to itself and
             // leaves the second as it is. The fourth text also has style 1 but is in another
             // system.
             return system.RemapTextStylesWithUndo(recorder, {{1, 3}, {2, 2}});
         },
         {3, 2, 3, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CSystem& system = *manager.GetSystem(1);
        std::vector<CTextChunk*> texts = {&AddText(fixture, *system.GetMeasure(0), 0x2000, 1),
                                          &AddText(fixture, *system.GetMeasure(0), 0x3000, 2),
                                          &AddText(fixture, *system.GetMeasure(2), 0x2000, 1),
                                          &AddText(fixture, *manager.GetSystem(2)->GetMeasure(0), 0x2000, 1)};
        // Selected before the snapshot is taken, so the selection belongs to the state that is
        // compared after undo.
        texts[1]->Select();
        const std::vector<std::uint8_t> before = SnapshotScore(fixture.document.m_score);
        COperationRecorder& recorder = fixture.document.m_recorder;
        // The steps of EditAndUndo are written out here, because the styles are read after End and
        // before Undo.
        recorder.Begin(1);
        ASSERT_TRUE(c.run(system, &recorder));
        ASSERT_TRUE(recorder.End());
        std::vector<int> styles;
        for (const CTextChunk* text : texts)
            styles.push_back(text->GetTextData().StyleIndex());
        EXPECT_EQ(styles, c.expected);
        ASSERT_TRUE(fixture.document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(fixture.document.m_score), before);
    }
}

TEST(CSystemPassesTest, SignaturesRecordedAgainKeepTheirValuesAndUndoToTheSameBytes) {
    // System 0 owns 3/8 and the first staff's key of two sharps; system 1 owns neither.
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CSystem& owner = *manager.GetSystem(0);
    EditAndUndo(fixture, [&](COperationRecorder& recorder) {
        // Both passes go into one step, so a single undo has to take back the time signature and
        // the keys together.
        return owner.ReapplyTimeSignatureWithUndo(&recorder) && owner.ReapplyKeySignaturesWithUndo(&recorder);
    });
    COperationRecorder& recorder = fixture.document.m_recorder;
    // The same passes run again without an undo, so that the values they leave can be read: still
    // 3/8 and two sharps.
    recorder.Begin(1);
    ASSERT_TRUE(owner.ReapplyTimeSignatureWithUndo(&recorder));
    ASSERT_TRUE(owner.ReapplyKeySignaturesWithUndo(&recorder));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(owner.GetTimeSignature()->GetFraction(), (std::pair<std::int32_t, std::int32_t>{3, 8}));
    EXPECT_EQ(owner.GetMeasure(0)->GetKeySignature()->GetCount(), 2);
    const int edits = fixture.document.m_history.GetEditCount();
    recorder.Begin(1);
    // Both passes answer true even though this bar has nothing to record, and the step closes
    // without adding an edit to the history.
    ASSERT_TRUE(manager.GetSystem(1)->ReapplyTimeSignatureWithUndo(&recorder));
    ASSERT_TRUE(manager.GetSystem(1)->ReapplyKeySignaturesWithUndo(&recorder));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(fixture.document.m_history.GetEditCount(), edits) << "a bar that owns no signature records nothing";
}

// The rest of the first voice of the bar's time column on the staff.
CRestChunk* FirstRest(CMeasure& measure) {
    // Looks no further than the first vertical event: if its voice 0 holds something other than a
    // rest, the cast gives null. The callers dereference the result at once, so they rely on the
    // fixture having a rest there.
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return dynamic_cast<CRestChunk*>(event->GetVoiceChunk(0));
    }
    return nullptr;
}

TEST(CSystemPassesTest, TheSelectionOfABarIsCountedByColumnAndDeleted) {
    TScoreUndoFixture fixture;
    CSystem& system = *fixture.part->GetSystemManager()->GetSystem(2);
    EXPECT_EQ(system.CountSelectedVerticalEvents(), 0);
    system.GetMeasure(0)->GetChunks().front()->Select();
    EXPECT_EQ(system.CountSelectedVerticalEvents(), 0) << "a selected mark is no time column";
    // A selected rest counts for the time column that holds it, so one rest on staff 0 and one on
    // staff 2 give a count of 2.
    FirstRest(*system.GetMeasure(0))->Select();
    FirstRest(*system.GetMeasure(2))->Select();
    EXPECT_EQ(system.CountSelectedVerticalEvents(), 2);
    const std::size_t chunks = system.GetMeasure(0)->GetChunks().size();
    EditAndUndo(fixture, [&](COperationRecorder& recorder) {
        // The checks sit inside the edit, because EditAndUndo brings the deleted chunks back
        // before it returns.
        const bool done = system.DeleteSelectedWithUndo(&recorder);
        EXPECT_EQ(system.CountSelectedVerticalEvents(), 0);
        EXPECT_LT(system.GetMeasure(0)->GetChunks().size(), chunks);
        return done;
    });
}

TEST(CSystemPassesTest, OnlyBarsSelectedAsAWholeAreBeamedAnew) {
    TScoreUndoFixture fixture;
    CSystem& system = *fixture.part->GetSystemManager()->GetSystem(1);
    // Two eighths in voice 2 of the first two measures.
    for (int slot : {0, 1}) {
        // Both measures get the same two eighths, so the selection alone decides which of them is
        // beamed.
        for (std::int32_t position : {0x2000, 0x3000}) {
            auto* event = new CVerticalEventChunk(fixture.document.Next());
            event->SetPosition(position);
            event->AttachToMeasure(*system.GetMeasure(slot));
            auto* chord = new CStemChunk(fixture.document.Next(), CDurationChunk::kEighth, 2);
            int voice = 2;
            ASSERT_TRUE(event->AddDurationChunk(*chord, voice));
            chord->AddNewNote(fixture.document.Next(), 0x88000);
            system.GetMeasure(slot)->SortChunks();
        }
    }
    // The new events were placed by position, so their times are worked out before the beaming
    // pass runs.
    system.RecalcEventTimes();
    const auto beamPieces = [](const CMeasure& measure) {
        int count = 0;
        for (const CMeasureChunk* chunk : measure.GetChunks())
            count += chunk->GetKind() == kBeamPieceKind ? 1 : 0;
        return count;
    };
    COperationRecorder& recorder = fixture.document.m_recorder;
    recorder.Begin(1);
    // The pass reports that it did nothing, yet the step that holds no edit still has to close
    // with true.
    EXPECT_FALSE(system.AutoBeamSelectedWithUndo(&recorder)) << "no bar is selected";
    ASSERT_TRUE(recorder.End());
    // Selects the second staff's measure as a whole; the first staff's measure stays unselected
    // and must end up with no beam pieces.
    system.GetMeasure(1)->SelectMeasure();
    EditAndUndo(fixture, [&](COperationRecorder& rec) {
        const bool done = system.AutoBeamSelectedWithUndo(&rec);
        EXPECT_EQ(beamPieces(*system.GetMeasure(0)), 0);
        EXPECT_GT(beamPieces(*system.GetMeasure(1)), 0);
        return done;
    });
}

// Hears which measures changed what they sound; the rest of the channel's news does not matter here.
class CMeasureChangeListener : public IScoreChangeListener {
public:
    void StaffAdded(CStaff&) override {}
    void StaffRemoved(CStaff&) override {}
    void SystemAdded(CSystem&) override {}
    void SystemRemoved(CSystem&) override {}
    void MeasureAttached(CMeasure&) override {}
    void MeasuresSwapped(CMeasure&, CMeasure&) override {}
    void ChunkAttached(CMeasureChunk&, IChunkMeasure&) override {}
    void ChunkDetached(CMeasureChunk&, IChunkMeasure&) override {}
    // Keeps the order of the reports and any repeats, so the test can compare whole sequences.
    void MeasureChanged(CMeasure& measure) override { changed.push_back(&measure); }
    void PartAdded(IScorePart&) override {}
    void PartRemoved(IScorePart&) override {}
    void DrumTrackPartChanged(IScorePart*) override {}
    void PortVolumesChanged(int, std::uint32_t, std::uint32_t) override {}
    std::vector<CMeasure*> changed;
};

TEST(CSystemPassesTest, TheLockFlagReachesTheTwinThroughTheChangeChannel) {
    TScoreUndoFixture fixture;
    CMeasureChangeListener listener;
    // The listener is declared after the fixture and so is destroyed before it; it has to be taken
    // off the channel again before the test ends.
    fixture.document.m_score.GetChangeChannel().AddListener(listener);
    CSystem& system = *fixture.part->GetSystemManager()->GetSystem(2);
    // Turning the lock off tells the twin; setting the same value again tells nothing.
    system.SetSpacingParam(CSystem::kLockParam, 0);
    // Searches for the measure instead of comparing the whole list, so reports for other measures
    // are tolerated at this point; the comparisons after each clear are exact.
    EXPECT_NE(std::find(listener.changed.begin(), listener.changed.end(), system.GetMeasure(0)),
              listener.changed.end());
    listener.changed.clear();
    system.SetSpacingParam(CSystem::kLockParam, 0);
    EXPECT_TRUE(listener.changed.empty());
    // An explicit sync reports although the flag has not changed, and it names exactly one
    // measure, the first of the system.
    system.SyncLockToMidi();
    EXPECT_EQ(listener.changed, std::vector<CMeasure*>{system.GetMeasure(0)});
    // The score's pass reaches every bar of every part.
    listener.changed.clear();
    fixture.document.m_score.SyncLockToTimeSignature();
    fixture.document.m_score.GetChangeChannel().RemoveListener(listener);
    // The expected list has the first measure of each system in score order, so the comparison
    // also rules out reports for the lower staves.
    std::vector<CMeasure*> firsts;
    for (const CSystem* each : fixture.part->GetSystemManager()->GetSystems())
        firsts.push_back(each->GetMeasure(0));
    EXPECT_EQ(listener.changed, firsts);
}

}  // namespace
}  // namespace corv::test
