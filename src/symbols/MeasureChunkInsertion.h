#pragma once
// Making new measure-position symbols and score-side MIDI events in a measure, which the kinds' own Paste
// uses for their copies: with a recorder that keeps a history each insertion is one recorded operation (undone
// by deleting the symbol); without one the symbol is made directly. Every function answers the new symbol, or
// null when nothing was made (no recorder to give an id, a kind that cannot be made this way, a measure that
// did not take it).

#include <cstdint>
#include <vector>

#include "base/KindCode.h"
#include "model/CScoreObject.h"

namespace corv {

class CGuitarChordChunk;
class CMeasure;
class CMeasureChunk;
class CMidiChunk;
class COperationRecorder;
class CPasteAssociations;
class CSimpleMeasureChunk;
class CTempoMarkChunk;
class CTextChunk;
struct CMidiChunkValues;

// A symbol of the kind with the given id at the position; `record` (kind, id and body, as a save writes it)
// gives its state, empty for a new symbol of the kind.
CMeasureChunk* InsertMeasureChunk(COperationRecorder* recorder, CMeasure& measure, TKindCode kind, TObjectId id,
                                  std::int32_t position, const std::vector<std::uint8_t>& record = {});

// "brth", "dyns" (number: the dynamic kind), "expr", "fing" (the rehearsal number), "pedl" (the pedal kind) and
// "temp" (the tempo word), with a new id; any other kind makes nothing.
CSimpleMeasureChunk* InsertSimpleMeasureChunk(COperationRecorder* recorder, CMeasure& measure, TKindCode kind,
                                              std::int32_t number, std::int32_t position);
// A guitar chord with a new chord's record under the id; null when the measure holds the id or it is 0.
CGuitarChordChunk* InsertGuitarChord(COperationRecorder* recorder, CMeasure& measure, std::int32_t position,
                                     TObjectId id);
CTempoMarkChunk* InsertTempoMark(COperationRecorder* recorder, CMeasure& measure, std::int32_t position, TObjectId id);
CTextChunk* InsertText(COperationRecorder* recorder, CMeasure& measure, std::int32_t position);
// A score-side MIDI event of the values' kind at position 0, given the values with undo.
CMidiChunk* InsertMidiChunk(COperationRecorder* recorder, CMeasure& measure, TObjectId id,
                            const CMidiChunkValues& values);

}  // namespace corv
