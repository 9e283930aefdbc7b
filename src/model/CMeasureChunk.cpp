#include "model/CMeasureChunk.h"

#include <algorithm>
#include <array>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/IChunkMeasure.h"
#include "model/IScoreChangeListener.h"

namespace corv {
namespace {

constexpr int kMeasureRow = 0;

}  // namespace

bool CMeasureChunk::IsSpanPieceKind(TKindCode kind) {
    return corv::IsSpanPieceKind(kind);
}

IPropertiesOwner* CMeasureChunk::GetDocumentProperties() const {
    if (const auto* measure = dynamic_cast<const CMeasure*>(m_measure))
        return measure->GetDocumentProperties();
    return m_documentProperties;
}

CStaff* CMeasureChunk::GetStaff() const {
    const auto* measure =
        m_measure != nullptr ? dynamic_cast<const CMeasure*>(&m_measure->GetMeasureObject()) : nullptr;
    return measure != nullptr ? measure->GetStaff() : nullptr;
}

bool CMeasureChunk::AttachToMeasure(IChunkMeasure& measure) {
    if (m_measure == &measure)
        return false;
    m_measure = &measure;
    // The measure calls back here, finds itself set and stops.
    measure.AddChunk(*this);
    // The MIDI twin links or creates the chunk's event in the measure's twin.
    if (IScoreChangeListener* changes = measure.GetChangeChannel())
        changes->ChunkAttached(*this, measure);
    return true;
}

bool CMeasureChunk::DetachFromMeasure(IChunkMeasure& measure, bool deleteChunk, std::vector<CScoreObject*>* deleted) {
    if (m_measure != &measure)
        return false;
    // Told first, while the chunk is still listed: the MIDI twin takes its events out of the measure's twin.
    if (IScoreChangeListener* changes = measure.GetChangeChannel())
        changes->ChunkDetached(*this, measure);
    m_measure = nullptr;
    // May delete this chunk: nothing may touch a member after it.
    measure.RemoveChunk(*this, deleteChunk, deleted);
    return true;
}

void CMeasureChunk::ReportChanged() {
    if (!m_measure)
        return;
    if (IScoreChangeListener* changes = m_measure->GetChangeChannel())
        changes->ChunkChanged(*this, *m_measure);
}

bool CMeasureChunk::CanMoveTo(std::int32_t, std::int32_t&) const {
    return true;
}

std::int32_t CMeasureChunk::GetTimeOffset() const {
    if (!m_measure)
        return 0;
    const auto chunks = m_measure->GetChunks();
    const auto self = std::find(chunks.begin(), chunks.end(), this);

    std::int64_t beforePosition = 0;
    std::int64_t beforeTime = 0;
    for (auto it = self; it != chunks.begin();) {
        --it;
        if ((*it)->GetKind() == kVerticalEventKind) {
            beforePosition = (*it)->GetPosition();
            beforeTime = m_measure->GetVerticalEventTime(**it);
            break;
        }
    }
    std::int64_t afterPosition = kMaxPosition;
    std::int64_t afterTime = m_measure->GetMeasureLength();
    if (self != chunks.end()) {
        for (auto it = self + 1; it != chunks.end(); ++it) {
            if ((*it)->GetKind() == kVerticalEventKind) {
                afterPosition = (*it)->GetPosition();
                afterTime = m_measure->GetVerticalEventTime(**it);
                break;
            }
        }
    }
    const std::int64_t span = afterPosition - beforePosition;
    if (span <= 0)
        return 0;
    const std::int64_t position = std::max<std::int64_t>(m_position, 0);
    return static_cast<std::int32_t>(beforeTime + (position - beforePosition) * (afterTime - beforeTime) / span);
}

void CMeasureChunk::InitReferences() {
    PrepareReferences(3);
}

void CMeasureChunk::WriteBody(CDizWriteStream& out, bool) {
    out.WriteBE(m_measure ? m_measure->GetMeasureObject().GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_position), 4);
}

void CMeasureChunk::Load(CDizReadStream& in) {
    InitReferences();
    AddReference(kMeasureRow, in.ReadBE(4));
    in.ReadBE(m_position, 4);
    // Positions run from the bar's start, and a measure keeps its chunks in order from there: a symbol before
    // it can only come from a damaged file. Spanning-marking anchors are the exception: files hold start anchors
    // just before music at 0, and an anchor's own load moves it onto the bar's edge.
    if (m_position < 0 && !IsSpanAnchor())
        in.MarkDamaged();
}

void CMeasureChunk::LinkByKind(CScoreObject* object) {
    // Only the link: the measure lists the chunk through its own linking. The first measure to take the chunk
    // keeps it.
    if (m_measure || object->GetKind() != kMeasureKind || !HasReference(kMeasureRow, object->GetId()))
        return;
    if (auto* measure = dynamic_cast<IChunkMeasure*>(object))
        m_measure = measure;
}

CScoreObject* CMeasureChunk::GetOwner() const {
    if (!m_measure)
        return nullptr;
    // A damaged file can name a measure whose list lacks the chunk: then nothing owns it.
    const auto chunks = m_measure->GetChunks();
    return std::find(chunks.begin(), chunks.end(), this) != chunks.end() ? &m_measure->GetMeasureObject() : nullptr;
}

int CMeasureChunk::GetX() const {
    if (!m_measure)
        return 0;
    return m_measure->GetContentLeft() +
           static_cast<int>(static_cast<double>(m_measure->GetContentWidth()) * m_position / kMaxPosition);
}

std::int64_t CMeasureChunk::GetOrderKey() const {
    const std::int64_t system = m_measure ? m_measure->GetSystemIndex() : 0;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(system) << 32) | static_cast<std::uint32_t>(m_position);
}

bool CMeasureChunk::TakeLoadedMeasure(IChunkMeasure& measure) {
    if (m_measure && m_measure != &measure)
        return false;
    m_measure = &measure;
    return true;
}

TObjectId CMeasureChunk::GetMeasureIdReference() const {
    return FirstReference(kMeasureRow);
}

std::int32_t CMeasureChunk::PositionForDrag(int x) const {
    if (!m_measure)
        return m_position;
    const int width = m_measure->GetContentWidth();
    if (width <= 0)
        return m_position;
    const double wanted = static_cast<double>(x - m_measure->GetContentLeft()) / width * kMaxPosition;
    const auto position = static_cast<std::int32_t>(std::clamp(wanted, 0.0, static_cast<double>(kMaxPosition)));
    std::int32_t alternative = position;
    return CanMoveTo(position, alternative) ? position : alternative;
}

}  // namespace corv
