#pragma once
// The MIDI twin of a fermata on a chord or rest: the tempo slows to the fermata's percentage of the tempo in
// force for as long as the chord lasts, and the tempo in force after it returns at its end. Both tempo
// events are the group's own, placed in the conductor track, and go with the group or the fermata.
//
// Bound to its chord like the articulation groups (the chord's list of mark twins); made, kept and deleted by
// RefreshMidiChordMarks as the chord's fermata comes and goes.

#include <cstdint>
#include <vector>

#include "midi/CMidiArticulationGroups.h"

namespace corv {

class CMidiTempo;

class CMidiFermata : public CMidiArticulationGroup {
public:
    explicit CMidiFermata(std::int32_t id) : CMidiArticulationGroup(kFermataKind, id) {}
    // Deletes both tempo events.
    ~CMidiFermata() override;

    CMidiTempo* GetStartTempo() const { return m_start; }
    CMidiTempo* GetRestoreTempo() const { return m_restore; }

    void SetDurationChunk(CDurationChunk* chunk) override;
    CMidiFermata* AsMidiFermata() override { return this; }
    // The chord's MIDI measure and the conductor measure of its system.
    void CollectMeasures(std::vector<CMidiMeasure*>& measures) const override;
    // Joins exactly the collected measures, also for a rest without members.
    void RegisterWithMeasures() override;
    void MarkMeasuresPending() override;
    void OnMeasureChanged(CMidiMeasure* /*measure*/) override { MarkMeasuresPending(); }
    void ForgetEvent(const CMidiTrackEvent* event) override;
    // The chord's tick.
    std::int32_t GetStartTime() const override;
    // Slowed beats per minute at the chord's start, the tempo of after it at its end; without a fermata, a
    // strength above 0 or a length in its measure, both tempo events go.
    void Generate(CMidiMeasure& measure) override;

private:
    void DeleteTempos();
    // A tempo event of the group at the tick of the conductor track, made when missing.
    CMidiTempo* Place(CMidiTempo*& event, std::int32_t tick, bool allowAtEnd);

    CMidiTempo* m_start = nullptr;    // owned, in the conductor track
    CMidiTempo* m_restore = nullptr;  // owned, in the conductor track
    bool m_busy = false;
};

// The tempo in force at the tick of the conductor track, passing over the tempo events fermatas made; null
// when there is none.
CMidiTempo* TempoInForce(const CMidiMeasure& anyMeasureOfPart, std::int32_t tick);

}  // namespace corv
