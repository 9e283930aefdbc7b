// Converting staves between standard, percussion and tablature notation (lines and staff space kept to the
// staff's height, clefs replaced, the old notation's notes let go, undone to the bytes of before), the key
// signatures that repeat the key in force, and the finish of a recognised score giving its staves the notation
// their line counts show.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CClefChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kInsertClef = 44070;

struct TLines {
    std::int32_t space, lines, bottomStep;
    bool operator==(const TLines&) const = default;
};

TLines LinesOf(const CMeasure& measure) {
    return {measure.GetParam(2), measure.GetParam(4), measure.GetParam(5)};
}

// Clef kinds of the staff, measure by measure.
std::vector<std::int32_t> ClefsOf(const CStaff& staff) {
    std::vector<std::int32_t> kinds;
    for (const CMeasure* measure : staff.GetMeasures())
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                kinds.push_back(clef->GetClefKind());
    return kinds;
}

int CountVoices(const CStaff& staff) {
    int voices = 0;
    for (const CMeasure* measure : staff.GetMeasures())
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                voices += event->CountVoices(false);
    return voices;
}

// The conversions as the user's dialog runs them, each one undo step: tablature from a five-line staff of
// staff space 609, and back.
TEST(StaffKindConversionsTest, ConversionsKeepTheStaffHeightAndReplaceTheClefs) {
    enum class TTo { Tablature6, Tablature4, Standard, Percussion };
    const struct {
        const char* name;
        int startStrings;  // 0: the fixture's five-line staff
        TTo to;
        TLines lines;
        std::int32_t clef;
        std::int32_t templateIndex;  // -1: unchanged
        bool notesGo;
    } cases[] = {
        {"six strings", 0, TTo::Tablature6, {487, 6, 0x7FFF}, CClefChunk::kTablature, 9, true},
        {"four strings", 0, TTo::Tablature4, {812, 4, 0x8001}, CClefChunk::kTablature, 13, true},
        {"six strings back to standard", 6, TTo::Standard, {608, 5, 0x8000}, CClefChunk::kTreble, -1, true},
        {"four strings back to standard: bass", 4, TTo::Standard, {609, 5, 0x8000}, CClefChunk::kBass, -1, true},
        {"percussion keeps the notes", 0, TTo::Percussion, {609, 5, 0x8000}, CClefChunk::kPercussion, -1, false},
        {"tablature to percussion goes through standard",
         6,
         TTo::Percussion,
         {608, 5, 0x8000},
         CClefChunk::kPercussion,
         -1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f(true);
        CStaff& staff = *f.part->GetSystemManager()->GetStaff(0);
        if (c.startStrings != 0) {
            ASSERT_TRUE(staff.MakeTablature(nullptr, c.startStrings, nullptr, false));
        }
        const std::int32_t templateBefore = staff.GetTemplate();
        CheckEditUndoRedo(f, kInsertClef, [&] {
            switch (c.to) {
                case TTo::Tablature6:
                    return staff.MakeTablature(&f.Recorder(), 6, nullptr, false);
                case TTo::Tablature4:
                    return staff.MakeTablature(&f.Recorder(), 4, nullptr, false);
                case TTo::Standard:
                    return staff.MakeStandardStaff(&f.Recorder());
                case TTo::Percussion:
                    return staff.MakePercussion(&f.Recorder());
            }
            return false;
        });
        for (const CMeasure* measure : staff.GetMeasures())
            EXPECT_EQ(LinesOf(*measure), c.lines);
        EXPECT_EQ(ClefsOf(staff), std::vector<std::int32_t>{c.clef});
        EXPECT_EQ(staff.GetTemplate(), c.templateIndex < 0 ? templateBefore : c.templateIndex);
        EXPECT_EQ(CountVoices(staff) == 0, c.notesGo) << "the old notation's notes and rests go";
        if (c.to != TTo::Standard) {
            EXPECT_FALSE(staff.GetMeasure(0)->GetKeySignature()) << "no key signatures";
        }
        EXPECT_EQ(staff.IsTablature(), c.clef == CClefChunk::kTablature);
        EXPECT_EQ(staff.IsPercussion(), c.clef == CClefChunk::kPercussion);
    }
}

bool HoldsWholeRest(const CMeasure& measure) {
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            const CDurationChunk* voice = event->GetVoiceChunk(0);
            if (voice && voice->GetKind() == kRestKind && voice->GetDurationCode() == CDurationChunk::kWhole)
                return true;
        }
    return false;
}

