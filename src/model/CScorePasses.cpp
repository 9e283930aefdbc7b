// CScore's passes over every part in order, its page and tempo queries, and its copy.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "symbols/CTempoMarkChunk.h"

namespace corv {

namespace {

template <typename TPass>
void ForEachPart(const std::vector<std::unique_ptr<IScorePart>>& parts, TPass pass) {
    for (const auto& each : parts) {
        if (auto* part = each ? dynamic_cast<CPart*>(&each->GetPartObject()) : nullptr)
            pass(*part);
    }
}

}  // namespace

std::int32_t CScore::GetDefaultQuarterTempo() const {
    std::int64_t beat = CTempoMarkChunk::BeatUnitLength(m_defaultTempo.beatUnit, m_defaultTempo.dotted ? 1 : 0);
    if (beat <= 0)
        beat = CTempoMarkChunk::kQuarterLength;
    const std::int64_t tempo = std::int64_t{m_defaultTempo.beatsPerMinute} * beat / CTempoMarkChunk::kQuarterLength;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tempo, 1, std::numeric_limits<std::int32_t>::max()));
}

int CScore::GetPageIndex(const CScorePage* page) const {
    const auto found = std::find(m_pageList.begin(), m_pageList.end(), page);
    return page && found != m_pageList.end() ? static_cast<int>(found - m_pageList.begin()) : -1;
}

void CScore::RenumberMeasures() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->RenumberMeasures();
    });
}

void CScore::RelinkSignatures() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->RelinkSignatures();
    });
}

void CScore::RecalcEventTimes() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->RecalcEventTimes();
    });
}

void CScore::UnhighlightAll() {
    ForEachPart(m_parts, [](CPart& part) { part.UnhighlightAll(); });
}

void CScore::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (const auto& part : m_parts) {
        if (part)
            part->GetPartObject().CollectLeafObjects(list);
    }
}

std::unique_ptr<CScore> CScore::Clone(IDizDocument* document, const CPart* only) const {
    auto clone = std::make_unique<CScore>();
    clone->SetDocument(document);
    clone->SetKindFactory(*m_kindFactory);
    clone->CopySetupFrom(*this);
    clone->m_drumTrack = m_drumTrack;
    clone->m_defaultTempo = m_defaultTempo;
    clone->m_title = m_title;
    clone->m_composer = m_composer;
    clone->m_firstEdit = m_firstEdit;
    IScorePart* drumTrackPart = nullptr;
    for (const auto& each : m_parts) {
        auto* part = each ? dynamic_cast<CPart*>(&each->GetPartObject()) : nullptr;
        if (!part || (only && part != only))
            continue;
        std::unique_ptr<CPart> copy = part->Clone(clone.get());
        if (!copy)
            return nullptr;
        if (each.get() == m_drumTrackPart)
            drumTrackPart = copy.get();
        clone->AddPart(std::move(copy));
    }
    clone->SetDrumTrackPart(drumTrackPart);
    clone->Repaginate();
    return clone;
}

}  // namespace corv
