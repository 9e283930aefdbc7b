// Putting a note head into a chord.

#include "symbols/COpNoteIns.h"

#include "base/ScoreKinds.h"
#include "doctables/CMidiInstrument.h"
#include "model/CKindFactory.h"
#include "model/CMeasure.h"
#include "model/CMidiSyncObject.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/ChunkRecords.h"
#include "model/IMidiNoteTwin.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/COpNoteDel.h"

namespace corv {

COpNoteIns::COpNoteIns(CDurationChunk* chord, TObjectId id) {
    // No note exists yet, so the voice path gets a null note and the id is written at the
    // grandchild level by hand. The record stays empty, which Apply takes as a forward insertion.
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
    auto* chord = dynamic_cast<CDurationChunk*>(Objects()[kChild]);
    const TObjectId id = GetPath()[kGrandChild];
    if (!chord || id == 0 || !chord->CanHoldNotes() || chord->FindChildById(id))
        return false;
    // The chord decides the kind, so neither the path nor the record has to carry it.
    const TKindCode kind = chord->GetKind() == kTabulatureStemKind ? kTabulatureNoteKind : kNoteKind;
    std::unique_ptr<CScoreObject> object = GetRoot()->GetKindFactory().Create(kind, id);
    auto* note = dynamic_cast<CNoteBaseChunk*>(object.get());
    // A kept record is loaded before the chord is touched; if it does not load, the new note is
    // simply dropped with its unique_ptr.
    if (!note || (!m_record.empty() && !LoadKeptChunkRecord(*note, m_record)))
        return false;
    // The unique_ptr owns the note until the chord both accepts and holds it. Releasing earlier
    // would leak a refused note.
    if (!chord->AddNote(*note) || !chord->HoldsNote(*note))
        return false;
    object.release();
    // Apply may run again, so a mark left from an earlier run is cleared before it can reach the
    // inverse.
    m_marked = {};
    auto* twin = dynamic_cast<IMidiNoteTwin*>(note->GetMidiObject());
    if (CMidiInstrument* marked = twin ? twin->MarkFixedChannelInstrument() : nullptr) {
        m_marked.id = marked->GetId();
        // The note's own voice instrument, which the note already made, is found again by its place.
        CMeasure* measure = chord->GetMeasure();
        CStaff* staff = measure ? measure->GetStaff() : nullptr;
        const int voice = note->GetVoice();
        // The range test guards GetVoice. When the marked instrument is not the one at the note's
        // voice, only its id is kept.
        if (staff && voice >= 0 && voice < CStaff::kVoiceCount && staff->GetVoice(voice) == marked)
            m_marked.voice = voice;
    }
    return true;
}

std::unique_ptr<CAtomOperation> COpNoteIns::CreateAtomInverse() const {
    // The mark is known only after Apply has run, so the inverse has to be created after it.
    return std::make_unique<COpNoteDel>(*this, m_marked);
}

}  // namespace corv
