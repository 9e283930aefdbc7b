// Tuplets by pattern: every beam of the staff whose notes (with the rests the pattern allows before and after
// it) have exactly the pattern's values gets a tuplet, as when the user applies a tuplet to similar groups.

#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "layout/DurationPattern.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The event position of a duration chunk, or -1 outside an event.
std::int32_t EventPositionOf(const CDurationChunk& chunk) {
    const CVerticalEventChunk* event = chunk.GetVerticalEvent();
    return event != nullptr ? event->GetPosition() : -1;
}

}  // namespace

int CStaff::InsertTupletsWithUndo(COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                                  std::int32_t normal, const std::string& label) {
    if (recorder == nullptr || pattern.empty())
        return 0;
    const int leadingRests = CountLeadingRestCodes(pattern);
    const int trailingRests = CountTrailingRestCodes(pattern);
    // The list grows with every tuplet made: walk the beams there are now.
    std::vector<CBeamChunkData*> beams;
    for (CLongChunkData* data : m_spanning)
        if (auto* beam = dynamic_cast<CBeamChunkData*>(data); beam != nullptr && !beam->GetStems().empty())
            beams.push_back(beam);
    int made = 0;
    for (CBeamChunkData* beam : beams) {
        CDurationChunk* first = beam->GetStems().front();
        CDurationChunk* last = beam->GetStems().back();
        CMeasure* measure = first->GetMeasure();
        if (measure == nullptr || last->GetMeasure() != measure)
            continue;
        const int voice = first->GetVoice();
        // Rests before and after the beam, in its voice and bar, as many as the pattern begins or ends with.
        for (int n = 0; n < leadingRests; ++n) {
            CDurationChunk* before = FindPreviousChunkInVoice(first, voice);
            if (before == nullptr || before->GetKind() != kRestKind || before->GetMeasure() != measure)
                break;
            first = before;
        }
        for (int n = 0; n < trailingRests; ++n) {
            CDurationChunk* after = FindNextChunkInVoice(last, voice);
            if (after == nullptr || after->GetKind() != kRestKind || after->GetMeasure() != measure)
                break;
            last = after;
        }
        std::vector<CDurationChunk*> group;
        for (CDurationChunk* chunk = first; chunk != nullptr; chunk = FindNextChunkInVoice(chunk, voice)) {
            group.push_back(chunk);
            if (chunk == last || chunk->GetMeasure() != measure)
                break;
        }
        if (group.empty() || group.back() != last)
            continue;
        bool inTuplet = false;
        std::string text;
        for (const CDurationChunk* chunk : group) {
            inTuplet = inTuplet || chunk->GetTupletCount() > 0;
            AppendDurationCode(text, chunk->GetKind() == kRestKind, chunk->GetDurationCode(), chunk->GetDots());
        }
        if (inTuplet || text != pattern)
            continue;
        auto* tuplet = dynamic_cast<CTupletChunkData*>(
            CAnchoredSpanData::CreateWithUndo(*recorder, kTupletDataKind, 0, *measure, EventPositionOf(*first) - 1,
                                              *measure, EventPositionOf(*last) + 1));
        if (tuplet == nullptr)
            continue;
        tuplet->SetDataWithUndo(recorder, actual, normal, label);
        ++made;
    }
    LayoutSpanningMarkings();
    RebuildSpanningMarkings();
    return made;
}

}  // namespace corv
