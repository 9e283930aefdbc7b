#include "recognition/driver/PageSymbolCopy.h"

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "recognition/driver/CScoreBuilder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

#include <memory>

namespace corv {

namespace {

void CopyClef(const CClefChunk& clef, CMeasure& to, CDirectRecorder& recorder) {
    auto* copy =
        dynamic_cast<CClefChunk*>(InsertMeasureChunk(nullptr, to, kClefKind, recorder.NewId(), clef.GetPosition()));
    if (copy)
        copy->SetClefKind(clef.GetClefKind());
}

// The chords and rests the builder puts in an event; a voice of another kind is not made on a page.
std::unique_ptr<CDurationChunk> CopyVoice(const CDurationChunk& voice, CDirectRecorder& recorder) {
    if (const auto* chord = dynamic_cast<const CStemChunk*>(&voice)) {
        auto stem = std::make_unique<CStemChunk>(recorder.NewId(), chord->GetDurationCode(), chord->GetDots());
        stem->SetStemLength(chord->GetStoredStemLength());
        for (const CNoteChunk* note : chord->GetNotes())
            stem->AddNewNote(recorder.NewId(), note->GetPitch(), note->GetAccidental());
        return stem;
    }
    if (const auto* rest = dynamic_cast<const CRestChunk*>(&voice)) {
        auto copy = std::make_unique<CRestChunk>(recorder.NewId(), rest->GetDurationCode(), rest->GetDots());
        copy->SetBasePitch(rest->GetBasePitch());
        return copy;
    }
    return nullptr;
}

void CopyEvent(const CVerticalEventChunk& event, CMeasure& to, CDirectRecorder& recorder) {
    auto* copy = dynamic_cast<CVerticalEventChunk*>(
        InsertMeasureChunk(nullptr, to, kVerticalEventKind, recorder.NewId(), event.GetPosition()));
    if (!copy)
        return;
    copy->SetGrace(event.IsGrace());
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        std::unique_ptr<CDurationChunk> made = voice ? CopyVoice(*voice, recorder) : nullptr;
        if (!made)
            continue;
        made->SetSourceImageRect(voice->GetSourceImageRect());
        if (made->SetVerticalEvent(copy))
            made.release();  // the event owns it now
    }
}

void CopyJumps(const CBarlineChunk* from, CBarlineChunk* to, CDirectRecorder& recorder) {
    if (!from || !to)
        return;
    for (const CJumpChunk* jump : from->GetJumps()) {
        if (to->HasJump(jump->GetJumpType()))
            continue;
        auto* copy = new CJumpChunk(recorder.NewId());
        copy->SetJumpType(jump->GetJumpType());
        copy->SetBarline(to);
    }
}

}  // namespace

void CopyMeasureSymbols(const CMeasure& from, CMeasure& to, CDirectRecorder& recorder) {
    for (const CMeasureChunk* chunk : from.GetChunks()) {
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            CopyClef(*clef, to, recorder);
        else if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            CopyEvent(*event, to, recorder);
    }
    if (from.OwnsKeySignature() && !to.OwnsKeySignature()) {
        const CKeySignatureChunk& key = *from.GetKeySignature();
        if (CKeySignatureChunk* copy = CKeySignatureChunk::InsertAt(to, recorder.NewId()))
            copy->SetKey(key.GetCount(), key.GetKeyKind(), key.HasCourtesy());
    }
    to.SetRepeatLast(from.IsRepeatLast());
}

void CopySystemSymbols(const CSystem& from, CSystem& to, CDirectRecorder& recorder, bool withStart) {
    to.SetInsets(from.GetLeftInset(), from.GetRightInset());
    if (from.GetMultiRestCount() != to.GetMultiRestCount())
        to.SetMultiRestCount(from.GetMultiRestCount());
    if (from.OwnsTimeSignature() && !to.OwnsTimeSignature()) {
        const CTimeSignatureChunk& signature = *from.GetTimeSignature();
        if (CTimeSignatureChunk* copy = InsertTimeSignature(nullptr, recorder.NewId(), to))
            copy->SetSignature(signature.GetNumerator(), signature.GetDenominator(), signature.HasCourtesy());
    }
    if (withStart)
        CopyJumps(from.GetStartBarline(), to.GetStartBarline(), recorder);
    CopyJumps(from.GetEndBarline(), to.GetEndBarline(), recorder);
}

}  // namespace corv
