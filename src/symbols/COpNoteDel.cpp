// Deleting a note head from its chord, keeping what brings it back.

#include "symbols/COpNoteDel.h"

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/ChunkRecords.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteIns.h"

namespace corv {

CMidiInstrument* COpNoteDel::FindMarkedInstrument(const CNoteBaseChunk& note) const {
    CMeasure* measure = note.GetStem() ? note.GetStem()->GetMeasure() : nullptr;
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return nullptr;
    // The staff voice when it still plays an instrument of that id; else the document's instrument of the id.
    // An instrument that has gone since is not found, and no other is cleared in its place.
    if (m_marked.voice >= 0) {
        CMidiInstrument* voice = staff->GetVoice(m_marked.voice);
        if (voice && voice->GetId() == m_marked.id)
            return voice;
    }
    const CInstrumentList* instruments = staff->GetInstrumentList();
    return instruments && m_marked.id >= 0 ? instruments->FindById(m_marked.id) : nullptr;
}

COpNoteDel::COpNoteDel(CNoteBaseChunk* note) {
    SetPathFromVoice(note->GetStem(), note);
}

COpNoteDel::COpNoteDel(const CScoreAtomOperation& insertion, TMarkedInstrument marked) : m_marked(marked) {
    CopyPathFrom(insertion);
    SetDepth(3);
}

bool COpNoteDel::Apply() {
    auto* note = dynamic_cast<CNoteBaseChunk*>(Objects()[kGrandChild]);
    if (!note || note->GetStem() != Objects()[kChild])
        return false;
    if (const auto* staffNote = dynamic_cast<const CNoteChunk*>(note);
        staffNote && (staffNote->GetTie(0) || staffNote->GetTie(1) || staffNote->GetGliss(0) || staffNote->GetGliss(1)))
        return false;
    m_record = KeepChunkRecord(*note);
    if (m_marked.IsSet()) {
        if (CMidiInstrument* marked = FindMarkedInstrument(*note))
            marked->SetFixedChannel(false);
    }
    note->DetachAndDelete();
    return true;
}

std::unique_ptr<CAtomOperation> COpNoteDel::CreateAtomInverse() const {
    return std::make_unique<COpNoteIns>(*this, m_record);
}

}  // namespace corv
