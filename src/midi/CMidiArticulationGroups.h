#pragma once
// The note groups of a chord's articulation marks: accents raise the played velocity, staccato and tenuto
// change the performed length, and the ornaments (mordents, turn, single-note tremolo) divide the chord's
// highest note into several played notes. Each group is bound to its chord (a CDurationChunk of the score)
// and reads the chord's articulation record; its members are the MIDI twins of the chord's notes. The chord
// keeps the group in its list of mark twins and tells it when it is deleted; the MIDI model owns the group
// and deletes it once its chord has gone (HasScoreTwin).
//
// Made and refreshed by the score-to-MIDI generation (RefreshMidiChordMarks) whenever the chord's vertical
// event is filled; every group runs in the regeneration of the chord's MIDI measure.

#include <cstdint>
#include <vector>

#include "midi/CMidiAddedEvents.h"
#include "midi/CMidiAddingGroups.h"
#include "midi/CMidiNoteGroup.h"

namespace corv {

class CDurationChunk;
class CMidi;
class CMidiTrack;
class CNoteChunk;
class CStemChunk;
struct CStemArticulations;

// One note played in place of part of a written note: start tick, length and key.
struct TMidiNotePart {
    std::int32_t tick = 0;
    std::int32_t length = 0;
    int key = 0;
};

// Divides the written note: it keeps `keep` ticks and the parts follow it as notes taken from the run of the
// owner's added events, chained to it with added-note links; its onward tie moves to the last of them, as a
// tie when that one ends where the continuation starts (and, with sameKeyTie, has its key), otherwise as an
// added-note link. Without parts, or when the note cannot be shortened, only the tie comes off.
void DivideMidiNote(CMidiAddedEvents& added, CMidiAddedEvents::TRun& run, CMidiNoteGroup& owner, CMidiNote& note,
                    std::int32_t keep, const std::vector<TMidiNotePart>& parts, bool sameKeyTie);

class CMidiArticulationGroup : public CMidiNoteGroup {
public:
    CMidiArticulationGroup(int kind, std::int32_t id) : CMidiNoteGroup(kind, id) {}
    // Leaves the chord.
    ~CMidiArticulationGroup() override;

    CDurationChunk* GetDurationChunk() const { return m_chunk; }
    // Binds the group to the chord (leaving the one before) and makes the MIDI twins of its notes the members,
    // keeping those that stay in the order they joined.
    void SetDurationChunk(CDurationChunk* chunk) override;
    // The chord is still in a vertical event of a measure; one taken out (kept only by undo) has none.
    bool HasScoreTwin() const override;
    void MarkChunkGone(const CScoreSyncObject& chunk) override;
    // The model that owns the group and is told when its chord dies.
    void SetMidi(CMidi* midi) { m_midi = midi; }

