// Ties and glissandi made from the notes that follow: finding the note a tie or glissando from a note would reach,
// the questions the editor's palette asks before it offers the Tie, Glissando and Multiple Tie tools, and the
// undoable edits that make and delete them, for one note or a whole chord. The two-note tremolo's partner search
// sits here too: it walks the voice the same way.

#include <cstddef>
#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/UndoGroups.h"
#include "model/UndoRecording.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/COpLongChunkCreate.h"
#include "spans/CTieChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {

namespace {

// Property 1 of a tie: its curve lies below the notes.
constexpr int kTieBelowProperty = 1;

// Where an event stands along the staff: the index of its bar's system, then its place in the bar.
struct TStaffPlace {
    int system = 0;
    std::int32_t position = 0;
    bool operator<(const TStaffPlace& other) const {
        return system != other.system ? system < other.system : position < other.position;
    }
};

bool PlaceOf(const CDurationChunk& chunk, TStaffPlace& place) {
    const CVerticalEventChunk* event = chunk.GetVerticalEvent();
    const CMeasure* measure = chunk.GetMeasure();
    if (!event || !measure)
        return false;
    place = {measure->GetSystemIndex(), event->GetPosition()};
    return true;
}

// A new tie or glissando of the kind on the staff from `from` to `to`, recorded as one step named `undoName`
// when the recorder keeps a history, else made directly. The new marking takes the ends and, for a tie, the
// hidden flag and the side of its curve.
CAnchoredSpanData* CreateNoteSpan(COperationRecorder* recorder, CStaff& staff, TKindCode kind, std::int32_t undoName,
                                  CNoteChunk& from, CNoteChunk& to, const bool* hidden, const bool* below) {
    const bool history = KeepsHistory(recorder);
    CSystemManager* manager = staff.GetSystemManager();
    const auto id = static_cast<TObjectId>(recorder ? recorder->NewObjectId() : manager ? manager->NewId() : 0);
    if (id == 0)
        return nullptr;
    CAnchoredSpanData* span = nullptr;
    if (history) {
        recorder->Begin(undoName);
        if (recorder->Do(std::make_unique<COpLongChunkCreate>(&staff, kind, id, 0)))
            span = dynamic_cast<CAnchoredSpanData*>(staff.FindSpanningDataById(id));
    } else {
        span = COpLongChunkCreate::ApplyDirect(staff, kind, id, 0);
    }
    bool done = span && span->Associate(recorder, from) && span->Associate(recorder, to);
    if (done && hidden) {
        if (history)
            done = span->SetHiddenWithUndo(recorder, *hidden);
        else
            span->SetHidden(*hidden);
    }
    if (done && below) {
        if (history)
            done = span->SetPropertyWithUndo(recorder, kTieBelowProperty, *below ? 1 : 0);
        else
            span->SetProperty(kTieBelowProperty, *below ? 1 : 0);
    }
    if (history)
        done = recorder->End() && done;
    // The pieces and the curve are laid out by the editor's pass after the edit, as after its undo and redo:
    // laying the staff's markings out here would write the saved curves of other ties outside the edit.
    return done ? span : nullptr;
}

bool DeleteSpan(CLongChunkData* data, COperationRecorder* recorder) {
    auto* span = dynamic_cast<CAnchoredSpanData*>(data);
    return span && span->DeleteWithUndo(recorder);
}

}  // namespace

CNoteChunk* CNoteChunk::FindNextSamePitch() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    const CStaff* staff = GetStaff();
    TStaffPlace own;
    if (!event || !staff || !event->GetNext(false, true) || !PlaceOf(*m_stem, own))
        return nullptr;
    CNoteChunk* winner = nullptr;
    TStaffPlace best;
    const int voices[] = {m_stem->GetVoice(), 0, 1, 2, 3};
    for (const int voice : voices) {
        const auto* chord = dynamic_cast<const CStemChunk*>(staff->FindNextChunkInVoice(m_stem, voice));
        CNoteChunk* candidate = chord ? chord->FindNoteByPitch(m_pitch) : nullptr;
        TStaffPlace place;
        if (!candidate || !PlaceOf(*chord, place))
            continue;
        if (!winner || place < best) {
            winner = candidate;
            best = place;
        }
    }
    if (!winner || winner->m_tieIn)
        return nullptr;
    // A tie reaches into the next bar, and into the one after only up to this note's place in its own bar.
    const int bars = best.system - own.system;
    if (bars > 2 || (bars == 2 && best.position > own.position))
        return nullptr;
    return winner;
}

CNoteChunk* CNoteChunk::FindPrevSamePitch() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    const CStaff* staff = GetStaff();
    const CVerticalEventChunk* previous = event ? event->GetPrevious(false, true) : nullptr;
    if (!previous || !staff)
        return nullptr;
    for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
        const CDurationChunk* chunk = staff->FindPreviousChunkInVoice(m_stem, voice);
        const auto* chord =
            chunk && chunk->GetVerticalEvent() == previous ? dynamic_cast<const CStemChunk*>(chunk) : nullptr;
        if (CNoteChunk* note = chord ? chord->FindNoteByPitch(m_pitch) : nullptr)
            return note->m_tieOut ? nullptr : note;
    }
    return nullptr;
}

bool CNoteChunk::CanTieToNext() const {
    return !m_tieOut && FindNextSamePitch() != nullptr;
}

