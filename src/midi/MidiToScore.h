#pragma once
// Building score content from a quantised MIDI model: a score part per MIDI part, a system per MIDI system with
// its time signature, a staff per user track with its name and clefs, and in every measure the notes, chords,
// rests and ties of up to four voices with key signatures and beams.
//
// Units. Inside a MIDI measure every position and every length is counted in 1/512 of a whole note: ticks x 128
// / division, whatever the time signature. For denominators of 1, 2 and 4 that is the same as counting positions
// in 1/R of a beat (R = 512 / d) and lengths in 1/512 of a whole; for 8, 16 and 32 it keeps positions and lengths
// on one scale, so that value splitting can compare them and a beat (512 / d units) is still a power of two.
// A length in these units is also the duration bits of its note value: bit 9 a whole, 8 a half, 7 a quarter,
// and every set bit right below the highest one a dot.

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corv {

class CMeasure;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CNoteChunk;
class COperationRecorder;
class CPart;
class CStaff;
class CSystem;
class IStagedProgress;

// One piece of a value split: a single note value at a position.
struct TValuePiece {
    std::int32_t position = 0;
    std::int32_t length = 0;
    bool operator==(const TValuePiece&) const = default;
};

// The switches of a measure build: the conversion uses all of them, a rebuild after MIDI edits only the first.
struct TMeasureBuildSteps {
    bool buildVoices = true;
    bool reorderVoices = true;
    bool stemsDown = true;
    bool autoBeam = true;
};

// What one conversion carries from measure to measure: the highest voice index notes may take, progress and
// cancelling, the chunks made for each note, and the ties that cross a bar line.
struct TMidiScoreBuild {
    int maxVoiceIndex = 0;
    IStagedProgress* progress = nullptr;
    std::function<bool()> isCancelled;
    std::unordered_map<const CMidiNote*, std::pair<CNoteChunk*, CNoteChunk*>> chunks;  // first and last head
    std::vector<std::pair<CMidiNote*, CMidiNote*>> crossMeasureTies;                   // (note, its continuation)
};

// Units of ticks: ticks x 128 / division, rounded down (0 for a division of 0 or less).
std::int32_t MidiTicksToUnits(std::int32_t ticks, std::int32_t division);
// One unbroken run of 1-bits followed by 0-bits (0 counts as single): one note or rest, dotted or not.
bool IsSingleValue(std::int32_t length);
// Denominator units per beam group for n/d.
int BeamGroupUnits(int numerator, int denominator);

// The single values a note (from `start` for `length` units, beats of 512 / d units) or a rest is written
// in, cut at the split points that lie inside. Pieces shorter than a 128th (4 units) are left out.
std::vector<TValuePiece> SplitNoteValues(std::int32_t start, std::int32_t length, int denominator,
                                         const std::vector<std::int32_t>& splitPoints);
std::vector<TValuePiece> SplitRestValues(std::int32_t start, std::int32_t length,
                                         const std::vector<std::int32_t>& splitPoints);

// The clef a staff takes for a measure whose notes average `average` (0 without notes): in the first measure
// treble from 60 (or without notes), else bass; later, treble from 50 while treble is in force and from 70 while
// bass is, else bass; a later measure without notes keeps the current clef. Percussion staves take the
// percussion clef.
std::int32_t ClefForAverage(double average, bool firstMeasure, std::int32_t currentClef, bool percussion);

// Voices for the notes of a measure (0 .. maxVoiceIndex, -1 when all are busy), and for every measure of a track.
void AssignVoices(CMidiMeasure& measure, std::array<bool, 4>& busy, int maxVoiceIndex);
void AssignTrackVoices(CMidiTrack& track, int maxVoiceIndex);

bool SetMeasureKeyFromMidi(const CMidiMeasure& midiMeasure, CMeasure& scoreMeasure, COperationRecorder* recorder);
bool SetSystemFromMidi(const CMidiSystem& midiSystem, CSystem& system, COperationRecorder* recorder, bool first);

// Hands the properties of the head a rebuilt note replaces on to a new head: the chord's stem length,
// articulations, voice order key and fermata, and the head's kind; the new head takes the played velocity.
void CopyNoteProperties(const CNoteChunk& old, CNoteChunk& head, int velocity, COperationRecorder* recorder);
CNoteChunk* BuildNoteChunks(CMidiNote& note, const CMidiMeasure& midiMeasure, CMeasure& scoreMeasure,
                            COperationRecorder* recorder, std::int32_t transposition,
                            const std::vector<std::int32_t>& splitPoints, TMidiScoreBuild& build);
void BuildVoiceFromMidi(const std::vector<CMidiTrackEvent*>& events, const CMidiMeasure& midiMeasure,
                        CMeasure& scoreMeasure, COperationRecorder* recorder, int voice, std::int32_t transposition,
                        TMidiScoreBuild& build);
CMeasure* BuildMeasureFromMidi(CMidiMeasure& midiMeasure, CMeasure& scoreMeasure, COperationRecorder* recorder,
                               const TMeasureBuildSteps& steps, std::int32_t transposition, TMidiScoreBuild& build);
// Ties the last head of each note to the first head of its continuation in the next measure; a note this build
// made no heads for ties from (or to) the score head it is linked to.
bool TieAcrossMeasures(COperationRecorder* recorder, TMidiScoreBuild& build);
CStaff* BuildStaffFromTrack(CMidiTrack& track, CStaff& staff, COperationRecorder* recorder, TMidiScoreBuild& build);
CPart* BuildScorePartFromMidi(CMidiPart& midiPart, CPart& scorePart, COperationRecorder* recorder,
                              TMidiScoreBuild& build);

}  // namespace corv
