// The graphical velocity and tempo controllers of a staff row: their items in the score's pools, the bars and
// steps they draw, and the edits a line drawn over the velocity bars or a drag over the tempo graph makes.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/ScoreKinds.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "layout/VelocityTempoLanes.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/ITempoChange.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// The band of the lanes with the own-staff selector, where the velocity items stand.
constexpr std::int32_t kOwnStaffBandBottom = 0x87FF900;
constexpr std::int32_t kOwnStaffBandTop = 0x8800F00;
// Half of this width is the 2 that DrawVelocityLane takes from a box's x and
// SetVelocitiesAlongLine adds to an item's x, so the three numbers have to change together.
constexpr std::int32_t kVelocityBarWidth = 4;
constexpr std::int32_t kTempoItemWidth = 5;

// Null when the box has no owner or the owner's object is not a measure chunk; callers test for it
// instead of checking the owner themselves.
CMeasureChunk* ChunkOf(const CLayoutBox& box) {
    ILayoutOwner* owner = box.GetOwner();
    return owner ? dynamic_cast<CMeasureChunk*>(&owner->GetLayoutObject()) : nullptr;
}

// Null for an event without notes, such as a rest, so that it gets neither an item nor a level in
// the velocity lane.
CVerticalEventChunk* EventWithNotes(const CLayoutBox& box) {
    CMeasureChunk* chunk = ChunkOf(box);
    auto* event = chunk && chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr;
    return event && event->CountNotes() > 0 ? event : nullptr;
}

const CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    return dynamic_cast<const CMeasure*>(chunk.GetMeasure());
}

// The time of an event in its measure with the grace notes folded into it taken off.
std::int64_t TimeKey(const CVerticalEventChunk& event) {
    // The time is widened to 64 bits before the subtraction. The key can be negative: time 0 with
    // a lead-in of 120 gives -120.
    return std::int64_t{event.GetTime()} - event.GetGraceLeadIn();
}

// 0 when the measure or its system is missing, so that the caller can add the result unchecked.
std::int64_t SystemLength(const CMeasure* measure) {
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetSystemLength() : 0;
}

// The covered events' times on one scale: whenever the walk enters another system, that system's length is
// added to a running sum.
std::vector<std::int64_t> RampTimes(const std::vector<CVerticalEventChunk*>& covered) {
    std::vector<std::int64_t> times;
    std::int64_t sum = 0;
    const CSystem* previous = nullptr;
    for (const CVerticalEventChunk* event : covered) {
        const CMeasure* measure = MeasureOf(*event);
        const CSystem* system = measure ? measure->GetSystem() : nullptr;
        // The first event enters its system without adding anything, so the scale starts at that
        // event's own time. With systems of length 1920, events at 0 and 480 followed by one at 0
        // in the next system give 0, 480 and 1920.
        if (!times.empty() && system != previous)
            sum += SystemLength(measure);
        previous = system;
        times.push_back(TimeKey(*event) + sum);
    }
    return times;
}

// The events under a hairpin or crescendo word, each once, in the order of its chords.
std::vector<CVerticalEventChunk*> CoveredEvents(const CDynamicsChunkData& data) {
    std::vector<CVerticalEventChunk*> events;
    for (const CStemChunk* stem : data.GetAssociatedStems()) {
        CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
        // A repeated event keeps its first place. The order matters because GetRampRange takes the
        // first and last entries as the ends of the ramp.
        if (event && std::find(events.begin(), events.end(), event) == events.end())
            events.push_back(event);
    }
    return events;
}

// Null when the staff, its part or the score is missing; the build methods then return without
// marking their lane as built.
CLayoutBoxPool* ScorePool(const CStaff* staff, bool tempo) {
    const CPart* part = staff ? staff->GetPart() : nullptr;
    CScore* score = part ? part->GetScore() : nullptr;
    if (!score)
        return nullptr;
    return tempo ? &score->GetTempoItemPool() : &score->GetVelocityItemPool();
}

// Each record is unlinked from the row and its owner before its index goes back to the pool, where
// it can be handed out again. Without a pool the list is only emptied.
void ReleaseItems(CLayoutBoxPool* pool, std::vector<int>& items) {
    if (pool) {
        for (int index : items) {
            CLayoutBox& item = (*pool)[index];
            item.SetLayoutItem(nullptr);
            item.Detach();
            pool->Free(index);
        }
    }
    items.clear();
}

