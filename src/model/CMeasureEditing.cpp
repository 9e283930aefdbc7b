// CMeasure's chunk-list editing: clearing a bar, the repeat-last sign, and the measure halves of splitting and
// merging systems. Every change goes through the recorder (directly without an undo history); walks that
// delete or move chunks run over a copy of the list.

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CMidiSyncObject.h"
#include "model/COpGridValue.h"
#include "model/CSystem.h"
#include "model/IScoreMidi.h"
#include "model/MeasureEditRules.h"
#include "model/UndoRecording.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = 0x8000;

// Whether the chunk is still in the measure's list; compares addresses only, so a chunk an earlier step of
// the same walk deleted is never touched.
bool IsListed(const CMeasure& measure, const CMeasureChunk* chunk) {
    const auto chunks = measure.GetChunks();
    return std::find(chunks.begin(), chunks.end(), chunk) != chunks.end();
}

// The pieces of spanning markings and the columns other staves' events place here are never saved: they are
// made again from the anchors and the events. An edit that moves content leaves them to that: a step recorded
// on one would name an object the next rebuild replaces, and its undo would fail.
bool IsMadeAgain(const CMeasureChunk& chunk) {
    return chunk.IsSpanPiece() || chunk.GetKind() == kVisitingEventKind;
}

// Spanning-marking anchors keep their positions when content is stretched; a pedal step belongs to the
// music under it and moves.
bool KeepsPositionWhenRescaled(const CMeasureChunk& chunk) {
    return chunk.IsSpanAnchor() && chunk.GetKind() != kLongPedalStepKind;
}

// Rescaling and splitting walk every staff's measure, so each vertical event moves alone here: moving it the
// usual way would move its arpeggio's whole chain once per staff.
bool MoveChunkAloneWithUndo(COperationRecorder* recorder, CMeasureChunk& chunk, std::int32_t position) {
    if (auto* event = dynamic_cast<CVerticalEventChunk*>(&chunk))
        return event->MoveOwnPositionWithUndo(recorder, position);
    return chunk.SetPositionWithUndo(recorder, position);
}

bool SetRectWithUndo(COperationRecorder* recorder, CMeasure& measure, const SourceImageRect& rect) {
    return RecordOrApply<COpMeasureRecogRect>(
        recorder, [&] { measure.SetSourceImageRect(rect); }, &measure, rect);
}

// The position a chunk takes in its half of a bar split at s (0 < s < 0x8000 for both halves to exist).
std::int32_t PositionAfterSplit(std::int32_t position, std::int32_t s) {
    if (position < s)
        return static_cast<std::int32_t>(std::int64_t{position} * kBarEnd / s);
    // At s = 0x8000 only a chunk on the bar's end is right of the split: it opens the new bar.
    if (s >= kBarEnd)
        return 0;
    return static_cast<std::int32_t>(std::int64_t{position - s} * kBarEnd / (kBarEnd - s));
}

bool IsSpanPart(const CMeasureChunk& chunk) {
    return chunk.IsSpanAnchor() || CMeasureChunk::IsSpanPieceKind(chunk.GetKind());
}

// Deletes the listed chunks that `wanted` picks, over a copy of the list so that a chunk an earlier deletion
// took along is passed over; answers how many went.
template <typename TWanted>
int DeleteChunksWhere(CMeasure& measure, COperationRecorder* recorder, TWanted wanted) {
    const std::vector<CMeasureChunk*> chunks(measure.GetChunks().begin(), measure.GetChunks().end());
    int deleted = 0;
    for (CMeasureChunk* chunk : chunks) {
        if (IsListed(measure, chunk) && wanted(*chunk) && chunk->Delete(recorder))
            ++deleted;
    }
    return deleted;
}

}  // namespace

int CMeasure::DeleteChunksWithUndo(COperationRecorder* recorder, TKindCode kind, std::int32_t from, std::int32_t to,
                                   bool withSpanParts, bool atZeroOnly) {
    const std::int32_t first = std::max(from, 0);
    const std::int32_t last = std::min(to, kBarEnd);
    return DeleteChunksWhere(*this, recorder, [&](const CMeasureChunk& chunk) {
        const std::int32_t position = chunk.GetPosition();
        return (kind == 0 || chunk.GetKind() == kind) && position >= first && position <= last &&
               (withSpanParts || !IsSpanPart(chunk)) && (!atZeroOnly || position == 0);
    });
}

