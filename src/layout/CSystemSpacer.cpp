/*
 * Spaces the chunks of one system horizontally. The main events of its measures are gathered into
 * columns by time, each column gets a new position within the measure, and the chunks are then
 * moved there through the recorder. The columns are the shared state: they hold each staff's old
 * event positions beside the new one, so whatever stands between events can be mapped from old to
 * new. Run drives the order: collect, spread, if that fails possibly widen the system and try once
 * more, and only then move anything.
 */
#include "layout/CSystemSpacer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/KindCode.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystem.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Kinds that keep their own places (events, clefs) or follow their anchors or text frames.
constexpr std::array kKindsNotMapped = {
    MakeKind("vert"), MakeKind("clef"), MakeKind("text"), MakeKind("tup["), MakeKind("tup]"), MakeKind("slu["),
    MakeKind("slu]"), MakeKind("dyn["), MakeKind("dyn]"), MakeKind("cre["), MakeKind("cre]"), MakeKind("al8["),
    MakeKind("al8]"), MakeKind("tri["), MakeKind("tri]"), MakeKind("acc["), MakeKind("acc]"),
};

// The anchors of spanning markings among them; an anchor that its event did not take along follows the columns.
bool IsSpanAnchorKind(TKindCode kind) {
    // Skips the first three entries (events, clefs, text), so the order of kKindsNotMapped
    // matters: a new kind that is not a span anchor must not be appended after them.
    return std::find(kKindsNotMapped.begin() + 3, kKindsNotMapped.end(), kind) != kKindsNotMapped.end();
}

// Room in position units for an extent in quarter head widths.
std::int32_t QuarterHeads(std::int32_t headWidth, std::int32_t units) {
    // The product is taken in 64 bits before the division, which cuts toward zero: a head width of
    // 1000 and 6 units give 1500.
    return static_cast<std::int32_t>(std::int64_t{headWidth} * units / 4);
}

const CVerticalEventChunk* AsMainEvent(const CMeasureChunk* chunk) {
    const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
    return event && !event->IsGrace() ? event : nullptr;
}

// Events on different staves share a column when their time less the grace lead-in agrees. The
// subtraction is unsigned, as are the column keys it is compared with.
std::uint32_t TimeKey(const CVerticalEventChunk& event) {
    return static_cast<std::uint32_t>(event.GetTime()) - static_cast<std::uint32_t>(event.GetGraceLeadIn());
}

// Moves re-sort the chunk list, so a pass walks a copy.
std::vector<CMeasureChunk*> ChunkCopy(const CMeasure& measure) {
    return {measure.GetChunks().begin(), measure.GetChunks().end()};
}

// The measures a pass visits: present and not on an ossia staff.
CMeasure* SpacedMeasure(const CSystem& system, int slot) {
    CMeasure* measure = system.GetMeasure(slot);
    return measure && !measure->IsOssiaStaff() ? measure : nullptr;
}

}  // namespace

// A lastStaff beyond the end is cut to the last measure's index. With no measures the subtraction
// wraps to the largest unsigned value and lastStaff stays as given, which is why ApplyPositions
// also checks the count.
CSystemSpacer::CSystemSpacer(CSystem& system, COperationRecorder* recorder, bool wideningAllowed,
                             std::uint32_t firstStaff, std::uint32_t lastStaff)
    : m_firstStaff(firstStaff),
      m_lastStaff(std::min(lastStaff, static_cast<std::uint32_t>(system.GetMeasureCount()) - 1u)),
      m_wideningAllowed(wideningAllowed),
      m_system(system),
      m_recorder(recorder) {}

void CSystemSpacer::Run() {
    CollectColumns();
    if (!Spread()) {
        if (m_neededWidth != 0 && m_wideningAllowed) {
            // Columns that fitted but left too little free room arrive here with a sum below
            // kMaxPosition; it is raised so that the width is not worked out from the smaller
            // figure. The width gets a quarter on top: a need of 40000 and a nominal width of 1000
            // give 1526.
            m_neededWidth = std::max(m_neededWidth, CMeasureChunk::kMaxPosition);
            const double width =
                std::ceil(m_neededWidth / 32768.0 * 1.25 * static_cast<double>(m_system.GetNominalWidth()));
            m_system.SetWidthWithUndo(m_recorder, static_cast<std::int32_t>(std::min<double>(width, INT32_MAX)));
        }
        // Extents are built from the measures' head width in position units, so they are read anew
        // after the width may have changed. The second Spread also runs without widening, because
        // a recorded need makes it accept less free room.
        CollectColumns();
        if (!Spread())
            return;
    }
    ApplyPositions();
}

