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

// The builder's grace events hold one chord each; a voice of another kind is not made on a page yet.
void CopyEvent(const CVerticalEventChunk& event, CMeasure& to, CDirectRecorder& recorder) {
    auto* copy = dynamic_cast<CVerticalEventChunk*>(
        InsertMeasureChunk(nullptr, to, kVerticalEventKind, recorder.NewId(), event.GetPosition()));
    if (!copy)
        return;
    copy->SetGrace(event.IsGrace());
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const auto* chord = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(slot));
        if (!chord)
            continue;
        auto stem = std::make_unique<CStemChunk>(recorder.NewId(), chord->GetDurationCode(), chord->GetDots());
        if (!stem->SetVerticalEvent(copy))
            continue;
        CStemChunk* made = stem.release();
        made->SetStemLength(chord->GetStoredStemLength());
        made->SetSourceImageRect(chord->GetSourceImageRect());
        for (const CNoteChunk* note : chord->GetNotes())
            made->AddNewNote(recorder.NewId(), note->GetPitch(), note->GetAccidental());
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
