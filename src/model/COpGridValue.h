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
class COpStaffDrumSet : public CScoreValueOperation<COpStaffDrumSet, TDrumKeyMaps> {
public:
    COpStaffDrumSet(CStaff* staff, const TDrumKeyMaps& maps);
    COpStaffDrumSet(TInverseOf tag, const COpStaffDrumSet& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The program of staff voice `voice` (0..3); 255: the voice plays its template's program.
class COpStaffVoiceInstr : public CScoreValueOperation<COpStaffVoiceInstr, std::uint8_t> {
public:
    COpStaffVoiceInstr(CStaff* staff, int voice, std::uint8_t program);
    COpStaffVoiceInstr(TInverseOf tag, const COpStaffVoiceInstr& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

}  // namespace corv
