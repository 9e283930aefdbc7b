#pragma once

namespace corv {

class CMeasure;
class COperationRecorder;
class CPasteAssociations;
class CVerticalEventChunk;

// The column copied into `target` at its own place, as a column of its own: unlike CVerticalEventChunk::Paste it
// never joins a nearby column, so that columns a few ticks apart (a note an eighth's third late beside one on
// the beat) keep their own times. Null when nothing was pasted or a step was refused.
CVerticalEventChunk* PasteAsOwnColumn(const CVerticalEventChunk& event, CMeasure& target, COperationRecorder* recorder,
                                      CPasteAssociations& associations);

}  // namespace corv
