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
class COpMeasureChunkSimplePosPitch : public CScoreValueOperation<COpMeasureChunkSimplePosPitch, std::uint32_t> {
public:
    COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* chunk, std::uint32_t staffPosition);
    COpMeasureChunkSimplePosPitch(TInverseOf tag, const COpMeasureChunkSimplePosPitch& of)
        : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// A metronome mark's whole record: beat note, dots, tempo and whether it shows.
class COpTempoMarkData : public CScoreValueOperation<COpTempoMarkData, TTempoMarkData> {
public:
    COpTempoMarkData(CTempoMarkChunk* chunk, const TTempoMarkData& data);
    COpTempoMarkData(TInverseOf tag, const COpTempoMarkData& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpDynamicsSymbolVolume : public CScoreValueOperation<COpDynamicsSymbolVolume, std::int32_t> {
public:
    COpDynamicsSymbolVolume(CDynaSymbolChunk* chunk, std::int32_t volume);
    COpDynamicsSymbolVolume(TInverseOf tag, const COpDynamicsSymbolVolume& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpChangeTempo : public CScoreValueOperation<COpChangeTempo, std::int32_t> {
public:
    COpChangeTempo(CTempoSymbolChunk* chunk, std::int32_t tempo);
    COpChangeTempo(TInverseOf tag, const COpChangeTempo& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpTextChangeData : public CScoreValueOperation<COpTextChangeData, CTextData> {
public:
    COpTextChangeData(CTextChunk* chunk, const CTextData& text);
    COpTextChangeData(TInverseOf tag, const COpTextChangeData& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// A guitar chord's record and display mode, changed together.
using TGuitarChordState = std::pair<CGuitarChordData, std::uint8_t>;
class COpGuitarChordChunkChange : public CScoreValueOperation<COpGuitarChordChunkChange, TGuitarChordState> {
public:
    COpGuitarChordChunkChange(CGuitarChordChunk* chunk, const CGuitarChordData& chord, std::uint8_t displayMode);
    COpGuitarChordChunkChange(TInverseOf tag, const COpGuitarChordChunkChange& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
class COpMidiChunkChg : public CScoreValueOperation<COpMidiChunkChg, CMidiChunkValues> {
public:
    COpMidiChunkChg(CMidiChunk* chunk, const CMidiChunkValues& values);
    COpMidiChunkChg(TInverseOf tag, const COpMidiChunkChg& of) : CScoreValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

}  // namespace corv
