// The ...WithUndo members of duration chunks, rests and vertical events: each records its operation when the
// recorder keeps an undo history, and otherwise executes the same operation once, directly.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/UndoGroups.h"
#include "model/UndoRecording.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CArpeggioChunk.h"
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
#include "symbols/ITuplet.h"
#include "symbols/PitchWord.h"
#include "symbols/SpanAnchorMoves.h"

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

// The pitch word `steps` staff steps away, its step held within the word's 16 bits so that it never spills
// into the staff flags.
std::int32_t ShiftedStep(std::int32_t word, std::int32_t steps) {
    const std::int64_t step = std::int64_t{pitchword::StepOf(word)} + steps;
    return (word & ~pitchword::kStepBits) |
           static_cast<std::int32_t>(std::clamp<std::int64_t>(step, 0, pitchword::kStepBits));
}

// The staff flag for a staff index relative to the chord's own staff: below it positive, above it negative.
std::int32_t StaffFlagFor(int index) {
    return index > 0 ? pitchword::kStaffBelow : index < 0 ? pitchword::kStaffAbove : pitchword::kOwnStaff;
}

int StaffIndexOf(std::int32_t word) {
    const std::int32_t flag = pitchword::StaffFlagOf(word);
    return flag == pitchword::kStaffBelow ? 1 : flag == pitchword::kStaffAbove ? -1 : 0;
}

// Whether a note tied into this one, or any before it along the ties, is selected: that note's move takes
// this one along.
bool FollowsASelectedNote(const CNoteChunk& note) {
    std::unordered_set<const CNoteBaseChunk*> seen{&note};
    for (const CNoteBaseChunk* previous = note.GetPrevTiedNote(); previous; previous = previous->GetPrevTiedNote()) {
        if (!seen.insert(previous).second)
            return false;
        if (previous->IsSelected())
            return true;
    }
    return false;
}

std::size_t MemberCount(const CLongChunkData& data) {
    std::vector<CScoreObject*> members;
    data.CollectMembers(members);
    return members.size();
}

