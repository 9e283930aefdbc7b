#pragma once
// The base of the two kinds of note head, the staff note and the tablature note. A note head never stands
// alone: its chord owns it and supplies its voice, time, duration, grace state and visibility. The head keeps
// what is its own: its velocity, the MIDI key it sounds (cached) and the source-image rectangle it was
// recognised from.
//
// Owned by its chord (a CDurationChunk that holds notes). A note's MIDI twin, once the MIDI model has one,
// attaches through the sync base (CScoreSyncObject) and supplies the key; until then the key is computed.

#include <cstdint>

#include "model/CChunk.h"
#include "model/IMidiScoreNote.h"
#include "model/SourceImageRect.h"

namespace corv {

class CDurationChunk;
class CLongChunkData;
class CMidiNote;
class COperationRecorder;
class CStemChunk;

class CNoteBaseChunk : public CChunk, public IMidiScoreNote {
public:
    static constexpr std::int32_t kDefaultVelocity = 85;
    // Parameter index of the stored velocity.
    static constexpr int kParamVelocity = 3;

    CNoteBaseChunk(TKindCode kind, TObjectId id) : CChunk(kind, id) {}

    // The chord; none while detached.
    virtual CDurationChunk* GetStem() const = 0;
    // Plain store of the chord link, for the chord's own list changes.
    virtual void StoreStem(CDurationChunk* chord) = 0;
    // False when the chord is the note's already; else stores it and has the chord take the note.
    bool SetStem(CDurationChunk* chord);
    // The chord lets go of the note, which deletes itself.
    void DetachAndDelete();
    // Undoable forms (NoteUndoableSetters.cpp). ChangeStemWithUndo moves the note under another chord, keeping its
    // id (the chord editing code knows the same move as SetStemWithUndo); DeleteWithUndo refuses a note that a tie
    // or glissando still links.
    bool ChangeStemWithUndo(COperationRecorder* recorder, CDurationChunk& chord);
    bool SetStemWithUndo(COperationRecorder* recorder, CDurationChunk& chord) {
        return ChangeStemWithUndo(recorder, chord);
    }
    bool DeleteWithUndo(COperationRecorder* recorder);

    // Parameter 3 is the stored velocity in both directions, so that undoing a change restores exactly what
    // was stored whatever dynamic is in force; other indexes read 0 and set nothing.
    virtual std::int32_t GetParam(int index) const;
    virtual void SetParam(int index, std::int32_t value);
    bool SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value);

    // The velocity as stored (a percentage of a dynamic in force, or the MIDI velocity itself).
    std::int32_t GetStoredVelocity() const { return m_velocity; }
    void SetVelocity(std::int32_t stored) { m_velocity = stored; }
    bool SetRawVelocityWithUndo(COperationRecorder* recorder, std::int32_t stored) {
        return SetParamWithUndo(recorder, kParamVelocity, stored);
    }
    // The velocity the note is to sound at. No dynamic mark governs an event's velocity yet, so the sounding
    // velocity is the stored one; it is kept to the MIDI range 0..127, which the record's byte holds.
    bool SetVelocityWithUndo(COperationRecorder* recorder, std::int32_t sounding);
    // The effective velocity: with a dynamic mark in force at the chord's vertical event, the stored value taken
    // as a percentage of the mark's volume; otherwise the stored value.
    std::int32_t GetVelocity() const;

    // The MIDI key the note sounds. Unless ownOnly, a note at the end of a tie sounds the key of the chain's
    // first note.
    virtual std::int32_t GetMidiKey(bool ownOnly) const = 0;
    std::int32_t GetCachedMidiKey() const { return m_midiKey; }
    void RefreshMidiKey() { m_midiKey = GetMidiKey(false); }

    // The note's MIDI twin; none without one.
    CMidiNote* GetMidiNote() const;
    // The note and the notes its ties reach sound the key, each re-spelt where it does not already; a kind of
    // note that cannot take a key answers false.
    virtual bool SetMidiKeyWithUndo(std::int32_t /*key*/, COperationRecorder* /*recorder*/) { return false; }

    // Side 0 the tie that ends at the note, 1 the one that starts there; none where the kind has no ties.
    virtual CLongChunkData* GetTie(int /*side*/) const { return nullptr; }
    virtual CNoteBaseChunk* GetNextTiedNote() const { return nullptr; }
    virtual CNoteBaseChunk* GetPrevTiedNote() const { return nullptr; }
    // A new tie from this note to the target, in one undo step; none where the kind of note cannot be tied.
    // TieWithUndo places the curve by the note's height.
    virtual CLongChunkData* CreateTieWithUndo(COperationRecorder*, CNoteBaseChunk*, bool /*hidden*/, bool /*below*/) {
        return nullptr;
    }
    virtual CLongChunkData* TieWithUndo(COperationRecorder*, CNoteBaseChunk*, bool /*hidden*/) { return nullptr; }
    bool IsGrace() const;

    // Read through the chord: its event's time in the measure (ticks), its note value and dots.
    std::int32_t GetTime() const;
    int GetDurationCode() const;
    int GetDots() const;

    const SourceImageRect& GetSourceImageRect() const { return m_sourceRect; }
    void SetSourceImageRect(const SourceImageRect& rect) { m_sourceRect = rect; }

    // The chord's flags and voice.
    bool IsHighlighted() const override;
    bool IsHidden() const override;
    int GetVoice() const override;
    CScoreObject* GetOwner() const override;

    // What the MIDI note linked to this head reads: the chord's voice and grace state.
    int GetMidiVoice() const override { return GetVoice(); }
    bool IsMidiGrace() const override { return IsGrace(); }

protected:
    void SetCachedMidiKey(std::int32_t key) { m_midiKey = key; }
    SourceImageRect& SourceRect() { return m_sourceRect; }

private:
    std::int32_t m_velocity = kDefaultVelocity;
    std::int32_t m_midiKey = 0;
    SourceImageRect m_sourceRect;
};

}  // namespace corv
