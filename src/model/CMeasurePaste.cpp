// CMeasure's paste: a copied (clipboard) measure puts its content into a target measure of the document, with
// the key signature, the staff's first clef and the staff geometry it carries, then the target's voices are
// ordered again. Every change goes through the recorder.

#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPasteAssociations.h"
#include "model/CPasteAssociationsMap.h"
#include "model/CStaff.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;
// Space above, space below, staff space and low position.
constexpr int kGeometryParams = 4;

// A symbol with nowhere to go (past the staff's last system, a vertical event across a tablature boundary)
// is dropped; the rest of the measure still pastes.
void PasteChunk(const CMeasureChunk& chunk, CMeasure& target, COperationRecorder* recorder,
                CPasteAssociations& associations, std::int32_t offset) {
    // A paste that starts at a note position moves the clipboard's earliest symbol there: what comes before it
    // (clefs, meta chunks) has no place in the target.
    if (chunk.GetPosition() + offset < 0)
        return;
    // The anchors and pieces of spanning markings come with their markings, which the staff pastes after its
    // measures.
    // Beam and tie pieces are kept by their markings rather than listed as pieces, so the object is asked too.
    if (chunk.IsSpanAnchor() || chunk.IsSpanPiece() || CMeasureChunk::IsSpanPieceKind(chunk.GetKind()))
        return;
    chunk.Paste(target, recorder, associations, offset);
}

// A target without a key of its own and none in force from before takes the first later one of its staff.
bool TakeLaterKeySignature(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations) {
    for (CMeasure* earlier = target.GetMeasureInPreviousSystem(); earlier;
         earlier = earlier->GetMeasureInPreviousSystem()) {
        if (earlier->GetKeySignature())
            return true;
    }
    for (CMeasure* later = target.GetMeasureInNextSystem(); later; later = later->GetMeasureInNextSystem()) {
        if (const CKeySignatureChunk* signature = later->GetKeySignature())
            return signature->Paste(target, recorder, associations) != nullptr;
    }
    return true;
}

// The staff's first measure without a clef takes the first clef of a later measure, which goes there.
bool TakeLaterClef(CMeasure& target, COperationRecorder* recorder) {
    if (target.GetMeasureInPreviousSystem() || target.HasChunkOfKind(kClefKind))
        return true;
    for (CMeasure* later = target.GetMeasureInNextSystem(); later; later = later->GetMeasureInNextSystem()) {
        auto* clef = static_cast<CClefChunk*>(later->FindFirstChunkOfKind(kClefKind));
        if (!clef)
            continue;
        CClefChunk* moved = InsertClef(recorder, target, 0, static_cast<TObjectId>(recorder->NewObjectId()));
        if (!moved)
            return false;
        moved->SetClefWithUndo(recorder, clef->GetClefKind());
        return moved->GetClefKind() == clef->GetClefKind() && clef->Delete(recorder);
    }
    return true;
}

}  // namespace

bool CMeasure::PasteFrom(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                         std::int32_t offset) const {
    if (!recorder || offset <= -kBarEnd)
        return false;
    CMeasure* into = &target;
    while (offset >= kBarEnd) {
        into = into->GetMeasureInNextSystem();
        if (!into)
            return false;
        offset -= kBarEnd;
    }
    if (m_staff && into->GetStaff())
        associations.MapStaff(m_staff->GetId(), *into->GetStaff());
    if (into->IsShown() != m_shown && !into->SetShownWithUndo(recorder, m_shown))
        return false;
    if (offset == 0 && into->IsRepeatLast() != m_repeatLast && !into->SetRepeatLastWithUndo(recorder, m_repeatLast))
        return false;
    // Over a copy of the list: a paste into the source's own measure adds to the list being walked.
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (const CMeasureChunk* chunk : chunks)
        PasteChunk(*chunk, *into, recorder, associations, offset);
    if (OwnsKeySignature()) {
        if (!m_keySignature->Paste(*into, recorder, associations))
            return false;
    } else if (!TakeLaterKeySignature(*into, recorder, associations)) {
        return false;
    }
    if (!TakeLaterClef(*into, recorder))
        return false;
    for (int index = 0; index < kGeometryParams; ++index) {
        if (into->GetParam(index) != GetParam(index) && !into->SetParamWithUndo(recorder, index, GetParam(index)))
            return false;
    }
    if (!into->ReorderVoicesEx(recorder, false, false))
        return false;
    // The associations keep one copy per source id, so the measure a paste at an offset runs on into is not
    // registered: it would take the place of the target.
    associations.Register(GetId(), into);
    return true;
}

bool CMeasure::PasteInto(CMeasure& target, COperationRecorder* recorder, CPasteAssociationsMap& associations,
                         std::int32_t offset) const {
    CMeasure* into = &target;
    while (offset >= kBarEnd && into) {
        into = into->GetMeasureInNextSystem();
        offset -= kBarEnd;
    }
    if (!into)
        return false;
    if (m_staff && into->GetStaff() && !associations.FindStaff(m_staff->GetId()))
        associations.MapStaff(m_staff->GetId(), *into->GetStaff());
    associations.Register(GetId(), 0, *into);
    // From 0x8000 - offset on, the clipboard measure's contents run on into the staff's next measure.
    if (offset > 0) {
        if (CMeasure* next = into->GetMeasureInNextSystem())
            associations.Register(GetId(), kBarEnd - offset, *next);
    }
    return PasteFrom(*into, recorder, associations, offset);
}

}  // namespace corv