// MoveSpanStarts (starts true) and MoveSpanEnds of a duration chunk: its tuplets whose first (last) member is
// in the chunk's vertical event.
bool MoveTupletAnchors(CDurationChunk& chunk, COperationRecorder* recorder, std::int32_t position, bool anyMeasure,
                       bool keep, bool starts) {
    CMeasure* measure = chunk.GetMeasure();
    if (!measure)
        return false;
    // A copy: moving an anchor may change the chunk's tuplet list.
    std::vector<CLongChunkData*> tuplets;
    for (int i = 0; i < chunk.GetTupletCount(); ++i) {
        if (auto* data = dynamic_cast<CLongChunkData*>(chunk.GetTuplet(i)))
            tuplets.push_back(data);
    }
    bool done = true;
    for (CLongChunkData* data : tuplets) {
        const auto* member =
            dynamic_cast<const CDurationChunk*>(starts ? data->GetFirstMember() : data->GetLastMember());
        CLongChunkEnd* anchor = starts ? data->GetStartAnchor() : data->GetEndAnchor();
        if (!member || member->GetVerticalEvent() != chunk.GetVerticalEvent() || !anchor)
            continue;
        const bool admitted = starts ? anchor->GetPosition() > position || (!keep && MemberCount(*data) >= 2)
                                     : anchor->GetPosition() < position || !keep;
        done = MoveSpanAnchorWithUndo(recorder, anchor, *measure, position, anyMeasure, admitted) && done;
    }
    return done;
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

bool CDurationChunk::LeaveBeamWithUndo(COperationRecorder* recorder) {
    // The beam goes whole: undoing its deletion links the same stems again in their own order, which taking one
    // stem out and back in would not (the beam sorts its stems whenever one leaves or joins).
    auto* beam = dynamic_cast<CAnchoredSpanData*>(GetBeam());
    return !beam || beam->DeleteWithUndo(recorder);
}

bool CDurationChunk::DeleteWithUndo(COperationRecorder* recorder) {
    if (!m_event)
        return false;
    // The deletion keeps the chord's own record only: its note heads go first, so that undo brings them back.
    if (KeepsHistory(recorder)) {
        const std::vector<CNoteBaseChunk*> notes = CollectNotes();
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

bool CDurationChunk::ChangeVerticalEventWithUndo(COperationRecorder* recorder, CVerticalEventChunk& event) {
    const int voice = event.GetFreeVoice();
    return voice >= 0 && MoveToVerticalEventWithUndo(recorder, event, voice);
}

bool CDurationChunk::SetDotsWithUndo(COperationRecorder* recorder, int count, bool relative) {
    if (!m_event)
        return false;
    const int dots =
        static_cast<int>(std::clamp<std::int64_t>(relative ? std::int64_t{m_dots} + count : count, 0, kMaxDots));
    if (dots == m_dots)
        return true;
    return InGroup(recorder, kUndoChangeDots, [&] {
        return RecordOrApply<COpStemParamChg>(
            recorder, [&] { SetParam(kParamDots, dots); }, this, kParamDots, dots);
    });
}

bool CDurationChunk::SetParam1WithUndo(COperationRecorder* recorder, std::int32_t key) {
    const std::int32_t orderKey = key & 0xFF;
    if (!m_event)
        return false;
    if (!KeepsHistory(recorder)) {
        SetParam(kParamOrderKey, orderKey);
        return true;
    }
    return recorder->Do(std::make_unique<COpStemParamChg>(this, kParamOrderKey, orderKey));
}

bool CDurationChunk::SetDurationCodeWithUndo(COperationRecorder* recorder, int code) {
    return IsValidCode(code) && SetParamWithUndo(recorder, kParamCode, code);
}

bool CDurationChunk::SetFermataWithUndo(COperationRecorder* recorder, std::int32_t value) {
    return SetParamWithUndo(recorder, kParamFermata, static_cast<std::int8_t>(value & 0xFF));
}

bool CDurationChunk::ClearPermanentVoiceWithUndo(COperationRecorder* recorder) {
    return GetPermanentVoice() < 0 || SetPermanentVoiceWithUndo(recorder, -1);
}

bool CDurationChunk::MoveSpanStarts(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep) {
    return MoveTupletAnchors(*this, recorder, position, anyMeasure, keep, true);
}

bool CDurationChunk::MoveSpanEnds(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep) {
    return MoveTupletAnchors(*this, recorder, position, anyMeasure, keep, false);
}

bool CRestChunk::SetBasePitchWithUndo(COperationRecorder* recorder, std::int32_t position) {
    return GetVerticalEvent() && RecordOrExecute<COpRestBasePitch>(recorder, this, position);
}

bool CRestChunk::ShiftWithUndo(COperationRecorder* recorder, std::int32_t steps, int) {
    return SetBasePitchWithUndo(recorder, ShiftedStep(GetBasePitch(), steps));
}

bool CStemChunk::ShiftWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves) {
    if (!GetVerticalEvent())
        return false;
    bool done = true;
    // A copy: a new pitch re-sorts the chord's notes.
    const std::vector<CNoteChunk*> notes = GetNotes();
    for (CNoteChunk* note : notes) {
        if (FollowsASelectedNote(*note))
            continue;
        const std::int32_t pitch = note->GetPitch();
        const std::int32_t moved = ShiftedStep(pitch, steps);
        const std::int32_t flag = StaffFlagFor(staves + StaffIndexOf(pitch));
        done = note->SetPitchWithUndo(recorder, (moved & pitchword::kStepBits) | flag, false) && done;
    }
    return done;
}

bool CVerticalEventChunk::ShiftSelectedWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves) {
    bool moved = false;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->IsSelected())
            moved = chunk->ShiftWithUndo(recorder, steps, staves) || moved;
    }
    return moved;
}

bool CVerticalEventChunk::SetGraceWithUndo(COperationRecorder* recorder, bool grace) {
    return GetMeasure() && RecordOrExecute<COpVeGrace>(recorder, this, grace);
}

bool CVerticalEventChunk::SetLyricWithUndo(COperationRecorder* recorder, int line, const CLyricItem& item) {
    return GetMeasure() && RecordOrExecute<COpVeLyric>(recorder, this, line, item);
}

bool CVerticalEventChunk::SetLyricTextWithUndo(COperationRecorder* recorder, int line, std::string text,
                                               char separator) {
    CLyricItem item;
    item.InitFromText(std::move(text), separator, line);
    return SetLyricWithUndo(recorder, line, item);
}