// The staff dialog's range edits: systems first..last of one staff (the last clamped to the staff's end), each
// one undo step with its caller's name; the measures outside the range keep their values.
TEST(StaffKindConversionsTest, RangeEditsChangeTheMeasuresOfTheirSystemsOnly) {
    constexpr std::int32_t kStaffProperties = 44151;
    const struct {
        const char* name;
        int first, last;
        std::function<bool(CStaff&, COperationRecorder&, int, int)> edit;
        std::function<bool(const CMeasure&)> changed;
        bool hiddenFirst = false;  // every measure hidden before the edit, outside undo
    } cases[] = {
        {"staff space", 1, 2,
         [](CStaff& s, COperationRecorder& r, int a, int b) { return s.SetStaffSpaceRangeWithUndo(&r, 700, a, b); },
         [](const CMeasure& m) { return m.GetParam(2) == 700; }},
        {"staff space, the last clamped", 2, 99,
         [](CStaff& s, COperationRecorder& r, int a, int b) { return s.SetStaffSpaceRangeWithUndo(&r, 700, a, b); },
         [](const CMeasure& m) { return m.GetParam(2) == 700; }},
        {"lines", 0, 1,
         [](CStaff& s, COperationRecorder& r, int a, int b) { return s.SetLinesRangeWithUndo(&r, a, b, 1, 0x8004, 1); },
         [](const CMeasure& m) { return m.GetParam(4) == 1 && m.GetParam(5) == 0x8004 && m.GetParam(6) == 1; }},
        {"hidden shown again with a whole rest", 1, 3,
         [](CStaff& s, COperationRecorder& r, int a, int b) { return s.ShowRangeWithUndo(&r, a, b, true); },
         [](const CMeasure& m) { return m.IsShown() && HoldsWholeRest(m); }, true},
        {"hidden shown again", 1, 3,
         [](CStaff& s, COperationRecorder& r, int a, int b) { return s.ShowRangeWithUndo(&r, a, b, false); },
         [](const CMeasure& m) { return m.IsShown() && !HoldsWholeRest(m); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CStaff& staff = *f.part->GetSystemManager()->GetStaff(1);
        if (c.hiddenFirst) {
            ASSERT_TRUE(staff.HideAllMeasuresWithUndo(nullptr));
        }
        CheckEditUndoRedo(f, kStaffProperties, [&] { return c.edit(staff, f.Recorder(), c.first, c.last); });
        for (int system = 0; system < staff.GetMeasureCount(); ++system) {
            const bool inRange = system >= c.first && system <= c.last;
            EXPECT_EQ(c.changed(*staff.GetMeasure(system)), inRange) << "system " << system;
        }
    }
}

TEST(StaffKindConversionsTest, TablatureTakesItsTuningHighestStringFirst) {
    TScoreUndoFixture f;
    CStaff& staff = *f.part->GetSystemManager()->GetStaff(1);
    const std::vector<std::int32_t> tuning{64, 59, 55, 50, 45, 40};
    CheckEditUndoRedo(f, kInsertClef, [&] { return staff.MakeTablature(&f.Recorder(), 6, &tuning, false); });
    const auto* clef = dynamic_cast<const CClefChunk*>(staff.GetMeasure(0)->GetClefAt(0));
    ASSERT_TRUE(clef);
    EXPECT_EQ(clef->GetStringPitch(5), 64);
    EXPECT_EQ(clef->GetStringPitch(0), 40);
    EXPECT_EQ(staff.GetMeasure(2)->GetTabStringPitch(0, 3), 43) << "the measures play the clef's tuning";
}

// A staff of fewer than two strings would share its height over no gaps; too few pitches would leave strings
// untuned. Both are refused before anything changes; percussion on a percussion staff changes nothing.
TEST(StaffKindConversionsTest, RefusedConversionsChangeNothing) {
    TScoreUndoFixture f(true);
    CStaff& staff = *f.part->GetSystemManager()->GetStaff(0);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    const std::vector<std::int32_t> fivePitches{64, 59, 55, 50, 45};
    EXPECT_FALSE(staff.MakeTablature(&f.Recorder(), 1, nullptr, false));
    EXPECT_FALSE(staff.MakeTablature(&f.Recorder(), 0, nullptr, false));
    EXPECT_FALSE(staff.MakeTablature(&f.Recorder(), 6, &fivePitches, false));
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    EXPECT_EQ(f.History().GetEditCount(), 0);

    ASSERT_TRUE(staff.MakePercussion(nullptr));
    const std::vector<std::uint8_t> percussion = SnapshotScore(f.Score());
    EXPECT_TRUE(staff.MakePercussion(&f.Recorder()));
    EXPECT_EQ(SnapshotScore(f.Score()), percussion);
    EXPECT_EQ(f.History().GetEditCount(), 0);
}

// Key signatures (2 sharps), (2 sharps), (1 flat) on bars 1 to 3 leave (2 sharps) governing bars 1 and 2.
TEST(StaffKindConversionsTest, RedundantKeySignaturesJoinTheKeyInForce) {
    TScoreUndoFixture f;
    CStaff& staff = *f.part->GetSystemManager()->GetStaff(0);
    const struct {
        int bar;
        std::uint8_t count, kind;
    } keys[] = {
        {0, 2, CKeySignatureChunk::kSharps}, {1, 2, CKeySignatureChunk::kSharps}, {2, 1, CKeySignatureChunk::kFlats}};
    for (const auto& key : keys)
        InsertKeySignature(nullptr, f.document.Next(), *staff.GetMeasure(key.bar))->SetKey(key.count, key.kind, true);
    staff.RelinkKeySignatures();
    CheckEditUndoRedo(f, 44000, [&] { return staff.RemoveRedundantKeySignatures(&f.Recorder()); });
    EXPECT_TRUE(staff.GetMeasure(0)->OwnsKeySignature());
    EXPECT_FALSE(staff.GetMeasure(1)->OwnsKeySignature());
    EXPECT_TRUE(staff.GetMeasure(2)->OwnsKeySignature());
    EXPECT_EQ(staff.GetMeasure(1)->GetKeySignature(), staff.GetMeasure(0)->GetKeySignature());
    EXPECT_EQ(staff.GetMeasure(2)->GetKeySignature()->GetKeyKind(), CKeySignatureChunk::kFlats);
    EXPECT_EQ(staff.GetMeasure(3)->GetKeySignature(), staff.GetMeasure(2)->GetKeySignature());
}

// The part's pass runs the staff's on every staff, as one edit of the caller's: each staff keeps only the key
// signatures that change the key.
TEST(StaffKindConversionsTest, ThePartRemovesRedundantKeySignaturesOfEveryStaff) {
    TScoreUndoFixture f;
    const struct {
        int staff, bar;
        std::uint8_t count, kind;
        bool kept;
    } keys[] = {
        {0, 0, 2, CKeySignatureChunk::kSharps, true}, {0, 1, 2, CKeySignatureChunk::kSharps, false},
        {0, 2, 1, CKeySignatureChunk::kFlats, true},  {1, 0, 3, CKeySignatureChunk::kFlats, true},
        {1, 2, 3, CKeySignatureChunk::kFlats, false}, {2, 1, 1, CKeySignatureChunk::kSharps, true},
    };
    CSystemManager& manager = *f.part->GetSystemManager();
    for (const auto& key : keys) {
        CStaff& staff = *manager.GetStaff(key.staff);
        InsertKeySignature(nullptr, f.document.Next(), *staff.GetMeasure(key.bar))->SetKey(key.count, key.kind, true);
        staff.RelinkKeySignatures();
    }
    CheckEditUndoRedo(f, 44000, [&] { return f.part->RemoveRedundantKeySignatures(&f.Recorder()); });
    for (const auto& key : keys) {
        SCOPED_TRACE(std::to_string(key.staff) + "/" + std::to_string(key.bar));
        EXPECT_EQ(manager.GetStaff(key.staff)->GetMeasure(key.bar)->OwnsKeySignature(), key.kept);
    }
}

// The finish the recognition run gives a merged score: a staff read with six lines becomes a guitar tablature,
// one read with a single line a percussion staff, a five-line staff stays, and a key repeated at a bar goes.
TEST(StaffKindConversionsTest, FinishingRecognitionGivesStavesTheirNotation) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    for (CMeasure* measure : manager.GetStaff(1)->GetMeasures())
        measure->SetStaffLineCount(6);
    for (CMeasure* measure : manager.GetStaff(2)->GetMeasures())
        measure->SetStaffLineCount(1);
    CStaff& first = *manager.GetStaff(0);
    for (int bar : {0, 2})
        InsertKeySignature(nullptr, f.document.Next(), *first.GetMeasure(bar))
            ->SetKey(3, CKeySignatureChunk::kFlats, true);
    first.RelinkKeySignatures();

    f.Score().FinishRecognition(0);

    EXPECT_FALSE(manager.GetStaff(0)->IsTablature() || manager.GetStaff(0)->IsPercussion());
    EXPECT_TRUE(manager.GetStaff(1)->IsTablature());
    EXPECT_EQ(LinesOf(*manager.GetStaff(1)->GetMeasure(0)).bottomStep, 0x7FFF);
    EXPECT_TRUE(manager.GetStaff(2)->IsPercussion());
    EXPECT_FALSE(first.GetMeasure(2)->OwnsKeySignature()) << "the repeated key goes";
    EXPECT_EQ(first.GetMeasure(3)->GetKeySignature(), first.GetMeasure(0)->GetKeySignature());
    EXPECT_EQ(f.History().GetEditCount(), 0) << "nothing of a recognition is undoable";
}

}  // namespace
}  // namespace corv::test
