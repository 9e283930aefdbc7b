#pragma once
// The loudness of a chord sent as the modulation wheel, for sound libraries that take their loudness from it:
// one controller 1 event at the chord's tick with the average played velocity of its notes scaled to 14
// bits. The group runs first in its measure, so the average is that of the notes before crescendos and
// accents change them. The controller event is the group's own and goes with it.
//
// Bound to its chord like the articulation groups; made by RefreshMidiChordMarks for every chord with notes
// while the model plays velocities as modulation (CMidi::SetVelocityAsModulation).

#include <cstdint>

#include "midi/CMidiArticulationGroups.h"

namespace corv {

class CMidiControlEvent;

class CMidiVelocityAsMod : public CMidiArticulationGroup {
public:
    static constexpr int kModulationController = 1;
    explicit CMidiVelocityAsMod(std::int32_t id) : CMidiArticulationGroup(kVelocityAsModKind, id) {}
    // Deletes the controller event.
    ~CMidiVelocityAsMod() override;

    CMidiControlEvent* GetControlEvent() const { return m_control; }
    void SetDurationChunk(CDurationChunk* chunk) override;
    CMidiVelocityAsMod* AsMidiVelocityAsMod() override { return this; }
    void ForgetEvent(const CMidiTrackEvent* event) override;
    void Generate(CMidiMeasure& measure) override;

private:
    void DeleteControl();

    CMidiControlEvent* m_control = nullptr;  // owned, in the chord's track
    bool m_busy = false;
};

}  // namespace corv