// Linear interpolation of y at x between two points; the first y when the x are equal.
std::int64_t Interpolate(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t x) {
    if (x1 == x0)
        return y0;
    // Multiplying before dividing keeps the fraction until the end, and the division cuts towards
    // zero: from (0, 0) to (3, 10), x = 1 gives 3. An x outside the two points is extrapolated
    // along the same line.
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

}  // namespace

// `index` is a position in the row's item list, not a pool index. Null when the lane has no pool
// or the position is out of range.
CLayoutBox* CStaffLayout::GetLaneItem(bool tempo, int index) const {
    CLayoutBoxPool* pool = tempo ? m_tempoPool : m_velocityPool;
    const std::vector<int>& items = tempo ? m_tempoItems : m_velocityItems;
    if (!pool || index < 0 || index >= static_cast<int>(items.size()))
        return nullptr;
    return &(*pool)[items[static_cast<std::size_t>(index)]];
}

void CStaffLayout::BuildVelocityItems() {
    // The old items have to go before m_velocityPool is set again, because they are freed through
    // that pointer.
    ReleaseVelocityItems();
    m_velocityPool = ScorePool(m_staff, false);
    // The built flag stays false on this way out, so the next drawing or edit tries again.
    if (!m_velocityPool || !m_boxPool)
        return;
    for (int index : m_boxes) {
        const CLayoutBox& box = (*m_boxPool)[index];
        CVerticalEventChunk* event = EventWithNotes(box);
        if (!event)
            continue;
        const int item = m_velocityPool->Alloc();
        // The item ends at the left edge of the event's box: a box at x 100 gets an item from 96
        // to 100.
        const std::int32_t x = box.GetX1();
        (*m_velocityPool)[item].SetRect(box.GetOwner(), x - kVelocityBarWidth, kOwnStaffBandBottom, x, kOwnStaffBandTop,
                                        x - kVelocityBarWidth);
        m_velocityItems.push_back(item);
    }
    for (int item : m_velocityItems)
        (*m_velocityPool)[item].SetLayoutItem(this);
    m_velocityBuilt = true;
}

void CStaffLayout::ReleaseVelocityItems() {
    ReleaseItems(m_velocityPool, m_velocityItems);
    m_velocityBuilt = false;
}

// The result is a position in m_boxes, which is also the position in the list of levels, but not
// one in m_velocityItems, where boxes without notes are left out. It is -1 for an event that is
// not on this row.
int CStaffLayout::FindVelocityBox(const CVerticalEventChunk& event) const {
    if (!m_boxPool)
        return -1;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (ChunkOf((*m_boxPool)[m_boxes[i]]) == &event)
            return static_cast<int>(i);
    }
    return -1;
}

void CStaffLayout::GetRampRange(const std::vector<CVerticalEventChunk*>& covered, std::int64_t& first,
                                std::int64_t& last) const {
    first = last = 0;
    if (covered.empty())
        return;
    const std::vector<std::int64_t> times = RampTimes(covered);
    // RampTimes adds nothing to the first event, so this equals its first time and both ends lie
    // on the same scale. An empty list leaves both at 0.
    first = TimeKey(*covered.front());
    last = times.back();
}

void CStaffLayout::RampVelocities(const std::vector<CVerticalEventChunk*>& covered, std::int32_t a, std::int32_t b,
                                  std::vector<std::int32_t>& levels) const {
    // Equal begin and end velocities make no ramp, and the events keep the levels already in the
    // list.
    if (a == b || covered.empty())
        return;
    std::int64_t first = 0;
    std::int64_t last = 0;
    GetRampRange(covered, first, last);
    // Times are taken for all covered events, even those without a box on this row, because
    // leaving some out would lose the system changes between them and shift the later times.
    const std::vector<std::int64_t> times = RampTimes(covered);
    for (std::size_t i = 0; i < covered.size(); ++i) {
        const CVerticalEventChunk& event = *covered[i];
        const int box = FindVelocityBox(event);
        if (box < 0 || box >= static_cast<int>(levels.size()) || event.CountNotes() == 0)
            continue;
        levels[static_cast<std::size_t>(box)] =
            VelocityLevel(RampVelocity(a, b, first, last, times[i], event.GetAverageVelocity()));
    }
}

