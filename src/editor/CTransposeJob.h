#pragma once
// Transposition of a set of measures: changing the clef of the music while keeping its sound, changing its key
// (moving the notes to the new key or only re-spelling them), or shifting it by a number of semitones. The job
// works in staff positions, as a copyist would: for every note it finds the staff position and accidental that
// give the required pitch under the target clef and key, keeping the accidentals written so far in the measure
// for both sides (CTransposeKeyState). Every change goes through the caller's recorder, so the caller's one undo
// group takes back the whole transposition.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace corv {

class CHitList;
class CLongChunkData;
class CMeasure;
class CNoteChunk;
class COperationRecorder;
class CProgressTask;
class CScore;
class CScoreEditor;
class CGuitarChordChunk;
class CStemChunk;
class CSlurChunkData;

// One side of a transposition inside the current measure: the clef and keys, the interval (target side only)
// and the alteration in force for each diatonic step of ten octaves.
class CTransposeKeyState {
public:
    static constexpr int kOctaves = 10;
    static constexpr int kSteps = 7;
    static constexpr int kClefKinds = 10;

    // The position byte of a note or rest is its pitch word minus this (128 is the bottom line).
    static constexpr std::int32_t kPositionBase = 0x7F80;

    struct TMapped {
        int position = 0;
        std::uint8_t accidental = 0;
    };

    // The diatonic step of a position byte under the state's clef: 0..69 are the steps the table covers.
    int StepAt(int position) const;
    bool InTable(int position) const;
    // The clef-relative pitch of a position with (PitchAt) or without (BasePitchAt) the alteration in force.
    int PitchAt(int position) const;
    int BasePitchAt(int position) const;
    int AlterationAt(int position) const;
    // Outside the table nothing is recorded.
    void SetAlteration(int position, int alteration);

    // Every step takes the alteration of key `key` (fifths, -7..7): +1 where it sharpens, -1 where it flattens.
    void BuildAccidentals(int key);
    // Called on the target state: the semitone and step interval from `source` to this side.
    void ComputeInterval(CTransposeKeyState& source, int direction, int amount);
    // Called on the target state: the position byte and accidental code that sound the source note `interval`
    // higher. Writes the accidentals it sets into both tables; sets the failure flag when no spelling was found
    // within twelve tries.
    TMapped MapPosition(std::uint8_t accidental, int position, CTransposeKeyState& source, int strategy);

    int clef = 1;
    int key = 0;  // used to spell chord symbols
    int semitones = 0;
    int steps = 0;
    int sourceKey = 0;
    int targetKey = 0;
    int type = 0;
    std::array<std::array<std::int8_t, kSteps>, kOctaves> alterations{};
    bool failure = false;
};

// Helpers of the pass, public for the tables that check them.
namespace transpose {
// Semitones and diatonic steps of n fifths (negative n: fifths down).
int FifthsSemitones(int n);
int FifthsSteps(int n);
// The key for chord spelling: above 7 it wraps round the circle of fifths.
int NormalizeKey(int key);
// A key signature after a key change, folded into -7..7 (8 sharps are 4 flats).
int FoldKey(int key);
// Accidental codes as notes store them: 8 natural, 32 flat, 48 double flat, 128 sharp, 192 double sharp.
std::uint8_t AccidentalCode(int alteration);
int AlterationOfCode(std::uint8_t code);
// The key in fifths a measure has in force (negative for flats).
int KeyOfMeasure(const CMeasure& measure);
// A chord symbol's root or bass byte (letter 1 C .. 7 B, sharp and flat bits) `semitones` higher, spelt with
// sharps in a key of 0 or more fifths and with flats otherwise; a byte without a letter stays.
std::uint8_t TransposeChordNote(std::uint8_t note, int semitones, int key);
}  // namespace transpose

class CTransposeJob {
public:
    enum Type { kClef = 0, kKey = 1, kPitch = 2 };
    enum Strategy { kKeepLineSpace = 0, kLinkAccidentalsToKey = 1 };
    enum Direction { kStay = 0, kUp = 1, kDown = -1, kClosest = 2 };

    // Copies the selection's measures; the job is not ready until SetRecorder.
    CTransposeJob(CScoreEditor& editor, const CHitList& selection, int initialKey, int newKey, int voice,
                  bool adjustStems, bool transposeChordSymbols, int type, int strategy, int initialClef,
                  bool moveRests);

    // Clef: amount is the chosen clef kind and direction the octaves. Key: amount is new key - initial key.
    // Pitch: amount is the semitones (-12..12).
    void SetRecorder(COperationRecorder* recorder, int amount, int direction, bool askForChordSymbol);
    // Runs Execute on a progress task (without a display the task runs inline); the pass's result.
    bool Run();
    // The pass; false, changing nothing, when the job is not ready.
    bool Execute(CProgressTask& task);

    // Some note could not be spelt in the target key (it kept its nearest place).
    bool HasFailed() const { return m_target.failure; }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }

private:
    void TransposeMeasure(CMeasure& measure);
    void TransposeChord(CStemChunk& chord, bool adjustStem);
    // A chord symbol: with the Key type its root and bass name the notes the interval higher; in every type its
    // height is mapped as a note's.
    void TransposeChordSymbol(CGuitarChordChunk& symbol);
    void SetKeySignatures(CProgressTask& task);
    bool SetClefs(CProgressTask& task);
    void RepairTies();
    // The slur's start (or end) height follows the notes of the bar that holds that anchor.
    void TransposeSlurEnd(CSlurChunkData& slur, bool start);
    // The ties of the chain that ends at the note curve to the side its new position byte gives.
    void SetTieSides(const CNoteChunk& note, int position);
    // The states a note written on the staff of `flag` (above or below) is spelt with; none where that staff has
    // no pitched clef, or under a clef change that leaves that staff's bar alone, and the note then stays.
    struct TCrossStaffStates;
    TCrossStaffStates* CrossStaffStates(const CStemChunk& chord, std::int32_t flag);

    CScoreEditor& m_editor;
    CScore& m_score;
    std::vector<CMeasure*> m_measures;
    int m_initialKey;
    int m_newKey;
    int m_voice;
    bool m_adjustStems;
    bool m_transposeChordSymbols;
    int m_type;
    int m_strategy;
    int m_initialClef;
    bool m_moveRests;
    COperationRecorder* m_recorder = nullptr;
    int m_amount = 0;
    int m_direction = 0;
    bool m_askForChordSymbol = false;
    bool m_ready = false;

    CTransposeKeyState m_source;
    CTransposeKeyState m_target;
    std::vector<CLongChunkData*> m_ties;
    // The key states of the staves above and below for the notes written there, made on first use in a bar.
    struct TCrossStaffStates {
        CTransposeKeyState source;
        CTransposeKeyState target;
    };
    std::map<std::int32_t, TCrossStaffStates> m_crossStaff;
    std::vector<const CNoteChunk*> m_transposed;
};

}  // namespace corv