bool CVerticalEventChunk::SetPositionWithUndo(COperationRecorder* recorder, std::int32_t position) {
    if (!GetMeasure())
        return false;
    if (CArpeggioChunk* arpeggio = GetArpeggio())
        return arpeggio->MoveChainWithUndo(recorder, position);
    return MoveOwnPositionWithUndo(recorder, position);
}

bool CVerticalEventChunk::MoveOwnPositionWithUndo(COperationRecorder* recorder, std::int32_t position) {
    if (!GetMeasure())
        return false;
    const bool startsMoved = MoveSpanStarts(recorder, position - 1, false, false);
    const bool endsMoved = MoveSpanEnds(recorder, position + 1, false, false);
    return CMeasureChunk::SetPositionWithUndo(recorder, position) && startsMoved && endsMoved;
}

bool CVerticalEventChunk::MoveSpanStarts(COperationRecorder* recorder, std::int32_t position, bool anyMeasure,
                                         bool keep) {
    return MoveSpanAnchors(recorder, position, anyMeasure, keep, true);
}

bool CVerticalEventChunk::MoveSpanEnds(COperationRecorder* recorder, std::int32_t position, bool anyMeasure,
                                       bool keep) {
    return MoveSpanAnchors(recorder, position, anyMeasure, keep, false);
}

bool CVerticalEventChunk::MoveSpanAnchors(COperationRecorder* recorder, std::int32_t position, bool anyMeasure,
                                          bool keep, bool starts) {
    auto* measure = dynamic_cast<CMeasure*>(GetMeasure() ? &GetMeasure()->GetMeasureObject() : nullptr);
    if (!measure)
        return false;
    bool done = true;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk)
            done = (starts ? chunk->MoveSpanStarts(recorder, position, anyMeasure, keep)
                           : chunk->MoveSpanEnds(recorder, position, anyMeasure, keep)) &&
                   done;
    }
    // A copy: a moved anchor may take its marking off this event's list.
    const std::vector<CLongChunkData*> spans = m_spanData.Items();
    for (CLongChunkData* data : spans) {
        if ((starts ? data->GetFirstMember() : data->GetLastMember()) != this)
            continue;
        CLongChunkEnd* anchor = starts ? data->GetStartAnchor() : data->GetEndAnchor();
        if (!anchor)
            continue;
        const bool beyond = starts ? anchor->GetPosition() > position : anchor->GetPosition() < position;
        const bool admitted = beyond || (!keep && MemberCount(*data) >= 2);
        done = MoveSpanAnchorWithUndo(recorder, anchor, *measure, position, anyMeasure, admitted) && done;
    }
    return done;
}

bool CVerticalEventChunk::FitSpanAnchorsWithUndo(COperationRecorder* recorder) {
    const std::int32_t position = GetPosition();
    const bool startsMoved = MoveSpanStarts(recorder, position - 1, false, false);
    return MoveSpanEnds(recorder, position + 1, false, false) && startsMoved;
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

bool CVerticalEventChunk::Delete(COperationRecorder* recorder) {
    if (!GetMeasure())
        return false;
    // An event's arpeggio takes its whole chain along.
    if (!KeepsHistory(recorder)) {
        if (CArpeggioChunk* arpeggio = GetArpeggio())
            arpeggio->Delete(recorder);
        return CMeasureChunk::Delete(recorder);
    }
    // The deletion of the event keeps its own record only (with its grace flag and lyrics): its arpeggio and its
    // voices go first, each through its own deletion, so that undo brings them back.
    if (CArpeggioChunk* arpeggio = GetArpeggio(); arpeggio && !arpeggio->Delete(recorder))
        return false;
    return DeleteVoices(recorder) && CMeasureChunk::Delete(recorder);
}

bool CVerticalEventChunk::DeleteVoices(COperationRecorder* recorder) {
    for (int slot = kVoiceSlots - 1; slot >= 0; --slot) {
        // A beamed chord leaves its beam inside the same edit, so that the column can go and undo beams it again.
        CDurationChunk* chunk = m_voices[static_cast<std::size_t>(slot)];
        if (chunk && !(chunk->LeaveBeamWithUndo(recorder) && chunk->DeleteWithUndo(recorder)))
            return false;
    }
    return true;
}

}  // namespace corv
