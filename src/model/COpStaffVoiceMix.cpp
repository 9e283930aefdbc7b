/*
 * Keeps the voice's present mix as the old value when built and writes the new mix into the
 * voice's instrument when applied; a voice out of range or without an instrument makes Apply fail
 * before anything changes.
 */
#include "model/COpStaffVoiceMix.h"

#include "doctables/CMidiInstrument.h"
#include "model/CStaff.h"

namespace corv {

TVoiceMix TVoiceMix::Of(const CMidiInstrument& instrument) {
    return {instrument.GetVolume(), instrument.IsVolumeSetByUser(), instrument.GetPan(), instrument.IsPanSetByUser()};
}

COpStaffVoiceMix::COpStaffVoiceMix(CStaff* staff, int voice, const TVoiceMix& mix)
    : CScoreValueOperation(0, voice, mix) {
    SetPathFromStaff(staff, Ids(), Objects());
    const CMidiInstrument* instrument = voice >= 0 && voice < CStaff::kVoiceCount ? staff->GetVoice(voice) : nullptr;
    SetOldValue(instrument ? TVoiceMix::Of(*instrument) : TVoiceMix());
}

bool COpStaffVoiceMix::Apply() {
    if (m_index < 0 || m_index >= CStaff::kVoiceCount)
        return false;
    CMidiInstrument* instrument = GetStaff()->GetVoice(m_index);
    if (instrument == nullptr)
        return false;
    // The setters run after the reset, and just for a flagged value: volume 90 set with pan 64
    // unset calls SetVolume(90) alone.
    instrument->ResetPanVolume(m_new.pan, m_new.volume);
    if (m_new.volumeSet)
        instrument->SetVolume(m_new.volume);
    if (m_new.panSet)
        instrument->SetPan(m_new.pan);
    return true;
}

}  // namespace corv
