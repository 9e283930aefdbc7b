// The model's ...WithUndo members: recorded with a history, direct without, and the deletions of symbols,
// measures and systems with what they record so that undo brings everything back.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "model/COpMeasureChunkDel.h"
#include "model/CScoreValueOperation.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv::test {
namespace {

// Checks undoable edits by comparing whole saved scores. Tests arrange their state with plain
// setters, take a snapshot, put the edit between Begin and End, and expect Undo to give back the
// snapshot's bytes and Redo those taken after the edit. The setup has to come before the snapshot,
// as its direct changes are not on the history and undo would not remove them. Objects that an
// edit deletes are looked up again by id, not through the old pointer. With a null recorder, or
// one built without a history, the same calls act at once and leave no step.
TEST(UndoableSettersTest, DeletingAHiddenSymbolRecordsItsUnhidingFirstAndUndoBringsItBackHidden) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(2)->GetMeasure(1);
    // Index 1 is the first of two marks at the same position, 0x4000. Position alone cannot say
    // where it belongs when it returns, so the index is checked after undo as well.
    auto* mark = static_cast<CTestMark*>(measure->GetChunks()[1]);
    const TObjectId id = mark->GetId();
    const std::int32_t value = mark->m_value;
    mark->SetHidden(true);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());

    f.Recorder().Begin(44040);
    EXPECT_TRUE(mark->Delete(&f.Recorder()));
    EXPECT_TRUE(f.Recorder().End());
    EXPECT_EQ(measure->FindChunkById(id), nullptr);
    // The group must hold exactly these two operations in this order. Undo takes them backwards:
    // the deletion first, so that the symbol exists again when its hidden flag is set back to
    // true.
    const CMultiOperation& edit = *f.History().GetCurrent();
    ASSERT_EQ(edit.GetChildCount(), 2);
    // An ASSERT, because the static_cast in the next statement is valid only once the type is
    // known.
    ASSERT_NE(dynamic_cast<const COpHideChunk*>(&edit.GetChild(0)), nullptr);
    EXPECT_FALSE(static_cast<const COpHideChunk&>(edit.GetChild(0)).GetNewValue());
    EXPECT_NE(dynamic_cast<const COpMeasureChunkDel*>(&edit.GetChild(1)), nullptr);

    ASSERT_TRUE(f.History().Undo());
    auto* back = dynamic_cast<CTestMark*>(measure->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(back->m_value, value);
    EXPECT_EQ(measure->IndexOfChunk(*back), 1);
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(measure->FindChunkById(id), nullptr);
}

// Both ways of having no history are tried: a recorder with only the id counter, and no recorder
// at all. Neither needs Begin or End around the calls.
TEST(UndoableSettersTest, WithoutHistoryChangesAreMadeDirectly) {
    TScoreUndoFixture f;
    COperationRecorder loader(nullptr, nullptr, &f.document.m_counter);
    CSystem* system = f.part->GetSystemManager()->GetSystem(0);
    CMeasure* measure = system->GetMeasure(0);
    CMeasureChunk* chunk = measure->GetChunks()[0];
    const TObjectId chunkId = chunk->GetId();
    EXPECT_TRUE(system->SetWidthWithUndo(&loader, 1234));
    // The second width replaces the first, so the 1235 read below proves that the call with a null
    // recorder took effect. The 1234 is vouched for by its return value alone.
    EXPECT_TRUE(system->SetWidthWithUndo(nullptr, 1235));
    EXPECT_TRUE(measure->SetShownWithUndo(&loader, false));
    EXPECT_TRUE(chunk->SetPositionWithUndo(&loader, 0x7000));
    // The deletion comes last because the chunk pointer is not to be used after it. The id copied
    // above serves for the lookup.
    EXPECT_TRUE(chunk->Delete(&loader));
    EXPECT_EQ(system->GetNominalWidth(), 1235);
    EXPECT_FALSE(measure->IsShown());
    EXPECT_EQ(measure->FindChunkById(chunkId), nullptr);
    EXPECT_EQ(f.History().GetEditCount(), 0);
    EXPECT_FALSE(f.document.m_modified);
}