CLongChunkData* CNoteChunk::CreateTieWithUndo(COperationRecorder* recorder, CNoteBaseChunk* target, bool hidden,
                                              bool below) {
    auto* end = target && target->GetKind() == kNoteKind ? dynamic_cast<CNoteChunk*>(target) : nullptr;
    // A note keeps one tie on each side: a second one would leave the first pointing at a note that no longer
    // points back.
    if (!end || end == this || m_tieOut || end->m_tieIn || !end->GetStaff())
        return nullptr;
    CStaff* staff = GetStaff();
    if (!staff)
        return nullptr;
    return CreateNoteSpan(recorder, *staff, kTieDataKind, kUndoInsertTie, *this, *end, &hidden, &below);
}

CLongChunkData* CNoteChunk::TieWithUndo(COperationRecorder* recorder, CNoteBaseChunk* target, bool hidden) {
    return CreateTieWithUndo(recorder, target, hidden, pitchword::StepOf(m_pitch) <= pitchword::kMiddleLine);
}

CLongChunkData* CNoteChunk::TieToNextWithUndo(COperationRecorder* recorder, bool hidden, bool below) {
    CNoteChunk* next = FindNextSamePitch();
    return next ? CreateTieWithUndo(recorder, next, hidden, below) : nullptr;
}

CLongChunkData* CNoteChunk::TieToNextAutoWithUndo(COperationRecorder* recorder, bool hidden) {
    CNoteChunk* next = FindNextSamePitch();
    return next ? TieWithUndo(recorder, next, hidden) : nullptr;
}

bool CNoteChunk::DeleteTieToNext(COperationRecorder* recorder) {
    return DeleteSpan(m_tieOut, recorder);
}

CNoteChunk* CNoteChunk::FindGlissTarget() const {
    const CStaff* staff = GetStaff();
    if (!m_stem || !staff)
        return nullptr;
    const auto* chord = dynamic_cast<const CStemChunk*>(staff->FindNextChunkInVoice(m_stem, m_stem->GetVoice()));
    if (!chord)
        return nullptr;
    const std::vector<CNoteChunk*>& own = m_stem->GetNotes();
    std::size_t index = 0;
    while (index < own.size() && own[index] != this)
        ++index;
    return index < chord->GetNotes().size() ? chord->GetNotes()[index] : nullptr;
}

bool CNoteChunk::CanGlissToNext() const {
    const CNoteChunk* target = m_glissOut ? nullptr : FindGlissTarget();
    return target && !target->m_glissIn;
}

CLongChunkData* CNoteChunk::InsertGlissWithUndo(COperationRecorder* recorder) {
    CStaff* staff = GetStaff();
    CNoteChunk* target = FindGlissTarget();
    // Like a tie, a glissando is one per side of a note.
    if (!staff || m_glissOut || !target || target->m_glissIn)
        return nullptr;
    return CreateNoteSpan(recorder, *staff, kGlissDataKind, kUndoInsertGlissando, *this, *target, nullptr, nullptr);
}

bool CNoteChunk::DeleteGlissToNext(COperationRecorder* recorder) {
    return DeleteSpan(m_glissOut, recorder);
}

bool CStemChunk::HasTieableNote() const {
    for (const CNoteChunk* note : GetNotes()) {
        if (note->CanTieToNext())
            return true;
    }
    return false;
}

bool CStemChunk::TieAllWithUndo(COperationRecorder* recorder, bool flip) {
    const bool history = KeepsHistory(recorder);
    bool any = false;
    const bool done = InGroup(recorder, kUndoInsertMultipleTie, [&] {
        bool tied = true;
        // A copy: a tie that re-spells a note can re-sort the list.
        const std::vector<CNoteChunk*> notes = GetNotes();
        for (CNoteChunk* note : notes) {
            if (!tied || !note->CanTieToNext())
                continue;
            CLongChunkData* tie = note->TieToNextAutoWithUndo(recorder, false);
            tied = tie != nullptr;
            if (tied && flip) {
                const std::int32_t flipped = tie->GetProperty(kTieBelowProperty) ? 0 : 1;
                if (history)
                    tied = tie->SetPropertyWithUndo(recorder, kTieBelowProperty, flipped);
                else
                    tie->SetProperty(kTieBelowProperty, flipped);
            }
            any = any || tied;
        }
        return tied;
    });
    return done && any;
}

bool CStemChunk::UntieAllWithUndo(COperationRecorder* recorder) {
    bool any = false;
    const bool done = InGroup(recorder, kUndoDeleteMultipleTie, [&] {
        bool untied = true;
        const std::vector<CNoteChunk*> notes = GetNotes();
        for (CNoteChunk* note : notes) {
            if (untied && note->GetTie(1)) {
                untied = note->DeleteTieToNext(recorder);
                any = true;
            }
        }
        return untied;
    });
    return done && any;
}

CStemChunk* CStemChunk::FindTremoloPartnerCandidate() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    const CMeasure* measure = GetMeasure();
    if (!event || !measure || IsGrace() || IsTremoloMember())
        return nullptr;
    auto* next = dynamic_cast<CStemChunk*>(measure->FindNextChunkInVoice(event, GetVoice()));
    if (!next || next->GetDurationCode() != GetDurationCode() || next->GetDots() != GetDots() || next->IsGrace() ||
        next->IsTremoloMember())
        return nullptr;
    if (GetDurationCode() >= kEighth && (IsInBeam() || next->IsInBeam()))
        return nullptr;
    return next;
}

}  // namespace corv
