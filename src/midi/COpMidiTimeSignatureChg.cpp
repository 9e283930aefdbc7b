// Undoable time-signature changes of MIDI systems.

#include "midi/COpMidiTimeSignatureChg.h"

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiTimeSignature.h"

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

COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(const CMidiAtomOperation& other, const TMidiTimeSignature& signature)
    : m_signature(signature) {
    CopyPathFrom(other);
}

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
    const TMidiTimeSignature old = system->GetTimeSignature();
    if (!system->SetTimeSignature(m_signature))
        return false;
    m_old = std::make_unique<TMidiTimeSignature>(old);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiTimeSignatureChg::CreateAtomInverse() const {
    if (!m_old)
        return nullptr;
    return std::unique_ptr<CAtomOperation>(new COpMidiTimeSignatureChg(*this, *m_old));
}

}  // namespace corv