void CSystemSpacer::CollectColumns() {
    m_columns.clear();
    for (int slot = 0; slot < m_system.GetMeasureCount(); ++slot) {
        // Every staff that is not an ossia adds to the columns, even those outside the range that
        // ApplyPositions moves, so the moved staves stay aligned with the others.
        if (const CMeasure* measure = SpacedMeasure(m_system, slot))
            CollectMeasure(*measure);
    }
}

void CSystemSpacer::CollectMeasure(const CMeasure& measure) {
    const std::int32_t h = measure.GetHeadWidthPosition();
    const int staff = m_system.IndexOfMeasure(&measure);
    const auto chunks = measure.GetChunks();
    for (const CMeasureChunk* chunk : chunks) {
        const CVerticalEventChunk* event = AsMainEvent(chunk);
        if (!event)
            continue;
        // For a head width of 1000, a left extent of 4 and a clef before the event, this comes to
        // 1000 + 3000 = 4000, and to 6000 when the event's time key is 0.
        std::int64_t left = QuarterHeads(h, event->GetLeftExtent());
        // What stands between the previous main event and this one needs room before it.
        for (const CMeasureChunk* before = measure.FindPreviousChunkOfKind(event, 0); before;
             before = measure.FindPreviousChunkOfKind(before, 0)) {
            // Anything further back stands before the previous main event and was counted in that
            // event's left room.
            if (AsMainEvent(before))
                break;
            if (before->GetKind() == kClefKind) {
                // A clef at position 0 takes no room here, in step with PlaceClef, which leaves it
                // at 0.
                if (before->GetPosition() != 0)
                    left += 3 * std::int64_t{h};
            } else if (const auto* grace = dynamic_cast<const CVerticalEventChunk*>(before)) {
                left += QuarterHeads(h, grace->GetLeftExtent()) + QuarterHeads(h, grace->GetRightExtent());
            }
        }
        std::int64_t right = QuarterHeads(h, event->GetRightExtent());
        // An event that ends the chunk list gets one head width more, which keeps it off the end
        // of the measure.
        if (chunk == chunks.back())
            right += h;
        const std::uint32_t key = TimeKey(*event);
        if (key == 0)
            left += 2 * std::int64_t{h};
        AddToColumn(key, static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, INT32_MAX)),
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(right, 0, INT32_MAX)), staff,
                    event->GetPosition());
    }
}

void CSystemSpacer::AddToColumn(std::uint32_t timeKey, std::int32_t left, std::int32_t right, int staff,
                                std::int32_t position) {
    const auto slot = static_cast<std::size_t>(staff);
    for (SpacingColumn& column : m_columns) {
        if (column.timeKey != timeKey)
            continue;
        // Left and right grow independently, so the column fits the widest need on either side:
        // 1000/3000 on one staff and 2000/500 on another make 2000/3000.
        column.leftWidth = std::max(column.leftWidth, left);
        column.rightWidth = std::max(column.rightWidth, right);
        // The first event of a staff at this time sets the old position; a second one at the same
        // time only widens the column.
        if (slot < column.oldPositions.size() && column.oldPositions[slot] == kNoPosition)
            column.oldPositions[slot] = position;
        return;
    }
    SpacingColumn column;
    column.timeKey = timeKey;
    column.leftWidth = left;
    column.rightWidth = right;
    // Staves without an event at this time keep kNoPosition, which FindBracket passes over.
    column.oldPositions.assign(static_cast<std::size_t>(m_system.GetMeasureCount()), kNoPosition);
    if (slot < column.oldPositions.size())
        column.oldPositions[slot] = position;
    m_columns.push_back(std::move(column));
    // Spread takes the difference between neighbouring keys and FindBracket relies on the order,
    // so the list is kept sorted after each insertion.
    std::stable_sort(m_columns.begin(), m_columns.end(),
                     [](const SpacingColumn& a, const SpacingColumn& b) { return a.timeKey < b.timeKey; });
}

// The time signature counts only when the system is locked to it, and it can lengthen the duration
// but not shorten it: a content of 768 under a signature of 1024 gives 1024.
std::uint32_t CSystemSpacer::GetBarDuration() const {
    auto duration = static_cast<std::uint32_t>(m_system.GetSystemLength());
    if (const CTimeSignatureChunk* signature = m_system.GetTimeSignature();
        signature && m_system.GetLockToTimeSignature()) {
        const auto length = static_cast<std::uint32_t>(signature->GetMeasureLength());
        if (length >= duration)
            duration = length;
    }
    return duration;
}