int CMeasure::DeleteChunksOfKindWithUndo(COperationRecorder* recorder, TKindCode kind, bool withSpanParts) {
    return DeleteChunksWithUndo(recorder, kind, 0, kBarEnd, withSpanParts, false);
}

int CMeasure::DeleteChunksNotOfKindsWithUndo(COperationRecorder* recorder, std::span<const TKindCode> kinds) {
    const int deleted = DeleteChunksWhere(*this, recorder, [&](const CMeasureChunk& chunk) {
        return std::find(kinds.begin(), kinds.end(), chunk.GetKind()) == kinds.end();
    });
    if (m_repeatLast)
        SetRepeatLastWithUndo(recorder, false);
    return deleted;
}

int CMeasure::DeleteVerticalEventsWithUndo(COperationRecorder* recorder) {
    return DeleteChunksOfKindWithUndo(recorder, kVerticalEventKind, false);
}

int CMeasure::DeleteHiddenTempoMarksWithUndo(COperationRecorder* recorder) {
    return DeleteChunksWhere(*this, recorder, [](const CMeasureChunk& chunk) {
        const auto* mark = chunk.GetKind() == kTempoMarkKind ? dynamic_cast<const CTempoMarkChunk*>(&chunk) : nullptr;
        return mark && !mark->GetData().display;
    });
}

bool CMeasure::DeleteSavedChunksWithUndo(COperationRecorder* recorder) {
    // Newest first, so that undo brings the chunks back in their list order. Span pieces and visiting copies
    // are made again from what they stand for: they come and go with their markings and events. A deletion can
    // take other chunks along (a chord's beam its pieces), so each one is looked up before it goes.
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) {
        if (IsListed(*this, *chunk) && IsSavedChunk(**chunk) && !(*chunk)->Delete(recorder))
            return false;
    }
    return true;
}

bool CMeasure::ClearContentWithUndo(COperationRecorder* recorder, bool hide) {
    if (!DeleteSavedChunksWithUndo(recorder))
        return false;
    if (m_repeatLast && !SetRepeatLastWithUndo(recorder, false))
        return false;
    if (auto* twin = dynamic_cast<IScoreMidiTwin*>(GetMidiObject()); twin && !twin->DeleteEventsWithUndo(recorder))
        return false;
    return !hide || SetShownWithUndo(recorder, false);
}

bool CMeasure::MakeRepeatLastWithUndo(COperationRecorder* recorder) {
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(kUndoInsertRepeatLastMeasure);
    const bool done = ClearContentWithUndo(recorder, false) && SetShownWithUndo(recorder, true) &&
                      SetRepeatLastWithUndo(recorder, true);
    if (!group)
        return done;
    if (!done) {
        recorder->Abort();
        return false;
    }
    return recorder->End();
}

bool CMeasure::RescalePositionsWithUndo(std::int32_t from, std::int32_t to, COperationRecorder* recorder) {
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (CMeasureChunk* chunk : chunks) {
        if (!IsListed(*this, chunk) || KeepsPositionWhenRescaled(*chunk) || IsMadeAgain(*chunk))
            continue;
        const auto position =
            static_cast<std::int32_t>(from + std::int64_t{chunk->GetPosition()} * (to - from) / kBarEnd);
        if (position != chunk->GetPosition() && !MoveChunkAloneWithUndo(recorder, *chunk, position))
            return false;
    }
    return true;
}

bool CMeasure::SplitAtWithUndo(std::int32_t x, CMeasure& right, COperationRecorder* recorder) {
    if (!m_system || &right == this)
        return false;
    const std::int32_t contentWidth = m_system->GetContentWidth();
    if (contentWidth <= 0)
        return false;
    // A split at or beyond an edge of the content keeps every chunk on one side.
    const auto s = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{x - m_system->GetLeftInset()} * kBarEnd / contentWidth, 0, kBarEnd));
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (CMeasureChunk* chunk : chunks) {
        if (IsListed(*this, chunk) && !IsMadeAgain(*chunk) && chunk->GetPosition() >= s &&
            !chunk->ChangeMeasureWithUndo(recorder, right))
            return false;
    }
    for (CMeasureChunk* chunk : chunks) {
        if ((!IsListed(*this, chunk) && !IsListed(right, chunk)) || KeepsPositionWhenRescaled(*chunk) ||
            IsMadeAgain(*chunk))
            continue;
        const std::int32_t position = PositionAfterSplit(chunk->GetPosition(), s);
        if (position != chunk->GetPosition() && !MoveChunkAloneWithUndo(recorder, *chunk, position))
            return false;
    }
    if (!m_sourceRect.HasImage())
        return true;
    SourceImageRect leftPart = m_sourceRect;
    SourceImageRect rightPart = m_sourceRect;
    const std::int32_t nominal = std::max(m_system->GetNominalWidth(), 1);
    const auto cut = static_cast<std::int32_t>(m_sourceRect.left +
                                               std::int64_t{m_sourceRect.right - m_sourceRect.left} * x / nominal);
    leftPart.right = cut;
    rightPart.left = cut;
    return SetRectWithUndo(recorder, *this, leftPart) && SetRectWithUndo(recorder, right, rightPart);
}

