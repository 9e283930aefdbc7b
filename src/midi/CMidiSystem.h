#pragma once
// One column of a MIDI part: a run of one or more bars that share one time signature, with one measure slot
// per track of the part. Its start tick, bar length and bar count place every event of its measures in time,
// so the system is where ticks, bars, beats and score time are converted. Built from a score, a system is the
// twin of one CSystem (a multi-measure rest becomes one system of several bars).
//
// The part owns its systems and chains them in time order; the measures in the slots belong to their tracks.

#include <cstdint>
#include <vector>

#include "midi/CMidiObject.h"
#include "midi/ILinkedItem.h"
#include "model/IMidiSystemClock.h"

namespace corv {

class CMidi;
class CMidiMeasure;
class CMidiMetaKeySignature;
class CMidiPart;
class COperationRecorder;
class CMidiTrack;
class CMidiTrackEvent;

// A time signature as the MIDI time-signature event carries it.
struct TMidiTimeSignature {
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::int32_t clocksPerClick = 120;
    std::int32_t thirtySecondsPerQuarter = 8;
    bool operator==(const TMidiTimeSignature&) const = default;
};

class CMidiSystem : public CMidiObject, public ILinkedItem, public IMidiSystemClock {
public:
    // Score units of a whole note.
    static constexpr std::int64_t kScoreUnitsPerWhole = 0x2A000;
    // Denominators from 256 on would leave a beat shorter than a tick at any division worth having.
    static constexpr std::int32_t kMaxDenominator = 128;

    // 4/4, one bar, start 0, one empty slot per track of the part.
    CMidiSystem(std::int32_t id, CMidiPart* part);

    CMidiPart* GetPart() const { return m_part; }
    CMidi* GetMidi() const;
    // Its part at the part level.
    IMidiPathObject* GetPathOwner(int level) const override;
    CMidiSystem* GetNext() const;
    CMidiSystem* GetPrevious() const;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    // Measure slots, one per track of the part; a slot may be empty.
    int GetMeasureCountOfTracks() const { return static_cast<int>(m_measures.size()); }
    CMidiMeasure* GetMeasure(int slot) const;
    CMidiMeasure* GetMeasureForTrack(const CMidiTrack* track) const;
    CMidiMeasure* GetFirstMeasure() const;
    int IndexOfMeasure(const CMidiMeasure* measure) const;
    CMidiMeasure* FindMeasureById(std::int32_t id) const;
    void SetMeasureSlot(int slot, CMidiMeasure* measure);
    void InsertMeasureSlot(int slot);
    void RemoveMeasureSlot(int slot);
    // Every event of this system's first measure moves (not copied) to the other system's first measure.
    void MoveConductorEventsTo(CMidiSystem& other);

    // Time and length, in ticks of the model's division. Every length is at least one tick.
    std::int32_t GetStartTick() const override { return m_startTick; }
    std::int32_t GetDivision() const;
    std::int32_t GetTicksPerMeasure() const;
    std::int32_t GetNominalTicksPerMeasure() const;
    std::int32_t GetLength() const;
    std::int32_t GetLengthAtDivision(std::int32_t division) const;
    std::int32_t GetEndTime() const;
    // 0 without part or model.
    std::int32_t GetTicksPerBeat() const;
    std::int32_t TicksToBeats(std::int32_t ticks, std::int32_t& remainder) const;
    // Score units (0x2A000 a whole note) to ticks and back, both truncating, in 64-bit arithmetic; the results
    // are clamped to the 32-bit range.
    std::int32_t ScoreTimeToTicks(std::int64_t scoreTime) const override;
    std::int64_t TicksToScoreTime(std::int32_t ticks) const;

    // A duration from the system's start as whole system lengths, beats and ticks, following systems with the
    // same signature and converting the rest in the first system with another one.
    void SplitDuration(std::int32_t start, std::int32_t duration, std::int32_t& bars, std::int32_t& beats,
                       std::int32_t& ticks) const;
    // The inverse of SplitDuration. Bars beyond the last system go on with the last system's length.
    std::int32_t PositionToDuration(std::int32_t start, std::int32_t bars, std::int32_t beats,
                                    std::int32_t ticks) const;