bool CSystemSpacer::Spread() {
    std::int64_t sum = 0;
    for (const SpacingColumn& column : m_columns)
        sum += std::int64_t{column.leftWidth} + column.rightWidth;
    const std::uint32_t duration = GetBarDuration();
    // Avoids dividing by zero below. No needed width is recorded, so this case by itself does not
    // make Run widen the system.
    if (duration == 0)
        return false;
    const std::int64_t free = CMeasureChunk::kMaxPosition - sum;
    // While no need is recorded, at least kMinFreeSpace must remain. After a failed attempt
    // m_neededWidth is set, and columns that just fit are accepted.
    if (free < 0 || (m_neededWidth == 0 && free < kMinFreeSpace)) {
        m_neededWidth = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
        return false;
    }
    const double perTick = static_cast<double>(free) / duration;
    double end = 0.0;
    std::uint32_t previous = 0;
    for (SpacingColumn& column : m_columns) {
        // Time since the previous column becomes free space, and the fixed widths come on top. At
        // 12 units per tick, with columns at 0 and 500 that are 1000 wide on each side, the
        // positions are 1000 and 2000 + 6000 + 1000 = 9000. The running end stays a double, so the
        // cuts to whole units do not add up.
        const double start = end + static_cast<std::uint32_t>(column.timeKey - previous) * perTick + column.leftWidth;
        column.newPosition = static_cast<std::int32_t>(start);
        end = start + column.rightWidth;
        previous = column.timeKey;
    }
    return true;
}

void CSystemSpacer::ApplyPositions() {
    // A system without measures clamps the last staff to no staff at all.
    const auto count = static_cast<std::uint32_t>(m_system.GetMeasureCount());
    for (std::uint32_t staff = m_firstStaff; staff <= m_lastStaff && staff < count; ++staff) {
        CMeasure* measure = SpacedMeasure(m_system, static_cast<int>(staff));
        if (measure) {
            // Old positions are noted before any event moves, since moving an event may take its
            // anchors along; the comparison after the passes tells which ones stayed behind.
            std::vector<std::pair<CMeasureChunk*, std::int32_t>> anchors;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (IsSpanAnchorKind(chunk->GetKind()))
                    anchors.emplace_back(chunk, chunk->GetPosition());
            }
            // Each pass can free room the other needs: events first, then graces and clefs around them.
            while (true) {
                const bool events = PlaceVerticalEvents(*measure);
                const bool graces = PlaceGraceNotesAndClefs(*measure);
                if (!events && !graces)
                    break;
            }
            // Runs once, after the passes have settled: it maps from old positions to new ones, so
            // a second run would shift chunks that were already mapped.
            PlaceOtherChunks(*measure);
            for (const auto& [anchor, old] : anchors) {
                const std::int32_t target = MapPosition(static_cast<int>(staff), old);
                if (anchor->GetPosition() == old && target != old)
                    MoveChunk(*anchor, target);
            }
            // Comes last because it overrides the column position the rest was given above.
            if (CVerticalEventChunk* rest = measure->FindLoneWholeRest())
                rest->SetPositionWithUndo(m_recorder, CMeasureChunk::kMaxPosition / 2);
        }
    }
}

bool CSystemSpacer::MoveChunk(CMeasureChunk& chunk, std::int32_t target) {
    std::int32_t allowed = chunk.GetPosition();
    // On refusal CanMoveTo may leave a nearer reachable position in allowed, and the chunk goes
    // there instead. If that is where it already stands the answer is false, which lets the loop
    // in ApplyPositions end.
    if (!chunk.CanMoveTo(target, allowed)) {
        if (allowed == chunk.GetPosition())
            return false;
        target = allowed;
    }
    chunk.SetPositionWithUndo(m_recorder, target);
    return true;
}

bool CSystemSpacer::PlaceVerticalEvents(CMeasure& measure) {
    bool changed = false;
    const std::vector<CMeasureChunk*> chunks = ChunkCopy(measure);
    for (CMeasureChunk* chunk : chunks) {
        const CVerticalEventChunk* event = AsMainEvent(chunk);
        if (!event)
            continue;
        const std::uint32_t key = TimeKey(*event);
        const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                         [key](const SpacingColumn& c) { return c.timeKey == key; });
        // MoveChunk stands before the "or", so it is called even when an earlier chunk has already
        // set changed.
        if (column != m_columns.end() && chunk->GetPosition() != column->newPosition)
            changed = MoveChunk(*chunk, column->newPosition) || changed;
    }
    return changed;
}

