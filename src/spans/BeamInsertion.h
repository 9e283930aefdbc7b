#pragma once
// Making a new beam over a list of stems as one undoable change, for automatic beaming and the commands that
// join chords under a beam. With an undo history the beam is made aside to place its ends, then made again
// through a restoring operation of the spanning-marking family (COpLongChunkRestore) under the same id, whose
// inverse deletes it (COpLongChunkDel); without one it is simply made.

#include <span>

namespace corv {

class CBeamChunkData;
class CDurationChunk;
class COperationRecorder;
class CStaff;

// A new beam on the staff over the stems (chords and tablature stems, two or more, in time order), its ends
// placed from the stems; a last stem pointing the other way from the first is turned through the recorder.
// Answers the beam, or null, changing nothing, when fewer than two stems can take it, the staff is in no part
// or, with an undo history, a stem already lies in a beam (moving it out of that beam would not be undone).
CBeamChunkData* InsertBeamWithUndo(CStaff& staff, std::span<CDurationChunk* const> stems, COperationRecorder* recorder);

}  // namespace corv
