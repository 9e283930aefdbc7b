#include "model/CLongChunkEnd.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/UndoRecording.h"

namespace corv {
namespace {

constexpr int kDataRow = 1;

}  // namespace

CLongChunkEnd::~CLongChunkEnd() {
    if (m_data)
        m_data->DetachAnchor(*this);
}

bool CLongChunkEnd::Delete(COperationRecorder* recorder) {
    return m_data ? m_data->DeleteWithUndo(recorder) : CMeasureChunk::Delete(recorder);
}

bool CLongChunkEnd::IsStartAnchor() const {
    return m_data && m_data->GetStartAnchor() == this;
}

bool CLongChunkEnd::IsEndAnchor() const {
    return m_data && m_data->GetEndAnchor() == this;
}

void CLongChunkEnd::SetDataReference(TObjectId id) {
    InitReferences();
    if (GetReferenceCount(kDataRow) == 0)
        AddReference(kDataRow, id);
    else
        SetReference(kDataRow, 0, id);
}

void CLongChunkEnd::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    if (m_data && m_data->IsMarked() != marked)
        m_data->SetMarked(marked);
}

void CLongChunkEnd::InitReferences() {
    PrepareReferences(2);
    CMeasureChunk::InitReferences();
}

void CLongChunkEnd::Load(CDizReadStream& in) {
    CMeasureChunk::Load(in);
    // Only a damaged file places an end outside its bar; it goes to the nearer edge.
    if (GetPosition() < 0 || GetPosition() > kMaxPosition)
        SetPosition(std::clamp<std::int32_t>(GetPosition(), 0, kMaxPosition));
    AddReference(kDataRow, in.ReadBE(4));
}

void CLongChunkEnd::LinkByKind(CScoreObject* object) {
    if (HasReference(kDataRow, object->GetId()) && object->GetId() != 0) {
        // The data object takes the anchor through AttachAnchor, which also sets the back link; a data object
        // that already has its anchor of this kind keeps it.
        auto* data = dynamic_cast<CLongChunkData*>(object);
        if (data && !m_data) {
            const CLongChunkEnd* held = IsStartKind(GetKind()) ? data->GetStartAnchor() : data->GetEndAnchor();
            if (!held)
                data->AttachAnchor(*this);
        }
        return;
    }
    CMeasureChunk::LinkByKind(object);
}

void CLongChunkEnd::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureChunk::WriteBody(out, selectionOnly);
    out.WriteBE(m_data ? m_data->GetId() : 0, 4);
}

int CLongChunkEnd::GetVoice() const {
    return m_data ? m_data->GetVoice() : -1;
}

void CLongChunkEnd::PlaceChanged() {
    if (m_data)
        m_data->RebuildPieces();
}

void CLongChunkEnd::MarkIfInVoices(std::span<const int> voices) {
    const int voice = GetVoice();
    if (std::find(voices.begin(), voices.end(), voice) != voices.end())
        CScoreObject::SetMarked(true);
}

bool CLongChunkEnd::ResolveMove(std::span<CMeasure* const> lineMeasures, std::int32_t p, CMeasure*& target,
                                std::int32_t& landed) const {
    IChunkMeasure* current = GetMeasure();
    const auto at = std::find_if(lineMeasures.begin(), lineMeasures.end(),
                                 [current](const CMeasure* m) { return m && current && m == current; });
    if (at == lineMeasures.end())
        return false;
    target = *at;
    // Wide arithmetic: p comes from a drag and may lie anywhere in the int range.
    std::int64_t position = p;
    if (position < 0) {
        if (at != lineMeasures.begin() && *(at - 1)) {
            target = *(at - 1);
            position &= 0x7FFF;
        } else {
            position = 0;
        }
    } else if (position > kMaxPosition) {
        if (at + 1 != lineMeasures.end() && *(at + 1)) {
            target = *(at + 1);
            position -= ((position - 0x8001) & ~std::int64_t{0x7FFF}) + kMaxPosition;
        } else {
            position = kMaxPosition;
        }
    }

    // Keep the order of the two anchors inside one measure.
    if (m_data) {
        const CLongChunkEnd* start = m_data->GetStartAnchor();
        const CLongChunkEnd* end = m_data->GetEndAnchor();
        // Never out of the bar: a start anchor meeting an end anchor at 0 stays at 0 with it, and likewise at
        // the bar's end.
        if (this == start && end && end != this && end->GetMeasure() == target && position >= end->GetPosition())
            position = std::max<std::int64_t>(std::int64_t{end->GetPosition()} - 1, 0);
        else if (this == end && start && start != this && start->GetMeasure() == target &&
                 position <= start->GetPosition())
            position = std::min<std::int64_t>(std::int64_t{start->GetPosition()} + 1, kMaxPosition);
    }
    landed = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
    return true;
}

