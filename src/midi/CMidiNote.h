#pragma once
// The MIDI model's note: a channel event with status 0x90 that yields a note-on and, through its end event, a
// note-off. Notes joined by ties form a chain that shares one end event, owned by the last note of the chain,
// so only the end of the chain closes the sound. A note built from the score is linked to its score note and
// takes its voice from it.

#include <cstdint>
#include <vector>

#include "midi/CMidiDurationEvent.h"
#include "model/IMidiNoteTwin.h"

namespace corv {

class CMidiNoteGroup;

class CMidiNote : public CMidiDurationEvent, public IMidiNoteTwin {
public:
    static constexpr int kMaxKey = 127;
    static constexpr int kMaxVelocity = 127;
    CMidiNote* AsMidiNote() override { return this; }

    // Everything 0, voice -1; status 0x90, or 0x80 for a note-off read from a file.
    CMidiNote(std::int32_t id, int status);
    // A copy of another note's key, velocities, offsets, performed duration and voice (no links, no
    // instrument, notated duration 0), for continuations and the notes groups add.
    CMidiNote(std::int32_t id, const CMidiNote& other);
    // A note-on with all four velocities and both offsets and durations alike; the key is kept as given.
    CMidiNote(std::int32_t id, int key, int velocity, std::int32_t offset, std::int32_t duration);
    ~CMidiNote() override;

    int GetKey() const { return m_key; }
    void SetKey(int key);
    int GetVelocity() const { return m_playedVelocity; }
    int GetWrittenVelocity() const { return m_writtenVelocity; }
    int GetOffVelocity() const { return m_playedOffVelocity; }
    int GetWrittenOffVelocity() const { return m_writtenOffVelocity; }
    void SetVelocities(int played, int written);
    // The performed velocity alone, clamped to 0..127; along the tie chain from this note when asked.
    void SetPlayedVelocity(int velocity, bool alongTieChain);
    // Takes the other note's key, velocities, offsets, performed duration and voice (not its links), as a note
    // a group reuses for another pass.
    void CopyFrom(const CMidiNote& other);
    void SetOffVelocities(int played, int written);

    std::uint32_t GetStatus(int index) const override;
    std::uint32_t GetMessage(int index) const override;
    // A zero-length note standing exactly at the end of its measure takes no part; in the notated mode grace
    // notes take none either.
    bool IsIncluded(int mode) const override;
    // Key and velocity after the status; a note-on of velocity 0 turns into a note-off.
    bool ReadDataBytes(CMidiFileBuffer& reader) override;
    // The note-on and, through the end event, the note-off: the key moved by the instrument's transposition,
    // the written velocities in the notated mode and the played ones otherwise.
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    bool WriteEndToFile(CMidiFileBuffer& buffer, int mode) const override;

    // Applies the instrument to every note of the tie chain.
    void SetInstrument(CMidiInstrument* instrument) override;
    // A new note in the measure at the offset (ticks from the start of its system) with the instrument, the
    // duration (a note crossing barlines becomes a tie chain), key and velocity, undoable; null when none was
    // made.
    static CMidiNote* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, CMidiInstrument* instrument,
                                     std::int32_t offset, std::int32_t duration, int key, int velocity);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    // Undoable value edits (MidiNoteEdits.cpp). The key and the played velocity, clamped to 0..127: a note
    // twinned with a score note changes the score note's pitch and the velocity of every score note of its tie
    // chain; any other note records the change along its chain. The chain's performed length, and the start
    // tick with that length, append the systems a longer chain needs first; refused for a score note's twin.
    bool SetKeyAndVelocityWithUndo(COperationRecorder* recorder, int key, int velocity);
    bool SetKeyWithUndo(COperationRecorder* recorder, int key);
    bool SetVelocityWithUndo(COperationRecorder* recorder, int velocity);
    bool SetChainDurationWithUndo(COperationRecorder* recorder, std::int32_t duration);
    bool SetTimeAndDurationWithUndo(COperationRecorder* recorder, std::int32_t tick, std::int32_t duration);
    // A new note of this one's instrument, key, played velocity and voice at the offset of the measure (ticks
    // from its system's start) with the duration, undoable; null when none was made.
    CMidiNote* InsertCopyWithDuration(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                      std::int32_t duration) const;
    // The same id, status, key, velocities, offsets, durations, voice and instrument; no links or groups (the
    // undo of a deletion puts the note back as it was).
    CMidiTrackEvent* Clone() const override;

