// Deleting a note head from its chord, keeping what brings it back.

#include "symbols/COpNoteDel.h"

#include "model/ChunkRecords.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteIns.h"

namespace corv {

COpNoteDel::COpNoteDel(CNoteBaseChunk* note) {
    SetPathFromVoice(note->GetStem(), note);
}

COpNoteDel::COpNoteDel(const CScoreAtomOperation& insertion) {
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
    note->DetachAndDelete();
    return true;
}

std::unique_ptr<CAtomOperation> COpNoteDel::CreateAtomInverse() const {
    return std::make_unique<COpNoteIns>(*this, m_record);
}

}  // namespace corv
