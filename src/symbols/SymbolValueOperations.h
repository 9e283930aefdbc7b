#pragma once
// Value operations of the measure-position symbols, texts, guitar chords and score-side MIDI events: each sets
// one value of one symbol and inverts into its own class with the old and new values exchanged (see
// model/CScoreValueOperation.h). Their Apply bodies are in SymbolValueOperations.cpp.

#include <cstdint>
#include <string>
#include <utility>

#include "model/CScoreValueOperation.h"
#include "model/CTextData.h"
#include "symbols/CGuitarChordData.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CTempoMarkChunk.h"

namespace corv {

class CDynaSymbolChunk;
class CGuitarChordChunk;
class CMeasureSimplePosChunk;
class CTempoSymbolChunk;
class CTextChunk;

// The staff-position word of a measure-position symbol; the steps of a vertical drag fold into one.
CORV_SCORE_VALUE_OPERATION(COpMeasureChunkSimplePosPitch, std::uint32_t, CMeasureSimplePosChunk* chunk,
                           std::uint32_t staffPosition);
// A metronome mark's whole record: beat note, dots, tempo and whether it shows.
class COpTempoMarkData : public CScoreValueOperation<COpTempoMarkData, TTempoMarkData> {
public:
    COpTempoMarkData(CTempoMarkChunk* chunk, const TTempoMarkData& data);
    COpTempoMarkData(TInverseOf tag, const COpTempoMarkData& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
CORV_SCORE_VALUE_OPERATION(COpDynamicsSymbolVolume, std::int32_t, CDynaSymbolChunk* chunk, std::int32_t volume);
CORV_SCORE_VALUE_OPERATION(COpChangeTempo, std::int32_t, CTempoSymbolChunk* chunk, std::int32_t tempo);
CORV_SCORE_VALUE_OPERATION(COpTextChangeData, CTextData, CTextChunk* chunk, const CTextData& text);
// A guitar chord's record and display mode, changed together.
using TGuitarChordState = std::pair<CGuitarChordData, std::uint8_t>;
CORV_SCORE_VALUE_OPERATION(COpGuitarChordChunkChange, TGuitarChordState, CGuitarChordChunk* chunk,
                           const CGuitarChordData& chord, std::uint8_t displayMode);
CORV_SCORE_VALUE_OPERATION(COpMidiChunkChg, CMidiChunkValues, CMidiChunk* chunk, const CMidiChunkValues& values);

}  // namespace corv
