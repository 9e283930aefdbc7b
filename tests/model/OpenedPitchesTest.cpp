// Pitches are not worked out from the file alone: an opened score walks its staves' clefs, keys and accidentals
// again. Notes drawn on the staff above or below carry their accidentals into that staff's walk, so the walk of
// one staff reads the staves beside it; the opened score must still spell and sound every note as the saved one.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ReopenedScore.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv::test {
namespace {

constexpr int kQuarter = 4;
constexpr std::uint8_t kSharp = 0x80;
constexpr std::uint8_t kFlat = 0x20;
constexpr std::uint8_t kNatural = 0x08;

std::int32_t Drawn(std::int32_t ownWord, std::int32_t flag) {
    return pitchword::Make(pitchword::StepOf(ownWord), flag);
}

// A chord of one note drawn with an accidental.
void Note(CScoreBuilder& b, int staff, int bar, std::int32_t position, std::int32_t pitch, std::uint8_t accidental) {
    CStemChunk& chord = b.Chord(staff, bar, position, kQuarter, {pitch});
    chord.GetNotes().front()->SetAccidental(accidental);
}

// Every note's step, accidental and key, bar by bar, with the number of cross-staff columns each bar holds.
std::string PitchesOf(const CPart& part) {
    std::string text;
    const CSystemManager& manager = *part.GetSystemManager();
    for (int s = 0; s < manager.GetSystemCount(); ++s) {
        for (const CMeasure* measure : manager.GetSystem(s)->GetMeasures()) {
            int columns = 0;
            text += "bar";
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                columns += chunk->GetKind() == kVisitingEventKind ? 1 : 0;
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
                    for (const CNoteChunk* note : chord ? chord->GetNotes() : std::vector<CNoteChunk*>())
                        text += " " + std::to_string(note->GetStep()) + "/" + std::to_string(note->GetAccidental()) +
                                "/" + std::to_string(note->GetCachedMidiKey());
                }
            }
            text += " columns " + std::to_string(columns) + "\n";
        }
    }
    return text;
}

TEST(OpenedPitchesTest, AnOpenedScoreSpellsCrossStaffNotesAsTheSavedOne) {
    // Three staves in three systems. The middle staff draws notes on both staves beside it; the staves above and
    // below draw on the middle one; a clef and a key change on the way.
    CScoreBuilder b;
    b.AddPart(3, 3);
    constexpr std::int32_t kAbove = pitchword::kStaffAbove;
    constexpr std::int32_t kBelow = pitchword::kStaffBelow;
    Note(b, 1, 0, 0x1000, Drawn(kF4, kBelow), kSharp);
    Note(b, 1, 0, 0x1800, Drawn(kB4, kAbove), kFlat);
    Note(b, 2, 0, 0x3000, kF4, 0);
    Note(b, 0, 0, 0x3000, kB4, 0);
    Note(b, 1, 0, 0x3000, kF4, 0);

    b.Clef(2, 1, CClefChunk::kBass);
    for (int staff = 0; staff < 3; ++staff)
        b.Key(staff, 1, 1, kFlat);
    Note(b, 0, 1, 0x1000, Drawn(kB4, kBelow), kNatural);
    Note(b, 1, 1, 0x2000, kB4, 0);
    Note(b, 2, 1, 0x1000, Drawn(kC5, kAbove), kSharp);
    Note(b, 1, 1, 0x3000, kC5, 0);
    Note(b, 2, 1, 0x3000, kD4, 0);

    Note(b, 1, 2, 0x1000, Drawn(kE4, kBelow), kFlat);
    Note(b, 2, 2, 0x2000, kE4, 0);
    Note(b, 1, 2, 0x2000, Drawn(kD5, kAbove), kSharp);
    Note(b, 0, 2, 0x3000, kD5, 0);
    b.Finish();
    const std::string saved = PitchesOf(b.Part());
    // The crossing accidentals hold on the staves they are drawn on: the later plain F4 below sounds F sharp,
    // the plain B4 above B flat, and the middle staff's B4 under the natural drawn from above B natural.
    const CStemChunk* heardBelow = dynamic_cast<const CStemChunk*>(b.Event(2, 0, 0x3000).GetVoiceChunk(0));
    const CStemChunk* heardAbove = dynamic_cast<const CStemChunk*>(b.Event(0, 0, 0x3000).GetVoiceChunk(0));
    const CStemChunk* cancelled = dynamic_cast<const CStemChunk*>(b.Event(1, 1, 0x2000).GetVoiceChunk(0));
    ASSERT_TRUE(heardBelow && heardAbove && cancelled);
    EXPECT_EQ(heardBelow->GetNotes().front()->GetCachedMidiKey(), 66);
    EXPECT_EQ(heardAbove->GetNotes().front()->GetCachedMidiKey(), 70);
    EXPECT_EQ(cancelled->GetNotes().front()->GetCachedMidiKey(), 71);

    CReopenedScore opened(b.Score());
    ASSERT_EQ(opened.Status(), ScoreLoadStatus::Loaded);
    EXPECT_EQ(PitchesOf(dynamic_cast<const CPart&>(opened.Score().GetPart(0)->GetPartObject())), saved);
}

}  // namespace
}  // namespace corv::test