    const TMidiTimeSignature& GetTimeSignature() const { return m_signature; }
    std::int32_t GetNumerator() const { return m_signature.numerator; }
    std::int32_t GetDenominator() const { return m_signature.denominator; }
    // Whether the signature gives a bar and a beat of at least one tick at the division; numerators from 1
    // and denominators from 1 to kMaxDenominator only.
    static bool IsValidTimeSignature(const TMidiTimeSignature& signature, std::int32_t division);
    // Stores the signature here and in every following system up to the first with a time-signature event of
    // its own, recomputes the starts and shows the change as an event at the start of the first measure.
    // Refuses (false, nothing changes) a signature IsValidTimeSignature refuses.
    bool SetTimeSignature(const TMidiTimeSignature& signature);
    // Stores the signature in this system alone, as an undo gives back what a system held; the caller
    // recomputes the starts.
    void RestoreTimeSignature(const TMidiTimeSignature& signature) { m_signature = signature; }
    // The first time-signature event of the first measure.
    CMidiTrackEvent* GetTimeSignatureEvent() const;

    // Key signatures, kept per track: the key-signature event in force for the track at the end of this
    // system, else the first one in this system's measure of the track; null when there is none or no measure.
    CMidiMetaKeySignature* GetKeySignature(int trackIndex) const;
    // Puts the key (sharps positive, flats negative) and mode in force for the track from this system on: an
    // own event that the previous system makes redundant is deleted, an own event is changed, and otherwise a
    // new event goes to offset 0 of this system's measure of the track (none without a measure).
    void SetKeySignature(int trackIndex, int key, int mode);
    // Removes and deletes the track's key-signature event in force when it stands in this system.
    void RemoveKeySignature(int trackIndex);
    // CMidiMeasure::SetKeySignatureWithUndo on every measure of the system.
    bool SetKeySignatureWithUndo(COperationRecorder* recorder, int key, int mode);
    // The signature as an undoable change: through the score system when the system has one, else as a change
    // of this system carried on to the following ones. Answers the system's time-signature event afterwards
    // (the current one unchanged when it already reads the signature); null when refused, and when the system
    // takes the signature of the one before it and so needs no event of its own.
    CMidiTrackEvent* SetTimeSignatureWithUndo(COperationRecorder* recorder, const TMidiTimeSignature& signature);
    // The same keeping the clocks per click and 32nds per quarter.
    CMidiTrackEvent* ChangeTimeSignatureWithUndo(COperationRecorder* recorder, std::int32_t numerator,
                                                 std::int32_t denominator);
    // A new system at the index, with undo: for a score-linked part a bar of the score (whose twin is
    // answered), else a system of the meter of the one before it with an empty measure in every track, in an
    // edit named "Add midi system". Null when refused.
    static CMidiSystem* AddSystemWithUndo(COperationRecorder* recorder, CMidiPart& part, int index);

    // Whether a measure of the system holds a copy-marked event; with outputs, the lowest and highest track
    // slot above 0 whose measure holds one (both 0 when only the conductor track's does), else the search
    // stops at the first hit.
    bool FindCopyMarkedTracks(int* first, int* last) const;

    std::int32_t GetMeasureCount() const { return m_measureCount; }
    // Counts below 1 store 1.
    void SetMeasureCount(std::int32_t count);
    bool IsLockedToTimeSignature() const { return m_lockToTimeSignature; }
    void SetLockToTimeSignature(bool lock);
    // Start ticks from this system to the end of the chain.
    void RecomputeStarts();
    void MarkAllPending();

private:
    bool HasSameSignature(const CMidiSystem& other) const { return m_signature == other.m_signature; }
    std::int64_t DurationOfBars(std::int64_t bars, std::int32_t beats, std::int32_t ticks) const;

    CMidiPart* m_part = nullptr;
    std::vector<CMidiMeasure*> m_measures;  // not owned; slot i is track i's
    std::int32_t m_startTick = 0;
    TMidiTimeSignature m_signature;
    std::int32_t m_measureCount = 1;
    bool m_lockToTimeSignature = true;
    int m_index = -1;
};

}  // namespace corv
