#pragma once
// Spelling a MIDI key as a written note in a key signature: which letter (step), octave and accidental a key
// is written with where the signature has `count` sharps or flats. The score sets a note's pitch from a key
// through it, and the MIDI import spells its notes with it.

#include <cstdint>

namespace corv {

struct TMidiKeySpelling {
    std::int32_t step = 0;        // 0 = C .. 6 = B
    std::int32_t octave = 0;      // diatonic octave: middle C (key 60) is step 0 of octave 5
    std::uint8_t accidental = 0;  // 0x30 double flat, 0x20 flat, 0 none, 0x80 sharp, 0xC0 double sharp
};

// `kind` is the key signature's accidental kind (0x20 flats, anything else sharps); `count` is clamped to 0..7.
// A key outside 0..127 is clamped into it. The octave is the one the written note sounds in: a B sharp for a
// C is written an octave lower, a C flat for a B an octave higher.
TMidiKeySpelling SpellMidiKey(std::int32_t key, std::uint8_t kind, std::int32_t count);

}  // namespace corv
