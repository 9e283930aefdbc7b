// Pasting a copied time column: a vertical event with its chords, note heads, rests, arpeggio and lyrics goes
// into a target measure with new ids, each copy registered under its source's id so that the spanning markings
// pasted after it can link the copies. Every change goes through the recorder, so a paste undoes exactly.

#include <cstdlib>

#include "symbols/EventPasting.h"

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;

CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    return chunk.GetMeasure() ? dynamic_cast<CMeasure*>(&chunk.GetMeasure()->GetMeasureObject()) : nullptr;
}

// Beamed, tied or glissando voices keep their own event, so that the markings that link them find it; an
// event with lyrics or an arpeggio keeps it too, since merging moves only the voices and deleting the emptied
// copy would lose the rest.
bool KeepsOwnEvent(const CVerticalEventChunk& event) {
    if (event.GetLyricCount() > 0 || event.GetArpeggio())
        return true;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        if (!chunk)
            continue;
        if (chunk->IsInBeam())
            return true;
        const auto* chord = chunk->GetKind() == kStemKind ? dynamic_cast<const CStemChunk*>(chunk) : nullptr;
        if (!chord)
            continue;
        for (const CNoteChunk* note : chord->GetNotes()) {
            for (int side = 0; side < 2; ++side) {
                if (note->GetTie(side) || note->GetGliss(side))
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

CNoteChunk* CNoteChunk::PasteInto(CStemChunk& chord, COperationRecorder* recorder,
                                  CPasteAssociations& associations) const {
    std::int32_t pitch = m_pitch;
    const std::int32_t flag = pitchword::StaffFlagOf(pitch);
    const CMeasure* measure = chord.GetMeasure();
    // A note on a neighbouring staff that the target lacks comes onto the chord's own staff, on its step.
    if ((flag == pitchword::kStaffAbove && (!measure || !measure->GetMeasureAbove(false))) ||
        (flag == pitchword::kStaffBelow && (!measure || !measure->GetMeasureBelow(false))))
        pitch = pitchword::Make(pitchword::StepOf(pitch), pitchword::kOwnStaff);
    CNoteChunk* copy = CreateNote(recorder, chord, pitch);
    if (!copy)
        return nullptr;
    associations.Register(GetId(), copy);
    const bool done = copy->SetRawVelocityWithUndo(recorder, GetStoredVelocity()) &&
                      copy->SetParam4WithUndo(recorder, m_headKind) &&
                      (m_accidental == 0 || copy->SetAccidentalWithUndo(recorder, m_accidental));
    return done ? copy : nullptr;
}

CDurationChunk* CDurationChunk::PasteInto(CVerticalEventChunk& event, int voice, COperationRecorder* recorder,
                                          CPasteAssociations& associations) const {
    // Tablature stems go only into tablature staves, which make them themselves.
    if (GetKind() != kStemKind && GetKind() != kRestKind)
        return nullptr;
    CDurationChunk* copy = event.InsertDurationChunkWithUndo(recorder, GetKind(), voice, m_code);
    if (!copy)
        return nullptr;
    associations.Register(GetId(), copy);
    bool done = copy->SetParam1WithUndo(recorder, m_orderKey) && copy->SetFermataWithUndo(recorder, m_fermata) &&
                copy->SetParamWithUndo(recorder, kParamFermataTempo, m_fermataTempo) &&
                copy->SetDotsWithUndo(recorder, m_dots, false);
    if (const auto* rest = dynamic_cast<const CRestChunk*>(this)) {
        done = done && static_cast<CRestChunk*>(copy)->SetBasePitchWithUndo(recorder, rest->GetBasePitch());
    } else if (const auto* chord = dynamic_cast<const CStemChunk*>(this)) {
        auto* chordCopy = static_cast<CStemChunk*>(copy);
        done = done && chordCopy->SetStemLengthWithUndo(recorder, chord->GetStoredStemLength()) &&
               chordCopy->SetArticulationsWithUndo(recorder, chord->GetArticulations());
        for (const CNoteChunk* note : chord->GetNotes())
            done = done && note->PasteInto(*chordCopy, recorder, associations) != nullptr;
    }
    return done ? copy : nullptr;
}

namespace {

// The column copied into `target` at its own place plus `offset`; with `join`, a copy that lands on a column the
// target already has at the same place (nearer than a head's width) joins it.
CVerticalEventChunk* PasteColumn(const CVerticalEventChunk& event, CMeasure& target, COperationRecorder* recorder,
                                 CPasteAssociations& associations, std::int32_t offset, bool join) {
    const CMeasure* source = MeasureOf(event);
    if (!recorder || (source && source->IsTablature() != target.IsTablature()))
        return nullptr;
    std::int64_t position = std::int64_t{event.GetPosition()} + offset;
    CMeasure* measure = &target;
    while (position > kBarEnd) {
        measure = measure->GetMeasureInNextSystem();
        if (!measure)
            return nullptr;
        position -= kBarEnd;
    }
    const auto at = static_cast<std::int32_t>(position < 0 ? 0 : position);
    CVerticalEventChunk* nearest = join ? measure->FindNearestVerticalEvent(at, 0) : nullptr;
    auto* copy = dynamic_cast<CVerticalEventChunk*>(InsertMeasureChunk(
        recorder, *measure, kVerticalEventKind, static_cast<TObjectId>(recorder->NewObjectId()), at));
    if (!copy)
        return nullptr;
    associations.Register(event.GetId(), copy);
    bool done = !event.IsGrace() || copy->SetGraceWithUndo(recorder, true);
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots && done; ++slot) {
        if (const CDurationChunk* voice = event.GetVoiceChunk(slot))
            done = voice->PasteInto(*copy, slot, recorder, associations) != nullptr;
    }
    if (done && event.GetArpeggio())
        done = event.GetArpeggio()->PasteInto(*copy, recorder, associations) != nullptr;
    for (int line = 0; line < event.GetLyricCount() && done; ++line) {
        const CLyricItem lyric = event.GetLyric(line);
        if (!lyric.IsEmpty())
            done = copy->SetLyricWithUndo(recorder, line, lyric);
    }
    if (!done)
        return nullptr;
    // A column pasted onto one the target already has at the same place joins it, when nothing links its
    // voices to other events.
    if (nearest && nearest->IsGrace() == event.IsGrace() && !KeepsOwnEvent(event) &&
        std::abs(nearest->GetPosition() - at) < measure->GetHeadWidthPosition() && copy->CanMergeWith(*nearest)) {
        if (!copy->MergeInto(recorder, *nearest))
            return nullptr;
        if (copy->HasVoices())
            return copy;
        associations.Remove(event.GetId());
        return copy->Delete(recorder) ? nearest : nullptr;
    }
    return copy;
}

}  // namespace

CVerticalEventChunk* CVerticalEventChunk::Paste(CMeasure& target, COperationRecorder* recorder,
                                                CPasteAssociations& associations, std::int32_t offset) const {
    return PasteColumn(*this, target, recorder, associations, offset, true);
}

CVerticalEventChunk* PasteAsOwnColumn(const CVerticalEventChunk& event, CMeasure& target, COperationRecorder* recorder,
                                      CPasteAssociations& associations) {
    return PasteColumn(event, target, recorder, associations, 0, false);
}

}  // namespace corv
