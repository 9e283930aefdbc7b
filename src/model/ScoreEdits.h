#pragma once
// Undoable edits of the score as a whole: its document tables.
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

}  // namespace corv
