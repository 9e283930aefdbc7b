#pragma once
// The MIDI twin of an arpeggio (CArpeggioChunk): a note group whose members are the notes of the arpeggio's
// chords that the arpeggio covers, and which plays them spread, from the lowest key up (or from the highest
// down when the arpeggio's style is the arrowed one). Arpeggios chained over several staves play as one:
// only the chain's head (the arpeggio with no twinned arpeggio above it) moves notes, over the members of the
// whole chain, and a change in any of the chain's measures regenerates all of them.
//
// Made by the score-to-MIDI generation (ScoreToMidi.h) and owned by the MIDI model root (CMidi).

#include <cstdint>
#include <vector>

#include "midi/CMidiNoteGroup.h"

namespace corv {

class CArpeggioChunk;

class CMidiArpeggio : public CMidiNoteGroup {
public:
    // The full spread (playback setting 128) takes the chain's shortest note; 64 half of it.
    static constexpr int kFullSpread = 128;

    explicit CMidiArpeggio(std::int32_t id) : CMidiNoteGroup(kArpeggioKind, id) {}

    // The linked score arpeggio; null once it has gone.
    CArpeggioChunk* GetArpeggio() const;
    // Members again from the score: every note of a chord of the arpeggio's vertical event whose staff step
    // the chain's limits cover and which has a MIDI twin.
    void Refill();
    CMidiArpeggio* AsMidiArpeggio() override { return this; }
    void RefillMembers() override { Refill(); }
    // Whether this arpeggio plays its chain: it has a score arpeggio and none above it has a twin.
    bool IsChainHead() const;
    // The members of every arpeggio of the chain, this one's head first.
    std::vector<CMidiNote*> GetChainNotes() const;

    void CollectMeasures(std::vector<CMidiMeasure*>& measures) const override;
    void MarkMeasuresPending() override;
    void OnMeasureChanged(CMidiMeasure* /*measure*/) override { MarkMeasuresPending(); }
    // Spreads the chain's notes when they all start together: spread = setting x shortest duration / 128,
    // divided in equal steps between the distinct keys; each note keeps its end and its notated values.
    void Generate(CMidiMeasure& measure) override;
};

}  // namespace corv
