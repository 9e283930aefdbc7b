/*
 * Links score-side and MIDI-side objects that point at each other, then checks both pointers after
 * a relink from either side, a link to null and the destruction of one side. The two pointers can
 * disagree for a while, because SetScoreObject does not tell the former score object and
 * SetMidiObject(nullptr) does not tell the MIDI one, so the tests read each side's getter
 * separately.
 */
#include "model/CScoreSyncObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/CMidiSyncObject.h"

namespace corv {
namespace {

class CTestScoreSide : public CScoreSyncObject {};
class CTestMidiNote : public CMidiSyncObject {};
class CTestMidiMeasure : public CMidiSyncObject {};

TEST(CScoreSyncObjectTest, RelinkingLeavesTheOldTwinUnlinked) {
    CTestScoreSide score;
    CTestMidiNote m1, m2;
    score.SetMidiObject(&m1);
    EXPECT_EQ(score.GetMidiObject(), &m1);
    EXPECT_EQ(m1.GetScoreObject(), &score);
    score.SetMidiObject(&m2);
    EXPECT_EQ(score.GetMidiObject(), &m2);
    EXPECT_EQ(m2.GetScoreObject(), &score);
    EXPECT_EQ(m1.GetScoreObject(), nullptr);
}

TEST(CScoreSyncObjectTest, DestroyingATwinThatWasRelinkedKeepsTheNewLink) {
    CTestScoreSide a, b;
    auto midi = std::make_unique<CTestMidiNote>();
    a.SetMidiObject(midi.get());
    midi->SetScoreObject(&b);  // a is not told and still points at midi
    EXPECT_EQ(b.GetMidiObject(), midi.get());
    CTestMidiNote other;
    a.SetMidiObject(&other);  // a lets go of midi although midi no longer points back
    EXPECT_EQ(a.GetMidiObject(), &other);
    EXPECT_EQ(b.GetMidiObject(), midi.get());
    midi.reset();
    EXPECT_EQ(b.GetMidiObject(), nullptr);
    EXPECT_EQ(a.GetMidiObject(), &other);
}

TEST(CScoreSyncObjectTest, LinkingToNullClearsOnlyTheScoreSide) {
    CTestScoreSide score;
    CTestMidiNote midi;
    score.SetMidiObject(&midi);
    // Only score forgets the link here: midi still answers &score until Unlink clears that pointer
    // and returns the object it held.
    score.SetMidiObject(nullptr);
    EXPECT_EQ(score.GetMidiObject(), nullptr);
    EXPECT_EQ(midi.GetScoreObject(), &score);
    EXPECT_EQ(midi.Unlink(), &score);
    EXPECT_EQ(midi.GetScoreObject(), nullptr);
}

TEST(CScoreSyncObjectTest, DestructorsClearTheLinkOnBothSides) {
    // midi is declared outside the inner block so that it outlives score; the check after the
    // block then shows that score's destructor cleared midi's pointer.
    CTestMidiNote midi;
    {
        CTestScoreSide score;
        midi.SetScoreObject(&score);
        EXPECT_EQ(score.GetMidiObject(), &midi);
    }
    EXPECT_EQ(midi.GetScoreObject(), nullptr);
}

TEST(CScoreSyncObjectTest, TypedGetterYieldsNullForAnotherClass) {
    CTestScoreSide score;
    CTestMidiNote note;
    score.SetMidiObject(&note);
    EXPECT_EQ(dynamic_cast<CTestMidiMeasure*>(score.GetMidiObject()), nullptr);
    EXPECT_EQ(dynamic_cast<CTestMidiNote*>(score.GetMidiObject()), &note);
}

}  // namespace
}  // namespace corv
