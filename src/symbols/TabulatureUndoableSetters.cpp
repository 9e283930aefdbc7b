// The undoable edits of tablature stems and notes: creating them, deleting them, fret entry, setting a pitch,
// the drag to a neighbouring string, voice changes, merging stems and pasting. Each records its operations
// when the recorder keeps an undo history, and otherwise changes the model directly.

#include <algorithm>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CTabFingeringSolver.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CPasteAssociations.h"
#include "model/UndoGroups.h"
#include "model/UndoRecording.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpNoteIns.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

// A string sounds up to two octaves above its open pitch.
constexpr std::int32_t kStringRange = 24;
// Highest key a note can be given; both setters that take a key refuse anything outside 0 to 127
// before they touch a string.
constexpr std::int32_t kMaxKey = 127;
// Voice numbers are folded into this many slots by remainder when a tablature note changes voice.
constexpr int kTablatureVoices = 2;
// An unnamed undo group: fret digits join the edit around them.
constexpr std::int32_t kUnnamedGroup = 0;
// The bottom line of the own staff, where a pasted tablature note lands before it takes its key.
constexpr std::int32_t kBottomLinePitch = 0x88000;

// Checks a fret worked out from a key, which goes negative when the key lies below the string's
// open pitch. The limit here is the note's own kMaxFret, whereas placing a key on a string uses
// kStringRange.
bool IsFret(std::int32_t fret) {
    return fret >= 0 && fret <= CTabulatureNoteChunk::kMaxFret;
}

}  // namespace

// Makes the note first and gives it its string as a second recorded value, so undo takes back the
// string and then the note. Null means that either step was refused.
CTabulatureNoteChunk* CreateTabulatureNote(COperationRecorder* recorder, CTabulatureStemChunk& stem,
                                           std::int32_t string) {
    // The recorder is required even when it keeps no history, because the new note's id comes from
    // it.
    if (!recorder || !stem.GetVerticalEvent() || !stem.GetMeasure())
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder->NewObjectId());
    CTabulatureNoteChunk* note = nullptr;
    if (!KeepsHistory(recorder)) {
        note = stem.AddNewNote(id);
    } else {
        // The operation does not hand back the note it makes, so the id given to it is used
        // afterwards to find the note among the stem's children.
        if (!recorder->Do(std::make_unique<COpNoteIns>(&stem, id)))
            return nullptr;
        note = dynamic_cast<CTabulatureNoteChunk*>(stem.FindChildById(id));
    }
    if (!note || !note->SetParamWithUndo(recorder, CTabulatureNoteChunk::kParamString, string))
        return nullptr;
    return note;
}

// Turns a staff position into a string. Lines lie two steps apart, so 4 steps above the bottom
// line is string 2. Integer division drops an odd step toward the bottom line: 5 steps above also
// gives string 2, and 1 step below gives string 0.
CTabulatureNoteChunk* CreateTabulatureNoteAtStep(COperationRecorder* recorder, CTabulatureStemChunk& stem,
                                                 std::int32_t pitch) {
    const CMeasure* measure = stem.GetMeasure();
    if (!measure)
        return nullptr;
    const std::int32_t bottom = pitchword::StepOf(measure->GetParam(5));
    return CreateTabulatureNote(recorder, stem, (pitchword::StepOf(pitch) - bottom) / 2);
}

// A chunk that already fills the slot is returned as it is, whatever its kind unless it is a rest,
// and keeps its own duration; `code` matters only for a new stem. Callers therefore have to cast
// the result and handle a failed cast.
CDurationChunk* GetOrCreateTabulatureStem(COperationRecorder* recorder, CVerticalEventChunk& event, int slot,
                                          int code) {
    if (!recorder || !event.GetMeasure() || slot < 0 || slot >= CVerticalEventChunk::kVoiceSlots)
        return nullptr;
    if (CDurationChunk* occupant = event.GetVoiceChunk(slot)) {
        if (occupant->GetKind() != kRestKind)
            return occupant;
        // The rest has to leave the slot before the new stem can be inserted there.
        if (!occupant->DeleteWithUndo(recorder))
            return nullptr;
    }
    return event.InsertDurationChunkWithUndo(recorder, kTabulatureStemKind, slot, code);
}

