#pragma once
// Quantisation of MIDI note starts and lengths onto grids of ticks, the merge of chords into one voice, and the
// search for triplet runs that straight quantisation leaves alone. Used before a MIDI model is turned into a
// score, by the MIDI editor's snap commands and after a recording.
//
// Every change goes through the recorder when there is one (one undoable MIDI operation each); without one the
// model is changed directly. A grid of 0 or less counts as a grid of one tick, so no remainder is ever taken of
// zero.

#include <cstdint>
#include <vector>

namespace corv {

class CMidi;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class COperationRecorder;

// One entry of a triplet run: a note with its quantised length, or a rest (note null).
struct TTripletEntry {
    CMidiNote* note = nullptr;
    std::int32_t length = 0;
};

// A run of notes that fill whole grid steps in the ratio 2 : 3.
struct TTripletRun {
    std::int32_t start = 0;  // offset in the measure, rests in front included
    std::int32_t total = 0;  // length of all entries
    int actual = 2;          // the ratio the run carries
    int normal = 3;
    std::vector<TTripletEntry> entries;
};

class CMidiQuantizer {
public:
    static constexpr int kShorten = 0;
    static constexpr int kLengthen = 1;
    static constexpr int kJustify = 2;

    CMidiQuantizer() = default;

    int mode = kJustify;
    std::int32_t step = 0;  // tolerance: a value lies on a grid line when its remainder is within (-step, +step)
    bool interpretTuplets = false;
    bool selectedOnly = false;
    COperationRecorder* recorder = nullptr;

    // The value brought onto the grid by the mode: down (shorten), up on any remainder (lengthen), or to the
    // nearest line with a half falling back (justify).
    std::int32_t QuantizeByMode(std::int32_t value, std::int32_t grid) const;
    // The nearest grid line, a half falling back: how starts and note ends are quantised whatever the mode.
    static std::int32_t QuantizeNearest(std::int32_t value, std::int32_t grid);

    // Starts on `onGrid`; note ends (start + length) on `offGrid`.
    bool QuantizeNoteOnOff(CMidiMeasure& measure, std::int32_t onGrid, std::int32_t offGrid) const;
    // Starts on `onGrid`; lengths on `lengthGrid` by the mode.
    bool QuantizeNoteOnDuration(CMidiMeasure& measure, std::int32_t onGrid, std::int32_t lengthGrid) const;
    bool QuantizeTrackNoteOnDuration(CMidiTrack& track, std::int32_t onGrid, std::int32_t lengthGrid) const;
    bool QuantizePartNoteOnOff(CMidiPart& part, std::int32_t onGrid, std::int32_t offGrid) const;
    bool QuantizePartNoteOnDuration(CMidiPart& part, std::int32_t onGrid, std::int32_t lengthGrid) const;
    bool QuantizeMidiNoteOnOff(CMidi& midi, std::int32_t onGrid, std::int32_t offGrid) const;
    bool QuantizeMidiNoteOnDuration(CMidi& midi, std::int32_t onGrid, std::int32_t lengthGrid) const;

    // Notes starting together become one chord: with oneVoice, of one length chosen by the mode (longest,
    // average or shortest); each chord is cut where the next one starts.
    bool MergeChords(CMidiMeasure& measure, bool oneVoice) const;
    bool MergeChordsInPart(CMidiPart& part, bool oneVoice) const;
    bool MergeChordsInMidi(CMidi& midi, bool oneVoice) const;

    // Runs of notes in the ratio actual : normal of the grid (the conversion asks for 2 : 3).
    std::vector<TTripletRun> FindTripletRuns(const CMidiMeasure& measure, int actual, int normal,
                                             std::int32_t grid) const;
    // Takes the notes of the runs out of a quantisation list.
    static void SkipTripletRuns(const std::vector<TTripletRun>& runs, std::vector<CMidiNote*>& notes);

private:
    bool QuantizeMeasure(CMidiMeasure& measure, std::int32_t onGrid, std::int32_t secondGrid, bool byDuration) const;
    bool OnGrid(std::int32_t value, std::int32_t grid) const;
    bool SetNoteLength(CMidiNote& note, std::int32_t length) const;
    bool DeleteNote(CMidiNote& note) const;
};

// numerator × L(value, dots) ÷ denominator, with L the note value's ticks plus half of it per dot (each half
// taken from the previous one). `remainder` receives what the division leaves.
std::int32_t NoteValueTicksWithRatio(const CMidi& midi, int numerator, int denominator, int value, int dots,
                                     std::int32_t* remainder = nullptr);

// Every note that no group (articulation, arpeggio) reshapes and that is no score note's twin is written as it
// plays: its notated length becomes its performed one. A model read from a file carries performed lengths only.
void NotateNotesAsPlayed(CMidi& midi);

// The length of a note's tie chain from the note on to its end (the whole chain for its head).
std::int32_t ChainLengthFrom(const CMidiNote& note);

}  // namespace corv