// One level per box, in the order of m_boxes, with -1 for a box that shows no bar. The events' own
// average velocities go in first and the ramps then overwrite them, so the passes cannot be
// swapped. Where two spans cover the same event, the one whose box comes later in m_boxes decides.
std::vector<std::int32_t> CStaffLayout::ComputeVelocityLevels() {
    std::vector<std::int32_t> levels(m_boxes.size(), -1);
    if (!m_boxPool)
        return levels;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (const CVerticalEventChunk* event = EventWithNotes((*m_boxPool)[m_boxes[i]]))
            levels[i] = VelocityLevel(event->GetAverageVelocity());
    }
    for (int index : m_boxes) {
        const CMeasureChunk* chunk = ChunkOf((*m_boxPool)[index]);
        // A span drawn in several pieces comes up once per piece; each time the levels are worked
        // out from the same span data, so repeating it does not add up.
        if (!chunk || (chunk->GetKind() != kCrescendoPieceKind && chunk->GetKind() != kHairpinPieceKind))
            continue;
        const auto* piece = dynamic_cast<const CAnchoredSpanPiece*>(chunk);
        const auto* data = piece ? dynamic_cast<const CDynamicsChunkData*>(piece->GetSpanData()) : nullptr;
        if (data)
            RampVelocities(CoveredEvents(*data), data->GetBeginVelocity(), data->GetEndVelocity(), levels);
    }
    return levels;
}

void CStaffLayout::DrawVelocityLane(CScorePainter& painter) {
    if (IsOssia())
        return;
    painter.SetCurrentObject(this);
    painter.UseStaffOrigin();
    if (!m_velocityBuilt)
        BuildVelocityItems();
    // Worked out anew at each drawing, so a changed velocity shows without rebuilding the items,
    // which hold only positions and owners.
    const std::vector<std::int32_t> levels = ComputeVelocityLevels();
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        // Without a box pool every level is -1, so this test also keeps the null pool from being
        // used. The bar stands at the middle of its item: box x 100 draws at 98.
        if (levels[i] >= 0)
            painter.DrawInsertGuide((*m_boxPool)[m_boxes[i]].GetX1() - 2, levels[i]);
    }
}

// Gives each event with an item on the row the velocity of the drawn line at the item's middle.
// Returns whether a velocity was changed; a vertical line changes nothing, as it has no single
// level at its x.
bool CStaffLayout::SetVelocitiesAlongLine(COperationRecorder* recorder, std::int32_t x0, std::int32_t level0,
                                          std::int32_t x1, std::int32_t level1) {
    if (x0 == x1)
        return false;
    if (!m_velocityBuilt)
        BuildVelocityItems();
    if (!m_velocityPool)
        return false;
    bool changed = false;
    for (int index : m_velocityItems) {
        const CLayoutBox& item = (*m_velocityPool)[index];
        // The same x at which DrawVelocityLane draws the bar: an item from 96 to 100 is read at
        // 98.
        const std::int32_t velocity = LineVelocityAt(x0, level0, x1, level1, item.GetX1() + 2);
        ILayoutOwner* owner = item.GetOwner();
        auto* event = owner ? dynamic_cast<CVerticalEventChunk*>(&owner->GetLayoutObject()) : nullptr;
        // A negative velocity means that the line gives this item none. Events already at the
        // velocity are skipped, so they add no edit to the recorder.
        if (velocity < 0 || !event || velocity == event->GetAverageVelocity())
            continue;
        // The edit stands before the ||, since the other way round it would be skipped after the
        // first success.
        changed = event->SetNotesVelocityWithUndo(recorder, velocity) || changed;
    }
    return changed;
}

namespace {

// Where a chunk of a row stands in the row: its measure's x (the widths of the measures before it) plus its
// own x. None when the row does not hold the measure.
std::optional<std::int32_t> RowX(const CStaffLayout& row, const CMeasureChunk& chunk) {
    const CMeasure* measure = MeasureOf(chunk);
    std::int64_t before = 0;
    for (const CMeasure* each : row.GetMeasures()) {
        // The test of `each` keeps an empty place in the row from matching a chunk without a
        // measure. With earlier widths 500 and 600, a chunk at x 40 in the third measure stands at
        // 1140.
        if (each && each == measure)
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(before + chunk.GetX(), INT32_MIN, INT32_MAX));
        before += each ? each->GetSystemWidth() : 0;
    }
    return std::nullopt;
}

// The measure's left x in the row, and the index of the row's measure that stands in the same system.
std::optional<std::int64_t> MeasureStartX(const CStaffLayout& row, const CSystem* system, const CMeasure** found) {
    std::int64_t before = 0;
    for (const CMeasure* each : row.GetMeasures()) {
        // Rows of one line are matched by system, as each has its own measure there. `found` is
        // written only on success.
        if (each && each->GetSystem() == system) {
            *found = each;
            return before;
        }
        before += each ? each->GetSystemWidth() : 0;
    }
    return std::nullopt;
}

