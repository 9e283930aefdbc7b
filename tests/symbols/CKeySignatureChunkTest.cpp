/*
 * Exercises key signatures as shared objects: one chunk governs a run of measures on a staff, and
 * the first measure of that run owns it. AddMeasure and RelinkKeySignatures decide which measures
 * a key governs, while LinkNeighbours chains successive keys, so that a key can tell how many
 * accidentals of the one before it must be cancelled. Inserting or deleting a key moves bars
 * between neighbours and must also refresh the cached keys of the notes in those bars. Tests that
 * change the grid of systems and staves finish by expecting CheckScoreGrid to report nothing.
 */
#include "symbols/CKeySignatureChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/PitchTestScore.h"

namespace corv {
namespace {

using test::CheckScoreGrid;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(CKeySignatureChunkTest, GovernedMeasuresFollowTheStaff) {
    auto part = test::MakeGridPart(2, 2);
    CSystemManager& manager = *part->GetSystemManager();
    CStaff* staff = manager.GetStaff(1);
    auto* key = new CKeySignatureChunk(60);
    key->SetKey(3, CKeySignatureChunk::kSharps, true);
    // Measure 1 is added before measure 0, yet the list comes out in staff order and measure 0
    // becomes the owner: position on the staff decides, not the order of the calls.
    key->AddMeasure(staff->GetMeasure(1));
    key->AddMeasure(staff->GetMeasure(0));
    EXPECT_THAT(key->GetMeasures(), ElementsAre(staff->GetMeasure(0), staff->GetMeasure(1)));
    EXPECT_TRUE(staff->GetMeasure(0)->OwnsKeySignature());
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());

    // A new system's measures take over the key in force once the staff relinks its keys.
    manager.CreateSystemAt(2, 2000);
    EXPECT_EQ(staff->GetMeasure(2)->GetKeySignature(), nullptr);
    staff->RelinkKeySignatures();
    EXPECT_EQ(staff->GetMeasure(2)->GetKeySignature(), key);
    // Relinking works on one staff at a time. Staff 0 also gained a measure with the new system,
    // but it has no key to carry on.
    EXPECT_EQ(manager.GetStaff(0)->GetMeasure(2)->GetKeySignature(), nullptr);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());

    // Removing the owning system hands the key to the next measure; the last measure takes it along.
    CSystem* first = manager.GetSystem(0);
    manager.RemoveSystem(first, false, nullptr);
    // RemoveSystem leaves the system object alive here, so the test deletes it. The former
    // measures 1 and 2 are now measures 0 and 1.
    delete first;
    EXPECT_TRUE(staff->GetMeasure(0)->OwnsKeySignature());
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
    std::vector<CScoreObject*> deleted;
    // Two measures are still governed. Losing the first leaves the key in use; losing the second
    // leaves it without measures, and only then is it reported, so the list holds it exactly once.
    key->RemoveMeasure(staff->GetMeasure(0), true, &deleted);
    key->RemoveMeasure(staff->GetMeasure(1), true, &deleted);
    EXPECT_THAT(deleted, ElementsAre(key));
    EXPECT_EQ(staff->GetMeasure(0)->GetKeySignature(), nullptr);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());
}

TEST(CKeySignatureChunkTest, RelinkingKeepsNeighbourLinksMutual) {
    auto* first = new CKeySignatureChunk(1);
    auto* second = new CKeySignatureChunk(2);
    auto* third = new CKeySignatureChunk(3);
    // The first argument becomes the previous key and the second the next. Linking second to third
    // must also clear first's next, or first would go on pointing at a key that no longer points
    // back.
    CKeySignatureChunk::LinkNeighbours(first, third);
    CKeySignatureChunk::LinkNeighbours(second, third);
    EXPECT_EQ(first->GetNext(), nullptr) << "the old previous forgets the signature";
    EXPECT_EQ(second->GetNext(), third);
    EXPECT_EQ(third->GetPrevious(), second);
    CKeySignatureChunk::LinkNeighbours(third, first);
    CKeySignatureChunk::LinkNeighbours(third, second);
    EXPECT_EQ(first->GetPrevious(), nullptr) << "the old next forgets the signature";
    EXPECT_EQ(second->GetPrevious(), third);
    // second and third now point at each other both ways; deleting third clears both of second's links.
    delete third;
    EXPECT_EQ(first->GetNext(), nullptr);
    EXPECT_EQ(second->GetPrevious(), nullptr);
    EXPECT_EQ(second->GetNext(), nullptr);
    delete first;
    delete second;
}

