// The measure's pitch pass: the clef in force over the chunk list and the alterations that run through the
// vertical events (declared in CMeasure.h).

#include "model/CMeasure.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <tuple>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CScoreChangeChannel.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/GoverningMarks.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CVeBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/CVisitingVe.h"
#include "symbols/PitchWord.h"

namespace corv {

const CClefChunk* CMeasure::GetClefAt(std::int32_t position) const {
    if (const CClefChunk* clef = GetClefChunkAt(position))
        return clef;
    return GetClefCarriedIn();
}

namespace {

// The last clef of the same staff's measures in the systems before `measure`. One step back per system, so the
// walk ends after the staff's first measure.
const CClefChunk* WalkBackForClef(const CMeasure& measure) {
    for (const CMeasure* before = measure.GetMeasureInPreviousSystem(); before;
         before = before->GetMeasureInPreviousSystem()) {
        if (CMeasureChunk* clef = before->FindLastChunkOfKind(kClefKind))
            return static_cast<const CClefChunk*>(clef);
    }
    return nullptr;
}

}  // namespace

const CClefChunk* CMeasure::GetClefCarriedIn() const {
    CSystemManager* manager = GetSystemManager();
    if (!manager || !manager->IsCarryingClefs())
        return WalkBackForClef(*this);
    // The same walk, stopping at the first measure whose answer is remembered; every measure passed on the way
    // carries in what the walk finds, and remembers it.
    const std::uint64_t stamp = manager->ClefCarryStamp();
    const CClefChunk* found = nullptr;
    const CMeasure* stop = nullptr;  // the first measure of the walk that was not passed
    for (const CMeasure* measure = this;;) {
        if (measure->m_carriedClefStamp == stamp) {
            found = measure->m_carriedClef;
            stop = measure;
            break;
        }
        const CMeasure* before = measure->GetMeasureInPreviousSystem();
        if (!before)
            break;
        if (CMeasureChunk* clef = before->FindLastChunkOfKind(kClefKind)) {
            found = static_cast<const CClefChunk*>(clef);
            stop = before;
            break;
        }
        measure = before;
    }
    for (const CMeasure* measure = this; measure && measure != stop; measure = measure->GetMeasureInPreviousSystem()) {
        if (measure->m_carriedClefStamp != stamp)
            manager->CountClefCarryEntry(true);
        measure->m_carriedClef = found;
        measure->m_carriedClefStamp = stamp;
    }
#ifndef NDEBUG
    // The answer must agree with one step of the walk back: the last clef of the measure before, else what that
    // measure carries in. The measure before has its answer remembered by now (the loop above passed it, or an
    // earlier call did), so the check costs one measure's list per call; checking against the whole walk back
    // made a pass over a staff whose only clef is at its start quadratic in debug builds.
    const CClefChunk* expected = nullptr;
    if (const CMeasure* before = GetMeasureInPreviousSystem()) {
        if (CMeasureChunk* clef = before->FindLastChunkOfKind(kClefKind))
            expected = static_cast<const CClefChunk*>(clef);
        else if (before->m_carriedClefStamp == stamp)
            expected = before->m_carriedClef;
        else
            expected = WalkBackForClef(*before);
    }
    assert(found == expected && "a pass changed the grid or a clef while the clef memo was open");
#endif
    return found;
}

namespace {

// The order of the walk: the measure's own chunks as listed, and each visiting column after the own chunks at
// or before its position. Where a column stands in the list depends on when it was made; the alterations must
// not, or undoing an edit would not give back the pitches from before it. Columns at one position go from the
// staff above first, then by their events' ids.
std::vector<CMeasureChunk*> WalkOrder(const CMeasure& measure) {
    std::vector<CMeasureChunk*> own;
    std::vector<CVisitingVe*> visitors;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() == kVisitingEventKind)
            visitors.push_back(static_cast<CVisitingVe*>(chunk));
        else
            own.push_back(chunk);
    }
    const auto rank = [](const CVisitingVe* visitor) {
        const CVerticalEventChunk* owner = visitor->GetOwnerEvent();
        return std::tuple{visitor->GetPosition(), visitor->GetStaffFlag() != pitchword::kStaffAbove,
                          owner ? owner->CScoreObject::GetId() : 0};
    };
    std::sort(visitors.begin(), visitors.end(),
              [&rank](const CVisitingVe* a, const CVisitingVe* b) { return rank(a) < rank(b); });
    std::vector<CMeasureChunk*> order;
    order.reserve(own.size() + visitors.size());
    std::size_t next = 0;
    for (CMeasureChunk* chunk : own) {
        for (; next < visitors.size() && visitors[next]->GetPosition() < chunk->GetPosition(); ++next)
            order.push_back(visitors[next]);
        order.push_back(chunk);
    }
    for (; next < visitors.size(); ++next)
        order.push_back(visitors[next]);
    return order;
}

// The clef in force at the start of the measure: its last clef at position 0, else the clef carried in.
const CClefChunk* StartClefOf(const CMeasure& measure, const CClefChunk* carriedIn) {
    const CClefChunk* start = carriedIn;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() == kClefKind && chunk->GetPosition() == 0)
            start = static_cast<const CClefChunk*>(chunk);
    }
    return start;
}

// The chain hands clefs on read-only; the lists of what a clef governs are its own bookkeeping, kept on clefs
// that the measures of the score own.
CClefChunk* Governing(const CClefChunk* clef) {
    return const_cast<CClefChunk*>(clef);
}

