#include "symbols/CVisitingVe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchTestScore.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

using test::kB4;
using test::kF4;
using test::kF5;
using test::TPitchScore;

constexpr std::int32_t kAbove = pitchword::kStaffAbove;
constexpr std::int32_t kBelow = pitchword::kStaffBelow;

std::int32_t OnStaff(std::int32_t ownWord, std::int32_t flag) {
    return pitchword::Make(pitchword::StepOf(ownWord), flag);
}

CNoteChunk* OnlyNote(const CStemChunk* chord) {
    return chord && chord->GetNotes().size() == 1 ? chord->GetNotes().front() : nullptr;
}

// The measure's own record, without the records of its chunks that follow it: the length field (bytes 4 and 5,
// big-endian) counts the whole record.
std::vector<std::uint8_t> MeasureRecord(CMeasure& measure) {
    CDizWriteStream out;
    measure.Save(out, false);
    const auto bytes = out.Bytes();
    const std::size_t length = bytes.size() < 6 ? 0 : (std::size_t{bytes[4]} << 8 | bytes[5]);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))};
}

int CountOfKind(const CMeasure& measure, TKindCode kind) {
    int count = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        count += chunk->GetKind() == kind ? 1 : 0;
    return count;
}

// Two treble staves in two systems: a chord of staff `from` draws a note on the other staff, and a plain note of
// the staff `heard` at `position` sounds what is in force there.
TEST(CVisitingVeTest, CrossStaffAccidentalsJoinTheStaffTheyAreDrawnOn) {
    const struct {
        const char* name;
        int from;                    // staff of the chord with the cross-staff note
        std::int32_t crossing;       // its pitch word, flag included
        int accidental;              // its accidental byte
        std::int32_t crossingKey;    // what the cross-staff note sounds
        int heard;                   // staff of the later plain note
        std::int32_t heardPitch;     // its own-staff pitch word
        std::int32_t heardPosition;  // in the first system (0x1000 is the crossing chord's)
        int heardSystem;
        std::int32_t heardKey;
    } cases[] = {
        {"a sharp drawn on the staff below holds there", 0, OnStaff(kF4, kBelow), 0x80, 66, 1, kF4, 0x2000, 0, 66},
        {"a flat drawn on the staff above holds there", 1, OnStaff(kB4, kAbove), 0x20, 70, 0, kB4, 0x2000, 0, 70},
        {"a natural under a flat key cancels it there", 0, OnStaff(kB4, kBelow), 0x08, 71, 1, kB4, 0x2000, 0, 71},
        {"a cautionary accidental changes nothing", 0, OnStaff(kF4, kBelow), 0x84, 65, 1, kF4, 0x2000, 0, 65},
        {"another octave of the step is not affected", 0, OnStaff(kF4, kBelow), 0x80, 66, 1, kF5, 0x2000, 0, 77},
        {"the owner's own staff is not affected", 0, OnStaff(kF4, kBelow), 0x80, 66, 0, kF4, 0x2000, 0, 65},
        {"a note before the crossing one is not affected", 0, OnStaff(kF4, kBelow), 0x80, 66, 1, kF4, 0x800, 0, 65},
        {"the barline ends it", 0, OnStaff(kF4, kBelow), 0x80, 66, 1, kF4, 0x1000, 1, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score(2, 2);
        score.AddClef(0, CClefChunk::kTreble, 0, 0);
        score.AddClef(0, CClefChunk::kTreble, 0, 1);
        // B flat in both staves, so that a cross-staff natural has something to cancel.
        for (int staff = 0; staff < 2 && c.accidental == 0x08; ++staff) {
            auto* key = new CKeySignatureChunk(score.Next());
            key->AddMeasure(&score.Measure(0, staff));
            key->SetKey(1, CKeySignatureChunk::kFlats, false);
        }
        CNoteChunk* heard = OnlyNote(
            score.AddChord(c.heardSystem, c.heardPosition, {{c.heardPitch, 0}}, CDurationChunk::kQuarter, c.heard));
        CNoteChunk* crossing =
            OnlyNote(score.AddChord(0, 0x1000, {{c.crossing, c.accidental}}, CDurationChunk::kQuarter, c.from));
        ASSERT_NE(heard, nullptr);
        ASSERT_NE(crossing, nullptr);
        EXPECT_EQ(crossing->GetMidiKey(false), c.crossingKey);
        EXPECT_EQ(crossing->GetCachedMidiKey(), c.crossingKey);
        EXPECT_EQ(heard->GetCachedMidiKey(), c.heardKey) << "the visited staff's pass respells its own notes";
        EXPECT_EQ(heard->GetMidiKey(false), c.heardKey);
        EXPECT_EQ(CountOfKind(score.Measure(0, 1 - c.from), kVisitingEventKind), 1);
    }
}

TEST(CVisitingVeTest, ColumnsFollowTheirNotesAndAreNeverSaved) {
    TPitchScore score(2, 2);
    score.AddClef(0, CClefChunk::kTreble, 0, 0);
    score.AddClef(0, CClefChunk::kTreble, 0, 1);
    CNoteChunk* heard = OnlyNote(score.AddChord(0, 0x3000, {{kF4, 0}}, CDurationChunk::kQuarter, 1));
    CStemChunk* chord = score.AddChord(0, 0x1000, {{OnStaff(kF4, kBelow), 0x80}});
    CNoteChunk* crossing = OnlyNote(chord);
    ASSERT_NE(crossing, nullptr);
    auto* event = chord->GetVerticalEvent();
    CMeasure& below = score.Measure(0, 1);

    CVisitingVe* visitor = event->FindVisitingVe(kBelow);
    ASSERT_NE(visitor, nullptr);
    EXPECT_EQ(event->GetVisitingVe(kBelow), visitor) << "asked twice, the same column";
    EXPECT_EQ(event->GetVisitingVe(pitchword::kOwnStaff), nullptr);
    EXPECT_EQ(event->GetVisitingVe(kAbove), nullptr) << "the top staff has no staff above";
    EXPECT_EQ(event->FindVisitingVe(kAbove), nullptr);
    EXPECT_EQ(visitor->GetOwnerEvent(), event);
    EXPECT_EQ(visitor->GetMeasure(), static_cast<IChunkMeasure*>(&below));
    EXPECT_EQ(visitor->GetPosition(), 0x1000);
    EXPECT_EQ(event->GetAccidentalTables(kBelow).Get(crossing->GetStep()), 0) << "before the column";
    EXPECT_EQ(visitor->GetAccidentalsAfter().Get(crossing->GetStep()), 1);
    EXPECT_EQ(heard->GetCachedMidiKey(), 66);

    // The measure's record names its chunks; the column has no record, so the record is the same without it.
    const std::vector<std::uint8_t> withColumn = MeasureRecord(below);
    crossing->SetPitch(kF5, true);
    EXPECT_EQ(event->FindVisitingVe(kBelow), nullptr) << "no note left on the staff below";
    EXPECT_EQ(CountOfKind(below, kVisitingEventKind), 0);
    EXPECT_EQ(heard->GetCachedMidiKey(), 65) << "the staff below forgets the sharp";
    EXPECT_EQ(MeasureRecord(below), withColumn);

    // Back on the staff below, then the event leaves its measure: its column goes with it.
    crossing->SetPitch(OnStaff(kF4, kBelow), true);
    ASSERT_NE(event->FindVisitingVe(kBelow), nullptr);
    EXPECT_EQ(heard->GetCachedMidiKey(), 66);
    event->DetachFromMeasure(*event->GetMeasure(), true, nullptr);
    EXPECT_EQ(CountOfKind(below, kVisitingEventKind), 0);
    below.RecalcPitches();
    EXPECT_EQ(heard->GetCachedMidiKey(), 65);
}

TEST(CVisitingVeTest, AColumnWhoseMeasureGoesFirstLeavesNoDanglingOwnerLink) {
    TPitchScore score(2, 2);
    score.AddClef(0, CClefChunk::kTreble, 0, 0);
    CStemChunk* chord = score.AddChord(0, 0x1000, {{OnStaff(kF4, kBelow), 0x80}});
    CVerticalEventChunk* event = chord->GetVerticalEvent();
    CVisitingVe* visitor = event->FindVisitingVe(kBelow);
    ASSERT_NE(visitor, nullptr);
    visitor->DetachFromMeasure(*visitor->GetMeasure(), true, nullptr);
    EXPECT_EQ(event->FindVisitingVe(kBelow), nullptr);
    // The next pass makes it again.
    score.Measure(0).RecalcPitches();
    EXPECT_NE(event->FindVisitingVe(kBelow), nullptr);
}

TEST(CVisitingVeTest, ANoteDrawnOnAMissingStaffCountsOnItsOwnStaff) {
    // The bottom staff has no staff below: its note drawn there is spelt and sounds from its own clef and bar.
    TPitchScore score(1, 2);
    score.AddClef(0, CClefChunk::kTreble, 0, 1);
    OnlyNote(score.AddChord(0, 0x800, {{kF4, 0x80}}, CDurationChunk::kQuarter, 1));
    CStemChunk* chord = score.AddChord(0, 0x1000, {{OnStaff(kF4, kBelow), 0}}, CDurationChunk::kQuarter, 1);
    CNoteChunk* note = OnlyNote(chord);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(chord->GetVerticalEvent()->FindVisitingVe(kBelow), nullptr);
    EXPECT_EQ(note->GetStep(), 38);
    EXPECT_EQ(note->GetCachedMidiKey(), 66) << "the sharp before it on its own staff holds";
    // A new pitch is spelt again, not left with the step of the old one.
    note->SetPitch(OnStaff(kB4, kBelow), true);
    EXPECT_EQ(note->GetStep(), 41);
    EXPECT_EQ(note->GetCachedMidiKey(), 71);
}

}  // namespace
}  // namespace corv
