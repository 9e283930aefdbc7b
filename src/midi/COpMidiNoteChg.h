#pragma once
// The undoable changes of one MIDI note: its key and velocity (COpMidiNoteChg), its length (COpMidiEventDurationChg)
// and its time with its length (COpMidiEventTimeDurationChg). The note is named by its id path and looked up at
// every execution.
//
// A note without a score note carries its key along its tie chain: the key and the velocity go to every note
// tied before and after it, and the operation keeps each chain note's old values so that undo gives every one
// of them back. A note linked to a score note changes alone. A length is the tie chain's, from the note on:
// the track splits it into tied notes at the bar lines it crosses (CMidiTrack::ApplyNoteDuration).

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/COpMidiEvent.h"

namespace corv {

class CMidiNote;

class COpMidiNoteChg final : public COpMidiEvent {
public:
    COpMidiNoteChg(const CMidiNote& note, int key, int velocity);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // One chain note's values: key, played and written velocity.
    struct TNoteValues {
        int key = 0;
        int played = 0;
        int written = 0;
    };

protected:
    bool Apply() override;

private:
    COpMidiNoteChg(const CMidiAtomOperation& other, std::vector<TNoteValues> values);

    // The notes the change reaches, head first.
    static std::vector<CMidiNote*> ChainOf(CMidiNote& note);

    // One entry: every note takes it; more: one per chain note in chain order (an inverse).
    std::vector<TNoteValues> m_values;
    std::vector<TNoteValues> m_old;  // set by the last execution
};

class COpMidiEventDurationChg final : public COpMidiEvent {
public:
    COpMidiEventDurationChg(const CMidiNote& note, std::int32_t duration);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpMidiEventDurationChg(const CMidiAtomOperation& other, std::int32_t duration);

    std::int32_t m_duration;
    std::int32_t m_old = -1;  // set by the last execution
};

class COpMidiEventTimeDurationChg final : public COpMidiEvent {
public:
    // `tick` absolute, `duration` the chain's new length in ticks.
    COpMidiEventTimeDurationChg(const CMidiNote& note, std::int32_t tick, std::int32_t duration);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpMidiEventTimeDurationChg(const CMidiAtomOperation& other, std::int32_t tick, std::int32_t duration);

    std::int32_t m_tick;
    std::int32_t m_duration;
    bool m_applied = false;
    std::int32_t m_oldTick = 0;
    std::int32_t m_oldDuration = 0;
    TIdPath m_movedPath{};  // the note's path after the last execution
};

}  // namespace corv
