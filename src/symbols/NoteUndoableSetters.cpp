// The undoable forms of note-head insertion, deletion and moves between chords: each records its operation when
// the recorder keeps an undo history, and otherwise changes the model directly.

#include "base/COperationRecorder.h"
#include "model/UndoRecording.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteDel.h"
#include "symbols/COpNoteHeadChgStem.h"
#include "symbols/COpNoteIns.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

bool CNoteBaseChunk::SetStemWithUndo(COperationRecorder* recorder, CStemChunk& chord) {
    CDurationChunk* current = GetStem();
    if (!current || current == &chord || !current->GetVerticalEvent() || !chord.GetVerticalEvent() ||
        !chord.GetMeasure())
        return false;
    if (!KeepsHistory(recorder)) {
        current->RemoveNote(*this);
        return SetStem(&chord);
    }
    return recorder->Do(std::make_unique<COpNoteHeadChgStem>(this, &chord));
}

bool CNoteBaseChunk::DeleteWithUndo(COperationRecorder* recorder) {
    CDurationChunk* chord = GetStem();
    return chord && chord->GetVerticalEvent() && RecordOrExecute<COpNoteDel>(recorder, this);
}

CNoteChunk* CreateNote(COperationRecorder* recorder, CStemChunk& chord, std::int32_t pitch) {
    if (!recorder || !chord.GetVerticalEvent() || !chord.GetMeasure())
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder->NewObjectId());
    if (!KeepsHistory(recorder))
        return chord.AddNewNote(id, pitch);
    if (!recorder->Do(std::make_unique<COpNoteIns>(&chord, id)))
        return nullptr;
    auto* note = dynamic_cast<CNoteChunk*>(chord.FindChildById(id));
    if (!note || !note->SetPitchWithUndo(recorder, pitch, false))
        return nullptr;
    return note;
}

}  // namespace corv