// The answer is that of the fingering pass, not of the placement, so true does not prove that the
// note now sounds `key`. A caller that needs that certainty calls PlaceKeyOnStringWithUndo itself,
// as the paste from a note chord does.
bool CTabulatureNoteChunk::SetMidiKeyWithUndo(std::int32_t key, COperationRecorder* recorder) {
    CTabulatureStemChunk* stem = m_stem;
    if (!GetMeasure() || key < 0 || key > kMaxKey)
        return false;
    // The chord is fingered again even when no string took the key; the solver may delete this note.
    PlaceKeyOnStringWithUndo(key, recorder);
    return stem->RefingerWithUndo(recorder);
}

// Keeps the current string if the key fits on it, and otherwise searches in one direction only.
// With strings 0 to 3 open at keys 40, 45, 50 and 55, key 47 on string 3 passes string 2, still
// too high, and lands on string 1 at fret 2. Key 66 on string 0 would need fret 26, so it goes to
// string 1 at fret 21. Nothing is written when no string fits.
bool CTabulatureNoteChunk::PlaceKeyOnStringWithUndo(std::int32_t key, COperationRecorder* recorder) {
    const CMeasure* measure = GetMeasure();
    if (!measure || key < 0 || key > kMaxKey)
        return false;
    const std::int32_t lineCount = measure->GetParam(4);
    const auto openPitch = [measure](std::int32_t string) { return measure->GetTabStringPitch(string, 0); };
    const auto fits = [&](std::int32_t string) {
        const std::int32_t fret = key - openPitch(string);
        return fret >= 0 && fret <= kStringRange;
    };
    std::int32_t string = m_string;
    if (key < openPitch(string)) {
        // Down the strings while the key still lies below the one looked at; past string 0 nothing fits.
        do {
            // The bounds test comes first in the loop condition, so no pitch is asked for string
            // -1.
            --string;
        } while (string >= 0 && !fits(string) && key < openPitch(string));
        // The walk can also stop on a string whose open pitch is low enough but more than the
        // range below the key, where two neighbours are tuned far apart; that counts as no fit.
        if (string < 0 || !fits(string))
            return false;
    } else if (!fits(string)) {
        // Up the strings while the key still lies more than the range above the one looked at.
        do {
            ++string;
        } while (string < lineCount && !fits(string) && key - openPitch(string) > kStringRange);
        // Running past the top string and stopping on one that is already open above the key are
        // both refusals.
        if (string >= lineCount || !fits(string))
            return false;
    }
    // The string is recorded only when it changes, so a plain pitch change on one string adds just
    // the fret to the history.
    if (string != m_string && !SetParamWithUndo(recorder, kParamString, string))
        return false;
    return SetParamWithUndo(recorder, kParamFret, key - openPitch(string));
}

bool CTabulatureNoteChunk::TypeFretDigit(COperationRecorder* recorder, int digit) {
    if (digit < 0 || digit > 9 || !m_stem)
        return false;
    // While the entry state is kEntryFocused the digit replaces the fret; otherwise it is appended
    // and the last two digits are kept. Fret 1 followed by 2 gives 12, and a further 3 gives 123 %
    // 100, which is 23.
    const std::int32_t fret = m_entryState != kEntryFocused ? (m_fret * 10 + digit) % 100 : digit;
    return InGroup(recorder, kUnnamedGroup, [&] { return SetParamWithUndo(recorder, kParamFret, fret); });
}

// Drops the last digit by integer division: 12 becomes 1, then 0, and 0 stays 0.
bool CTabulatureNoteChunk::RemoveFretDigit(COperationRecorder* recorder) {
    if (!m_stem)
        return false;
    return InGroup(recorder, kUnnamedGroup, [&] { return SetParamWithUndo(recorder, kParamFret, m_fret / 10); });
}