    // The MIDI measure of the chord, only while the group has a chord and members.
    void CollectMeasures(std::vector<CMidiMeasure*>& measures) const override;
    // The tick of the chord's first note that has a MIDI twin; 0 without one.
    std::int32_t GetStartTime() const override;

protected:
    // The chord as a stem (null for a rest or a tablature stem), and its articulation record.
    const CStemChunk* GetStem() const;
    // The chord's notes, lowest first, that have a MIDI twin lying in the measure.
    std::vector<std::pair<const CNoteChunk*, CMidiNote*>> NotesIn(const CMidiMeasure& measure) const;
    // The chord's highest note when its twin lies in the measure and the group is active for it.
    std::pair<const CNoteChunk*, CMidiNote*> HighestIn(const CMidiMeasure& measure) const;

private:
    CDurationChunk* m_chunk = nullptr;  // not owned; cleared when the chord goes
    CMidi* m_midi = nullptr;            // the owner
};

// Accents: sforzato (kind 4) and sforzando (5) add 30 percent to the score note's velocity, the soft accent
// (6) and the accent (7) the chord's accent strength unless that is switched off.
class CMidiAccent : public CMidiArticulationGroup {
public:
    static constexpr int kForcedPercent = 30;
    CMidiAccent(int kind, std::int32_t id) : CMidiArticulationGroup(kind, id) {}
    void Generate(CMidiMeasure& measure) override;
};

// The groups that add notes of their own: the notes that continue a lengthened note over the bar line, or
// the notes an ornament divides the highest note into.
class CMidiArticulationNoteAddingGroup : public CMidiArticulationGroup, public CMidiNoteAddingGroup {
public:
    // An ornament (dividesNote) deletes the notes it made whenever it is bound to another chord.
    CMidiArticulationNoteAddingGroup(int kind, std::int32_t id, bool dividesNote)
        : CMidiArticulationGroup(kind, id), m_dividesNote(dividesNote) {}
    ~CMidiArticulationNoteAddingGroup() override { m_added.ClearAll(true); }
    void SetDurationChunk(CDurationChunk* chunk) override;
    void ForgetEvent(const CMidiTrackEvent* event) override;
    CMidiAddedEvents& GetAddedEvents() { return m_added; }
    const CMidiAddedEvents& GetAddedEvents() const { return m_added; }

protected:
    // Divides the written note in the measure (DivideMidiNote) over the run of the measure's added notes; the
    // notes of the run not taken again are deleted.
    void Divide(CMidiMeasure& measure, CMidiNote& note, std::int32_t keep, const std::vector<TMidiNotePart>& parts,
                bool sameKeyTie);

private:
    CMidiAddedEvents m_added;
    bool m_dividesNote;
};

// Staccato (kind 8) shortens to a percentage of the performed length, tenuto (9) lengthens by one; the
// chord's length byte with its top bit set switches the mark off.
class CMidiStaccatoTenuto : public CMidiArticulationNoteAddingGroup {
public:
    explicit CMidiStaccatoTenuto(bool staccato, std::int32_t id)
        : CMidiArticulationNoteAddingGroup(staccato ? kStaccatoKind : kTenutoKind, id, false), m_staccato(staccato) {}
    bool IsStaccato() const { return m_staccato; }
    // A note leaving the group loses the continuations made for it in its measure.
    bool RemoveNote(CMidiNote* note) override;
    void Generate(CMidiMeasure& measure) override;

private:
    bool m_staccato;
};

// Upper (kind 14) and lower (15) mordent: an eighth of the note, a neighbour for an eighth, the rest.
class CMidiMordent : public CMidiArticulationNoteAddingGroup {
public:
    CMidiMordent(bool lower, std::int32_t id)
        : CMidiArticulationNoteAddingGroup(lower ? kLowerMordentKind : kUpperMordentKind, id, true), m_lower(lower) {}
    void Generate(CMidiMeasure& measure) override;

private:
    bool m_lower;
};

// Turn: five fifths of the note: written, lower, written, upper, written.
class CMidiTurn : public CMidiArticulationNoteAddingGroup {
public:
    explicit CMidiTurn(std::int32_t id) : CMidiArticulationNoteAddingGroup(kTurnKind, id, true) {}
    void Generate(CMidiMeasure& measure) override;
};

// Single-note tremolo: the note repeated every division / 2^strokes ticks, each repeat two thirds long.
class CMidiTremolo : public CMidiArticulationNoteAddingGroup {
public:
    // More strokes than this make a period below one tick at any division: the note stays as written.
    static constexpr int kMaxStrokes = 30;
    explicit CMidiTremolo(std::int32_t id) : CMidiArticulationNoteAddingGroup(kTremoloKind, id, true) {}
    void Generate(CMidiMeasure& measure) override;
};

// Makes, keeps or deletes the articulation groups of a chord to match its record: one group per mark, made
// in the order accent, soft accent, sforzato or sforzando, staccato, tenuto, upper mordent, lower mordent,
// tremolo, turn, each bound to the chord and with its measure queued for regeneration.
void RefreshMidiChordMarks(CDurationChunk& chord, CMidiMeasure& midiMeasure);

// Deletes every performance group bound to the chord (its chord leaves the score).
void DeleteMidiChordMarks(CDurationChunk& chord, CMidi& midi);

// The key one staff step above (direction 1) or below (-1) the score note, with an ornament's accidental code.
int MidiNeighbourKey(const CNoteChunk& head, int direction, int accidental);

// Lengthens or shortens the note to `played` ticks, cut at the end of a track's last measure; the tie
// continuations the track makes over the bar line join the owner's added events.
void LengthenMidiNote(CMidiNote& note, std::int64_t played, CMidiAddedEvents& added, CMidiNoteGroup& owner);

// Performed length of the note, with its notated length put back.
void SetPerformedDuration(CMidiTrack& track, CMidiNote& note, std::int32_t duration);

}  // namespace corv
