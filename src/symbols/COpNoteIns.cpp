// Putting a note head into a chord.

#include "symbols/COpNoteIns.h"

#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"
#include "model/CMidiSyncObject.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/ChunkRecords.h"
#include "model/IMidiNoteTwin.h"
#include "setup/tables/CMidiInstrument.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteDel.h"
#include "symbols/CStemChunk.h"

namespace corv {

COpNoteIns::COpNoteIns(CStemChunk* chord, TObjectId id) {
    SetPathFromVoice(chord, nullptr);
    Ids()[kGrandChild] = id;
}

COpNoteIns::COpNoteIns(const CScoreAtomOperation& path, std::vector<std::uint8_t> record)
    : m_record(std::move(record)) {
    CopyPathFrom(path);
    // Only the chord is looked up: the note is not there yet.
    SetDepth(2);
}

bool COpNoteIns::Apply() {
    auto* chord = dynamic_cast<CStemChunk*>(Objects()[kChild]);
    const TObjectId id = GetPath()[kGrandChild];
    if (!chord || id == 0 || chord->FindChildById(id))
        return false;
    std::unique_ptr<CScoreObject> object = GetRoot()->GetKindFactory().Create(kNoteKind, id);
    auto* note = dynamic_cast<CNoteChunk*>(object.get());
    if (!note || (!m_record.empty() && !LoadKeptChunkRecord(*note, m_record)))
        return false;
    if (!chord->AddNote(*note) || !chord->HoldsNote(*note))
        return false;
    object.release();
    m_marked = {};
    auto* twin = dynamic_cast<IMidiNoteTwin*>(note->GetMidiObject());
    if (CMidiInstrument* marked = twin ? twin->MarkFixedChannelInstrument() : nullptr) {
        m_marked.id = marked->GetId();
        // The note's own voice instrument, which the note already made, is found again by its place.
        CStaff* staff = note->GetStaff();
        const int voice = note->GetVoice();
        if (staff && voice >= 0 && voice < CStaff::kVoiceCount && staff->GetVoice(voice) == marked)
            m_marked.voice = voice;
    }
    return true;
}

std::unique_ptr<CAtomOperation> COpNoteIns::CreateAtomInverse() const {
    return std::make_unique<COpNoteDel>(*this, m_marked);
}

}  // namespace corv
