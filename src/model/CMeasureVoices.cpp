// CMeasure's voice reordering: every vertical event puts its voices into the slots that continue the voices of
// the events before it (CVoiceOrderer), recorded through the recorder. Run on a measure with its neighbours,
// it goes on to the end of the staff, measure after measure, so an edit's effect on the voices runs on.

#include <vector>

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystem.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// A tablature staff (six lines or more) keeps its strings in their slots.
constexpr std::int32_t kMaxReorderedLineCount = 5;

bool ReorderEvent(COperationRecorder* recorder, CVerticalEventChunk& event) {
    // The markings that begin at a voice follow it into its new slot.
    return event.ReorderVoicesWithUndo(recorder, true);
}

// The non-grace events in list order unless gracesOnly, then the grace events from the end backwards (each
// grace group is ordered towards the main note after it).
bool ReorderMeasure(COperationRecorder* recorder, const CMeasure& measure, bool gracesOnly) {
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    bool done = true;
    if (!gracesOnly) {
        for (CVerticalEventChunk* event : events) {
            if (!event->IsGrace())
                done = ReorderEvent(recorder, *event) && done;
        }
    }
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if ((*it)->IsGrace())
            done = ReorderEvent(recorder, **it) && done;
    }
    return done;
}

void RecalcSystemTimes(const CMeasure& measure) {
    if (CSystem* system = measure.GetSystem()) {
        for (CMeasure* each : system->GetMeasures()) {
            if (each)
                each->RecalcEventTimes(false);
        }
    }
}

}  // namespace

bool CMeasure::ReorderVoicesEx(COperationRecorder* recorder, bool gracesOnly, bool noNeighbours) {
    if (m_lineCount > kMaxReorderedLineCount)
        return true;
    bool done = ReorderMeasure(recorder, *this, gracesOnly);
    RecalcSystemTimes(*this);
    if (gracesOnly || noNeighbours)
        return done;
    // The measure before may hold grace notes leading into this one. The measures after are walked in a loop, so
    // that a long staff costs one pass and no deep recursion; each one's predecessor (already reordered in full)
    // needs no second grace pass.
    if (CMeasure* previous = GetMeasureInPreviousSystem();
        previous && previous->m_lineCount <= kMaxReorderedLineCount) {
        done = ReorderMeasure(recorder, *previous, true) && done;
        RecalcSystemTimes(*previous);
    }
    for (CMeasure* next = GetMeasureInNextSystem(); next; next = next->GetMeasureInNextSystem()) {
        if (next->m_lineCount > kMaxReorderedLineCount)
            continue;
        done = ReorderMeasure(recorder, *next, false) && done;
        RecalcSystemTimes(*next);
    }
    return done;
}

bool CMeasure::ReorderVoices(COperationRecorder* recorder) {
    return ReorderVoicesEx(recorder, false, true);
}

}  // namespace corv