// Insertions are followed through undo and redo, deletions through undo. Each case has a score of
// its own, so that indexes and history start out alike.
TEST(UndoableSettersTest, InsertingAndDeletingSystemsUndoToTheSameBytes) {
    const struct {
        const char* name;
        // May lie past the end: 9 on a part of four systems must still give a new system.
        int index;
        bool keepRight;
    } inserts[] = {{"at the start", 0, false},
                   {"in the middle, barline before", 2, false},
                   {"in the middle, barline after", 2, true},
                   {"at the end", 9, true}};
    for (const auto& c : inserts) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
        f.Recorder().Begin(44001);
        CSystem* system = f.part->GetSystemManager()->InsertSystemWithUndo(&f.Recorder(), c.index, c.keepRight);
        ASSERT_NE(system, nullptr);
        EXPECT_TRUE(f.Recorder().End());
        // A system needs one measure for every staff, or the grid of staves and systems would have
        // a gap.
        EXPECT_EQ(system->GetMeasureCount(), TScoreUndoFixture::kStaves);
        EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
        const std::vector<std::uint8_t> after = SnapshotScore(f.Score());
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(SnapshotScore(f.Score()), before);
        ASSERT_TRUE(f.History().Redo());
        EXPECT_EQ(SnapshotScore(f.Score()), after);
    }
    // Each position gets its turn, because the first and the last system have a neighbour on one
    // side only.
    for (int index = 0; index < TScoreUndoFixture::kSystems; ++index) {
        SCOPED_TRACE(index);
        TScoreUndoFixture f;
        CSystem* system = f.part->GetSystemManager()->GetSystem(index);
        system->GetMeasure(1)->SetParam(2, 700);
        system->SetSpacingParam(3, 40);
        // The start barline goes with the system: a double barline with an ending and a jump moved aside.
        CBarlineChunk* barline = system->GetStartBarline();
        barline->SetParam(0, CBarlineChunk::kDouble);
        barline->SetParam(3, 3);
        barline->SetEndingNumbers(2);
        auto* jump = new CJumpChunk(f.document.Next());
        jump->SetJumpType(CJumpChunk::kCoda);
        jump->SetPosition(0x8800F00, 120);
        jump->SetHidden(true);
        // The jump has to belong to the barline before it can be moved within the barline's list.
        // Index 0 puts it ahead of any jump already there, so undo has to restore the order of the
        // list as well as its entries.
        jump->SetBarline(barline);
        barline->MoveJumpTo(jump, 0);
        // Measure numbers are settled before the snapshot. Otherwise a renumbering during the
        // deletion or its undo could show up as a difference in the bytes.
        f.part->GetSystemManager()->RenumberMeasures();
        const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
        f.Recorder().Begin(44003);
        EXPECT_TRUE(system->DeleteWithUndo(&f.Recorder()));
        EXPECT_TRUE(f.Recorder().End());
        EXPECT_EQ(f.part->GetSystemManager()->GetSystemCount(), TScoreUndoFixture::kSystems - 1);
        EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(SnapshotScore(f.Score()), before);
        EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
    }
}