// Moves the note at most one string per call and keeps its pitch by recomputing the fret. False
// means the pointer is still too near the current line, there is no string further that way, or a
// fret would be out of range.
bool CTabulatureNoteChunk::MoveToStringWithUndo(COperationRecorder* recorder, std::int32_t step) {
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    const std::int32_t bottom = pitchword::StepOf(measure->GetParam(5));
    const std::int32_t lineCount = measure->GetParam(4);
    // How many steps the pointer lies below the note's line. With the bottom line at step 0 and
    // the note on string 2, its line is step 4: step 6 gives -2 and moves up, step 5 gives -1 and
    // stays, step 2 gives 2 and moves down.
    const std::int32_t s = bottom + 2 * m_string - step;
    std::int32_t target = m_string;
    if (s < -1 && m_string < lineCount - 1)
        target = m_string + 1;
    else if (s >= 2 && m_string > 0)
        target = m_string - 1;
    else
        return false;
    // The key is read before anything is written, since it depends on the string and fret about to
    // change.
    const std::int32_t key = GetMidiKey(true);
    const std::int32_t fret = key - measure->GetTabStringPitch(target, 0);
    if (!IsFret(fret))
        return false;
    CTabulatureNoteChunk* other = m_stem->FindNoteOnString(target);
    if (other) {
        // The note there changes places with this one, keeping its pitch too.
        const std::int32_t otherFret = other->GetMidiKey(true) - measure->GetTabStringPitch(m_string, 0);
        // The other note's fret is tested before the first write, so an impossible exchange
        // changes nothing. With strings open at 50 and 55, fret 7 on the lower and fret 0 on the
        // upper become fret 2 on the upper and fret 5 on the lower. For a moment both notes stand
        // on this note's string, until the final line moves this one away.
        if (!IsFret(otherFret) || !other->SetParamWithUndo(recorder, kParamString, m_string) ||
            !other->SetParamWithUndo(recorder, kParamFret, otherFret))
            return false;
    }
    return SetParamWithUndo(recorder, kParamString, target) && SetParamWithUndo(recorder, kParamFret, fret);
}

void CTabulatureNoteChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return;
    const std::int32_t line =
        pitchword::Make(pitchword::StepOf(measure->GetParam(5)) + 2 * m_string, pitchword::kOwnStaff);
    const int index = pool.Alloc();
    // The handle sits midway across the box on the string's line. Its height is the pitch word
    // shifted left by 8, and DragHandle shifts it back by the same amount, so the two must change
    // together.
    pool[index].Set((box.GetX1() + box.GetX2()) / 2, line << 8, 1, this, kStringHandleKind);
    handles.push_back(index);
}

// Only the height counts, as a string note cannot be dragged sideways. A refused move is ignored
// and leaves the note where it is until the pointer goes further.
void CTabulatureNoteChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    if (handle.GetKind() == kStringHandleKind)
        MoveToStringWithUndo(recorder, pitchword::StepOf(y >> 8));
}

// A stem is not left without notes: deleting its last one deletes the stem, or the whole event
// when no other voice is there.
bool CTabulatureNoteChunk::Delete(COperationRecorder* recorder) {
    CTabulatureStemChunk* stem = m_stem;
    CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
    if (!event)
        return false;
    return InGroup(recorder, kUndoDeleteNotehead, [&] {
        if (stem->GetNotes().size() == 1) {
            if (event->CountVoices(false) > 1)
                return stem->Delete(recorder);
            return event->Delete(recorder);
        }
        // Undo runs the steps backwards, so the values must be recorded before the deletion: the
        // note comes back first and then receives its fret and string. Without a history that is
        // needless, and the note is just deleted.
        if (!KeepsHistory(recorder))
            return DeleteWithUndo(recorder);
        // Recorded unchanged values: undo gives them back to the note it brings back.
        return SetParamWithUndo(recorder, kParamString, m_string) && SetParamWithUndo(recorder, kParamFret, m_fret) &&
               DeleteWithUndo(recorder);
    });
}

bool CTabulatureNoteChunk::SetVoiceWithUndo(COperationRecorder* recorder, int voice) {
    CTabulatureStemChunk* stem = m_stem;
    CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
    if (!event || voice < 0)
        return false;
    // Any voice number folds onto the two slots: 2 becomes 0 and 3 becomes 1.
    const int slot = voice % kTablatureVoices;
    CDurationChunk* there = event->GetVoiceChunk(slot);
    // A move to the note's own voice is refused, and so is a slot held by anything but a tablature
    // stem, a rest included.
    if (slot == stem->GetVoice() || (there && there->GetKind() != kTabulatureStemKind))
        return false;
    return InGroup(recorder, kUndoChangeVoice, [&] {
        // A lone note going to an empty slot takes its whole stem along, which spares making a new
        // stem and deleting the old one.
        if (!there && stem->GetNotes().size() == 1)
            return stem->SetVoiceWithUndo(recorder, slot);
        auto* target = there ? static_cast<CTabulatureStemChunk*>(there)
                             : dynamic_cast<CTabulatureStemChunk*>(
                                   GetOrCreateTabulatureStem(recorder, *event, slot, stem->GetDurationCode()));
        // Only a newly made stem takes over the dots; a chord already in that voice keeps its own
        // rhythm, and the note adapts to it.
        if (!target || (!there && stem->GetDots() > 0 && !target->SetDotsWithUndo(recorder, stem->GetDots(), false)))
            return false;
        if (!ChangeStemWithUndo(recorder, *target))
            return false;
        // If the note was the last on its old stem, which happens when it joins an existing chord,
        // the emptied stem is removed in the same undo step.
        return !stem->GetNotes().empty() || stem->Delete(recorder);
    });
}

