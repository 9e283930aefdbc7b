// Moving a note head under another chord.

#include "symbols/COpNoteHeadChgStem.h"

#include "model/CMeasure.h"
#include "model/IChunkMeasure.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

COpNoteHeadChgStem::COpNoteHeadChgStem(CNoteBaseChunk* note, CDurationChunk* destination) {
    SetPathFromVoice(note->GetStem(), note);
    CVerticalEventChunk* event = destination->GetVerticalEvent();
    // The second path stops at the destination chord. Only its ids for event and chord are set
    // here; Apply looks the objects up.
    SetPathFromMeasure(dynamic_cast<CMeasure*>(&event->GetMeasure()->GetMeasureObject()), m_otherIds, m_otherObjects);
    m_otherIds[kChunk] = event->CScoreObject::GetId();
    m_otherIds[kChild] = destination->CScoreObject::GetId();
}

COpNoteHeadChgStem::COpNoteHeadChgStem(TInverseOf, const COpNoteHeadChgStem& of) {
    // The note now hangs under the destination: that becomes the own path, the first chord the destination.
    CopyPathFrom(of);
    // The copied ids are overwritten level by level. If note 7 moved from chord 3 to chord 5, the
    // own path now ends in 5, 7 and the other in 3, 0.
    Ids() = of.m_otherIds;
    Ids()[kGrandChild] = of.GetPath()[kGrandChild];
    m_otherIds = of.GetPath();
    m_otherIds[kGrandChild] = 0;
}

bool COpNoteHeadChgStem::Apply() {
    if (!ResolvePath(GetRoot(), m_otherIds, m_otherObjects))
        return false;
    auto* destination = dynamic_cast<CDurationChunk*>(m_otherObjects[kChild]);
    auto* chord = dynamic_cast<CDurationChunk*>(Objects()[kChild]);
    auto* note = dynamic_cast<CNoteBaseChunk*>(Objects()[kGrandChild]);
    // The note must still hang under the chord the path names, and the destination must have no
    // child with the note's id, or later lookups by id would be ambiguous.
    if (!destination || !chord || !note || note->GetStem() != chord || destination == chord ||
        destination->FindChildById(note->CScoreObject::GetId()))
        return false;
    chord->RemoveNote(*note);
    // Success is judged by the destination really holding the note, not just by what AddNote
    // returns. Otherwise the note goes back to its first chord before the operation reports
    // failure.
    if (!destination->AddNote(*note) || !destination->HoldsNote(*note)) {
        chord->AddNote(*note);
        return false;
    }
    return true;
}

std::unique_ptr<CAtomOperation> COpNoteHeadChgStem::CreateAtomInverse() const {
    return std::unique_ptr<CAtomOperation>(new COpNoteHeadChgStem(TInverseOf{}, *this));
}

}  // namespace corv