    // Tie links, kept mutual; every note whose links change keeps the chain's one end event in place. A link
    // that would close the chain into a ring is refused.
    CMidiNote* GetTiePrevious() const { return m_tiePrevious; }
    CMidiNote* GetTieNext() const { return m_tieNext; }
    void SetTiePrevious(CMidiNote* note);
    void SetTieNext(CMidiNote* note);
    CMidiNote* GetTieHead();
    CMidiNote* GetTieTail();
    CMidiDurationEndEvent* GetChainEndEvent() { return GetTieTail()->GetEndEvent(); }
    // Sum of the chain's durations from its head: notated ones in mode 1, performed ones otherwise.
    std::int32_t GetTieChainLength(int mode);

    // Notes a note group played in place of part of this one (a trill's alternations, a tremolo's repeats):
    // they follow it as parts of the written note. Kept mutual; cleared on both sides when either goes.
    CMidiNote* GetAddedNext() const { return m_addedNext; }
    CMidiNote* GetAddedPrevious() const { return m_addedPrevious; }
    void SetAddedNext(CMidiNote* note);

    // Links the note to its score note and caches that note's voice.
    void SetScoreNote(CScoreSyncObject* note);
    int GetVoice() const;
    // The voice the score builder gives a note that is no score note's twin (-1 none).
    void SetVoice(int voice) { m_voice = voice; }
    bool IsGrace() const;

    void UpdateEndEvent() override;

    CMidiInstrument* MarkFixedChannelInstrument() override;
    int GetSoundKey() const override { return m_key; }
    std::int32_t GetSoundDuration() const override { return GetDuration(); }
    CMidiInstrument* GetSoundInstrument() const override { return GetInstrument(); }

    // The note groups the note belongs to, in the order they joined; kept mutual with the groups' members
    // (CMidiNoteGroup::AddNote). False when the group was already there (already gone), and for a note outside
    // any measure, which a group does not take.
    bool AddGroup(CMidiNoteGroup* group);
    bool RemoveGroup(CMidiNoteGroup* group);
    bool HasGroups() const { return !m_groups.empty(); }
    const std::vector<CMidiNoteGroup*>& GetGroups() const { return m_groups; }
    // Whether the group may change this note. Ornaments (kinds 12 to 19) give way to an ornament that joined
    // the note before them (a glissando excepted) and to a style (kind 20 and up) that did; a group that is
    // not one of the note's groups is not active for it. Every other kind is always active.
    bool IsGroupActive(const CMidiNoteGroup* group) const;

protected:
    // The note's groups follow it into (and out of) its measure.
    void OnAttached() override;
    void OnDetached() override;

private:
    // The chain's performed length is 0 or less while the note is linked to a score note: such a chain is
    // silent and has no end event.
    bool IsSilentScoreChain();
    void LinkTie(CMidiNote* previous, CMidiNote* next);

    int m_key = 0;
    int m_playedVelocity = 0;
    int m_writtenVelocity = 0;
    int m_playedOffVelocity = 0;
    int m_writtenOffVelocity = 0;
    CMidiNote* m_tiePrevious = nullptr;
    CMidiNote* m_tieNext = nullptr;
    CMidiNote* m_addedPrevious = nullptr;
    CMidiNote* m_addedNext = nullptr;
    int m_voice = -1;
    std::vector<CMidiNoteGroup*> m_groups;  // not owned
};

}  // namespace corv
