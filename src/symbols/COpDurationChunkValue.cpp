// The value operations of duration chunks and vertical events: what each captures and applies.

#include "symbols/COpDurationChunkValue.h"

#include "symbols/CRestChunk.h"

namespace corv {

// The flag as it stands now is kept as the old value before anything executes, so the inverse can
// give it back.
COpHideDurationChunk::COpHideDurationChunk(CDurationChunk* chunk, bool hidden)
    : CDurationChunkValueOperation(0, 0, hidden) {
    SetPathFromDurationChunk(chunk);
    SetOldValue(chunk->IsHidden());
}

bool COpHideDurationChunk::Apply() {
    GetDurationChunk()->SetHidden(m_new);
    return true;
}

COpDurationChunkPermanentVoice::COpDurationChunkPermanentVoice(CDurationChunk* chunk, std::int32_t voice)
    : CDurationChunkValueOperation(0, 0, voice) {
    SetPathFromDurationChunk(chunk);
    SetOldValue(chunk->GetPermanentVoice());
}

bool COpDurationChunkPermanentVoice::Apply() {
    // The value -1 passes because it means no fixed voice. With slots 0 to 3, the values -1 to 3
    // are accepted, and 4 or -2 is refused with the chunk unchanged.
    if (m_new < -1 || m_new >= CVerticalEventChunk::kVoiceSlots)
        return false;
    GetDurationChunk()->SetPermanentVoice(m_new);
    return true;
}

COpDurationChunkVoice::COpDurationChunkVoice(CDurationChunk* chunk, std::int32_t voice)
    : CDurationChunkValueOperation(0, 0, voice) {
    SetPathFromDurationChunk(chunk);
    SetOldValue(chunk->GetVoice());
}

bool COpDurationChunkVoice::Apply() {
    CDurationChunk* chunk = GetDurationChunk();
    CVerticalEventChunk* event = GetVerticalEvent();
    // The slot handed over for the displaced chunk is read at execution, before the move. Moving a
    // chunk from slot 0 to slot 2 sends the occupant of 2 to slot 0, and the inverse, which asks
    // for slot 0, exchanges them back.
    return event && event->PlaceInVoice(*chunk, m_new, chunk->GetVoice());
}

// Only this operation passes a nonzero first argument, the merge key; the others pass 0 and stay
// separate steps.
COpRestBasePitch::COpRestBasePitch(CRestChunk* rest, std::int32_t position)
    : CDurationChunkValueOperation(kMergeBasePitch, 0, position) {
    SetPathFromDurationChunk(rest);
    SetOldValue(rest->GetBasePitch());
}

bool COpRestBasePitch::Apply() {
    // The path resolves to a duration chunk of either kind, so a chord found there fails the cast
    // and the operation is refused.
    auto* rest = dynamic_cast<CRestChunk*>(GetDurationChunk());
    if (!rest)
        return false;
    rest->SetBasePitch(m_new);
    return true;
}

COpStemParamChg::COpStemParamChg(CDurationChunk* chunk, int index, std::int32_t value)
    : CDurationChunkValueOperation(0, index, value) {
    SetPathFromDurationChunk(chunk);
    // The same index selects the parameter read here and the one Apply writes, so the old and new
    // values belong together.
    SetOldValue(chunk->GetParam(index));
}

bool COpStemParamChg::Apply() {
    GetDurationChunk()->SetParam(m_index, m_new);
    return true;
}

COpVeGrace::COpVeGrace(CVerticalEventChunk* event, bool grace) : CDurationChunkValueOperation(0, 0, grace) {
    // The path ends at the event itself, with no chunk id below it.
    SetPathFromChunk(event);
    SetOldValue(event->IsGrace());
}

bool COpVeGrace::Apply() {
    CVerticalEventChunk* event = GetVerticalEvent();
    if (!event)
        return false;
    event->SetGrace(m_new);
    return true;
}

COpVeLyric::COpVeLyric(CVerticalEventChunk* event, int line, CLyricItem item)
    : CDurationChunkValueOperation(0, line, std::move(item)) {
    SetPathFromChunk(event);
    SetOldValue(event->GetLyric(line));
}

bool COpVeLyric::Apply() {
    CVerticalEventChunk* event = GetVerticalEvent();
    // A missing event or a line that SetLyric refuses makes the whole operation fail.
    return event && event->SetLyric(m_index, m_new);
}

}  // namespace corv
