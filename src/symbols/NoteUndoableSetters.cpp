// The undoable forms of note-head insertion, deletion, moves between chords, velocity and pitch from a sounding
// key: each records its operation when the recorder keeps an undo history, and otherwise changes the model
// directly.

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/DrumKeyMaps.h"
#include "base/MidiKeySpelling.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/UndoRecording.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteDel.h"
#include "symbols/COpNoteHeadChgStem.h"
#include "symbols/COpNoteIns.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {

namespace {

constexpr std::int32_t kMaxKey = 127;

// The accidental byte to write for a spelling that needs `needed` where `inForce` semitones are in force at its
// step: none when the step is already altered that way, else the needed one, or a natural to cancel what is in
// force when none is needed.
std::uint8_t AccidentalToWrite(std::uint8_t needed, std::int32_t inForce) {
    if ((inForce == 1 && needed == CAccidentalState::kSharp) || (inForce == -1 && needed == CAccidentalState::kFlat))
        return 0;
    if (inForce == 0 || needed != 0)
        return needed;
    return CAccidentalState::kNatural;
}

// The note and every note its ties reach, either way; the walk remembers where it has been, so a tie cycle
// from a damaged file ends.
std::vector<CNoteChunk*> TieChainOf(CNoteChunk& note) {
    std::vector<CNoteChunk*> chain{&note};
    std::unordered_set<const CNoteBaseChunk*> seen{&note};
    for (const bool forward : {true, false}) {
        CNoteBaseChunk* next = forward ? note.GetNextTiedNote() : note.GetPrevTiedNote();
        while (next && seen.insert(next).second) {
            if (auto* tied = dynamic_cast<CNoteChunk*>(next))
                chain.push_back(tied);
            next = forward ? next->GetNextTiedNote() : next->GetPrevTiedNote();
        }
    }
    return chain;
}

}  // namespace

bool CNoteBaseChunk::ChangeStemWithUndo(COperationRecorder* recorder, CDurationChunk& chord) {
    CDurationChunk* current = GetStem();
    if (!current || current == &chord || !current->GetVerticalEvent() || !chord.GetVerticalEvent() ||
        !chord.GetMeasure())
        return false;
    if (!KeepsHistory(recorder)) {
        current->RemoveNote(*this);
        return SetStem(&chord);
    }
    return recorder->Do(std::make_unique<COpNoteHeadChgStem>(this, &chord));
}

bool CNoteBaseChunk::DeleteWithUndo(COperationRecorder* recorder) {
    CDurationChunk* chord = GetStem();
    return chord && chord->GetVerticalEvent() && RecordOrExecute<COpNoteDel>(recorder, this);
}

bool CNoteBaseChunk::SetVelocityWithUndo(COperationRecorder* recorder, std::int32_t sounding) {
    return SetRawVelocityWithUndo(recorder, std::clamp(sounding, 0, kMaxKey));
}

bool CNoteChunk::CanPlaceKey(const CMeasure& measure, const CClefChunk* clef, std::int32_t key) {
    if (!clef || key < 0 || key > kMaxKey || clef->GetClefKind() == CClefChunk::kTablature)
        return false;
    if (clef->GetClefKind() != CClefChunk::kPercussion)
        return true;
    const CStaff* staff = measure.GetStaff();
    return staff && StepOfDrumKey(staff->GetDrumKeyMaps(), measure.GetVisibleLineCount(), key) != -1;
}

