// Walking along a staff across its barlines: from a chunk to the next (previous) chunk of a kind, vertical event
// or duration chunk of a voice, into the measures of the following (preceding) systems; and the questions asked
// of all the staff's measures at once.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The vertical event a duration chunk stands in, or the chunk itself when it is a measure chunk.
const CMeasureChunk* PlaceOf(const CChunk& chunk) {
    if (const auto* duration = dynamic_cast<const CDurationChunk*>(&chunk))
        return duration->GetVerticalEvent();
    return dynamic_cast<const CMeasureChunk*>(&chunk);
}

const CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    return chunk.GetMeasure() ? dynamic_cast<const CMeasure*>(&chunk.GetMeasure()->GetMeasureObject()) : nullptr;
}

// The chunk of the slot in the nearest non-grace event of the list before index `end` (exclusive).
CDurationChunk* LastInVoiceBefore(const CMeasure& measure, std::size_t end, int voice) {
    const auto chunks = measure.GetChunks();
    while (end > 0) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunks[--end]);
        if (!event || event->IsGrace())
            continue;
        if (CDurationChunk* found = event->GetVoiceChunk(voice))
            return found;
    }
    return nullptr;
}

// The one walk of the staff's finders: `find` (measure, chunk or null) is asked of the chunk's own measure with
// the chunk, then of every following (preceding, `backward`) slot's measure with null, and the first answer
// wins. From slot 0 (the last slot) with null for a null chunk; none for a chunk in no measure of the staff.
template <typename TFind>
auto WalkMeasures(const CStaff& staff, const CMeasureChunk* from, bool backward, TFind find)
    -> decltype(find(std::declval<const CMeasure&>(), from)) {
    const int step = backward ? -1 : 1;
    int slot = backward ? staff.GetMeasureCount() - 1 : 0;
    if (from) {
        const CMeasure* measure = MeasureOf(*from);
        slot = measure && measure->GetStaff() == &staff ? staff.IndexOfMeasure(measure) : -1;
        if (slot < 0)
            return nullptr;
    }
    for (; slot >= 0 && slot < staff.GetMeasureCount(); slot += step, from = nullptr) {
        const CMeasure* measure = staff.GetMeasure(slot);
        if (!measure)
            continue;
        if (auto found = find(*measure, from))
            return found;
    }
    return nullptr;
}

template <typename TTest>
bool AnyMeasure(const std::vector<CMeasure*>& measures, TTest test) {
    return std::any_of(measures.begin(), measures.end(), [&](const CMeasure* m) { return m && test(*m); });
}

}  // namespace

CMeasureChunk* CStaff::FindNextVerticalEventChunk(const CMeasureChunk* chunk) const {
    return WalkMeasures(*this, chunk, false, [](const CMeasure& measure, const CMeasureChunk* after) {
        return measure.FindNextChunkOfKind(after, kVerticalEventKind);
    });
}

CVerticalEventChunk* CStaff::FindNextVerticalEvent(const CMeasureChunk* chunk) const {
    return WalkMeasures(*this, chunk, false, [](const CMeasure& measure, const CMeasureChunk* after) {
        return measure.FindNextVerticalEvent(after);
    });
}

CVerticalEventChunk* CStaff::FindPreviousVerticalEvent(const CMeasureChunk* chunk) const {
    return WalkMeasures(*this, chunk, true, [](const CMeasure& measure, const CMeasureChunk* before) {
        return measure.FindPreviousVerticalEvent(before);
    });
}

CMeasureChunk* CStaff::FindPreviousChunkOfKind(const CMeasureChunk* chunk, TKindCode kind) const {
    return WalkMeasures(*this, chunk, true, [kind](const CMeasure& measure, const CMeasureChunk* before) {
        return measure.FindPreviousChunkOfKind(before, kind);
    });
}

CDurationChunk* CStaff::FindNextVoiceChunk(const CDurationChunk* chunk) const {
    // A voice chunk stands in its column: the walk starts at the column, and only there is the chunk itself
    // asked about (the later voices of its own column come first).
    const CMeasureChunk* column = chunk ? PlaceOf(*chunk) : nullptr;
    if (chunk && !column)
        return nullptr;
    return WalkMeasures(*this, column, false, [chunk](const CMeasure& measure, const CMeasureChunk* from) {
        return measure.FindNextVoiceChunk(from ? chunk : nullptr);
    });
}

bool CStaff::AnyMeasureLineVisible() const {
    return AnyMeasure(m_measures, [](const CMeasure& m) { return m.IsLineVisible(); });
}

bool CStaff::AnyMeasureShown() const {
    return AnyMeasure(m_measures, [](const CMeasure& m) { return m.IsShown(); });
}

bool CStaff::AnyMeasureHasSelection(TKindCode kind) const {
    return AnyMeasure(m_measures, [kind](const CMeasure& m) { return m.HasSelection(kind); });
}

bool CStaff::AnyMeasureHasVoice(int voice) const {
    return AnyMeasure(m_measures, [voice](const CMeasure& m) { return m.HasVoice(voice); });
}