TEST(CKeySignatureChunkTest, InheritedKeysAreRelinkedAfterALoad) {
    auto part = test::MakeGridPart(1, 4);
    CStaff* staff = part->GetSystemManager()->GetStaff(0);
    auto* first = new CKeySignatureChunk(60);
    first->SetKey(1, CKeySignatureChunk::kFlats, false);
    auto* second = new CKeySignatureChunk(61);
    second->SetKey(2, CKeySignatureChunk::kSharps, true);
    // Measures 0 and 1 share one key, 2 and 3 the other. The checks below read measures 1 and 3,
    // which inherit rather than own, so they fail if loading restores only the owners' keys.
    for (int i = 0; i < 4; ++i)
        (i < 2 ? first : second)->AddMeasure(staff->GetMeasure(i));

    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(*part)));
    const auto& loaded = dynamic_cast<CPart&>(holder.GetPart(0)->GetPartObject());
    EXPECT_THAT(CheckScoreGrid(loaded), IsEmpty());
    const CStaff* loadedStaff = loaded.GetSystemManager()->GetStaff(0);
    const CKeySignatureChunk* a = loadedStaff->GetMeasure(1)->GetKeySignature();
    const CKeySignatureChunk* b = loadedStaff->GetMeasure(3)->GetKeySignature();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetCount(), 1);
    EXPECT_EQ(b->GetKeyKind(), CKeySignatureChunk::kSharps);
    EXPECT_TRUE(b->HasCourtesy());
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetPrevious(), a);
}

