// CMeasure's relocation of spanning-marking anchors after the notes at an edge of the measure were deleted:
// a slur or hairpin keeps hold of the nearest note that is left, or goes when none is left between its ends.

#include <algorithm>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/UndoRecording.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CClefChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = 0x8000;

bool IsEvent(const CMeasureChunk& chunk) {
    return chunk.GetKind() == kVerticalEventKind;
}

// What an anchor moved into a neighbouring measure settles against: music, not clefs or other markings' parts.
bool IsMusic(const CMeasureChunk& chunk) {
    return chunk.GetKind() != kClefKind && !chunk.IsSpanAnchor() && !CMeasureChunk::IsSpanPieceKind(chunk.GetKind());
}

CMeasureChunk* FirstWhere(const CMeasure& measure, bool (*wanted)(const CMeasureChunk&), bool fromEnd) {
    const auto chunks = measure.GetChunks();
    if (fromEnd) {
        const auto found = std::find_if(chunks.rbegin(), chunks.rend(), [&](CMeasureChunk* c) { return wanted(*c); });
        return found == chunks.rend() ? nullptr : *found;
    }
    const auto found = std::find_if(chunks.begin(), chunks.end(), [&](CMeasureChunk* c) { return wanted(*c); });
    return found == chunks.end() ? nullptr : *found;
}

bool Contains(const std::vector<CScoreObject*>* list, const CScoreObject* object) {
    return list && std::find(list->begin(), list->end(), object) != list->end();
}

bool DeleteMarking(COperationRecorder* recorder, CAnchoredSpanData& data, CLongChunkEnd& anchor, CLongChunkEnd* partner,
                   std::vector<CScoreObject*>* deleted) {
    if (deleted) {
        data.CollectMembers(*deleted);
        deleted->push_back(&data);
        deleted->push_back(&anchor);
        if (partner)
            deleted->push_back(partner);
    }
    if (!KeepsHistory(recorder)) {
        data.DeleteWithEnds(nullptr);
        return true;
    }
    return data.DeleteWithUndo(recorder);
}

// A marking deleted on the way takes its other anchor along, which may be later in the list: the walk keeps its
// own list of what went when the caller keeps none.
bool RelocateEach(CMeasure& measure, COperationRecorder* recorder, const std::vector<CLongChunkEnd*>& anchors,
                  std::vector<CScoreObject*>* deleted) {
    std::vector<CScoreObject*> ownList;
    std::vector<CScoreObject*>* gone = deleted ? deleted : &ownList;
    bool done = true;
    for (CLongChunkEnd* anchor : anchors) {
        if (!Contains(gone, anchor))
            done = measure.RelocateSpanAnchorWithUndo(recorder, *anchor, gone) && done;
    }
    return done;
}

}  // namespace

bool CMeasure::RelocateSpanAnchorWithUndo(COperationRecorder* recorder, CLongChunkEnd& anchor,
                                          std::vector<CScoreObject*>* deleted) {
    auto* data = dynamic_cast<CAnchoredSpanData*>(anchor.GetData());
    if (!data || anchor.GetMeasure() != this)
        return false;
    const bool start = anchor.IsStartAnchor();
    CLongChunkEnd* partner = start ? data->GetEndAnchor() : data->GetStartAnchor();
    if (const CMeasureChunk* event = FirstWhere(*this, &IsEvent, !start)) {
        const std::int32_t at = event->GetPosition();
        // A partner in another measure lies beyond the event whatever its position.
        const bool wrongSide = partner && partner->GetMeasure() == this &&
                               (start ? partner->GetPosition() < at : partner->GetPosition() > at);
        if (wrongSide)
            return DeleteMarking(recorder, *data, anchor, partner, deleted);
        return anchor.SetPositionWithUndo(recorder, start ? at - 1 : at + 1);
    }
    CMeasure* neighbour = start ? GetMeasureInNextSystem() : GetMeasureInPreviousSystem();
    if (!neighbour || (partner && partner->GetMeasure() == this))
        return DeleteMarking(recorder, *data, anchor, partner, deleted);
    std::int32_t position = start ? 0 : kBarEnd;
    if (const CMeasureChunk* music = FirstWhere(*neighbour, &IsMusic, !start))
        // Just before the first music; before music at 0 that is 0 ahead of it (a start anchor sent below 0).
        position = start ? music->GetPosition() - 1 : std::min(music->GetPosition() + 1, kBarEnd);
    return anchor.ChangeMeasureWithUndo(recorder, *neighbour) && anchor.SetPositionWithUndo(recorder, position);
}

bool CMeasure::RelocateLeadingAnchorsWithUndo(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted) {
    std::vector<CLongChunkEnd*> anchors;
    for (CMeasureChunk* chunk : m_chunks) {
        if (IsEvent(*chunk))
            break;
        if (auto* anchor = chunk->IsSpanAnchor() ? dynamic_cast<CLongChunkEnd*>(chunk) : nullptr)
            anchors.push_back(anchor);
    }
    return RelocateEach(*this, recorder, anchors, deleted);
}

bool CMeasure::RelocateTrailingAnchorsWithUndo(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted) {
    std::vector<CLongChunkEnd*> anchors;
    for (auto it = m_chunks.rbegin(); it != m_chunks.rend(); ++it) {
        if (IsEvent(**it))
            break;
        if (auto* anchor = (*it)->IsSpanAnchor() ? dynamic_cast<CLongChunkEnd*>(*it) : nullptr)
            anchors.push_back(anchor);
    }
    return RelocateEach(*this, recorder, anchors, deleted);
}

}  // namespace corv