std::int32_t CStaff::GetDivisionsLcm() const {
    constexpr std::int64_t kBound = std::numeric_limits<std::int32_t>::max();
    std::int64_t divisions = 1;
    for (const CMeasure* measure : m_measures) {
        if (measure)
            divisions = std::min(std::lcm(divisions, std::int64_t{measure->GetDivisionsNeeded()}), kBound);
    }
    return static_cast<std::int32_t>(divisions);
}

namespace {

// A new ossia staff of the kind at the index, with a measure in every system, each taking the staff geometry of
// the model's slot-0 measure.
CStaff* MakeOssia(CSystemManager& manager, COperationRecorder* recorder, std::int32_t kind, int index,
                  const CStaff& model) {
    CStaff* ossia = manager.InsertStaffWithUndo(recorder, kind, index);
    const CMeasure* geometry = model.GetMeasure(0);
    if (ossia && geometry &&
        !ossia->SetStaffGeometryWithUndo(recorder, geometry->GetParam(0), geometry->GetParam(1), geometry->GetParam(2)))
        return nullptr;
    return ossia;
}

}  // namespace

CStaff* CStaff::GetOrCreateOssiaAbove(COperationRecorder* recorder, int n, const CStaff& modelStaff) {
    const int count = CountOssiasAbove();
    if (IsOssia() || n < 0 || n > count || !m_manager)
        return nullptr;
    if (n < count)
        return GetOssiaAbove(n);
    // At this staff's index: directly above it, below the ossia staves already there.
    return MakeOssia(*m_manager, recorder, kOssiaAbove, m_index, modelStaff);
}

CStaff* CStaff::GetOrCreateOssiaBelow(COperationRecorder* recorder, int n, const CStaff& modelStaff) {
    const int count = CountOssiasBelow();
    if (IsOssia() || n < 0 || n > count || !m_manager)
        return nullptr;
    if (n < count)
        return GetOssiaBelow(n);
    return MakeOssia(*m_manager, recorder, kOssiaBelow, m_index + count + 1, modelStaff);
}

CMeasure* CStaff::CreateMeasureWithUndo(COperationRecorder* recorder, int systemIndex) {
    return m_manager ? m_manager->CreateMeasureWithUndo(systemIndex, m_index, recorder) : nullptr;
}

void CStaff::AppendMeasuresFrom(CStaff& other) {
    if (&other == this)
        return;
    for (CMeasure*& measure : other.m_measures) {
        if (measure)
            measure->SetStaff(this);
        m_measures.push_back(measure);
        measure = nullptr;
    }
    other.MoveSpanningMarkingsTo(*this);
}

bool CStaff::DeleteSpanningMarkingsWithUndo(COperationRecorder* recorder) {
    const std::vector<CLongChunkData*> markings = m_spanning;
    for (auto data = markings.rbegin(); data != markings.rend(); ++data) {
        // An earlier deletion can take another marking along (a tremolo its chords' beam).
        if (std::find(m_spanning.begin(), m_spanning.end(), *data) == m_spanning.end())
            continue;
        if (!(*data)->DeleteWithUndo(recorder))
            return false;
    }
    return true;
}

CDurationChunk* CStaff::FindNextChunkInVoice(const CChunk* chunk, int voice) const {
    if (voice < 0 || voice >= kVoiceCount)
        return nullptr;
    const CMeasureChunk* after = chunk ? PlaceOf(*chunk) : nullptr;
    if (chunk && !after)
        return nullptr;
    return WalkMeasures(*this, after, false, [voice](const CMeasure& measure, const CMeasureChunk* from) {
        return measure.FindNextChunkInVoice(from, voice);
    });
}

CDurationChunk* CStaff::FindNextDurationChunk(const CDurationChunk& chunk, bool backward) const {
    return backward ? FindPreviousChunkInVoice(&chunk, chunk.GetVoice())
                    : FindNextChunkInVoice(&chunk, chunk.GetVoice());
}

// Walks by itself rather than through WalkMeasures: a column its measure does not list ends the search instead of
// passing on to the preceding bar.
CDurationChunk* CStaff::FindPreviousChunkInVoice(const CChunk* chunk, int voice) const {
    if (voice < 0 || voice >= kVoiceCount)
        return nullptr;
    int slot = GetMeasureCount() - 1;
    const CMeasureChunk* before = nullptr;
    if (chunk) {
        before = PlaceOf(*chunk);
        const CMeasure* measure = before ? MeasureOf(*before) : nullptr;
        slot = measure && measure->GetStaff() == this ? IndexOfMeasure(measure) : -1;
        if (slot < 0)
            return nullptr;
    }
    for (; slot >= 0; --slot, before = nullptr) {
        const CMeasure* measure = GetMeasure(slot);
        if (!measure)
            continue;
        std::size_t end = measure->GetChunks().size();
        if (before) {
            const int index = measure->IndexOfChunk(*before);
            if (index < 0)
                return nullptr;
            end = static_cast<std::size_t>(index);
        }
        if (CDurationChunk* found = LastInVoiceBefore(*measure, end, voice))
            return found;
    }
    return nullptr;
}

}  // namespace corv