TEST(CKeySignatureChunkTest, ChangesOfKeyCancelWhatThePreviousKeyHadMore) {
    // A width is 10 for each cancel and each accidental, plus 5. Three sharps to one gives 2
    // cancels and 1 sharp, so 3 * 10 + 5 = 35; a change of kind cancels the whole old key, so 2
    // flats to 3 sharps gives 55. Repeating the same key takes no width at all.
    const struct {
        const char* name;
        std::uint8_t fromCount, fromKind, toCount, toKind;
        int cancels;
        std::int32_t width;  // unit 10, cancels counted
    } cases[] = {
        {"three sharps to one", 3, CKeySignatureChunk::kSharps, 1, CKeySignatureChunk::kSharps, 2, 35},
        {"two flats to three sharps", 2, CKeySignatureChunk::kFlats, 3, CKeySignatureChunk::kSharps, 2, 55},
        {"one sharp to four", 1, CKeySignatureChunk::kSharps, 4, CKeySignatureChunk::kSharps, 0, 45},
        {"four flats to none", 4, CKeySignatureChunk::kFlats, 0, 0, 4, 45},
        {"the same key again", 2, CKeySignatureChunk::kFlats, 2, CKeySignatureChunk::kFlats, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKeySignatureChunk from(1);
        // Both keys live on the stack and end up linked. The one declared last is destroyed first
        // and clears its neighbour's link on the way out.
        CKeySignatureChunk to(2);
        from.SetKey(c.fromCount, c.fromKind, false);
        to.SetKey(c.toCount, c.toKind, false);
        EXPECT_EQ(to.GetCancelCount(), 0) << "no cancels without a previous key";
        CKeySignatureChunk::LinkNeighbours(&from, &to);
        EXPECT_EQ(to.GetCancelCount(), c.cancels);
        EXPECT_EQ(to.GetWidth(10, true), c.width);
        EXPECT_EQ(to.GetWidth(10, false), 10 * c.toCount + 5) << "at the start of a line no cancels are drawn";
    }
}

TEST(CKeySignatureChunkTest, AccidentalStepsFollowTheClef) {
    using testing::ElementsAre;
    // Steps count up from the bottom line as 0, in the order the accidentals are written; the flag
    // picks flats. Under treble the first sharp, F5, sits on the top line at step 8.
    EXPECT_THAT(CKeySignatureChunk::AccidentalSteps(CClefChunk::kTreble, false), ElementsAre(8, 5, 9, 6, 3, 7, 4));
    EXPECT_THAT(CKeySignatureChunk::AccidentalSteps(CClefChunk::kBassOctaveDown, true),
                ElementsAre(2, 5, 1, 4, 0, 3, -1));
    // Tenor starts its sharps low, on F3 at step 2, so this row is not the treble pattern shifted
    // as a whole.
    EXPECT_THAT(CKeySignatureChunk::AccidentalSteps(CClefChunk::kTenor, false), ElementsAre(2, 6, 3, 7, 4, 8, 5));
    EXPECT_THAT(CKeySignatureChunk::AccidentalSteps(CClefChunk::kTablature, true), ElementsAre(0, 0, 0, 0, 0, 0, 0));
    // An unknown clef kind falls back to the treble steps.
    EXPECT_EQ(CKeySignatureChunk::AccidentalSteps(99, true),
              CKeySignatureChunk::AccidentalSteps(CClefChunk::kTreble, true));
}

TEST(CKeySignatureChunkTest, AnInsertedKeyGovernsUpToTheNextAndADeletedOneHandsItsBarsBack) {
    test::TPitchScore score(4);
    score.AddClef(0, CClefChunk::kTreble);
    CKeySignatureChunk* sharps = score.AddKey(0, 2, CKeySignatureChunk::kSharps);
    // Relinking carries the two sharps into the bars that have no key of their own, including bar
    // 2, where the F4 below then sounds 66 instead of 65.
    score.Staff().RelinkKeySignatures();
    CKeySignatureChunk* flats = score.AddKey(3, 1, CKeySignatureChunk::kFlats);
    score.Staff().RelinkKeySignatures();
    CNoteChunk* f = score.AddChord(2, 0x1000, {{test::kF4, 0}})->GetNotes().front();
    EXPECT_EQ(f->GetMidiKey(false), 66);

    CKeySignatureChunk* inserted = InsertKeySignature(nullptr, score.Next(), score.Measure(1));
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetCount(), 0) << "a new key starts empty: the caller gives it its values";
    EXPECT_EQ(InsertKeySignature(nullptr, score.Next(), score.Measure(1)), inserted) << "one key per measure";
    EXPECT_EQ(score.Measure(2).GetKeySignature(), inserted);
    EXPECT_EQ(score.Measure(3).GetKeySignature(), flats);
    EXPECT_EQ(inserted->GetPrevious(), sharps);
    EXPECT_EQ(inserted->GetNext(), flats);
    // The cached key is read without asking for a new computation, so this shows that SetKey
    // itself refreshed the notes. Bar 2 now has an empty key and F4 drops to 65.
    inserted->SetKey(0, 0, false);
    EXPECT_EQ(f->GetCachedMidiKey(), 65);

    // Deleting gives bars 1 and 2 back to the sharps and joins sharps and flats as neighbours
    // again, so the F4 returns to 66.
    ASSERT_TRUE(inserted->Delete(nullptr));
    EXPECT_EQ(score.Measure(1).GetKeySignature(), sharps);
    EXPECT_EQ(score.Measure(2).GetKeySignature(), sharps);
    EXPECT_EQ(sharps->GetNext(), flats);
    EXPECT_EQ(f->GetCachedMidiKey(), 66);
    EXPECT_TRUE(test::CheckScoreGrid(*score.part).empty());
}

}  // namespace
}  // namespace corv