std::vector<const CVerticalEventChunk*> EventsOf(const CMeasure& measure) {
    std::vector<const CVerticalEventChunk*> events;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    return events;
}

// x of a chunk on another row of the line, moved onto `row` by musical time: the time at x between the other
// row's events, then the x at that time between this row's events in the same system.
std::int32_t MoveOntoRow(const CStaffLayout& row, const CStaffLayout& other, const CMeasureChunk& chunk,
                         std::int32_t x) {
    const CMeasure* otherMeasure = MeasureOf(chunk);
    const CSystem* system = otherMeasure ? otherMeasure->GetSystem() : nullptr;
    const CMeasure* ownMeasure = nullptr;
    const CMeasure* unused = nullptr;
    const std::optional<std::int64_t> otherStart = MeasureStartX(other, system, &unused);
    const std::optional<std::int64_t> ownStart = MeasureStartX(row, system, &ownMeasure);
    // When either row has no measure in the system there is no common time to go by, and x is
    // returned unchanged.
    if (!otherStart || !ownStart || !ownMeasure)
        return x;
    const std::int64_t length = system->GetSystemLength();
    const std::int64_t width = otherMeasure->GetSystemWidth();
    const CVerticalEventChunk* left = nullptr;
    const CVerticalEventChunk* right = nullptr;
    // Finds the nearest event on each side without relying on the order of the list. An event
    // exactly at x counts as the left one.
    for (const CVerticalEventChunk* event : EventsOf(*otherMeasure)) {
        const std::int64_t ex = *otherStart + event->GetX();
        if (ex <= x && (!left || ex > *otherStart + left->GetX()))
            left = event;
        if (ex > x && (!right || ex < *otherStart + right->GetX()))
            right = event;
    }
    if (!left && !right)
        return x;
    // With an event only to the right, the time stays 0, the start of the measure. With one only
    // to the left, the time runs on from it to the system's length at the measure's right edge.
    std::int64_t t = 0;
    if (left && right)
        t = Interpolate(*otherStart + left->GetX(), TimeKey(*left), *otherStart + right->GetX(), TimeKey(*right), x);
    else if (left)
        t = Interpolate(*otherStart + left->GetX(), TimeKey(*left), *otherStart + width, length, x);
    const std::vector<const CVerticalEventChunk*> own = EventsOf(*ownMeasure);
    if (own.empty())
        return x;
    // The edges of the row's own measure, time 0 on the left and the system's length on the right,
    // stand in where no event lies before or after t.
    std::int64_t beforeX = *ownStart;
    std::int64_t beforeT = 0;
    std::int64_t afterX = *ownStart + ownMeasure->GetSystemWidth();
    std::int64_t afterT = length;
    const CVerticalEventChunk* before = nullptr;
    const CVerticalEventChunk* after = nullptr;
    for (const CVerticalEventChunk* event : own) {
        const std::int64_t et = TimeKey(*event);
        // An event exactly at t falls on the later side, and interpolating up to it gives its own
        // x, so a mark above a note lands on the note of the same time.
        if (et < t && (!before || et > TimeKey(*before)))
            before = event;
        if (et >= t && (!after || et < TimeKey(*after)))
            after = event;
    }
    if (before) {
        beforeX = *ownStart + before->GetX();
        beforeT = TimeKey(*before);
    }
    if (after) {
        afterX = *ownStart + after->GetX();
        afterT = TimeKey(*after);
    }
    // Time and x change places here. If x 200 lies halfway between events at times 0 and 960 on
    // the other row, t is 480; with own events at x 100 for time 0 and x 180 for time 960, the
    // result is 140.
    const std::int64_t moved = afterT == beforeT ? beforeX : Interpolate(beforeT, beforeX, afterT, afterX, t);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
}

}  // namespace