bool CSystemSpacer::PlaceGraceNotesAndClefs(CMeasure& measure) {
    bool changed = false;
    const int staff = m_system.IndexOfMeasure(&measure);
    const std::vector<CMeasureChunk*> chunks = ChunkCopy(measure);
    for (CMeasureChunk* chunk : chunks) {
        std::int32_t target = chunk->GetPosition();
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk); event && event->IsGrace()) {
            if (const CMeasureChunk* next = measure.FindNextChunkOfKind(chunk, kVerticalEventKind))
                target = next->GetPosition() - 1;
            else if (const CMeasureChunk* previous = measure.FindPreviousChunkOfKind(chunk, kVerticalEventKind))
                target = previous->GetPosition() + 1;
        } else if (chunk->GetKind() == kClefKind) {
            target = PlaceClef(staff, *chunk);
        } else {
            continue;
        }
        if (target != chunk->GetPosition())
            changed = MoveChunk(*chunk, target) || changed;
    }
    return changed;
}

bool CSystemSpacer::PlaceOtherChunks(CMeasure& measure) {
    bool changed = false;
    const int staff = m_system.IndexOfMeasure(&measure);
    const std::vector<CMeasureChunk*> chunks = ChunkCopy(measure);
    for (CMeasureChunk* chunk : chunks) {
        if (std::find(kKindsNotMapped.begin(), kKindsNotMapped.end(), chunk->GetKind()) != kKindsNotMapped.end())
            continue;
        const std::int32_t target = MapPosition(staff, chunk->GetPosition());
        if (target != chunk->GetPosition())
            changed = MoveChunk(*chunk, target) || changed;
    }
    return changed;
}

std::int32_t CSystemSpacer::PlaceClef(int staff, const CMeasureChunk& clef) const {
    if (clef.GetPosition() == 0)
        return 0;
    const Bracket bracket = FindBracket(staff, clef.GetPosition());
    const auto* measure =
        dynamic_cast<const CMeasure*>(clef.GetMeasure() ? &clef.GetMeasure()->GetMeasureObject() : nullptr);
    const std::int64_t h = measure ? measure->GetHeadWidthPosition() : 0;
    // Two head widths before the next column, but past the previous one. With columns at 2000 and
    // 8000 and a head width of 1000 the clef goes to 6000; with the next column at 3500 it goes to
    // 2001.
    const std::int64_t target = std::max(std::int64_t{bracket.newLow} + 1, bracket.newHigh - 2 * h);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX));
}

CSystemSpacer::Bracket CSystemSpacer::FindBracket(int staff, std::int32_t position) const {
    Bracket bracket;
    const auto slot = static_cast<std::size_t>(staff);
    bool upperFound = false;
    for (const SpacingColumn& column : m_columns) {
        if (slot >= column.oldPositions.size() || column.oldPositions[slot] == kNoPosition)
            continue;
        const std::int32_t old = column.oldPositions[slot];
        // The last column before the position and the first at or after it win. A chunk exactly at
        // an event's old position therefore has that event as its upper side and lands on its new
        // position. A side without a column keeps the Bracket's initial values.
        if (old < position) {
            bracket.oldLow = old;
            bracket.newLow = column.newPosition;
        } else if (!upperFound) {
            bracket.oldHigh = old;
            bracket.newHigh = column.newPosition;
            upperFound = true;
        }
    }
    return bracket;
}

std::int32_t CSystemSpacer::MapPosition(int staff, std::int32_t position) const {
    const Bracket bracket = FindBracket(staff, position);
    const std::int64_t length = std::int64_t{bracket.oldHigh} - bracket.oldLow;
    // Both sides coincide, so there is no stretch to divide by.
    if (length == 0)
        return std::clamp(bracket.newHigh, 0, CMeasureChunk::kMaxPosition);
    // Keeps the chunk's relative place between its two neighbours: 1500 between old 1000 and 3000
    // is a quarter of the way, so between new 2000 and 8000 it becomes 3500.
    const double mapped = static_cast<double>(std::int64_t{position} - bracket.oldLow) / static_cast<double>(length) *
                              (std::int64_t{bracket.newHigh} - bracket.newLow) +
                          bracket.newLow;
    return static_cast<std::int32_t>(std::clamp(mapped, 0.0, static_cast<double>(CMeasureChunk::kMaxPosition)));
}

}  // namespace corv
