#include "symbols/AccidentalState.h"

#include <gtest/gtest.h>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBottomLine = 0x8000;
constexpr std::int32_t kMiddleLine = 0x8004;
constexpr std::int32_t kF4InTreble = 0x7FFE + 3;  // first space
constexpr std::int32_t kF5InTreble = kF4InTreble + 7;

TEST(AccidentalStateTest, MiddleLineBInTrebleSoundsItsAccidental) {
    CClefChunk treble(1);
    const CAccidentalState none;
    EXPECT_EQ(treble.StaffStepToDiatonic(kMiddleLine), 41);
    const struct {
        std::uint8_t accidental;
        std::int32_t key;
    } cases[] = {
        {0, 71}, {0x84, 71}, {0x80, 72}, {0x81, 72}, {0xC0, 73}, {0x20, 70}, {0x30, 69}, {0x08, 71}, {0x55, 71},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeMidiKey(&treble, kMiddleLine, c.accidental, none, 0), c.key) << int{c.accidental};
    EXPECT_EQ(ComputeMidiKey(&treble, kMiddleLine, 0, none, 1), 83);
    EXPECT_EQ(ComputeMidiKey(&treble, kMiddleLine, 0, none, -1), 59);
}

TEST(AccidentalStateTest, ClefsPlaceMiddleCOnTheirReferenceStep) {
    const struct {
        std::int32_t kind;
        std::int32_t step;
    } cases[] = {
        {CClefChunk::kTreble, 0x7FFE},
        {CClefChunk::kBass, 0x800A},
        {CClefChunk::kAlto, 0x8004},
        {CClefChunk::kTenor, 0x8006},
        {CClefChunk::kTrebleOctaveDown, 0x8005},
        {0, 0x7FFE},   // outside the table: treble
        {99, 0x7FFE},  // likewise
    };
    for (const auto& c : cases) {
        CClefChunk clef(1);
        clef.SetClefKind(c.kind);
        EXPECT_EQ(clef.DiatonicToStaffStep(0, 5), c.step) << c.kind;
        EXPECT_EQ(clef.StaffStepToDiatonic(c.step), CClefChunk::kMiddleC) << c.kind;
        EXPECT_EQ(ComputeMidiKey(&clef, c.step, 0, CAccidentalState(), 0), 60) << c.kind;
    }
    CClefChunk octaveUp(1);
    octaveUp.SetClefKind(CClefChunk::kTrebleOctaveUp);
    EXPECT_EQ(octaveUp.StaffStepToDiatonic(0x7FFE), 42);
    // A negative step in the octave wraps to B of the same octave.
    CClefChunk treble(1);
    EXPECT_EQ(treble.DiatonicToStaffStep(-1, 5), 0x7FFE + 6);
}

TEST(AccidentalStateTest, PercussionTablatureAndMissingClefsMapNoScale) {
    CClefChunk percussion(1);
    percussion.SetClefKind(CClefChunk::kPercussion);
    CClefChunk tablature(2);
    tablature.SetClefKind(CClefChunk::kTablature);
    const CAccidentalState none;
    EXPECT_EQ(ComputeMidiKey(&percussion, kMiddleLine, 0, none, 0), 0);
    EXPECT_EQ(ComputeMidiKey(&tablature, kMiddleLine, 0, none, 0), 0);
    EXPECT_EQ(ComputeMidiKey(nullptr, 0x88040, 0, none, 0), 0x8040);
    // Far below the staff the diatonic index is negative; far above the key stops at 127.
    CClefChunk treble(3);
    EXPECT_EQ(ComputeMidiKey(&treble, 0x7FFE - 40, 0, none, 0), 0);
    EXPECT_EQ(ComputeMidiKey(&treble, 0xFFFF, 0, none, 0), 127);
}

TEST(AccidentalStateTest, AnAccidentalHoldsForItsOctaveUntilTheBarline) {
    CClefChunk treble(1);
    auto part = test::MakeGridPart(1, 2);
    CStaff& staff = *part->GetSystemManager()->GetStaff(0);
    CMeasure& first = *staff.GetMeasure(0);
    CMeasure& second = *staff.GetMeasure(1);

    CAccidentalState state = first.BuildAccidentalState();
    const std::int32_t f4 = treble.StaffStepToDiatonic(kF4InTreble);
    EXPECT_EQ(ComputeMidiKey(&treble, kF4InTreble, CAccidentalState::kSharp, state, 0), 66);
    state.ApplyAccidental(f4, CAccidentalState::kSharp);
    EXPECT_EQ(ComputeMidiKey(&treble, kF4InTreble, 0, state, 0), 66);
    EXPECT_EQ(ComputeMidiKey(&treble, kF5InTreble, 0, state, 0), 77);
    state.ApplyAccidental(f4, CAccidentalState::kNatural);
    EXPECT_EQ(ComputeMidiKey(&treble, kF4InTreble, 0, state, 0), 65);
    state.ApplyAccidental(f4, CAccidentalState::kSharp);

    // The next bar starts from its key again.
    EXPECT_EQ(ComputeMidiKey(&treble, kF4InTreble, 0, second.BuildAccidentalState(), 0), 65);
    auto* key = new CKeySignatureChunk(part->GetSystemManager()->NewId());
    key->SetKey(1, CKeySignatureChunk::kSharps, false);
    key->AddMeasure(&second);
    const CAccidentalState keyed = second.BuildAccidentalState();
    EXPECT_EQ(ComputeMidiKey(&treble, kF4InTreble, 0, keyed, 0), 66);
    EXPECT_EQ(ComputeMidiKey(&treble, kF5InTreble, 0, keyed, 0), 78);
    EXPECT_EQ(ComputeMidiKey(&treble, kBottomLine, 0, keyed, 0), 64);  // E stays natural
}