// Collects the tempo steps of the whole line into this row's list, in two passes: first the points
// of the accelerandos, then the tempo marks and words. Releasing first also resets the remembered
// accelerando, which the first pass compares against.
void CStaffLayout::BuildTempoItems() {
    ReleaseTempoItems();
    m_tempoPool = ScorePool(m_staff, true);
    if (!m_tempoPool || !m_line)
        return;
    CLayoutBoxPool& pool = *m_tempoPool;
    // The items stay sorted by x: a new one goes before the first whose x is not smaller.
    const auto insertionPoint = [&](std::int32_t x) {
        return static_cast<std::size_t>(
            std::find_if(m_tempoItems.begin(), m_tempoItems.end(), [&](int item) { return pool[item].GetX1() >= x; }) -
            m_tempoItems.begin());
    };
    const auto makeItem = [&](ILayoutOwner* owner, std::int32_t x, std::int32_t level) {
        const int item = pool.Alloc();
        // Both y values are the level, so GetY1 gives an item's tempo level wherever the items are
        // read later.
        pool[item].SetRect(owner, x, level, x + kTempoItemWidth, level, x);
        return item;
    };

    for (int e = 0; e < m_line->GetStaffCount(); ++e) {
        const CStaffLayout& entry = *m_line->GetStaff(e);
        if (!entry.m_boxPool)
            continue;
        for (int index : entry.m_boxes) {
            const CMeasureChunk* chunk = ChunkOf((*entry.m_boxPool)[index]);
            const auto* piece = chunk && chunk->GetKind() == kAccelerandoPieceKind
                                    ? dynamic_cast<const CAnchoredSpanPiece*>(chunk)
                                    : nullptr;
            const auto* data = piece ? dynamic_cast<const CTempoChunkData*>(piece->GetSpanData()) : nullptr;
            CVerticalEventChunk* first = data ? data->GetFirstAssociated() : nullptr;
            CVerticalEventChunk* last = data ? data->GetLastAssociated() : nullptr;
            // An accelerando needs two different events to span a stretch of the row.
            if (!first || !last || first == last)
                continue;
            // Both ends must stand in measures of this entry; RowX gives none for an end on
            // another line, and the span is then passed over.
            const std::optional<std::int32_t> startX = RowX(entry, *first);
            const std::optional<std::int32_t> endX = RowX(entry, *last);
            const CMeasure* firstMeasure = MeasureOf(*first);
            const CMeasure* lastMeasure = MeasureOf(*last);
            if (!startX || !endX || !firstMeasure || !lastMeasure)
                continue;
            const std::int32_t mF =
                firstMeasure->GetStaff() ? firstMeasure->GetStaff()->IndexOfMeasure(firstMeasure) : -1;
            const std::int32_t mL = lastMeasure->GetStaff() ? lastMeasure->GetStaff()->IndexOfMeasure(lastMeasure) : -1;
            // An accelerando drawn in pieces over several systems is counted once.
            if (mF == m_accelerandoFirst && mL == m_accelerandoLast && mF != mL)
                continue;
            // Only the latest accelerando is remembered, by the staff indices of its end measures.
            // Spans inside one measure are exempt from the test above, since two different ones
            // there would have equal indices.
            m_accelerandoFirst = mF;
            m_accelerandoLast = mL;
            // The width of the last event's box on this row, or 0 when that event stands on
            // another row.
            const int lastBox = FindVelocityBox(*last);
            const std::int32_t w = lastBox >= 0 ? (*m_boxPool)[m_boxes[static_cast<std::size_t>(lastBox)]].GetX2() -
                                                      (*m_boxPool)[m_boxes[static_cast<std::size_t>(lastBox)]].GetX1()
                                                : 0;
            std::size_t at = insertionPoint(*startX);
            // The accelerando starts from the level of the item to its left, or from the default
            // level at the head of the list. Tempo marks are not in the list yet, so this can only
            // be a point of another accelerando.
            const std::int32_t before = at == 0 ? kDefaultTempoLevel : pool[m_tempoItems[at - 1]].GetY1();
            const std::vector<TTempoPoint> points =
                AccelerandoPoints(before, *startX, *endX, data->GetBeginValue(), data->GetEndValue(), w);
            for (std::size_t k = 0; k < points.size(); ++k) {
                // The last point belongs to the last event and the points before it to the first
                // event.
                CVerticalEventChunk* owner = k + 1 < points.size() ? first : last;
                const int item = makeItem(owner, points[k].x, points[k].level);
                // Counting `at` up keeps the points together in the order in which
                // AccelerandoPoints gave them.
                m_tempoItems.insert(m_tempoItems.begin() + static_cast<std::ptrdiff_t>(at++), item);
            }
        }
    }

    // Marks are taken from every row of the line, so the graph of this row also shows tempo
    // changes written above another staff.
    for (int e = 0; e < m_line->GetStaffCount(); ++e) {
        const CStaffLayout& entry = *m_line->GetStaff(e);
        for (const CMeasure* measure : entry.m_measures) {
            if (!measure)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (chunk->GetKind() != kTempoMarkKind && chunk->GetKind() != kTempoWordKind)
                    continue;
                const auto* tempo = dynamic_cast<const ITempoChange*>(chunk);
                const std::optional<std::int32_t> rowX = RowX(entry, *chunk);
                if (!tempo || !rowX)
                    continue;
                // The same musical time can stand at a different x on another row, so only this
                // row's own marks keep their x.
                const std::int32_t x = &entry == this ? *rowX : MoveOntoRow(*this, entry, *chunk, *rowX);
                const int item = makeItem(chunk, x, TempoLevel(tempo->GetQuarterTempo()));
                // A mark at the same x as an existing item goes before it. DrawTempoLane carries
                // on from the last item at an x, so an accelerando point there decides the level
                // that follows.
                m_tempoItems.insert(m_tempoItems.begin() + static_cast<std::ptrdiff_t>(insertionPoint(x)), item);
            }
        }
    }
    // This row becomes the layout item of all of them, including those whose owner stands on
    // another row.
    for (int item : m_tempoItems)
        pool[item].SetLayoutItem(this);
    m_tempoBuilt = true;
}

