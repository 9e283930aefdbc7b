#pragma once
// Which chords of one voice of a measure automatic beaming joins: chords that start in the same beat group of
// the time signature, split at quarters and longer values. Pure functions over plain records, so that the
// grouping is tested by metre without any beam objects; CMeasure::AutoBeamVoices feeds them and hands each
// group to the beam maker it is given.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corv {

// One chord of a voice, in time order.
struct TBeamChord {
    std::int32_t time = 0;  // ticks from the bar's start (the vertical event's time)
    int durationCode = 0;   // note-value code: 4 a quarter, 5 an eighth, higher is shorter
    bool inBeam = false;    // already covered by a beam
};

// Eighths and shorter take beams.
constexpr int kFirstBeamableCode = 5;

// The number of beat units (a whole note over the denominator) one beam group spans for a time signature.
// A denominator of 0 (common and cut time) reads the numerator in its place.
std::int32_t BeamGroupBeatUnits(std::int32_t numerator, std::int32_t denominator);
// The beam group length in ticks; without a time signature one quarter note.
std::int32_t BeamGroupLength(std::int32_t numerator, std::int32_t denominator);
std::int32_t BeamGroupLengthWithoutSignature();

// The chords (indexes into `chords`) each new beam covers, in order, each group of two or more. Chords
// whose times fall in one group of `groupLength` ticks form a run; a quarter or longer value closes the run,
// and a chord already in a beam is passed over without closing it.
std::vector<std::vector<std::size_t>> GroupChordsForBeams(std::span<const TBeamChord> chords, std::int32_t groupLength);

}  // namespace corv
