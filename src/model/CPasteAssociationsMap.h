#pragma once
// The score clipboard's table of one paste: which target object each clipboard object became (the table of
// CPasteAssociations, where the first copy recorded for an id stays and measures are never recorded), and
// where each clipboard measure's contents landed: from which position in the clipboard measure on they went
// into which target measure, so that a spanning marking anchored at a position finds its target measure.
// It names target objects without owning them; the clipboard empties it at the start of every paste.

#include <cstdint>
#include <map>

#include "model/CPasteAssociations.h"

namespace corv {

class CMeasure;

class CPasteAssociationsMap : public CPasteAssociations {
public:
    virtual ~CPasteAssociationsMap() = default;

    // Records the copy made of the clipboard object of that id. A measure is not recorded (its contents may
    // land in two target measures, see Register), and an id already recorded keeps its first copy.
    void AddPasted(TObjectId sourceId, CScoreObject* pasted);
    // The clipboard measure's contents from `position` on (0 = start, 0x8000 = end) went into `target`; a
    // position already recorded for the measure keeps its first target.
    using CPasteAssociations::Register;
    void Register(TObjectId measureId, std::int32_t position, CMeasure& target);
    // The target measure recorded at the greatest position of the measure that is not above `position`;
    // null for a measure never recorded or a position below every recorded one.
    CMeasure* FindPastedAtOrBefore(TObjectId measureId, std::int32_t position) const;
    // Empties both tables.
    void Clear();

private:
    std::map<TObjectId, std::map<std::int32_t, CMeasure*>> m_placements;
};

}  // namespace corv
