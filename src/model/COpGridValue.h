#pragma once
// Value operations of the grid that keep a whole record-like value: a measure's source-image rectangle, a
// measure symbol's custom text and a staff's drum-key maps. Like the other value operations they keep the old
// value and invert into their own class with the two exchanged; none merges.

#include <cstdint>
#include <string>

#include "base/DrumKeyMaps.h"
#include "model/CScoreValueOperation.h"
#include "model/SourceImageRect.h"

namespace corv {

// The part of the scanned page the measure was recognised from.
class COpMeasureRecogRect : public CScoreValueOperation<COpMeasureRecogRect, SourceImageRect> {
public:
    COpMeasureRecogRect(CMeasure* measure, const SourceImageRect& rect);
    COpMeasureRecogRect(TInverseOf tag, const COpMeasureRecogRect& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The custom text of a symbol that has one (empty: the symbol's usual text).
CORV_SCORE_VALUE_OPERATION(COpMeasureChunkSetUncommonName, std::string, CMeasureChunk* chunk, std::string name);
// All of the staff's drum-key maps.
CORV_SCORE_VALUE_OPERATION(COpStaffDrumSet, TDrumKeyMaps, CStaff* staff, const TDrumKeyMaps& maps);
// The program of staff voice `voice` (0..3); 255: the voice plays its template's program.
CORV_SCORE_VALUE_OPERATION(COpStaffVoiceInstr, std::uint8_t, CStaff* staff, int voice, std::uint8_t program);

}  // namespace corv
