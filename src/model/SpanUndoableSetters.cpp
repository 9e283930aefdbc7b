// The undoable members of spanning markings' data objects (the ...WithUndo setters, Associate and Deassociate):
// each records its operation when the recorder keeps an undo history, and otherwise executes the same operation
// once, directly.

#include <memory>
#include <utility>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CLongChunkData.h"
#include "model/COpLongChunkValue.h"
#include "model/UndoGroups.h"
#include "model/UndoRecording.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/COpLongChunkAssociate.h"

namespace corv {
namespace {

// A member joins or leaves through the operation, recorded or made at once; only the families that link their
// members directly take part.
template <typename TOperation>
bool RecordMembership(CLongChunkData& data, COperationRecorder* recorder, CChunk& chunk) {
    auto* span = dynamic_cast<CAnchoredSpanData*>(&data);
    if (!span)
        return false;
    if (KeepsHistory(recorder))
        return recorder->Do(std::make_unique<TOperation>(span, &chunk));
    return TOperation::ApplyDirect(*span, chunk);
}

}  // namespace

bool CLongChunkData::SetHiddenWithUndo(COperationRecorder* recorder, bool hidden) {
    if (!GetStaff())
        return false;
    return InGroup(recorder, kUndoChangeChunkVisibility,
                   [&] { return RecordOrExecute<COpHideLongChunk>(recorder, this, hidden); });
}

bool CLongChunkData::SetBasePitchWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return GetStaff() && RecordOrExecute<COpLongChunkBasePitchEx>(recorder, this, value);
}

bool CLongChunkData::SetPropertyWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return GetStaff() && RecordOrExecute<COpLongChunkProperty>(recorder, this, index, value);
}

bool CLongChunkData::SetVoiceWithUndo(COperationRecorder* recorder, int voice) {
    return GetStaff() && voice >= -1 && voice <= 3 && RecordOrExecute<COpLongChunkVoice>(recorder, this, voice);
}

bool CLongChunkData::SetUncommonNameWithUndo(COperationRecorder* recorder, std::string name) {
    return GetStaff() && RecordOrExecute<COpLongChunkUncommonName>(recorder, this, std::move(name));
}

bool CLongChunkData::Associate(COperationRecorder* recorder, CChunk& chunk) {
    return RecordMembership<COpLongChunkAssociate>(*this, recorder, chunk);
}

bool CLongChunkData::Deassociate(COperationRecorder* recorder, CChunk& chunk) {
    return RecordMembership<COpLongChunkDeassociate>(*this, recorder, chunk);
}

}  // namespace corv
