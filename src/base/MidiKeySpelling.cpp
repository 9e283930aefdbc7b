// The spelling table: for each pitch class, the written note in each of the fifteen key signatures from seven
// flats to seven sharps. Each entry is a letter followed by its accidental ("bb", "b", "", "#", "##").

#include "base/MidiKeySpelling.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corv {

namespace {

constexpr int kSignatures = 15;
constexpr std::int32_t kMaxKey = 127;

// Rows by pitch class, columns from seven flats (0) over no accidentals (7) to seven sharps (14).
constexpr std::array<std::array<std::string_view, kSignatures>, 12> kSpellings{{
    {"Dbb", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C", "B#", "C", "B#", "B#"},
    {"Db", "Db", "Db", "Db", "Db", "Db", "C#", "Db", "C#", "C#", "C#", "C#", "C#", "C#", "C#"},
    {"Ebb", "D", "Ebb", "D", "D", "D", "D", "D", "D", "D", "D", "D", "D", "C##", "D"},
    {"Eb", "Eb", "Eb", "Eb", "Eb", "Eb", "Eb", "Eb", "D#", "Eb", "D#", "D#", "D#", "D#", "D#"},
    {"Fb", "Fb", "Fb", "E", "Fb", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E"},
    {"F", "F", "F", "F", "F", "F", "F", "F", "F", "F", "E#", "F", "E#", "E#", "E#"},
    {"Gb", "Gb", "Gb", "Gb", "Gb", "F#", "Gb", "F#", "F#", "F#", "F#", "F#", "F#", "F#", "F#"},
    {"G", "Abb", "G", "G", "G", "G", "G", "G", "G", "G", "G", "G", "F##", "G", "F##"},
    {"Ab", "Ab", "Ab", "Ab", "Ab", "Ab", "Ab", "G#", "Ab", "G#", "G#", "G#", "G#", "G#", "G#"},
    {"Bbb", "Bbb", "A", "Bbb", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "G##"},
    {"Bb", "Bb", "Bb", "Bb", "Bb", "Bb", "Bb", "Bb", "Bb", "A#", "Bb", "A#", "A#", "A#", "A#"},
    {"Cb", "Cb", "Cb", "Cb", "B", "Cb", "B", "B", "B", "B", "B", "B", "B", "B", "B"},
}};

constexpr std::uint8_t kFlatKind = 0x20;

std::int32_t StepOfLetter(char letter) {
    constexpr std::string_view kLetters = "CDEFGAB";
    return static_cast<std::int32_t>(kLetters.find(letter));
}

std::uint8_t AccidentalOf(std::string_view suffix) {
    if (suffix == "bb")
        return 0x30;
    if (suffix == "b")
        return 0x20;
    if (suffix == "#")
        return 0x80;
    if (suffix == "##")
        return 0xC0;
    return 0;
}

}  // namespace

TMidiKeySpelling SpellMidiKey(std::int32_t key, std::uint8_t kind, std::int32_t count) {
    key = std::clamp(key, 0, kMaxKey);
    count = std::clamp(count, 0, 7);
    const int column = 7 + (kind == kFlatKind ? -count : count);
    const int pitchClass = key % 12;
    const std::string_view spelling =
        kSpellings[static_cast<std::size_t>(pitchClass)][static_cast<std::size_t>(column)];
    TMidiKeySpelling result;
    result.step = StepOfLetter(spelling.front());
    result.accidental = AccidentalOf(spelling.substr(1));
    result.octave = key / 12;
    // The letter of a B sharp (C flat) belongs to the octave below (above) the key's own.
    if (pitchClass == 0 && result.step == 6)
        --result.octave;
    else if (pitchClass == 11 && result.step == 0)
        ++result.octave;
    return result;
}

}  // namespace corv
