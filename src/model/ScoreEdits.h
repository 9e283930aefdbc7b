#pragma once
// Undoable edits of the score as a whole: its document tables, and the insertion and deletion of whole parts.
// Like the model's ...WithUndo members, each records its operations through a recorder that keeps an undo
// history (inside the caller's transaction, or one of its own where it says so) and changes the score directly
// otherwise.

namespace corv {

class CDrumTrackList;
class CETextStyleMgr;
class CInstrumentTemplateTable;
class COperationRecorder;
class CPart;
class CScore;
class IScorePart;

// The drum track's plan and the part that plays it (null: none), the text styles, and the instrument templates
// (the score's voices), each replaced as a whole.
bool SetDrumTrackWithUndo(CScore& score, COperationRecorder* recorder, const CDrumTrackList& list, IScorePart* part);
bool SetTextStylesWithUndo(CScore& score, COperationRecorder* recorder, const CETextStyleMgr& styles);
bool SetInstrumentTemplatesWithUndo(CScore& score, COperationRecorder* recorder, const CInstrumentTemplateTable& table);

// A new minimal part (one staff, one system) at the index under ids from the recorder, in one undo step
// "Insert part". Null when the index is out of range or the recorder is missing.
CPart* InsertPartWithUndo(CScore& score, COperationRecorder* recorder, int index);

// Deletes the part from its score in one undo step "Delete part". With a history the part is first emptied down
// to the minimal part a re-insertion makes, each change recorded: the score stops playing its drum track on it,
// a new staff and system take the place of all it had, which are deleted with undo, then the state of the
// remaining barlines, its page templates, name and parameters are recorded; last the part itself goes (COpPartDel).
// Undo re-creates the minimal part under the same ids, then gives back the rest. False, with nothing changed, for a
// part outside a score or when a step is refused. The part is destroyed when it answers true.
bool DeletePartWithUndo(CPart& part, COperationRecorder* recorder);

}  // namespace corv
