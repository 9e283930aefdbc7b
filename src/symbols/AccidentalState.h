#pragma once
// The alterations in force in one staff's measure: one signed semitone count (-2..+2) per diatonic step of
// eleven octaves, index step + 7 x octave (step 0 = C .. 6 = B). Seeded from the key signature, changed by
// each written accidental in the order the notes stand, and rebuilt for every measure, so an accidental holds
// for its step and octave until the barline.
//
// Every time column keeps the state before and after it, and most of those are equal to a neighbour's or to
// their key's, so a state is a small handle on a shared table of bytes: copying it copies the handle, and the
// first change to a table that another state also holds copies the table (copy on write). A state whose every
// alteration is 0 holds no table; a key applied to such a state points at the one table kept for that key,
// which is shared by every state of that key and never written in place.

#include <array>
#include <cstdint>
#include <memory>

namespace corv {

class CAccidentalState {
public:
    static constexpr int kSteps = 7;
    static constexpr int kOctaves = 11;
    static constexpr int kSize = kSteps * kOctaves;
    // Accidental bytes of a note: 0x04 marks a cautionary accidental; the two low bits are its drawing style.
    static constexpr std::uint8_t kNatural = 0x08;
    static constexpr std::uint8_t kFlat = 0x20;
    static constexpr std::uint8_t kDoubleFlat = 0x30;
    static constexpr std::uint8_t kSharp = 0x80;
    static constexpr std::uint8_t kDoubleSharp = 0xC0;
    static constexpr std::uint8_t kCautionary = 0x04;
    static constexpr std::uint8_t kStyleBits = 0x03;

    // A diatonic index outside 0..76 reads 0 and is never stored. An alteration is kept to -128..127 (keys and
    // written accidentals give -2..+2); a Set that changes nothing copies nothing.
    std::int32_t Get(std::int32_t diatonic) const;
    void Set(std::int32_t diatonic, std::int32_t alteration);
    // The table by step and octave, both taken modulo their ranges (Euclidean, so -1 is B and octave 10).
    std::int32_t Get(std::int32_t step, std::int32_t octave) const;
    void Set(std::int32_t step, std::int32_t octave, std::int32_t alteration);
    void Clear() { m_table.reset(); }
    // Seeds every octave with a key of `count` (clamped to 0..7) sharps (kind 0x80) or flats (0x20).
    void ApplyKey(std::int32_t count, std::uint8_t kind);
    // A written accidental (cautionary or not) sets the step's alteration; no accidental changes nothing.
    void ApplyAccidental(std::int32_t diatonic, std::uint8_t accidental);
    // Semitones of an accidental byte, cautionary and style bits aside: 0x20 -1, 0x30 -2, 0x80 +1, 0xC0 +2,
    // anything else 0.
    static std::int32_t AlterationOf(std::uint8_t accidental);

    // Two states are equal when every alteration is, whether or not they share a table.
    bool operator==(const CAccidentalState& other) const;

private:
    using TTable = std::array<std::int8_t, kSize>;
    // The table to write into, this state's own: made (all 0) when the state holds none, copied when another
    // state holds it too.
    TTable& OwnTable();

    // Null while every alteration is 0.
    std::shared_ptr<TTable> m_table;
};

class CClefChunk;

// The MIDI key of a note on staff step `staffStep` (0x8000 the bottom line) under `clef`: without a clef the
// step bits themselves; the percussion and tablature clefs map no pitches (0); below diatonic index 0 the key is 0.
// A written accidental (its cautionary form sounds the state) replaces the alteration in force; octaveShift
// counts octave lines over the note. Computed keys are kept to 0..127.
std::int32_t ComputeMidiKey(const CClefChunk* clef, std::int32_t staffStep, std::uint8_t accidental,
                            const CAccidentalState& state, std::int32_t octaveShift);
// The key of a diatonic index (middle C 35) altered by `alteration` semitones under `octaveShift` octave lines;
// kept to 0..127.
std::int32_t MidiKeyOfDiatonic(std::int32_t diatonic, std::int32_t alteration, std::int32_t octaveShift);

}  // namespace corv
