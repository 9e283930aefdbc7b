// Deleting a note head from its chord, keeping what brings it back.

#include "symbols/COpNoteDel.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/ChunkRecords.h"
#include "setup/tables/CInstrumentList.h"
#include "setup/tables/CMidiInstrument.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteIns.h"

namespace corv {

COpNoteDel::COpNoteDel(CNoteBaseChunk* note) {
    SetPathFromVoice(note->GetStem(), note);
}

COpNoteDel::COpNoteDel(const CScoreAtomOperation& insertion, std::int32_t markedInstrument)
    : m_markedInstrument(markedInstrument) {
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
    // An instrument that has gone since is not looked for further.
    const CStaff* staff = note->GetStem()->GetMeasure() ? note->GetStem()->GetMeasure()->GetStaff() : nullptr;
    const CInstrumentList* instruments = staff ? staff->GetInstrumentList() : nullptr;
    if (CMidiInstrument* marked =
            instruments && m_markedInstrument >= 0 ? instruments->FindById(m_markedInstrument) : nullptr)
        marked->SetFixedChannel(false);
    note->DetachAndDelete();
    return true;
}

std::unique_ptr<CAtomOperation> COpNoteDel::CreateAtomInverse() const {
    return std::make_unique<COpNoteIns>(*this, m_record);
}

}  // namespace corv