bool CMeasure::MergeWithUndo(CMeasure& next, COperationRecorder* recorder, bool keepPositions) {
    if (&next == this)
        return false;
    if (!keepPositions) {
        const std::int64_t widthHere = m_system ? m_system->GetNominalWidth() : 0;
        const std::int64_t widthNext = next.m_system ? next.m_system->GetNominalWidth() : 0;
        const auto split = static_cast<std::int32_t>(
            widthHere + widthNext > 0 ? widthHere * kBarEnd / (widthHere + widthNext) : kBarEnd / 2);
        if (!RescalePositionsWithUndo(0, split, recorder) || !next.RescalePositionsWithUndo(split, kBarEnd, recorder))
            return false;
    }
    const bool repeatLast = m_repeatLast && next.m_repeatLast;
    if (repeatLast != m_repeatLast && !SetRepeatLastWithUndo(recorder, repeatLast))
        return false;
    const std::vector<CMeasureChunk*> chunks = next.m_chunks;
    for (CMeasureChunk* chunk : chunks) {
        if (IsListed(next, chunk) && !IsMadeAgain(*chunk) && !chunk->ChangeMeasureWithUndo(recorder, *this))
            return false;
    }
    SourceImageRect joined;
    const SourceImageRect& a = m_sourceRect;
    const SourceImageRect& b = next.m_sourceRect;
    if (a.HasImage() && a.page == b.page) {
        joined = a;
        joined.left = std::min(a.left, b.left);
        joined.top = std::min(a.top, b.top);
        joined.right = std::max(a.right, b.right);
        joined.bottom = std::max(a.bottom, b.bottom);
    }
    if (!joined.HasImage() && !a.HasImage())
        return true;
    return SetRectWithUndo(recorder, *this, joined);
}

constexpr std::int32_t kMaxMidiKey = 127;

void CMeasure::DecodeDurationBits(std::uint32_t bits, int& code, int& dots) {
    const TDurationValue value = DurationFromBits(bits);
    code = value.code;
    // A run of every bit below the breve would be more dots than a chunk carries.
    dots = std::min(value.dots, CDurationChunk::kMaxDots);
}

namespace {

bool IsAddableAt(std::int32_t voice, double fraction) {
    return voice >= 0 && voice < CVerticalEventChunk::kVoiceSlots && fraction >= 0.0 && fraction <= 1.0;
}

std::int32_t TimeAtFraction(const CMeasure& measure, double fraction) {
    return static_cast<std::int32_t>(std::ceil(measure.GetMeasureLength() * fraction));
}

}  // namespace

CVerticalEventChunk* CMeasure::FindVerticalEventAtFraction(double fraction, bool fromEnd) const {
    return FindVerticalEventAtTime(TimeAtFraction(*this, fraction), fromEnd);
}

bool CMeasure::AlignEventPositionsWithUndo(COperationRecorder* recorder, const CMeasure& other) {
    // Every place is looked up before the first move, so that the moves cannot disturb the lookups.
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    std::vector<std::int32_t> positions;
    for (const CVerticalEventChunk* event : events)
        positions.push_back(other.PositionAtTime(event->GetTime()));
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (IndexOfChunk(*events[i]) >= 0 && events[i]->GetPosition() != positions[i] &&
            !events[i]->SetPositionWithUndo(recorder, positions[i]))
            return false;
    }
    return true;
}

CVerticalEventChunk* CMeasure::GetOrInsertEventAtFraction(COperationRecorder* recorder, double fraction,
                                                          CVerticalEventChunk* found) {
    if (found)
        return found;
    const auto position = static_cast<std::int32_t>(fraction * kBarEnd);
    auto* event = dynamic_cast<CVerticalEventChunk*>(InsertMeasureChunk(
        recorder, *this, kVerticalEventKind, static_cast<TObjectId>(recorder->NewObjectId()), position));
    if (event)
        event->SetTime(TimeAtFraction(*this, fraction));
    return event;
}

