// Key and time signatures given to, changed at and taken from measures and systems, with undo: a new signature
// takes over the run it starts, a deleted one hands its run back to the signature before it, and undo restores
// the saved bytes. The fixture's first staff has 2 sharps from its first measure on, the second staff 3 sharps
// from the third system on; 3/8 governs the first two systems and 6/8 the last two.

#include <gtest/gtest.h>

#include <functional>

#include "model/CPasteAssociations.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/COpKeySignatureIns.h"
#include "symbols/COpTimeSignatureIns.h"

namespace corv::test {
namespace {

// Key signature counts of one staff's measures, system by system (-1 for none).
std::vector<int> KeyCounts(const CStaff& staff) {
    std::vector<int> counts;
    for (const CMeasure* measure : staff.GetMeasures())
        counts.push_back(measure && measure->GetKeySignature() ? measure->GetKeySignature()->GetCount() : -1);
    return counts;
}

std::vector<int> Numerators(const CSystemManager& manager) {
    std::vector<int> numerators;
    for (const CSystem* system : manager.GetSystems())
        numerators.push_back(system->GetTimeSignature() ? system->GetTimeSignature()->GetNumerator() : -1);
    return numerators;
}

// Runs one edit, checks the grid, undoes it and checks the bytes of before.
template <typename TEdit>
void EditThenUndo(TScoreUndoFixture& fixture, TEdit edit) {
    const auto before = SnapshotScore(fixture.Score());
    fixture.Recorder().Begin(44164);
    ASSERT_TRUE(edit());
    ASSERT_TRUE(fixture.Recorder().End());
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
}

TEST(SignatureUndoableSettersTest, KeySignaturesTakeOverAndHandBackTheirRuns) {
    const struct {
        const char* name;
        int staff;
        int system;
        bool insert;  // else delete the measure's own signature
        std::vector<int> counts;
    } cases[] = {
        {"insert in the middle of a run", 0, 2, true, {2, 2, 0, 0}},
        {"insert before another signature", 1, 1, true, {-1, 0, 3, 3}},
        {"insert on a staff without one", 2, 1, true, {-1, 0, 0, 0}},
        {"delete: the run falls back to none", 1, 2, false, {-1, -1, -1, -1}},
        {"delete the first: the staff has none", 0, 0, false, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture(true);
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CStaff& staff = *manager.GetStaff(c.staff);
        const std::vector<int> before = KeyCounts(staff);
        CMeasure& measure = *staff.GetMeasure(c.system);
        EditThenUndo(fixture, [&] {
            const bool done =
                c.insert ? InsertKeySignature(&fixture.Recorder(), fixture.Recorder().NewObjectId(), measure) != nullptr
                         : measure.GetKeySignature()->DeleteWithUndo(&fixture.Recorder());
            EXPECT_EQ(KeyCounts(staff), c.counts);
            return done;
        });
        EXPECT_EQ(KeyCounts(staff), before);
    }
}

// Without a history each edit runs its operation's direct form: the same ids give the bytes the recorded edit
// gives.
TEST(SignatureUndoableSettersTest, WithoutAHistoryEachEditGivesTheBytesOfTheRecordedOne) {
    constexpr TObjectId kId = 9000;
    using TEdit = std::function<void(COperationRecorder*, CSystemManager&)>;
    const auto clefAt = [](CSystemManager& manager) {
        return dynamic_cast<CClefChunk*>(manager.GetStaff(2)->GetMeasure(1)->FindChunkById(kId));
    };
    const struct {
        const char* name;
        TEdit edit;
    } cases[] = {
        {"key inserted mid-run",
         [](COperationRecorder* r, CSystemManager& m) {
             EXPECT_NE(InsertKeySignature(r, kId, *m.GetStaff(0)->GetMeasure(2)), nullptr);
         }},
        {"key deleted",
         [](COperationRecorder* r, CSystemManager& m) {
             EXPECT_TRUE(m.GetStaff(1)->GetMeasure(2)->GetKeySignature()->DeleteWithUndo(r));
         }},
        {"key changed",
         [](COperationRecorder* r, CSystemManager& m) {
             EXPECT_TRUE(m.GetStaff(0)->GetMeasure(0)->GetKeySignature()->SetKeyWithUndo(
                 r, 4, CKeySignatureChunk::kFlats, false));
         }},
        {"time inserted mid-run",
         [](COperationRecorder* r, CSystemManager& m) {
             EXPECT_NE(InsertTimeSignature(r, kId, *m.GetSystem(1)), nullptr);
         }},
        {"time changed",
         [](COperationRecorder* r, CSystemManager& m) {
             EXPECT_TRUE(m.GetSystem(2)->GetTimeSignature()->SetSignatureWithUndo(r, 5, 4, false));
         }},
        {"clef inserted",
         [](COperationRecorder* r, CSystemManager& m) {
             EXPECT_NE(InsertClef(r, *m.GetStaff(2)->GetMeasure(1), 0x2000, kId), nullptr);
         }},
        {"clef inserted and changed",
         [&](COperationRecorder* r, CSystemManager& m) {
             ASSERT_NE(InsertClef(r, *m.GetStaff(2)->GetMeasure(1), 0x2000, kId), nullptr);
             clefAt(m)->SetClefWithUndo(r, CClefChunk::kBass);
             EXPECT_EQ(clefAt(m)->GetClefKind(), CClefChunk::kBass);
         }},
        {"clef inserted and deleted",
         [&](COperationRecorder* r, CSystemManager& m) {
             ASSERT_NE(InsertClef(r, *m.GetStaff(2)->GetMeasure(1), 0x2000, kId), nullptr);
             EXPECT_TRUE(clefAt(m)->Delete(r));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture recorded(true);
        recorded.Recorder().Begin(44164);
        c.edit(&recorded.Recorder(), *recorded.part->GetSystemManager());
        ASSERT_TRUE(recorded.Recorder().End());
        TScoreUndoFixture direct(true);
        c.edit(nullptr, *direct.part->GetSystemManager());
        EXPECT_EQ(SnapshotScore(direct.Score()), SnapshotScore(recorded.Score()));
        EXPECT_EQ(CheckScoreGrid(*direct.part), std::vector<std::string>{});
    }
}

TEST(SignatureUndoableSettersTest, AMeasureOrSystemThatOwnsASignatureRefusesASecond) {
    // A second signature would take the owner's whole run and delete the first beyond undo: inserting answers
    // the signature the owner has, and the operations refuse. The part's first signature cannot be deleted.
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CMeasure& measure = *manager.GetStaff(1)->GetMeasure(2);
    CSystem& system = *manager.GetSystem(2);
    const auto before = SnapshotScore(fixture.Score());
    COperationRecorder& recorder = fixture.Recorder();
    recorder.Begin(44164);
    EXPECT_EQ(InsertKeySignature(&recorder, recorder.NewObjectId(), measure), measure.GetKeySignature());
    EXPECT_EQ(InsertTimeSignature(&recorder, recorder.NewObjectId(), system), system.GetTimeSignature());
    recorder.End();
    // The operations refuse too, and take the transaction back.
    recorder.Begin(44164);
    EXPECT_FALSE(recorder.Do(std::make_unique<COpKeySignatureIns>(&measure, recorder.NewObjectId())));
    EXPECT_FALSE(recorder.End());
    recorder.Begin(44164);
    EXPECT_FALSE(recorder.Do(std::make_unique<COpTimeSignatureIns>(&system, recorder.NewObjectId())));
    EXPECT_FALSE(recorder.End());
    // The part's first time signature has none before it to take its systems back: its delete is refused.
    recorder.Begin(44164);
    EXPECT_FALSE(manager.GetSystem(0)->GetTimeSignature()->DeleteWithUndo(&recorder));
    recorder.End();
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_FALSE(fixture.History().CanUndo());
}

TEST(SignatureUndoableSettersTest, TimeSignaturesTakeOverAndHandBackTheirRuns) {
    const struct {
        const char* name;
        int system;
        bool insert;
        std::vector<int> numerators;
    } cases[] = {
        {"insert in the middle of a run", 1, true, {3, 4, 6, 6}},
        {"insert at the last system", 3, true, {3, 3, 6, 4}},
        {"delete the second: its run falls back", 2, false, {3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture(true);
        CSystemManager& manager = *fixture.part->GetSystemManager();
        const std::vector<int> before = Numerators(manager);
        CSystem& system = *manager.GetSystem(c.system);
        EditThenUndo(fixture, [&] {
            const bool done =
                c.insert ? InsertTimeSignature(&fixture.Recorder(), fixture.Recorder().NewObjectId(), system) != nullptr
                         : system.GetTimeSignature()->DeleteWithUndo(&fixture.Recorder());
            EXPECT_EQ(Numerators(manager), c.numerators);
            return done;
        });
        EXPECT_EQ(Numerators(manager), before);
    }
}

TEST(SignatureUndoableSettersTest, PastedSignaturesReuseTheOneTheTargetStartsOrInsertANewOne) {
    const struct {
        const char* name;
        int system;  // of the target measure (staff 1) or target system
        bool key;
        std::vector<int> values;  // key counts of staff 1, or numerators
        bool reused;
    } cases[] = {
        {"key into a measure without its own", 1, true, {-1, 2, 3, 3}, false},
        {"key onto the measure's own", 2, true, {-1, -1, 2, 2}, true},
        {"time into a system without its own", 1, false, {3, 6, 6, 6}, false},
        {"time onto the system's own", 0, false, {6, 6, 6, 6}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture(true);
        CSystemManager& manager = *fixture.part->GetSystemManager();
        CStaff& staff = *manager.GetStaff(1);
        const CKeySignatureChunk& sourceKey = *manager.GetStaff(0)->GetMeasure(0)->GetKeySignature();
        const CTimeSignatureChunk& sourceTime = *manager.GetSystem(2)->GetTimeSignature();
        const CChunk* before = c.key ? static_cast<const CChunk*>(staff.GetMeasure(c.system)->GetKeySignature())
                                     : manager.GetSystem(c.system)->GetTimeSignature();
        CPasteAssociations associations;
        EditThenUndo(fixture, [&] {
            const CChunk* pasted =
                c.key ? static_cast<const CChunk*>(
                            sourceKey.Paste(*staff.GetMeasure(c.system), &fixture.Recorder(), associations))
                      : sourceTime.Paste(*manager.GetSystem(c.system), &fixture.Recorder(), associations);
            EXPECT_EQ(c.key ? KeyCounts(staff) : Numerators(manager), c.values);
            EXPECT_EQ(pasted == before, c.reused);
            EXPECT_EQ(associations.Find(c.key ? sourceKey.GetId() : sourceTime.GetId()), pasted);
            if (c.key) {
                EXPECT_EQ(staff.GetMeasure(c.system)->GetKeySignature()->GetKeyKind(), CKeySignatureChunk::kSharps);
            }
            return pasted != nullptr;
        });
    }
    TScoreUndoFixture fixture(true);
    CPasteAssociations associations;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    EXPECT_EQ(manager.GetSystem(2)->GetTimeSignature()->Paste(*manager.GetSystem(1), nullptr, associations), nullptr)
        << "a paste needs the recorder's ids";
}

TEST(SignatureUndoableSettersTest, ChangesAndDeletionsRestoreEveryValueOnUndo) {
    TScoreUndoFixture fixture(true);
    CSystemManager& manager = *fixture.part->GetSystemManager();
    CKeySignatureChunk* key = manager.GetStaff(0)->GetMeasure(0)->GetKeySignature();
    CTimeSignatureChunk* time = manager.GetSystem(2)->GetTimeSignature();
    EditThenUndo(fixture, [&] {
        return key->SetKeyWithUndo(&fixture.Recorder(), 4, CKeySignatureChunk::kFlats, false) &&
               time->SetSignatureWithUndo(&fixture.Recorder(), 2, 0, false);
    });
    EXPECT_EQ(key->GetCount(), 2);
    EXPECT_EQ(time->GetFraction(), (std::pair<std::int32_t, std::int32_t>{6, 8}));
    // A hidden signature deleted and brought back is hidden still.
    key->SetHidden(true);
    time->SetHidden(true);
    EditThenUndo(fixture,
                 [&] { return key->DeleteWithUndo(&fixture.Recorder()) && time->DeleteWithUndo(&fixture.Recorder()); });
    // A signature no metre can have is refused.
    EXPECT_FALSE(manager.GetSystem(0)->GetTimeSignature()->SetSignatureWithUndo(&fixture.Recorder(), 0, 4, true));
}

// A signature stored with denominator 0 (common time, as files keep it) is changed and undone: the denominator
// comes back as 0 and the numerator as it was.
TEST(SignatureUndoableSettersTest, ADenominatorOfZeroComesBackAsZeroOnUndo) {
    TScoreUndoFixture fixture(true);
    CTimeSignatureChunk* time = fixture.part->GetSystemManager()->GetSystem(2)->GetTimeSignature();
    ASSERT_NE(time, nullptr);
    time->SetSignature(4, 0, false);
    EditThenUndo(fixture, [&] { return time->SetSignatureWithUndo(&fixture.Recorder(), 3, 4, false); });
    EXPECT_EQ(time->GetNumerator(), 4);
    EXPECT_EQ(time->GetDenominator(), 0);
}

}  // namespace
}  // namespace corv::test