// Copies string and fret, not the sounding key, so under a different tuning the copy keeps its
// fingering and changes pitch.
CTabulatureNoteChunk* CTabulatureNoteChunk::PasteInto(CTabulatureStemChunk& stem, COperationRecorder* recorder,
                                                      CPasteAssociations& associations) {
    CTabulatureNoteChunk* copy = CreateTabulatureNote(recorder, stem, m_string);
    if (!copy)
        return nullptr;
    // Records which copy stands for this note's id, so that the paste can look up the copy from
    // the original.
    associations.Register(CScoreObject::GetId(), copy);
    return copy->SetParamWithUndo(recorder, kParamFret, m_fret) ? copy : nullptr;
}

// Carries the sound over instead of the fingering: the note is created at a provisional pitch and
// then set to this note's key.
CNoteBaseChunk* CTabulatureNoteChunk::PasteIntoChord(CStemChunk& chord, COperationRecorder* recorder,
                                                     CPasteAssociations& associations) {
    CNoteChunk* copy = CreateNote(recorder, chord, kBottomLinePitch);
    if (!copy)
        return nullptr;
    associations.Register(CScoreObject::GetId(), copy);
    return copy->SetMidiKeyWithUndo(GetMidiKey(true), recorder) ? copy : nullptr;
}

CTabulatureNoteChunk* CNoteChunk::PasteIntoTablature(CTabulatureStemChunk& stem, COperationRecorder* recorder,
                                                     CPasteAssociations& associations) {
    // Starting from string 0, the search for a place can only go upward, so a key below that
    // string's open pitch is refused: with string 0 open at 40, key 38 cannot be pasted.
    CTabulatureNoteChunk* copy = CreateTabulatureNote(recorder, stem, 0);
    if (!copy)
        return nullptr;
    associations.Register(CScoreObject::GetId(), copy);
    // A key no string takes refuses the paste rather than leave the copy at another pitch.
    if (!copy->SetRawVelocityWithUndo(recorder, GetStoredVelocity()) ||
        !copy->PlaceKeyOnStringWithUndo(GetMidiKey(false), recorder) || !stem.RefingerWithUndo(recorder))
        return nullptr;
    return copy;
}

bool CTabulatureStemChunk::Delete(COperationRecorder* recorder) {
    CVerticalEventChunk* event = GetVerticalEvent();
    if (!event)
        return false;
    std::size_t heads = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const CDurationChunk* chunk = event->GetVoiceChunk(slot))
            heads += chunk->CollectNotes().size();
    }
    // Heads are counted over all voices of the event, not just this stem. When only one is left in
    // total, the event goes as a whole, along with any voice that has no heads.
    if (heads == 1)
        return event->Delete(recorder);
    return InGroup(recorder, kUndoDeleteNote, [&] {
        // The stem leaves its beam while it still exists, so the beam does not keep a deleted
        // member.
        if (CLongChunkData* beam = GetBeam(); beam && !beam->Deassociate(recorder, *this))
            return false;
        // Recorded unchanged values: undo gives them back to the stem it brings back.
        if (KeepsHistory(recorder) && (!SetDotsWithUndo(recorder, 0, false) || !SetParam1WithUndo(recorder, 0) ||
                                       !SetHiddenWithUndo(recorder, false)))
            return false;
        return DeleteWithUndo(recorder);
    });
}

// Takes over the other stem's notes except those on strings already occupied here, which stay
// where they are. The other stem is not deleted, even if it ends up empty; that is left to the
// caller.
bool CTabulatureStemChunk::MergeNotesFrom(COperationRecorder* recorder, CTabulatureStemChunk& other) {
    if (&other == this || !GetVerticalEvent() || !other.GetVerticalEvent())
        return false;
    // A copy is walked because moving a note to this stem takes it out of the other stem's list.
    const std::vector<CTabulatureNoteChunk*> notes = other.GetNotes();
    for (CTabulatureNoteChunk* note : notes) {
        if (!HasNoteOnString(note->GetString()) && !note->SetStemWithUndo(recorder, *this))
            return false;
    }
    // The merged chord ends up with the larger of the two duration codes.
    if (other.GetDurationCode() > GetDurationCode() && !SetDurationCodeWithUndo(recorder, other.GetDurationCode()))
        return false;
    CLongChunkData* beam = other.GetBeam();
    // This stem joins the other's beam only if it has none of its own.
    if (GetBeam() || !beam)
        return true;
    return beam->Associate(recorder, *this);
}

