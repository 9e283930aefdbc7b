// The ...WithUndo members of duration chunks, rests and vertical events: each records its operation when the
// recorder keeps an undo history, and otherwise executes the same operation once, directly.

#include "base/COperationRecorder.h"
#include "model/UndoRecording.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpDurationChunkChangeVe.h"
#include "symbols/COpDurationChunkValue.h"
#include "symbols/COpStemDel.h"
#include "symbols/COpStemIns.h"
#include "symbols/COpVeReorderVoices.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <initializer_list>
#include <memory>

namespace corv {
namespace {

// Giving a chunk a voice also fixes its remembered first voice when it has none yet, which undoing the voice
// change alone would not take back: such keys are recorded first (unchanged), so that undo clears them again.
bool KeepUnsetOrderKeys(COperationRecorder* recorder, std::initializer_list<CDurationChunk*> chunks) {
    if (!KeepsHistory(recorder))
        return true;
    for (CDurationChunk* chunk : chunks) {
        if (chunk && chunk->GetOrderKey() == 0 &&
            !recorder->Do(std::make_unique<COpStemParamChg>(chunk, CDurationChunk::kParamOrderKey, 0)))
            return false;
    }
    return true;
}

}  // namespace

bool CDurationChunk::SetHiddenWithUndo(COperationRecorder* recorder, bool hidden) {
    return m_event && RecordOrExecute<COpHideDurationChunk>(recorder, this, hidden);
}

bool CDurationChunk::SetPermanentVoiceWithUndo(COperationRecorder* recorder, int voice) {
    return m_event && RecordOrExecute<COpDurationChunkPermanentVoice>(recorder, this, voice);
}

bool CDurationChunk::SetVoiceWithUndo(COperationRecorder* recorder, int voice) {
    return m_event && KeepUnsetOrderKeys(recorder, {this, m_event->GetVoiceChunk(voice)}) &&
           RecordOrExecute<COpDurationChunkVoice>(recorder, this, voice);
}

bool CDurationChunk::SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return m_event && RecordOrExecute<COpStemParamChg>(recorder, this, index, value);
}

bool CDurationChunk::DeleteWithUndo(COperationRecorder* recorder) {
    if (!m_event)
        return false;
    // The deletion keeps the chord's own record only: its note heads go first, so that undo brings them back.
    if (auto* chord = dynamic_cast<CStemChunk*>(this); chord && KeepsHistory(recorder)) {
        const std::vector<CNoteChunk*> notes = chord->GetNotes();
        for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
            if (!(*note)->DeleteWithUndo(recorder))
                return false;
        }
    }
    return RecordOrExecute<COpStemDel>(recorder, this);
}

bool CDurationChunk::MoveToVerticalEventWithUndo(COperationRecorder* recorder, CVerticalEventChunk& event, int voice) {
    return m_event && m_event != &event && event.GetMeasure() && KeepUnsetOrderKeys(recorder, {this}) &&
           RecordOrExecute<COpDurationChunkChangeVe>(recorder, this, &event, voice);
}

bool CRestChunk::SetBasePitchWithUndo(COperationRecorder* recorder, std::int32_t position) {
    return GetVerticalEvent() && RecordOrExecute<COpRestBasePitch>(recorder, this, position);
}

bool CVerticalEventChunk::SetGraceWithUndo(COperationRecorder* recorder, bool grace) {
    return GetMeasure() && RecordOrExecute<COpVeGrace>(recorder, this, grace);
}

bool CVerticalEventChunk::SetLyricWithUndo(COperationRecorder* recorder, int line, const CLyricItem& item) {
    return GetMeasure() && RecordOrExecute<COpVeLyric>(recorder, this, line, item);
}

bool CVerticalEventChunk::ReorderVoicesWithUndo(COperationRecorder* recorder,
                                                const std::array<int, kVoiceSlots>& order) {
    return GetMeasure() && KeepUnsetOrderKeys(recorder, {m_voices[0], m_voices[1], m_voices[2], m_voices[3]}) &&
           RecordOrExecute<COpVeReorderVoices>(recorder, this, order);
}

CDurationChunk* CVerticalEventChunk::InsertDurationChunkWithUndo(COperationRecorder* recorder, TKindCode kind,
                                                                 int voice, int code) {
    if (!recorder || !GetMeasure())
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder->NewObjectId());
    if (!RecordOrExecute<COpStemIns>(recorder, this, voice, kind, code, id))
        return nullptr;
    return dynamic_cast<CDurationChunk*>(FindChildById(id));
}

bool CVerticalEventChunk::DeleteVoicesWithUndo(COperationRecorder* recorder) {
    for (int slot = kVoiceSlots - 1; slot >= 0; --slot) {
        CDurationChunk* chunk = m_voices[static_cast<std::size_t>(slot)];
        if (chunk && !chunk->DeleteWithUndo(recorder))
            return false;
    }
    return true;
}

}  // namespace corv
