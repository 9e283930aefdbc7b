// The passes a copy runs over the part it read back into the clipboard: spanning markings pulled inside the
// copied notes of their staff (CStaff::PullSpanAnchorsInside), a staff taken out with everything it holds
// (CStaff::RemoveInto), and the clef changes of an empty system handed on to the next one before the system
// goes (CSystem::CarryClefChangesToNext).

#include <algorithm>
#include <utility>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CClefChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;

// A place on a staff: the measure's slot, then the position in it.
using TStaffPlace = std::pair<int, std::int32_t>;

// The place of the first or last vertical event of a staff; a null measure means that the staff
// has no such event.
struct TEventEdge {
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
};

// Walks the measures, and the chunks within each, from the front or from the back, and stops at
// the first vertical event met. This relies on a measure keeping its chunks in position order.
// Null measure slots and measures without events are passed over.
TEventEdge FindEventEdge(const CStaff& staff, bool last) {
    const auto& measures = staff.GetMeasures();
    const int count = static_cast<int>(measures.size());
    for (int step = 0; step < count; ++step) {
        CMeasure* measure = measures[static_cast<std::size_t>(last ? count - 1 - step : step)];
        if (!measure)
            continue;
        const auto chunks = measure->GetChunks();
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const CMeasureChunk* chunk = chunks[last ? chunks.size() - 1 - i : i];
            if (chunk->GetKind() == kVerticalEventKind)
                return {measure, chunk->GetPosition()};
        }
    }
    return {};
}

CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    return chunk.GetMeasure() ? dynamic_cast<CMeasure*>(&chunk.GetMeasure()->GetMeasureObject()) : nullptr;
}

// Pairs compare by measure slot first and by position only within the same measure, so (2, 0)
// comes after (1, 900).
TStaffPlace PlaceOf(const CStaff& staff, const CMeasure* measure, std::int32_t position) {
    return {staff.IndexOfMeasure(measure), position};
}

// The members, the marking and its anchors are listed before the deletion, while the marking can
// still be asked for them. With an undo history the deletion is recorded; without one the marking
// goes directly, together with its ends.
void DeleteMarking(CAnchoredSpanData& data, COperationRecorder* recorder, std::vector<CScoreObject*>* deleted) {
    if (deleted) {
        data.CollectMembers(*deleted);
        deleted->push_back(&data);
        if (CLongChunkEnd* start = data.GetStartAnchor())
            deleted->push_back(start);
        if (CLongChunkEnd* end = data.GetEndAnchor())
            deleted->push_back(end);
    }
    if (recorder && recorder->HasHistory())
        data.DeleteWithUndo(recorder);
    else
        data.DeleteWithEnds(nullptr);
}

// The measure is changed before the position, so that the position is set in the measure it is
// meant for. An anchor already in place counts as success without recording anything, and a
// refused change of measure leaves the position alone.
bool MoveAnchor(CLongChunkEnd& anchor, CMeasure& measure, std::int32_t position, COperationRecorder* recorder) {
    if (MeasureOf(anchor) != &measure && !anchor.ChangeMeasureWithUndo(recorder, measure))
        return false;
    return anchor.GetPosition() == position || anchor.SetPositionWithUndo(recorder, position);
}

}  // namespace

// Compares both anchors of each marking with the first and last vertical event of the staff: a
// marking wholly outside that range is deleted, one that overlaps it has its outlying anchors
// pulled in. False means that at least one move failed; the other markings are still handled.
bool CStaff::PullSpanAnchorsInside(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted) {
    const TEventEdge first = FindEventEdge(*this, false);
    const TEventEdge last = FindEventEdge(*this, true);
    bool done = true;
    // The loop runs over a copy, so that deleting a marking on the way cannot disturb the
    // iteration.
    const std::vector<CLongChunkData*> spanning = m_spanning;
    for (CLongChunkData* listed : spanning) {
        auto* data = dynamic_cast<CAnchoredSpanData*>(listed);
        CLongChunkEnd* start = data ? data->GetStartAnchor() : nullptr;
        CLongChunkEnd* end = data ? data->GetEndAnchor() : nullptr;
        CMeasure* startMeasure = start ? MeasureOf(*start) : nullptr;
        CMeasure* endMeasure = end ? MeasureOf(*end) : nullptr;
        if (!startMeasure || !endMeasure)
            continue;
        // With no event left on the staff there is nothing to span, and no place to compare with.
        if (!first.measure) {
            DeleteMarking(*data, recorder, deleted);
            continue;
        }
        const TStaffPlace firstPlace = PlaceOf(*this, first.measure, first.position);
        const TStaffPlace lastPlace = PlaceOf(*this, last.measure, last.position);
        const TStaffPlace startPlace = PlaceOf(*this, startMeasure, start->GetPosition());
        const TStaffPlace endPlace = PlaceOf(*this, endMeasure, end->GetPosition());
        // The comparison is strict: a marking that ends exactly on the first event, or starts
        // exactly on the last, is kept.
        if (endPlace < firstPlace || startPlace > lastPlace) {
            DeleteMarking(*data, recorder, deleted);
            continue;
        }
        if (startPlace < firstPlace)
            // Just before the first event: before one at 0 that is 0, ahead of it (a start sent below 0).
            done = MoveAnchor(*start, *first.measure, first.position - 1, recorder) && done;
        // One past the last event keeps that event inside the marking: with the last event at 480,
        // a later end goes to 481, never beyond kBarEnd. The move stands before `done` in the
        // condition, so it is tried even after an earlier failure.
        if (endPlace > lastPlace)
            done = MoveAnchor(*end, *last.measure, std::min(last.position + 1, kBarEnd), recorder) && done;
    }
    return done;
}

void CStaff::RemoveInto(std::vector<CScoreObject*>* deleted) {
    // Everything the staff holds, down to the notes of its chords and its measures' keys.
    if (deleted) {
        CollectLeafObjects(*deleted);
        for (CMeasure* measure : m_measures) {
            if (measure)
                measure->CollectLeafObjects(*deleted);
        }
    }
    // The list had to be filled before this call, while the staff still holds its contents.
    RemoveAndDelete(deleted);
}

// Acts only on an empty system. For each measure, the clef in force at its end is put at the start
// of the same staff's measure in the next system, so the music there keeps its clef once this
// system is gone. The recorder must not be null when a clef is carried, since the new clef's id
// comes from it.
void CSystem::CarryClefChangesToNext(COperationRecorder* recorder) {
    if (!IsEmpty())
        return;
    for (CMeasure* measure : m_measures) {
        const CClefChunk* atEnd = measure ? measure->GetClefAt(kBarEnd) : nullptr;
        CMeasure* next = atEnd ? measure->GetMeasureInNextSystem() : nullptr;
        // A next measure that starts with its own clef does not depend on the one handed to it.
        if (!next || next->FindStartClefChunk())
            continue;
        const CMeasure* previous = measure->GetMeasureInPreviousSystem();
        const CClefChunk* before = previous ? previous->GetClefAt(kBarEnd) : nullptr;
        // The previous system already ends with the same clef kind, so the next one gets it
        // without a new symbol. Only a change made within this system needs carrying.
        if (before && before->GetClefKind() == atEnd->GetClefKind())
            continue;
        const std::int32_t kind = atEnd->GetClefKind();
        if (CClefChunk* carried = InsertClef(recorder, *next, 0, static_cast<TObjectId>(recorder->NewObjectId())))
            carried->SetClefWithUndo(recorder, kind);
    }
}

}  // namespace corv