// The target measure decides the form of the copy: a tablature measure gets strings and frets, any
// other gets a chord of notes at the same keys. An existing chord of the right kind in that voice
// receives the notes and keeps its duration, but its order key and dots are overwritten.
CDurationChunk* CTabulatureStemChunk::PasteInto(CVerticalEventChunk& event, int voice, COperationRecorder* recorder,
                                                CPasteAssociations& associations) {
    CMeasure* measure = event.GetMeasure() ? dynamic_cast<CMeasure*>(&event.GetMeasure()->GetMeasureObject()) : nullptr;
    if (!measure)
        return nullptr;
    // The copy, a tablature chord or a chord of notes, takes this chord's order key and dots and then each note,
    // pasted by `pasteNote`.
    const auto fill = [&](auto* copy, auto pasteNote) -> CDurationChunk* {
        // A slot held by an unsuitable kind of chunk arrives here as null from the failed cast,
        // and the paste is refused.
        if (!copy)
            return nullptr;
        associations.Register(CScoreObject::GetId(), copy);
        if (!copy->SetParam1WithUndo(recorder, GetOrderKey()) || !copy->SetDotsWithUndo(recorder, GetDots(), false))
            return nullptr;
        for (CTabulatureNoteChunk* note : GetNotes()) {
            if (!pasteNote(*note, *copy))
                return nullptr;
        }
        return copy;
    };
    if (measure->IsTablature()) {
        auto* copy =
            dynamic_cast<CTabulatureStemChunk*>(GetOrCreateTabulatureStem(recorder, event, voice, GetDurationCode()));
        return fill(copy, [&](CTabulatureNoteChunk& note, CTabulatureStemChunk& into) {
            return note.PasteInto(into, recorder, associations);
        });
    }
    CDurationChunk* occupant = event.GetVoiceChunk(voice);
    if (occupant && occupant->GetKind() == kRestKind && !occupant->DeleteWithUndo(recorder))
        return nullptr;
    // The slot is read again because the rest just deleted may have been the occupant; an empty
    // slot now leads to a new chord.
    occupant = event.GetVoiceChunk(voice);
    auto* chord = occupant ? dynamic_cast<CStemChunk*>(occupant)
                           : dynamic_cast<CStemChunk*>(
                                 event.InsertDurationChunkWithUndo(recorder, kStemKind, voice, GetDurationCode()));
    return fill(chord, [&](CTabulatureNoteChunk& note, CStemChunk& into) {
        return note.PasteIntoChord(into, recorder, associations);
    });
}

// Takes the lowest fret over the tablature stems of all voices, so frets 5 and 3 give 3. Without
// any such stem the answer is kNoFret, which must stay above every real fret for the minimum to
// work.
std::int32_t CVerticalEventChunk::GetHandPosition() const {
    std::int32_t lowest = CTabulatureStemChunk::kNoFret;
    for (const CDurationChunk* chunk : m_voices) {
        if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(chunk))
            lowest = std::min(lowest, stem->GetLowestFret());
    }
    return lowest;
}

// Appends in slot order and does not clear `notes`, so a caller can gather several events into one
// list.
void CVerticalEventChunk::CollectTabNotes(std::vector<CTabulatureNoteChunk*>& notes) const {
    for (const CDurationChunk* chunk : m_voices) {
        if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(chunk))
            notes.insert(notes.end(), stem->GetNotes().begin(), stem->GetNotes().end());
    }
}

bool CVerticalEventChunk::AssignTabFingering(COperationRecorder* recorder) {
    CTabFingeringSolver solver;
    return solver.Solve(recorder, *this, -1);
}

// Fingering is requested from the event, not worked out for this stem alone; a stem without an
// event answers false.
bool CTabulatureStemChunk::RefingerWithUndo(COperationRecorder* recorder) {
    CVerticalEventChunk* event = GetVerticalEvent();
    return event && event->RefingerTablature(recorder);
}

}  // namespace corv
