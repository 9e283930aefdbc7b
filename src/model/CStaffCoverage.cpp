// The staff's coverage index (declared in CStaff.h): which markings a change in one measure may concern, found
// from the measure's own anchors and pieces instead of by asking every marking of the staff.

#include "model/CStaff.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "model/CLongChunk.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"

namespace corv {

namespace {

bool IsOpen(const CLongChunkData& data) {
    return data.KeepsCoveredNotes() && !data.GetEndAnchor();
}

}  // namespace

void CStaff::DropCoverageIndex() {
    m_coverageIndex.reset();
}

void CStaff::IndexAddedMarking(CLongChunkData& data) {
    if (!m_coverageIndex)
        return;
    m_coverageIndex->order[&data] = m_coverageIndex->next++;
    if (IsOpen(data))
        m_coverageIndex->open.push_back(&data);
}

void CStaff::UnindexMarking(const CLongChunkData& data) {
    if (!m_coverageIndex)
        return;
    m_coverageIndex->order.erase(&data);
    auto& open = m_coverageIndex->open;
    open.erase(std::remove(open.begin(), open.end(), &data), open.end());
}

std::vector<CLongChunkData*> CStaff::MarkingsThatMayCover(const CMeasure& measure) {
    if (!m_coverageIndex) {
        m_coverageIndex = TCoverageIndex{};
        for (CLongChunkData* data : m_spanning)
            IndexAddedMarking(*data);
    }
    TCoverageIndex& index = *m_coverageIndex;
    // A marking that found its end anchor covers only the measures that hold its anchors and pieces.
    index.open.erase(
        std::remove_if(index.open.begin(), index.open.end(), [](const CLongChunkData* data) { return !IsOpen(*data); }),
        index.open.end());
    std::vector<std::pair<std::uint64_t, CLongChunkData*>> found;
    const auto take = [&](CLongChunkData* data) {
        if (!data || !data->KeepsCoveredNotes())
            return;
        if (const auto at = index.order.find(data); at != index.order.end())
            found.emplace_back(at->second, data);
    };
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->IsSpanAnchor())
            take(static_cast<CLongChunkEnd*>(chunk)->GetData());
        else if (chunk->IsSpanPiece())
            take(static_cast<CLongChunk*>(chunk)->GetData());
    }
    for (CLongChunkData* data : index.open)
        take(data);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<CLongChunkData*> markings;
    markings.reserve(found.size());
    for (const auto& [order, data] : found)
        markings.push_back(data);
#ifndef NDEBUG
    // Every marking the whole list would have told, in the same order.
    std::vector<CLongChunkData*> expected;
    for (CLongChunkData* data : m_spanning) {
        const auto inMeasure = [&measure](const CLongChunkEnd* anchor) {
            return anchor && anchor->GetMeasure() == &measure;
        };
        if (data->KeepsCoveredNotes() &&
            (!data->GetEndAnchor() || inMeasure(data->GetStartAnchor()) || inMeasure(data->GetEndAnchor())))
            expected.push_back(data);
    }
    assert(std::includes(markings.begin(), markings.end(), expected.begin(), expected.end(),
                         [&index](const CLongChunkData* a, const CLongChunkData* b) {
                             return index.order.at(a) < index.order.at(b);
                         }) &&
           "the coverage index missed a marking");
#endif
    return markings;
}

}  // namespace corv
