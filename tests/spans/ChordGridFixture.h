#pragma once
// A one-staff grid part with real chords (stems with note heads) placed in its bars, for the span families
// that link stems or notes: beams, ties, glissandi and two-note tremolos.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

// Pitch words: `steps` above the bottom line of the own staff, or of the staff below.
constexpr std::int32_t OwnStep(int steps) {
    return 0x88000 + steps;
}
constexpr std::int32_t BelowStep(int steps) {
    return 0x18000 + steps;
}
// Seven steps, a new chord's stem, in staff-position units.
constexpr std::int32_t kStemUp = CStemChunk::kDefaultStemLength;

class CChordGridTest : public testing::Test {
protected:
    void SetUp() override { m_part = MakeGridPart(1, 4); }

    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }
    CStaff& Staff() { return *m_part->GetSystemManager()->GetStaff(0); }
    CMeasure& Bar(int index) { return *Staff().GetMeasure(index); }

    // A chord of one note in a new vertical event of the bar, in voice slot `voice`; `length` is its stored stem
    // length (positive up, negative down).
    CStemChunk* Chord(int bar, std::int32_t position, std::int32_t pitch, std::int32_t length = kStemUp,
                      int code = CDurationChunk::kEighth, int voice = 0) {
        auto* event = new CVerticalEventChunk(NextId());
        event->SetPosition(position);
        event->AttachToMeasure(Bar(bar));
        auto chord = std::make_unique<CStemChunk>(NextId(), code, 0);
        chord->AddNewNote(NextId(), pitch);
        chord->SetStemLength(length);
        int slot = voice;
        EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
        return chord.release();
    }

    std::unique_ptr<CPart> m_part;
};

}  // namespace corv::test