bool CNoteChunk::SetPitchFromKeyWithUndo(std::int32_t key, COperationRecorder* recorder) {
    const CVerticalEventChunk* event = GetVerticalEvent();
    if (!event || key < 0 || key > kMaxKey)
        return false;
    const std::int32_t flag = pitchword::StaffFlagOf(m_pitch);
    const CMeasure* measure = event->GetMeasureForStaff(flag);
    const CClefChunk* clef = event->GetClefForStaff(flag);
    if (!measure || !CanPlaceKey(*measure, clef, key))
        return false;
    if (clef->GetClefKind() == CClefChunk::kPercussion) {
        const int step = StepOfDrumKey(measure->GetStaff()->GetDrumKeyMaps(), measure->GetVisibleLineCount(), key);
        return SetPitchWithUndo(recorder, pitchword::Make(step, flag), true);
    }
    const CKeySignatureChunk* signature = measure->GetKeySignature();
    const std::int32_t shift = m_stem ? m_stem->GetOctaveShift() : 0;
    const TMidiKeySpelling spelling =
        SpellMidiKey(key - 12 * shift, signature ? signature->GetKeyKind() : 0, signature ? signature->GetCount() : 0);
    const std::int32_t diatonic = spelling.step + CAccidentalState::kSteps * spelling.octave;
    const std::int32_t inForce = event->GetAccidentalTables(flag).Get(diatonic);
    const std::int32_t step = clef->DiatonicToStaffStep(spelling.step, spelling.octave);
    return SetPitchWithUndo(recorder, pitchword::Make(step, flag), true) &&
           SetAccidentalWithUndo(recorder, AccidentalToWrite(spelling.accidental, inForce));
}

bool CNoteChunk::SetMidiKeyWithUndo(std::int32_t key, COperationRecorder* recorder) {
    if (!GetVerticalEvent() || key < 0 || key > kMaxKey)
        return false;
    bool done = true;
    // Each note of the chain on its own, spelled in its own bar: moving tied notes along with the first would
    // leave their undo to give them the first note's old pitch, not their own.
    for (CNoteChunk* note : TieChainOf(*this)) {
        if (note->GetMidiKey(true) != key)
            done = note->SetPitchFromKeyWithUndo(key, recorder) && done;
    }
    return done;
}

bool CNoteChunk::RespellWithUndo(COperationRecorder* recorder) {
    // Without a clef a note sounds its staff step itself, which no spelling changes.
    if (!GetClef())
        return GetVerticalEvent() != nullptr;
    // The note's own accidental is part of what it sounds: a pasted F sharp stays one where no sharp is in
    // force.
    const std::uint8_t written = (m_accidental & CAccidentalState::kCautionary) ? 0 : m_accidental;
    const std::int32_t alteration = written != 0 ? CAccidentalState::AlterationOf(written) : m_keyAlteration;
    return SetMidiKeyWithUndo(MidiKeyOfDiatonic(m_step, alteration, m_stem ? m_stem->GetOctaveShift() : 0), recorder);
}

bool CStemChunk::SplitWithUndo(COperationRecorder* recorder) {
    CVerticalEventChunk* event = GetVerticalEvent();
    const std::size_t count = GetNotes().size();
    if (!event || !recorder || count == 0 || count % 2 != 0 ||
        event->CountVoices(false) >= CVerticalEventChunk::kVoiceSlots)
        return false;
    // A beamed stem turns with its beam, which the split leaves alone.
    if (IsStemDown() && !IsInBeam() && !FlipStemWithUndo(recorder, false))
        return false;
    auto* lower =
        dynamic_cast<CStemChunk*>(event->InsertDurationChunkWithUndo(recorder, kStemKind, -1, GetDurationCode()));
    if (!lower || (GetDots() > 0 && !lower->SetDotsWithUndo(recorder, GetDots(), false)) ||
        (!lower->IsStemDown() && !lower->FlipStemWithUndo(recorder, false)))
        return false;
    // The notes are sorted from the lowest up.
    const std::vector<CNoteChunk*> notes = GetNotes();
    for (std::size_t i = 0; i < count / 2; ++i) {
        if (!notes[i]->ChangeStemWithUndo(recorder, *lower))
            return false;
    }
    return true;
}

CNoteChunk* CreateNote(COperationRecorder* recorder, CStemChunk& chord, std::int32_t pitch) {
    if (!recorder || !chord.GetVerticalEvent() || !chord.GetMeasure())
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder->NewObjectId());
    if (!KeepsHistory(recorder))
        return chord.AddNewNote(id, pitch);
    if (!recorder->Do(std::make_unique<COpNoteIns>(&chord, id)))
        return nullptr;
    auto* note = dynamic_cast<CNoteChunk*>(chord.FindChildById(id));
    if (!note || !note->SetPitchWithUndo(recorder, pitch, false))
        return nullptr;
    return note;
}

}  // namespace corv