// A signature holds from its system onwards, so deleting the owner must pass it to the next
// system, unless that one starts its own. Deleting system 2, for instance, moves the former system
// 3 to index 2, where it must own the 6/8, and its measure on staff 1 the three sharps.
TEST(UndoableSettersTest, DeletedSystemsHandTheirSignaturesOnAndUndoGivesBackTheBytes) {
    // Fixture signatures: 3/4 at system 0 and 6/8 at system 2; two sharps on staff 0 from system 0, three
    // on staff 1 from system 2.
    const struct {
        const char* name;
        int system;
        bool nextOwnsTime;          // system + 1 starts a 2/4 of its own before the deletion
        int timeAt;                 // index after the deletion of the system owning the carried signature, -1 for none
        std::pair<int, int> keyAt;  // staff and system index after the deletion owning the carried key
    } cases[] = {
        {"first system with 3/4 and a key", 0, false, 0, {0, 0}},
        {"middle system owning nothing", 1, false, -1, {-1, -1}},
        {"system owning 6/8 and a key", 2, false, 2, {1, 2}},
        {"next system starts its own time", 0, true, -1, {0, 0}},
        {"last system", 3, false, -1, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f(true);
        CSystemManager& manager = *f.part->GetSystemManager();
        manager.GetSystem(0)->GetTimeSignature()->SetSignature(3, 4, false);
        // System 1 gets a 2/4 here. Once system 0 is gone it stands at index 0 and must keep the
        // 2/4 rather than take over the 3/4. Time and key are settled separately: the two sharps
        // are still handed on.
        if (c.nextOwnsTime)
            InsertTimeSignature(nullptr, f.document.Next(), *manager.GetSystem(c.system + 1))->SetSignature(2, 4, true);
        const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
        const CTimeSignatureChunk* own = manager.GetSystem(c.system)->GetTimeSignature();
        // Copied by value, since the signature goes away with its system. The pair of zeros only
        // fills in for a missing signature; the fraction is compared just in the cases with a
        // timeAt of 0 or more.
        const auto fraction = own ? own->GetFraction() : std::pair{0, 0};

        f.Recorder().Begin(44003);
        ASSERT_TRUE(manager.GetSystem(c.system)->DeleteWithUndo(&f.Recorder()));
        ASSERT_TRUE(f.Recorder().End());
        EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
        if (c.timeAt >= 0) {
            const CSystem* heir = manager.GetSystem(c.timeAt);
            ASSERT_TRUE(heir->OwnsTimeSignature());
            EXPECT_EQ(heir->GetTimeSignature()->GetFraction(), fraction);
        }
        if (c.nextOwnsTime) {
            // The same index now names the system that followed the deleted one.
            EXPECT_EQ(manager.GetSystem(c.system)->GetTimeSignature()->GetFraction(), std::pair(2, 4));
        }
        if (c.keyAt.first >= 0) {
            // The pair holds the staff first and the system second, while the lookup goes by
            // system first.
            const CMeasure* heir = manager.GetSystem(c.keyAt.second)->GetMeasure(c.keyAt.first);
            ASSERT_TRUE(heir->OwnsKeySignature());
            EXPECT_EQ(heir->GetKeySignature()->GetCount(), c.keyAt.first == 0 ? 2 : 3);
        }
        const std::vector<std::uint8_t> after = SnapshotScore(f.Score());

        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(SnapshotScore(f.Score()), before);
        EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
        ASSERT_TRUE(f.History().Redo());
        EXPECT_EQ(SnapshotScore(f.Score()), after);
    }
}

// Handing signatures on belongs to the deletion itself, not to its recording. The time signature
// is not altered in this test, so the next system receives the fixture's own 3/8, along with the
// two sharps of staff 0.
TEST(UndoableSettersTest, SystemDeletionWithoutHistoryLeavesTheSignaturesToTheNextSystem) {
    TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    COperationRecorder loader(nullptr, nullptr, &f.document.m_counter);
    ASSERT_TRUE(manager.GetSystem(0)->DeleteWithUndo(&loader));
    EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
    ASSERT_TRUE(manager.GetSystem(0)->OwnsTimeSignature());
    EXPECT_EQ(manager.GetSystem(0)->GetTimeSignature()->GetFraction(), std::pair(3, 8));
    ASSERT_TRUE(manager.GetSystem(0)->GetMeasure(0)->OwnsKeySignature());
    EXPECT_EQ(manager.GetSystem(0)->GetMeasure(0)->GetKeySignature()->GetCount(), 2);
}

TEST(UndoableSettersTest, TheLastSystemOfAPartStays) {
    TScoreUndoFixture single;
    CSystemManager& one = *single.part->GetSystemManager();
    while (one.GetSystemCount() > 1) {
        single.Recorder().Begin(44003);
        // Must be an ASSERT: if a deletion were refused, the count would stay the same and the
        // loop would never end.
        ASSERT_TRUE(one.GetSystem(one.GetSystemCount() - 1)->DeleteWithUndo(&single.Recorder()));
        single.Recorder().End();
    }
    single.Recorder().Begin(44003);
    // Refused with a group open, so the refusal comes from the system being the only one left, not
    // from a missing Begin.
    EXPECT_FALSE(one.GetSystem(0)->DeleteWithUndo(&single.Recorder()));
    single.Recorder().End();
    EXPECT_EQ(one.GetSystemCount(), 1);
}

TEST(UndoableSettersTest, StaffNamesEqualToTheTemplatesAreStoredEmpty) {
    TScoreUndoFixture f;
    CStaff* staff = f.part->GetSystemManager()->GetStaff(0);
    const CInstrumentTemplateTable* templates = staff->GetInstrumentTemplates();
    ASSERT_NE(templates, nullptr);
    // Taken from the staff's own template, so the name passed in equals the template's whatever
    // the table holds.
    const std::string name = templates->GetName(staff->GetTemplate());
    f.Recorder().Begin(44133);
    EXPECT_TRUE(staff->SetNameAndAbbreviationWithUndo(&f.Recorder(), name, "Vl."));
    f.Recorder().End();
    EXPECT_EQ(staff->GetOwnName(), "");
    // Name and abbreviation are judged separately. The template's abbreviation is not fixed by
    // this test, so the expected value is worked out: stored empty if it is the same text, stored
    // as given otherwise.
    EXPECT_EQ(staff->GetOwnAbbreviation(), templates->GetAbbreviation(staff->GetTemplate()) == "Vl." ? "" : "Vl.");
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(staff->GetOwnAbbreviation(), "");
}

// A stored 255 means that the voice follows the template. Asking for 41, the template's program,
// is thus stored as 255, while 40 is stored as 40. Voice indexes 4 and -1 are refused.
TEST(UndoableSettersTest, AVoiceProgramEqualToTheTemplatesIsStoredAsFollowingTheTemplate) {
    TScoreUndoFixture f;
    CStaff* staff = f.part->GetSystemManager()->GetStaff(0);
    CInstrumentTemplateTable& templates = f.Score().GetInstrumentTemplates();
    // A row of its own gives the test a template whose program it can set, so the cases do not
    // depend on what the table holds already.
    const int row = templates.AddTemplate();
    ASSERT_GE(row, 0);
    templates.GetAt(row).program = 41;
    staff->SetTemplate(row);
    const std::uint8_t templateProgram = 41;
    const std::uint8_t own = 40;
    const struct {
        const char* name;
        int voice;
        std::uint8_t program;
        bool done;
        std::uint8_t stored;
    } cases[] = {
        {"own program", 1, own, true, own},          {"the template's program", 1, templateProgram, true, 255},
        {"back to the template", 2, 255, true, 255}, {"no such voice", 4, own, false, 255},
        {"no voice", -1, own, false, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The voice starts with an own program, which undo must bring back.
        staff->SetVoiceProgram(c.voice, 7);
        // Taken after the voice was given program 7, so undo has to return to 7 and not to
        // following the template. For 4 and -1 there is no voice to take the 7, and reading the
        // program gives 255.
        const auto before = SnapshotScore(f.Score());
        f.Recorder().Begin(44144);
        EXPECT_EQ(staff->SetVoiceInstrumentWithUndo(&f.Recorder(), c.voice, c.program), c.done);
        f.Recorder().End();
        EXPECT_EQ(staff->GetVoiceProgram(c.voice), c.done ? c.stored : 255);
        EXPECT_EQ(staff->HasTemplateProgram(c.voice), c.stored == 255 || !c.done);
        if (!c.done) {
            EXPECT_EQ(SnapshotScore(f.Score()), before);
            // A refused call has made no step of its own, so there is nothing here to undo.
            continue;
        }
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(staff->GetVoiceProgram(c.voice), 7);
        EXPECT_EQ(SnapshotScore(f.Score()), before);
    }
}

// The three edits run one after another on the same barline. Each direct change of the segno comes
// before the snapshot that the following undo is compared with.
TEST(UndoableSettersTest, JumpEditsUndoAsOneStepEach) {
    TScoreUndoFixture f;
    CBarlineChunk* barline = f.part->GetSystemManager()->GetSystem(1)->GetEndBarline();
    CJumpChunk* segno = barline->GetJump(0);
    const TObjectId segnoId = segno->GetId();
    const std::uint32_t staffPosition = segno->GetStaffPosition();

    // A drag of one jump is one operation from where it began to where it ended.
    f.Recorder().Begin(44090);
    // The calls share one group and one target, so they must merge: the operation keeps the offset
    // of 0 from before the first call and takes the 30 of the last. Undo then goes from 30
    // straight to 0, without stopping at 20 or 10.
    for (std::int32_t x : {10, 20, 30})
        EXPECT_TRUE(segno->SetPositionWithUndo(&f.Recorder(), staffPosition + 0x100, x));
    f.Recorder().End();
    EXPECT_EQ(f.History().GetCurrent()->GetChildCount(), 1);
    EXPECT_EQ(segno->GetXOffset(), 30);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(segno->GetXOffset(), 0);
    EXPECT_EQ(segno->GetStaffPosition(), staffPosition);

    // A deleted jump comes back with its id, type, place in the list, position and hidden flag.
    segno->SetPosition(staffPosition, 55);
    segno->SetHidden(true);
    // Includes the offset of 55 and the hidden flag set directly above, which the deletion has to
    // remember although no operation recorded them.
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(44084);
    EXPECT_TRUE(segno->Delete(&f.Recorder()));
    f.Recorder().End();
    EXPECT_EQ(barline->FindJumpById(segnoId), nullptr);
    ASSERT_TRUE(f.History().Undo());
    // The segno pointer is not used again after the deletion; what undo brings back is fetched by
    // id.
    CJumpChunk* back = barline->FindJumpById(segnoId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(barline->IndexOfJump(back), 0);
    EXPECT_EQ(back->GetJumpType(), CJumpChunk::kSegno);
    EXPECT_EQ(back->GetXOffset(), 55);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(SnapshotScore(f.Score()), before);

    // A jump inserted through the recorder goes away on undo and comes back under its id on redo.
    f.Recorder().Begin(44083);
    CJumpChunk* coda = barline->InsertJumpWithUndo(&f.Recorder(), CJumpChunk::kCoda);
    f.Recorder().End();
    ASSERT_NE(coda, nullptr);
    // Read before the undo, after which the pointer is no longer to be used. Redo must reuse this
    // id, or later steps naming the jump would not find it.
    const TObjectId codaId = coda->GetId();
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(barline->FindJumpById(codaId), nullptr);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_NE(barline->FindJumpById(codaId), nullptr);
}

// A barline copies its kind, its ending data and its jumps (types, order and hidden flags, under new ids) onto
// another in one step; undo takes all of it back, and redo brings the jumps back under the same ids.
TEST(UndoableSettersTest, ABarlineCopiesItsKindEndingAndJumpsOntoAnother) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CBarlineChunk* source = manager.GetSystem(1)->GetEndBarline();
    CBarlineChunk* target = manager.GetSystem(0)->GetStartBarline();
    ASSERT_FALSE(source->GetJumps().empty());
    // A second jump, hidden and of another type than the segno, makes the order and the flags
    // count: with a single jump, a reversed list would go unnoticed.
    auto* fine = new CJumpChunk(f.document.Next());
    fine->SetJumpType(CJumpChunk::kFine);
    fine->SetHidden(true);
    fine->SetBarline(source);
    source->SetParam(0, CBarlineChunk::kRightRepeat);
    source->SetEndingNumbers(2);
    source->SetEndingEnd(true);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());

    f.Recorder().Begin(44164);
    ASSERT_TRUE(source->CopyPropertiesWithUndo(*target, &f.Recorder()));
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(f.History().GetUndoCount(), 1);
    EXPECT_EQ(target->GetParam(0), CBarlineChunk::kRightRepeat);
    EXPECT_EQ(target->GetEndingNumbers(), 2u);
    EXPECT_TRUE(target->IsEndingEnd());
    // Lists type and hidden flag in barline order and leaves the ids out, as those must differ
    // between source and copy.
    const auto jumps = [](const CBarlineChunk& barline) {
        std::vector<std::pair<std::int32_t, bool>> list;
        for (const CJumpChunk* jump : barline.GetJumps())
            list.emplace_back(jump->GetJumpType(), jump->IsHidden());
        return list;
    };
    EXPECT_EQ(jumps(*target), jumps(*source));
    std::vector<TObjectId> ids;
    for (const CJumpChunk* jump : target->GetJumps()) {
        // An id shared with the source would make a lookup by id ambiguous, so each copied jump
        // needs a new one.
        EXPECT_EQ(source->FindJumpById(jump->GetId()), nullptr);
        ids.push_back(jump->GetId());
    }
    const std::vector<std::uint8_t> copied = SnapshotScore(f.Score());

    ASSERT_TRUE(f.History().Undo());
    // The target had no jumps before, so undo must leave its list empty.
    EXPECT_TRUE(target->GetJumps().empty());
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    ASSERT_TRUE(f.History().Redo());
    // The ids were collected after the first copy. Finding them now shows that redo restores those
    // jumps instead of drawing new ids.
    for (const TObjectId id : ids)
        EXPECT_NE(target->FindJumpById(id), nullptr);
    EXPECT_EQ(SnapshotScore(f.Score()), copied);

    // A barline copied onto itself changes nothing.
    f.Recorder().Begin(44164);
    EXPECT_TRUE(source->CopyPropertiesWithUndo(*source, &f.Recorder()));
    f.Recorder().End();
    // The call succeeds but adds no step: the count stays at 1 from the copy above, and the score
    // keeps the bytes of the redone state.
    EXPECT_EQ(f.History().GetUndoCount(), 1);
    EXPECT_EQ(SnapshotScore(f.Score()), copied);
}

// Covers the places where a barline lacks a system on one side as well as the ordinary one between
// two systems. The score is shared by the cases, which works because each undoes its change before
// the next begins.
TEST(UndoableSettersTest, EveryBarlineIsFoundByIdInItsPart) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    const struct {
        const char* name;
        CBarlineChunk* barline;
    } cases[] = {
        {"start of the part (no system on its left)", manager.GetSystem(0)->GetStartBarline()},
        {"between two systems", manager.GetSystem(1)->GetEndBarline()},
        {"end of the part (no system on its right)", manager.GetLastSystem()->GetEndBarline()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.barline, nullptr);
        EXPECT_EQ(f.part->FindBarlineById(c.barline->GetId()), c.barline);
        // Built only to look at its path and never carried out. The path names the part and the
        // barline by id, which is what undo and redo have to find the barline with.
        const COpBarlineParam operation(c.barline, 0, CBarlineChunk::kFinal);
        EXPECT_EQ(operation.GetPath()[CScoreAtomOperation::kPart], f.part->GetId());
        EXPECT_EQ(operation.GetPath()[CScoreAtomOperation::kChunk], c.barline->GetId());
        EXPECT_EQ(operation.GetDepth(), 0);

        // Picks a kind that differs from the present one: a left repeat, or a final barline where
        // it is a left repeat already. Setting the same kind again would leave the bytes equal and
        // the check for a change would fail.
        const std::int32_t kind =
            c.barline->GetParam(0) == CBarlineChunk::kLeftRepeat ? CBarlineChunk::kFinal : CBarlineChunk::kLeftRepeat;
        const auto before = SnapshotScore(f.Score());
        f.Recorder().Begin(44003);
        ASSERT_TRUE(c.barline->SetParamWithUndo(&f.Recorder(), 0, kind));
        ASSERT_TRUE(f.Recorder().End());
        EXPECT_EQ(c.barline->GetParam(0), kind);
        EXPECT_NE(SnapshotScore(f.Score()), before);
        ASSERT_TRUE(f.History().Undo());
        EXPECT_EQ(SnapshotScore(f.Score()), before);
    }
}