TEST(AccidentalStateTest, KeysSeedEveryOctaveInTheirOrder) {
    const struct {
        std::int32_t count;
        std::uint8_t kind;
        std::array<std::int32_t, 7> steps;  // C D E F G A B
    } cases[] = {
        {2, CKeySignatureChunk::kSharps, {1, 0, 0, 1, 0, 0, 0}},
        {3, CKeySignatureChunk::kFlats, {0, 0, -1, 0, 0, -1, -1}},
        {7, CKeySignatureChunk::kSharps, {1, 1, 1, 1, 1, 1, 1}},
        {200, CKeySignatureChunk::kFlats, {-1, -1, -1, -1, -1, -1, -1}},  // clamped to seven
        {-3, CKeySignatureChunk::kSharps, {0, 0, 0, 0, 0, 0, 0}},
        {3, 0x11, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CAccidentalState state;
        state.ApplyKey(c.count, c.kind);
        for (int octave : {0, 5, 10}) {
            for (int step = 0; step < 7; ++step)
                EXPECT_EQ(state.Get(step, octave), c.steps[static_cast<std::size_t>(step)]) << c.count << " " << step;
        }
    }
}

TEST(AccidentalStateTest, IndexesOutsideTheTableAreIgnoredOrWrapped) {
    CAccidentalState state;
    state.Set(-1, 2);
    state.Set(77, 2);
    state.Set(1000000, 2);
    EXPECT_EQ(state, CAccidentalState());
    EXPECT_EQ(state.Get(-5), 0);
    EXPECT_EQ(state.Get(77), 0);
    // Step -1 is B of the octave below; octave -1 is octave 10.
    state.Set(-1, 5, 1);
    EXPECT_EQ(state.Get(6, 5), 1);
    state.Set(0, -1, -2);
    EXPECT_EQ(state.Get(70), -2);
}

// States share their tables until one changes: a change, and a key seeded into a state, must reach only the
// state that made it, never a copy, a state seeded from the same key, or the key's next state.
TEST(AccidentalStateTest, AChangeReachesOnlyTheStateThatMadeIt) {
    CAccidentalState keyed;
    keyed.ApplyKey(2, CKeySignatureChunk::kSharps);
    CAccidentalState copy = keyed;
    copy.Set(3, 4, 0);   // F4 natural
    copy.Set(2, 4, -1);  // E4 flat
    EXPECT_EQ(keyed.Get(3, 4), 1);
    EXPECT_EQ(keyed.Get(2, 4), 0);
    EXPECT_EQ(copy.Get(3, 4), 0);
    EXPECT_EQ(copy.Get(3, 5), 1) << "another octave keeps the key";
    CAccidentalState again;
    again.ApplyKey(2, CKeySignatureChunk::kSharps);
    EXPECT_EQ(again, keyed) << "the key's shared table was written through a state";
    EXPECT_NE(copy, keyed);

    // A copy of a copy, changed in turn, leaves its source alone; the source's own later change likewise.
    CAccidentalState second = copy;
    second.Set(2, 4, 1);
    copy.Set(0, 4, 2);
    EXPECT_EQ(copy.Get(2, 4), -1);
    EXPECT_EQ(second.Get(2, 4), 1);
    EXPECT_EQ(second.Get(0, 4), 1);

    // A key over a state with alterations of its own adds to them; the key's table stays as it was.
    CAccidentalState flats = copy;
    flats.ApplyKey(1, CKeySignatureChunk::kFlats);
    EXPECT_EQ(flats.Get(6, 4), -1);
    EXPECT_EQ(flats.Get(2, 4), -1);
    EXPECT_EQ(copy.Get(6, 4), 0);
    CAccidentalState plainFlat;
    plainFlat.ApplyKey(1, CKeySignatureChunk::kFlats);
    for (int diatonic = 0; diatonic < CAccidentalState::kSize; ++diatonic)
        EXPECT_EQ(plainFlat.Get(diatonic), diatonic % 7 == 6 ? -1 : 0) << diatonic;

    // Equality is by alterations, however each state came by them: setting back what the key gave, or
    // cancelling every alteration, makes a state equal to one that never changed.
    CAccidentalState built;
    for (int octave = 0; octave < CAccidentalState::kOctaves; ++octave) {
        built.Set(3, octave, 1);
        built.Set(0, octave, 1);
    }
    EXPECT_EQ(built, keyed);
    CAccidentalState cancelled;
    cancelled.Set(40, 1);
    cancelled.Set(40, 0);
    EXPECT_EQ(cancelled, CAccidentalState());
    keyed.Clear();
    EXPECT_EQ(keyed, CAccidentalState());
    EXPECT_EQ(again.Get(3, 4), 1);
}

TEST(AccidentalStateTest, AlterationsAreKeptToASignedByte) {
    const struct {
        std::int32_t set;
        std::int32_t read;
    } cases[] = {
        {-2, -2}, {2, 2}, {0, 0}, {127, 127}, {128, 127}, {-128, -128}, {-129, -128}, {1 << 30, 127}, {INT32_MIN, -128},
    };
    for (const auto& c : cases) {
        CAccidentalState state;
        state.ApplyKey(1, CKeySignatureChunk::kSharps);
        state.Set(3, 4, c.set);
        EXPECT_EQ(state.Get(3, 4), c.read) << c.set;
        EXPECT_EQ(state.Get(3, 5), 1) << c.set;
    }
}

}  // namespace
}  // namespace corv
