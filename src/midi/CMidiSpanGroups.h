#pragma once
// The note groups that play the spanning markings of a staff: a slur's legato overlap, a trill's alternation,
// a glissando's run of semitones, a two-note tremolo, a crescendo's velocity ramp and an accelerando's tempo
// steps. The marking is the group's score twin through a small link object (CMidiSpanTwinLink) that
// implements what the marking tells its twin: its covered notes join and leave, and changed values queue the
// group's measures for regeneration. The MIDI model owns the group and deletes it once the marking has gone.
//
// Made by MakeMidiSpanGroup when the twin meets a piece of the marking in a measure.

#include <cstdint>
#include <vector>

#include "midi/CMidiAddingGroups.h"
#include "midi/CMidiNoteGroup.h"
#include "spans/INoteGroupTwin.h"

namespace corv {

class CLongChunkData;
class CMidi;
class CMidiNote;

// The marking's side of the group: what the marking tells reaches the group.
class CMidiSpanTwinLink : public INoteGroupTwin {
public:
    explicit CMidiSpanTwinLink(CMidiNoteGroup& group) : m_group(group) {}
    CMidiNoteGroup& GetGroup() const { return m_group; }
    // `note` is a note's MIDI partner; anything that is not a MIDI note is passed over.
    void AddNote(void* note) override;
    void RemoveNote(void* note) override;
    void ClearNotes() override;
    // The group's measures regenerate, and so does the given one (a chord that joined or left).
    void RefreshMeasure(void* midiMeasure) override;
    void Refresh() override;

private:
    // Runs the queued regenerations of the model the measures lie in, unless its refresh switch is off.
    static void Settle(const std::vector<CMidiMeasure*>& measures);

    CMidiNoteGroup& m_group;
};

// A group of a spanning marking on top of one of the group bases.
template <typename TBase>
class CMidiSpanGroup : public TBase {
public:
    CMidiSpanGroup(int kind, std::int32_t id) : TBase(kind, id), m_link(*this) {}
    bool HasScoreTwin() const override { return m_link.GetScoreObject() != nullptr; }
    CMidiSpanTwinLink& GetLink() { return m_link; }

protected:
    template <typename TSpan>
    const TSpan* GetSpan() const {
        return dynamic_cast<const TSpan*>(m_link.GetScoreObject());
    }

private:
    CMidiSpanTwinLink m_link;
};

// Slur (kind 10): every member without an onward tie is lengthened by the slur's extension, never past the
// end of the latest member; lengthenings over a bar line become tie chains the group adopts.
class CMidiSlur : public CMidiSpanGroup<CMidiNormalNoteAddingGroup> {
public:
    explicit CMidiSlur(std::int32_t id) : CMidiSpanGroup(kSlurKind, id) {}
    // A note leaving the slur loses the slur's continuations in its measure.
    bool RemoveNote(CMidiNote* note) override;
    void Generate(CMidiMeasure& measure) override;
};

// Trill (kind 13): each member alternates with the note a staff step above, in notes of
// duration / (2 x), x = duration / division x speed / 2 rounded up. A speed that makes x below 1 leaves the
// note as written.
class CMidiTrill : public CMidiSpanGroup<CMidiNormalNoteAddingGroup> {
public:
    explicit CMidiTrill(std::int32_t id) : CMidiSpanGroup(kTrillKind, id) {}
    void Generate(CMidiMeasure& measure) override;
};

// Glissando (kind 12): the run of semitones from the start note to the end note, each step as long, the
// velocity moving from the one to the other; a semitone or less does nothing.
class CMidiGlissando : public CMidiSpanGroup<CMidiNormalNoteAddingGroup> {
public:
    explicit CMidiGlissando(std::int32_t id) : CMidiSpanGroup(kGlissandoKind, id) {}
    // A note leaving the glissando deletes every note it made.
    bool RemoveNote(CMidiNote* note) override;
    void OnMeasureChanged(CMidiMeasure* /*measure*/) override { MarkMeasuresPending(); }
    // The tick of the start note's twin; 0 without one.
    std::int32_t GetStartTime() const override;
    void Generate(CMidiMeasure& measure) override;

private:
    // The twins of the glissando's start and end notes.
    CMidiNote* StartNote() const;
    CMidiNote* EndNote() const;
};

// Two-note tremolo (kind 17): the top notes of its two chords alternate every division / 2^strokes ticks
// over both chords' length, each note two thirds of a period long.
class CMidiAltTremolo : public CMidiSpanGroup<CMidiNormalNoteAddingGroup> {
public:
    // More strokes than this make a period below one tick at any division: the notes stay as written.
    static constexpr int kMaxStrokes = 30;
    explicit CMidiAltTremolo(std::int32_t id) : CMidiSpanGroup(kAltTremoloKind, id) {}
    bool RemoveNote(CMidiNote* note) override;
    void OnMeasureChanged(CMidiMeasure* /*measure*/) override { MarkMeasuresPending(); }
    void Generate(CMidiMeasure& measure) override;
};

// Crescendo or diminuendo (kind 3): the members' played velocities ramp from the begin velocity at the first
// member to the end velocity at the last.
class CMidiCrescendo : public CMidiSpanGroup<CMidiNoteGroup> {
public:
    explicit CMidiCrescendo(std::int32_t id) : CMidiSpanGroup(kCrescendoKind, id) {}
    void Generate(CMidiMeasure& measure) override;
};

// Accelerando or ritardando (kind 1): ten tempo steps in the conductor track from the begin percentage of
// the tempo before the span to its end percentage, and that tempo again at the span's end.
class CMidiAccelerando : public CMidiSpanGroup<CMidiNormalEventAddingGroup> {
public:
    explicit CMidiAccelerando(std::int32_t id) : CMidiSpanGroup(kAccelerandoKind, id) {}
    // The members' measures and the conductor measure of each member's system.
    void CollectMeasures(std::vector<CMidiMeasure*>& measures) const override;
    void Generate(CMidiMeasure& measure) override;
};

// The group that plays the marking, adopted by the model and linked to it, or the one it has already; null
// for a marking that plays nothing.
CMidiNoteGroup* MakeMidiSpanGroup(CLongChunkData& span, CMidi& midi);
// Makes the marking's group when missing and hands it the notes of a marking that names them (the trill's
// chords, the glissando's two notes, the two-note tremolo's chords), queueing its measures.
void RefreshMidiSpanGroup(CLongChunkData& span, CMidi& midi);

}  // namespace corv
