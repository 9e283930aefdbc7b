/*
 * Answers a note head's questions by asking the chord that GetStem returns, and ties the head to
 * that chord or parts it from it. The chord link is read afresh on each call, so answers follow
 * the chord's present state. A detached note gets a neutral value instead of failing. Velocity
 * alone is stored here, and is scaled on reading.
 */
#include "symbols/CNoteBaseChunk.h"

#include <cstdint>

#include "model/CMidiSyncObject.h"
#include "model/IScoreMidi.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

bool CNoteBaseChunk::SetStem(CDurationChunk* chord) {
    if (chord == GetStem())
        return false;
    // The link is stored before AddNote runs, so the chord takes a note that already points at it;
    // null only clears the link.
    StoreStem(chord);
    if (chord)
        chord->AddNote(*this);
    return true;
}

void CNoteBaseChunk::DetachAndDelete() {
    // The chord must drop its pointer first, or its list would hold a deleted note. Callers must
    // not touch the note afterwards.
    if (CDurationChunk* chord = GetStem())
        chord->RemoveNote(*this);
    delete this;
}

std::int32_t CNoteBaseChunk::GetParam(int index) const {
    return index == kParamVelocity ? m_velocity : 0;
}

void CNoteBaseChunk::SetParam(int index, std::int32_t value) {
    if (index != kParamVelocity)
        return;
    SetVelocity(value);
    // The note's MIDI twin plays the new velocity, and the chord's loudness sent as modulation follows.
    if (CDurationChunk* chord = GetStem())
        chord->UpdateVelocityMod();
}

std::int32_t CNoteBaseChunk::GetVelocity() const {
    const CDurationChunk* chord = GetStem();
    const CVerticalEventChunk* event = chord ? chord->GetVerticalEvent() : nullptr;
    const CDynaSymbolChunk* dynamic = event ? event->GetDynamic() : nullptr;
    if (!dynamic)
        return m_velocity;
    // Stored 85 under a volume of 75 gives 6375 / 100 = 63, the fraction dropped. The 64-bit
    // product cannot overflow.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_velocity) * dynamic->GetVolume() / 100);
}

CMidiNote* CNoteBaseChunk::GetMidiNote() const {
    auto* twin = dynamic_cast<IScoreMidiTwin*>(GetMidiObject());
    return twin ? twin->AsMidiNote() : nullptr;
}

bool CNoteBaseChunk::IsGrace() const {
    const CDurationChunk* chord = GetStem();
    return chord && chord->IsGrace();
}

std::int32_t CNoteBaseChunk::GetTime() const {
    const CDurationChunk* chord = GetStem();
    // A detached note's 0 looks the same as a real time of 0.
    return chord ? chord->GetVeTime() : 0;
}

int CNoteBaseChunk::GetDurationCode() const {
    const CDurationChunk* chord = GetStem();
    return chord ? chord->GetDurationCode() : 0;
}

int CNoteBaseChunk::GetDots() const {
    const CDurationChunk* chord = GetStem();
    return chord ? chord->GetDots() : 0;
}

bool CNoteBaseChunk::IsHighlighted() const {
    const CDurationChunk* chord = GetStem();
    return CChunk::IsHighlighted() || (chord && chord->IsHighlighted());
}

bool CNoteBaseChunk::IsHidden() const {
    const CDurationChunk* chord = GetStem();
    return chord && chord->IsHidden();
}

int CNoteBaseChunk::GetVoice() const {
    const CDurationChunk* chord = GetStem();
    // Voice 0 is a real voice, so a detached note answers -1.
    return chord ? chord->GetVoice() : -1;
}

CScoreObject* CNoteBaseChunk::GetOwner() const {
    CDurationChunk* chord = GetStem();
    // The link alone does not make an owner: the chord must hold the note too.
    return chord && chord->HoldsNote(*this) ? chord : nullptr;
}

}  // namespace corv
