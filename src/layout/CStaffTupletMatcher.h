#pragma once
// Gives a recognised tablature staff the rhythm of the ordinary staff right above it. The vertical events of
// the two staves are paired measure by measure by the pitch classes of their notes; when the staves agree in
// more than half their measures, every paired tablature event takes voice, note value, dots, beams and tuplets
// from its partner. Changes are made directly, without undo: this runs inside the finishing of a recognised
// part, before the score has a history.

#include <cstdint>
#include <map>
#include <vector>

#include "model/CScoreObject.h"
#include "symbols/PitchGroups.h"

namespace corv {

class CBeamChunkData;
class CDurationChunk;
class CMeasure;
class CNoteBaseChunk;
class CStaff;
class CTupletChunkData;
class CVerticalEventChunk;

class CStaffTupletMatcher {
public:
    CStaffTupletMatcher() = default;
    // Pairs the staves' events; false, changing nothing, when fewer than half of the tablature staff's measures
    // match. Otherwise every tablature measure with at most two events left unpaired takes the rhythm of its
    // paired events; true.
    bool Match(CStaff& tablature, CStaff& standard);

    // The steps. MatchMeasure and MatchEvents link the events they pair for good, whether or not the measure
    // or the staves match in the end.
    bool MatchStaves(CStaff& tablature, CStaff& standard);
    bool MatchMeasure(TMeasurePitchGroups& tablature, TMeasurePitchGroups& standard);
    static bool MatchEvents(PitchGroupList& tablature, PitchGroupList& standard);
    void CopyRhythm(CStaff& tablature, TMeasurePitchGroups& measure);

    const std::vector<TMeasurePitchGroups>& GetTablatureLists() const { return m_tablatureLists; }
    const std::vector<TMeasurePitchGroups>& GetStandardLists() const { return m_standardLists; }

private:
    // The tablature stem `t` takes the voice of the standard chord of `s` (moving into slot 1 of `event`).
    static void MatchVoice(CVerticalEventChunk& event, CNoteBaseChunk& s, CNoteBaseChunk& t, std::int32_t& counter);
    void CopyBeam(CStaff& tablature, const CDurationChunk& from, CDurationChunk& to);
    void CopyTuplets(CStaff& tablature, const CDurationChunk& from, CDurationChunk& to, std::int32_t& counter);

    std::vector<TMeasurePitchGroups> m_standardLists;
    std::vector<TMeasurePitchGroups> m_tablatureLists;
    std::map<TObjectId, CBeamChunkData*> m_beams;
    std::map<TObjectId, CTupletChunkData*> m_tuplets;
};

}  // namespace corv