void CStaffLayout::ReleaseTempoItems() {
    ReleaseItems(m_tempoPool, m_tempoItems);
    m_tempoBuilt = false;
    // Without this reset a rebuild would take the accelerando it met last for one already counted
    // and leave it out.
    m_accelerandoFirst = -1;
    m_accelerandoLast = -1;
}

// Draws the tempo as steps: a level line to each item, then a vertical line to that item's level.
// Starting at level 60, items at x 100 with level 50 and x 300 with level 70 give 60 up to 100, 50
// up to 300 and 70 to the end. The items have to be sorted by x for this.
void CStaffLayout::DrawTempoLane(CScorePainter& painter, const std::vector<TSystemRecord>& records,
                                 const CSystem* firstSystem) {
    if (IsOssia())
        return;
    if (!m_tempoBuilt)
        BuildTempoItems();
    painter.SetCurrentObject(this);
    painter.UseStaffOrigin();
    std::int64_t endX = 0;
    for (std::size_t i = 0; i < m_measures.size(); ++i) {
        // The last level line stops short of the room kept at the ends of the systems; a measure
        // without a record has nothing taken off.
        const std::int32_t room = i < records.size() ? records[i].endRoom : 0;
        endX += (m_measures[i] ? m_measures[i]->GetSystemWidth() : 0) - room;
    }
    std::int32_t level = TempoLevel(firstSystem ? firstSystem->GetStartTempo() : CSystem::kDefaultTempo);
    std::int32_t previousX = 0;
    for (std::size_t i = 0; i < m_tempoItems.size(); ++i) {
        const CLayoutBox& item = *GetLaneItem(true, static_cast<int>(i));
        painter.DrawHorizontalGuide(previousX, item.GetX1(), level);
        painter.DrawVerticalGuide(item.GetX1(), level, item.GetY1());
        level = item.GetY1();
        previousX = item.GetX1();
    }
    // Runs from the last item, or from x 0 when there is none, so a row without tempo changes
    // shows one line at the starting tempo.
    painter.DrawHorizontalGuide(previousX, static_cast<int>(std::clamp<std::int64_t>(endX, INT32_MIN, INT32_MAX)),
                                level);
}

// Deletes the tempo marks of this row that a drag from xa to xb passes. Tempo words, accelerandos
// and marks on other rows stay.
bool CStaffLayout::DeleteTempoMarksBetween(COperationRecorder* recorder, std::int32_t xa, std::int32_t xb) {
    std::vector<CMeasureChunk*> marks;
    for (const CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            const std::optional<std::int32_t> x =
                chunk->GetKind() == kTempoMarkKind ? RowX(*this, *chunk) : std::nullopt;
            // The start of the drag is left out and its end included, in either direction: 100 to
            // 200 takes a mark at 200 but not one at 100, and 200 to 100 the reverse. Equal ends
            // take nothing.
            if (x && ((xa < *x && *x <= xb) || (xb <= *x && *x < xa)))
                marks.push_back(chunk);
        }
    }
    // Gathered before deleting: a deletion changes the measure's list.
    bool deleted = false;
    // Delete is called before the ||, so every mark gathered is tried even after one has
    // succeeded.
    for (CMeasureChunk* mark : marks)
        deleted = mark->Delete(recorder) || deleted;
    // The items were made with the deleted marks as owners, so they are built again before the
    // lane is drawn or searched.
    if (deleted)
        BuildTempoItems();
    return deleted;
}

}  // namespace corv