// Runs the alterations through the measure's time columns in walk order: they start from the key signature,
// the clef in force starts at `clef` and each clef chunk replaces it. Each column is told the clef it is spelt
// with, none where that is the measure's start clef. Answers the clef in force at the end.
const CClefChunk* WalkTimeColumns(const CMeasure& measure, const CClefChunk* clef) {
    CAccidentalState running = measure.BuildAccidentalState();
    const CClefChunk* start = StartClefOf(measure, clef);
    const auto walk = [&running, &clef, start](CMeasureChunk* chunk) {
        if (chunk->GetKind() == kClefKind) {
            clef = static_cast<const CClefChunk*>(chunk);
        } else if (chunk->GetKind() == kVerticalEventKind || chunk->GetKind() == kVisitingEventKind) {
            auto* column = static_cast<CVeBaseChunk*>(chunk);
            column->SetClef(clef == start ? nullptr : Governing(clef));
            column->ApplyAccidentals(running, clef);
        }
    };
    // Most measures hold no visiting column: their walk order is their own list, which the walk does not change.
    const std::span<CMeasureChunk* const> chunks = measure.GetChunks();
    if (std::none_of(chunks.begin(), chunks.end(),
                     [](const CMeasureChunk* chunk) { return chunk->GetKind() == kVisitingEventKind; })) {
        for (CMeasureChunk* chunk : chunks)
            walk(chunk);
        return clef;
    }
    for (CMeasureChunk* chunk : WalkOrder(measure))
        walk(chunk);
    return clef;
}

}  // namespace

namespace {

// Pitch passes running on this thread. A pass makes and moves visiting columns in the measures beside the one it
// walks; the columns joining and leaving must not start a pass of their own inside it.
thread_local int t_pitchPasses = 0;

class CPitchPassScope {
public:
    CPitchPassScope() { ++t_pitchPasses; }
    ~CPitchPassScope() { --t_pitchPasses; }
    CPitchPassScope(const CPitchPassScope&) = delete;
    CPitchPassScope& operator=(const CPitchPassScope&) = delete;
};

// Whether a clef stands in the list before every column: the measure's notes then never read the clef carried in.
bool OpensWithClef(const CMeasure& measure) {
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() == kClefKind)
            return true;
        if (chunk->GetKind() == kVerticalEventKind || chunk->GetKind() == kVisitingEventKind)
            return false;
    }
    return false;
}

}  // namespace

void CMeasure::Respell(bool onToNextClef) {
    if (t_pitchPasses > 0 || !m_staff || !m_staff->IsClefChaining())
        return;
    // A part that dies deletes its staves before its systems: the staff is asked only while its manager still
    // lists it, and only about a measure it holds.
    CSystemManager* manager = GetSystemManager();
    if (!manager ||
        std::find(manager->GetStaves().begin(), manager->GetStaves().end(), m_staff) == manager->GetStaves().end())
        return;
    const int slot = m_staff->IndexOfMeasure(this);
    if (slot < 0)
        return;
    const auto* channel = dynamic_cast<const CScoreChangeChannel*>(GetChangeChannel());
    if (channel && channel->IsMuted())
        return;
    if (manager->IsDeferringPitches()) {
        manager->DeferPitchesOf(m_staff);
        return;
    }
    const CClefChunk* clef = PropagateClef(GetClefCarriedIn());
    for (int next = slot + 1; onToNextClef && next < m_staff->GetMeasureCount(); ++next) {
        CMeasure* measure = m_staff->GetMeasure(next);
        if (!measure)
            continue;
        // The notes of a bar that opens with a clef never read the clef carried in, but its start clef may be
        // that one.
        if (OpensWithClef(*measure)) {
            measure->ChainClef(clef);
            break;
        }
        clef = measure->PropagateClef(clef);
    }
}

void CMeasure::SetStartClef(CClefChunk* clef) {
    RepointMeasure(m_startClef, clef, this, false);
}

void CMeasure::SetEndClef(CClefChunk* clef) {
    RepointMeasure(m_endClef, clef, this, true);
}

const CClefChunk* CMeasure::ChainClef(const CClefChunk* carriedIn) {
    SetStartClef(Governing(StartClefOf(*this, carriedIn)));
    const CMeasureChunk* last = FindLastChunkOfKind(kClefKind);
    SetEndClef(Governing(last ? static_cast<const CClefChunk*>(last) : carriedIn));
    return m_endClef;
}

const CClefChunk* CMeasure::PropagateClef(const CClefChunk* carriedIn) {
    const CPitchPassScope pass;
    ChainClef(carriedIn);
    // The events' visiting columns stand in the measures above and below, so making or moving them never
    // changes this list while it is walked.
    std::vector<CMeasure*> neighbours;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kVerticalEventKind)
            static_cast<CVerticalEventChunk*>(chunk)->SyncVisitingColumns(neighbours);
    }
    const CClefChunk* clef = WalkTimeColumns(*this, carriedIn);
    // The staves beside this one count the cross-staff notes in their own walks and spell those notes from
    // them. A walk of theirs reads only chords and signatures, never the results of this walk, so one walk each
    // after this one brings them in step, and nothing needs to come back here.
    std::vector<CMeasure*> walked;
    for (CMeasure* neighbour : neighbours) {
        if (!neighbour || neighbour == this || std::find(walked.begin(), walked.end(), neighbour) != walked.end())
            continue;
        walked.push_back(neighbour);
        WalkTimeColumns(*neighbour, neighbour->GetClefCarriedIn());
    }
    return clef;
}

}  // namespace corv