// Every system of the part, and none that left it, is found by id after each structural edit, undo and redo;
// lookups run between the steps, so the id index is always one change behind the list.
TEST(UndoableSettersTest, SystemsAreFoundByIdAcrossInsertsDeletesUndoAndRedo) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    std::vector<TObjectId> everSeen;
    const auto checkLookups = [&](const char* step) {
        SCOPED_TRACE(step);
        // Ids are gathered at every step and never dropped, so systems deleted or undone later are
        // still asked for.
        for (CSystem* system : manager.GetSystems()) {
            if (std::find(everSeen.begin(), everSeen.end(), system->GetId()) == everSeen.end())
                everSeen.push_back(system->GetId());
        }
        for (const TObjectId id : everSeen) {
            // A plain search of the list serves as the reference. It stays null for an id that has
            // left the part, and the lookup must then return null too.
            CSystem* listed = nullptr;
            for (CSystem* system : manager.GetSystems()) {
                if (system->GetId() == id)
                    listed = system;
            }
            // Compares pointers, not just ids: undo can bring a system back as a new object under
            // its old id, and an index still holding the former object would fail here.
            EXPECT_EQ(manager.FindSystemById(id), listed) << "system " << id;
        }
    };
    checkLookups("as made");

    // Makes each change a step of its own, so that one Undo or Redo below moves by exactly one
    // change.
    const auto edit = [&](const char* step, auto&& change) {
        f.Recorder().Begin(44001);
        ASSERT_TRUE(change()) << step;
        ASSERT_TRUE(f.Recorder().End()) << step;
        checkLookups(step);
    };
    edit("insert at the start", [&] { return manager.InsertSystemWithUndo(&f.Recorder(), 0, false) != nullptr; });
    edit("insert in the middle", [&] { return manager.InsertSystemWithUndo(&f.Recorder(), 3, true) != nullptr; });
    edit("delete the second", [&] { return manager.GetSystem(1)->DeleteWithUndo(&f.Recorder()); });
    edit("delete the last", [&] { return manager.GetLastSystem()->DeleteWithUndo(&f.Recorder()); });
    // Four steps back, one for each edit. The system count runs from 4 to 5, 6, 5 and 4 again,
    // with a lookup of every id after each step.
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(f.History().Undo());
        checkLookups("undo");
    }
    // Only the two insertions are redone, which gives six systems. The deletions stay undone, so
    // the next edit starts from the middle of the history.
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(f.History().Redo());
        checkLookups("redo");
    }
    // Inserting at the current count appends a seventh system, and the undo that follows must make
    // its id unknown again.
    edit("insert at the end after undo",
         [&] { return manager.InsertSystemWithUndo(&f.Recorder(), manager.GetSystemCount(), true) != nullptr; });
    ASSERT_TRUE(f.History().Undo());
    checkLookups("undo of the insert at the end");
    // No system goes by the id 0, so looking it up must give null.
    EXPECT_EQ(manager.FindSystemById(0), nullptr);
}

TEST(UndoableSettersTest, AnOperationOnAGoneBarlineChangesNothing) {
    TScoreUndoFixture f;
    CSystem* system = f.part->GetSystemManager()->GetSystem(2);
    // Built while the barline still exists. It is carried out only after the system, and the start
    // barline with it, has been deleted in the same group.
    auto late = std::make_unique<COpBarlineParam>(system->GetStartBarline(), 0, CBarlineChunk::kFinal);
    f.Recorder().Begin(44003);
    ASSERT_TRUE(system->DeleteWithUndo(&f.Recorder()));
    // The operation looks for its barline by id when it runs, finds none and reports failure.
    EXPECT_FALSE(f.Recorder().Do(std::move(late)));
    // One failed operation fails the whole group: End takes back the deletion that had already
    // succeeded. That is why no edit is counted and all the systems are there again.
    EXPECT_FALSE(f.Recorder().End());
    EXPECT_EQ(f.History().GetEditCount(), 0);
    EXPECT_EQ(f.part->GetSystemManager()->GetSystemCount(), TScoreUndoFixture::kSystems);
}

}  // namespace
}  // namespace corv::test