bool CLongChunkEnd::MoveTo(std::span<CMeasure* const> lineMeasures, std::int32_t p) {
    CMeasure* target = nullptr;
    std::int32_t position = 0;
    if (!ResolveMove(lineMeasures, p, target, position))
        return false;
    if (IChunkMeasure* current = GetMeasure(); target != current) {
        if (!target->IsShown())
            target->SetShown(true);
        DetachFromMeasure(*current, false, nullptr);
        AttachToMeasure(*target);
    }
    SetPosition(position);
    target->SortChunks();
    if (m_data)
        m_data->ClampAnchors();
    return true;
}

bool CLongChunkEnd::MoveWithUndo(std::span<CMeasure* const> lineMeasures, std::int32_t p,
                                 COperationRecorder* recorder) {
    if (!KeepsHistory(recorder))
        return MoveTo(lineMeasures, p);
    CMeasure* target = nullptr;
    std::int32_t position = 0;
    if (!ResolveMove(lineMeasures, p, target, position))
        return false;
    if (target != GetMeasure()) {
        if (!target->IsShown() && !target->SetShownWithUndo(recorder, true))
            return false;
        if (!ChangeMeasureWithUndo(recorder, *target))
            return false;
    }
    if (!SetPositionWithUndo(recorder, position))
        return false;
    return !m_data || m_data->ClampAnchorsWithUndo(recorder);
}

bool CLongChunkEnd::MoveToX(std::int32_t x, std::span<CMeasure* const> lineMeasures, COperationRecorder* recorder) {
    // The left edge of every measure of the line, in page units from the line's left edge.
    std::vector<std::int64_t> lefts;
    std::int64_t measureLeft = 0;
    std::size_t ownIndex = lineMeasures.size();
    for (std::size_t i = 0; i < lineMeasures.size(); ++i) {
        lefts.push_back(measureLeft);
        if (lineMeasures[i] && lineMeasures[i] == GetMeasure())
            ownIndex = i;
        measureLeft += lineMeasures[i] ? lineMeasures[i]->GetSystemWidth() : 0;
    }
    if (ownIndex == lineMeasures.size() || lineMeasures[ownIndex]->GetContentWidth() <= 0)
        return false;
    const auto positionIn = [&](std::size_t index) {
        const CMeasure& measure = *lineMeasures[index];
        const std::int64_t inContent = std::int64_t{x} - lefts[index] - measure.GetContentLeft();
        return inContent * kMaxPosition / measure.GetContentWidth();
    };
    std::int64_t position = positionIn(ownIndex);
    // In a neighbouring bar the position is taken in that bar's own frame, since bars differ in width; it is
    // then written the way MoveWithUndo reads a position outside the bar (the low 15 bits below 0, the part past
    // 0x8000 after it).
    const auto usable = [&](std::size_t index) {
        return index < lineMeasures.size() && lineMeasures[index] && lineMeasures[index]->GetContentWidth() > 0;
    };
    if (position < 0 && ownIndex > 0 && usable(ownIndex - 1))
        position = std::clamp<std::int64_t>(positionIn(ownIndex - 1), 0, kMaxPosition - 1) - kMaxPosition;
    else if (position > kMaxPosition && usable(ownIndex + 1))
        position = kMaxPosition + std::clamp<std::int64_t>(positionIn(ownIndex + 1), 1, kMaxPosition);
    if (!MoveWithUndo(lineMeasures, static_cast<std::int32_t>(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX)),
                      recorder))
        return false;
    if (m_data)
        m_data->RebuildPieces();
    ReportChanged();
    return true;
}

}  // namespace corv
