// Undoable time-signature changes of MIDI systems.

#include "midi/COpMidiTimeSignatureChg.h"

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiStatus.h"

namespace corv {

COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(const CMidiSystem& system, const TMidiTimeSignature& signature)
    : m_signature(signature) {
    SetPathFrom(&system);
}

COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(const CMidiTimeSignature& event, const TMidiTimeSignature& signature)
    : m_signature(signature) {
    const CMidiMeasure* measure = event.GetMidiMeasure();
    SetPathFrom(measure ? measure->GetSystem() : nullptr);
}

COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(const CMidiAtomOperation& other, const TMidiTimeSignature& signature,
                                                 std::int32_t wantedEventId, TRun wantedRun)
    : m_signature(signature), m_wantedEventId(wantedEventId), m_wantedRun(std::move(wantedRun)) {
    CopyPathFrom(other);
}

// The depth is set even without a system, but root and ids then stay unset, so the path names
// nothing.
void COpMidiTimeSignatureChg::SetPathFrom(const CMidiSystem* system) {
    SetDepth(IMidiPathObject::kSystem);
    if (!system)
        return;
    SetRoot(system->GetMidi());
    SetPathFromSystem(*system, Ids(), true);
}

bool COpMidiTimeSignatureChg::Apply() {
    auto* system = dynamic_cast<CMidiSystem*>(GetObject(IMidiPathObject::kSystem));
    if (!system)
        return false;
    // Tested against the system's own division before anything is changed, so an invalid signature
    // leaves the model as it was.
    if (!CMidiSystem::IsValidTimeSignature(m_signature, system->GetDivision()))
        return false;
    const TMidiTimeSignature old = system->GetTimeSignature();
    CMidiMeasure* first = system->GetFirstMeasure();
    // Looks the event up anew at each call, because the steps below can add or remove it. An id of
    // 0 stands for no event.
    auto eventId = [&] {
        const CMidiTrackEvent* event = system->GetTimeSignatureEvent();
        return event ? event->GetId() : 0;
    };
    const std::int32_t had = eventId();
    TRun runBefore;
    // Saved before the change is carried on to later systems. Ids are kept rather than pointers,
    // so an inverse can look the systems up again when it runs.
    for (const CMidiSystem* each = system; each; each = each->GetNext())
        runBefore.emplace_back(each->GetId(), each->GetTimeSignature());
    // An inverse, or a redo, leaves the event the state it restores had; a redo of the caller's operation the one
    // its first execution left.
    const std::int32_t wanted = m_wantedEventId >= 0 ? m_wantedEventId : m_old ? m_eventAfter : -1;
    // The event goes back in before the signature is set, so the id to be restored is already in
    // place at that point.
    if (wanted > 0 && had == 0 && first && !InsertMidiEvent(*first, wanted, 0, kMidiMeta, kMetaTimeSignature))
        return false;
    if (!system->SetTimeSignature(m_signature))
        return false;
    // Removes an event whose id is not the wanted one. With a wanted id of 0 any event present now
    // goes; with -1, the caller's first execution, whatever the change made stays.
    if (const std::int32_t now = eventId(); wanted >= 0 && now != 0 && now != wanted && first) {
        if (CMidiTrackEvent* extra = first->FindEvent(now))
            extra->RemoveFromMeasure(*first, true);
    }
    if (!m_wantedRun.empty()) {
        const CMidiPart* part = system->GetPart();
        for (const auto& [id, signature] : m_wantedRun) {
            if (CMidiSystem* each = part ? part->FindSystemById(id) : nullptr)
                each->RestoreTimeSignature(signature);
        }
        // Done once after the loop, when every system found by its id has its signature back.
        system->RecomputeStarts();
    }
    // The results are stored only on success. m_old also marks that an execution took place, which
    // makes a redo ask for m_eventAfter, so neither may be overwritten before the wanted id is
    // chosen above.
    m_eventBefore = had;
    m_eventAfter = eventId();
    m_runBefore = std::move(runBefore);
    m_old = std::make_unique<TMidiTimeSignature>(old);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiTimeSignatureChg::CreateAtomInverse() const {
    if (!m_old)
        return nullptr;
    return std::unique_ptr<CAtomOperation>(new COpMidiTimeSignatureChg(*this, *m_old, m_eventBefore, m_runBefore));
}

}  // namespace corv
