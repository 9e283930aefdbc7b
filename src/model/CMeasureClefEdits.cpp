// CMeasure's clef edits (declared in CMeasure.h): clefs that repeat the clef in force at a bar's start removed,
// a clef put at the start of a bar or given a kind there, a bar's own leading clef and key handed over to
// another bar, and a clef made to govern a range of positions. The clef in force is read along the staff
// (GetClefAt), so nothing here keeps clef lists; the pitch passes follow each inserted, changed or deleted
// clef (CMeasure::Respell).

#include <cstdint>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = 0x8000;

// A missing clef reads as a treble clef.
std::int32_t KindOf(const CClefChunk* clef) {
    return clef ? clef->GetClefKind() : CClefChunk::kTreble;
}

TObjectId NewId(COperationRecorder& recorder) {
    return static_cast<TObjectId>(recorder.NewObjectId());
}

// A new clef of the kind at the position, through the recorder; null when it was refused. SetClefWithUndo
// answers false when it changed the clef directly, without a history.
CClefChunk* InsertClefOfKind(COperationRecorder& recorder, CMeasure& measure, std::int32_t position,
                             std::int32_t kind) {
    CClefChunk* clef = InsertClef(&recorder, measure, position, NewId(recorder));
    if (!clef || clef->GetClefKind() == kind)
        return clef;
    return clef->SetClefWithUndo(&recorder, kind) || !recorder.HasHistory() ? clef : nullptr;
}

}  // namespace

bool CMeasure::RemoveUselessClefs(COperationRecorder* recorder) {
    // The clef in force at the start is the last clef of the staff's measures before; none for its first.
    const CClefChunk* inForce = GetClefCarriedIn();
    bool done = true;
    for (std::size_t at = 0; at < m_chunks.size();) {
        auto* clef = m_chunks[at]->GetKind() == kClefKind ? static_cast<CClefChunk*>(m_chunks[at]) : nullptr;
        if (clef && inForce && inForce != clef && clef->GetPosition() == 0 &&
            clef->GetClefKind() == inForce->GetClefKind()) {
            // The chunk after the deleted one now stands at `at`; a clef whose deletion was refused stays, and
            // is the clef in force from there (of the same kind).
            if (clef->Delete(recorder) && (at >= m_chunks.size() || m_chunks[at] != clef))
                continue;
            done = false;
        }
        if (clef)
            inForce = clef;
        ++at;
    }
    return done;
}

CClefChunk* CMeasure::InsertStartClef(const CClefChunk& model, TObjectId id) {
    auto* clef = new CClefChunk(id);
    clef->SetClefKind(model.GetClefKind());
    clef->SetStringPitches(model.GetStringPitches());
    clef->SetPosition(0);
    // Listing the clef spells the measure's notes, and the next measures', again.
    AddChunk(*clef);
    return clef;
}

CClefChunk* CMeasure::SetStartClefKindWithUndo(COperationRecorder* recorder, std::int32_t kind) {
    if (!recorder)
        return nullptr;
    // The measure's own clef at its start takes the kind. A clef carried in from the measures before is left
    // as it is, so that those measures keep their clef: this measure starts with a clef of its own instead.
    if (CClefChunk* own = FindStartClefChunk()) {
        if (own->GetClefKind() == kind)
            return own;
        return own->SetClefWithUndo(recorder, kind) || !recorder->HasHistory() ? own : nullptr;
    }
    // The clef carried in is a chunk of an earlier measure of this staff, which the staff owns as this one.
    if (const CClefChunk* carried = GetClefCarriedIn(); carried && carried->GetClefKind() == kind)
        return const_cast<CClefChunk*>(carried);
    return InsertClefOfKind(*recorder, *this, 0, kind);
}

bool CMeasure::MoveOwnClefAndKeyTo(COperationRecorder* recorder, CMeasure& other) {
    if (!recorder || &other == this)
        return false;
    bool done = true;
    if (OwnsKeySignature() && !other.OwnsKeySignature()) {
        const std::uint8_t count = m_keySignature->GetCount();
        const std::uint8_t kind = m_keySignature->GetKeyKind();
        const bool courtesy = m_keySignature->HasCourtesy();
        CKeySignatureChunk* moved = nullptr;
        if (m_keySignature->Delete(recorder))
            moved = InsertKeySignature(recorder, NewId(*recorder), other);
        done = moved && moved->SetKeyWithUndo(recorder, count, kind, courtesy);
    }
    CClefChunk* own = FindStartClefChunk();
    if (done && own && !other.FindStartClefChunk()) {
        const std::int32_t kind = own->GetClefKind();
        const bool hidden = own->IsHidden();
        CClefChunk* moved = nullptr;
        if (own->Delete(recorder))
            moved = InsertClef(recorder, other, 0, NewId(*recorder));
        done = moved && (!hidden || moved->SetHiddenWithUndo(recorder, true)) &&
               (moved->GetClefKind() == kind || moved->SetClefWithUndo(recorder, kind) || !recorder->HasHistory());
    }
    return done;
}

CClefChunk* CMeasure::SetClefRangeWithUndo(COperationRecorder* recorder, std::int32_t kind, std::int32_t from,
                                           std::int32_t to) {
    if (!recorder)
        return nullptr;
    if (from == -1)
        from = 0;
    // The kind to give back after the range, read before anything changes.
    const bool toEnd = to == -1 || to == kBarEnd;
    CMeasure* next = GetMeasureInNextSystem();
    std::int32_t restoreKind = 0;
    if (toEnd) {
        to = kBarEnd;
        const CClefChunk* nextClef = next ? next->GetClefAt(0) : nullptr;
        restoreKind = KindOf(nextClef ? nextClef : GetClefAt(kBarEnd));
    } else {
        restoreKind = KindOf(GetClefAt(to));
    }
    std::vector<CClefChunk*> inRange;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kClefKind && chunk->GetPosition() >= from && chunk->GetPosition() < to)
            inRange.push_back(static_cast<CClefChunk*>(chunk));
    }
    for (CClefChunk* clef : inRange) {
        if (!clef->Delete(recorder))
            return nullptr;
    }
    CClefChunk* inserted = nullptr;
    const CClefChunk* atFrom = GetClefAt(from);
    if (!atFrom || atFrom->GetClefKind() != kind) {
        inserted = InsertClefOfKind(*recorder, *this, from, kind);
        if (!inserted)
            return nullptr;
    }
    if (KindOf(GetClefAt(to)) == restoreKind)
        return inserted;
    if (!toEnd) {
        InsertClefOfKind(*recorder, *this, to, restoreKind);
    } else if (next && !next->FindStartClefChunk()) {
        // A next measure that opens with a clef of its own gives that clef back already: a second clef there
        // would repeat it.
        InsertClefOfKind(*recorder, *next, 0, restoreKind);
    }
    return inserted;
}

}  // namespace corv