CNoteChunk* CMeasure::AddNoteAtFraction(COperationRecorder* recorder, std::int32_t key, double fraction,
                                        std::uint32_t bits, int voice) {
    if (!recorder || key < 0 || key > kMaxMidiKey || !IsAddableAt(voice, fraction))
        return nullptr;
    int code = 0;
    int dots = 0;
    DecodeDurationBits(bits, code, dots);
    CVerticalEventChunk* found = FindVerticalEventAtFraction(fraction, true);
    // Everything that can refuse is asked before the first change, so that a refusal leaves nothing recorded
    // in the caller's group: the voice's occupant, and whether the clef in force can spell the key.
    CDurationChunk* occupant = found ? found->GetVoiceChunk(voice) : nullptr;
    auto* chord = occupant && occupant->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(occupant) : nullptr;
    if (occupant && (!chord || chord->GetDurationCode() != code || chord->GetDots() != dots))
        return nullptr;
    const std::int32_t position = found ? found->GetPosition() : static_cast<std::int32_t>(fraction * kBarEnd);
    if (!CNoteChunk::CanPlaceKey(*this, GetClefAt(position), key))
        return nullptr;
    CVerticalEventChunk* event = GetOrInsertEventAtFraction(recorder, fraction, found);
    if (!event)
        return nullptr;
    if (!chord) {
        chord = dynamic_cast<CStemChunk*>(event->InsertDurationChunkWithUndo(recorder, kStemKind, voice, code));
        if (!chord || (dots > 0 && !chord->SetDotsWithUndo(recorder, dots, false)))
            return nullptr;
    }
    constexpr std::int32_t kNewNotePitch = 0x88000;
    CNoteChunk* note = CreateNote(recorder, *chord, kNewNotePitch);
    if (!note || !note->SetMidiKeyWithUndo(key, recorder))
        return nullptr;
    return note;
}

CRestChunk* CMeasure::AddRestAtFraction(COperationRecorder* recorder, double fraction, std::uint32_t bits, int voice) {
    if (!recorder || !IsAddableAt(voice, fraction))
        return nullptr;
    int code = 0;
    int dots = 0;
    DecodeDurationBits(bits, code, dots);
    CVerticalEventChunk* found = FindVerticalEventAtFraction(fraction, false);
    if (found && !found->IsVoiceFree(voice))
        return nullptr;
    CVerticalEventChunk* event = GetOrInsertEventAtFraction(recorder, fraction, found);
    if (!event)
        return nullptr;
    auto* rest = dynamic_cast<CRestChunk*>(event->InsertDurationChunkWithUndo(recorder, kRestKind, voice, code));
    if (!rest || (dots > 0 && !rest->SetDotsWithUndo(recorder, dots, false)))
        return nullptr;
    return rest;
}

CRestChunk* CMeasure::AddWholeRest(COperationRecorder* recorder) {
    constexpr double kMiddle = 0.5;
    constexpr std::uint32_t kWholeBit = 0x200;
    return AddRestAtFraction(recorder, kMiddle, kWholeBit, 0);
}

CNoteChunk* CMeasure::CreateNoteAt(COperationRecorder* recorder, std::int32_t key, double position,
                                   std::uint32_t length, int voice) {
    if (IsTablature())
        return nullptr;
    return AddNoteAtFraction(recorder, key, position, length, voice);
}

CRestChunk* CMeasure::CreateRestAt(COperationRecorder* recorder, double position, std::uint32_t length, int voice) {
    return AddRestAtFraction(recorder, position, length, voice);
}

bool CMeasure::SetKeySignatureWithUndo(COperationRecorder* recorder, std::uint8_t count, std::uint8_t kind) {
    if (count == 0)
        kind = 0;
    const CKeySignatureChunk* inForce = GetKeySignature();
    const std::uint8_t forceCount = inForce ? inForce->GetCount() : 0;
    const std::uint8_t forceKind = inForce && forceCount > 0 ? inForce->GetKeyKind() : 0;
    if (forceCount == count && forceKind == kind)
        return true;
    if (!recorder)
        return false;
    CKeySignatureChunk* own =
        OwnsKeySignature() ? GetKeySignature() : InsertKeySignature(recorder, recorder->NewObjectId(), *this);
    return own && own->SetKeyWithUndo(recorder, count, kind, false);
}

}  // namespace corv
