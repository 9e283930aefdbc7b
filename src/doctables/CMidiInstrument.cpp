/*
 * Holds one instrument's playing state and links it to a voice of a staff. Messages to the
 * playback side and undoable changes go through the owning list, which knows the devices and the
 * document's model; without these the calls have no effect. Mute and solo act on an output, the
 * pair of port and channel, rather than on a single instrument. The pan and volume setters just
 * update fields; sending is a separate call.
 */
#include "doctables/CMidiInstrument.h"

#include <algorithm>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "doctables/COpInstrumentListDel.h"
#include "doctables/IInstrumentStaff.h"

namespace corv {

namespace {

// Where the instrument's messages go: its list's devices, none without a list or devices.
IInstrumentDevices* DevicesOf(const CInstrumentList* owner) {
    return owner != nullptr ? owner->GetDevices() : nullptr;
}

}  // namespace

CMidiInstrument::~CMidiInstrument() {
    IInstrumentStaff* staff = m_staff;
    // The link is cleared before the staff hears of it, so a call back into this object finds no
    // staff.
    m_staff = nullptr;
    m_voice = -1;
    if (staff)
        staff->ForgetVoiceObject(this);
}

IInstrumentStaff* CMidiInstrument::GetStaff(int* voice) const {
    if (voice)
        *voice = m_voice;
    return m_staff;
}

void CMidiInstrument::SetStaff(IInstrumentStaff* staff, int voice) {
    if (staff == m_staff && voice == m_voice)
        return;
    // Both fields are set before the staff is called: if it calls back with the same pair, the
    // test above returns at once.
    m_staff = staff;
    m_voice = voice;
    // The staff links back only an instrument it did not have in the voice, so this ends there.
    if (staff)
        staff->SetVoiceObject(this, voice);
}

void CMidiInstrument::SetPan(int pan) {
    m_pan = static_cast<std::uint8_t>(std::clamp(pan, 0, 127));
    m_panSetByUser = true;
}

void CMidiInstrument::ResetPanVolume(int pan, int volume) {
    m_pan = static_cast<std::uint8_t>(std::clamp(pan, 0, 127));
    m_volume = static_cast<std::uint8_t>(std::clamp(volume, 0, 127));
    // These values are the track's, not the user's, so the flags that SetPan and SetVolume raise
    // are dropped.
    m_panSetByUser = false;
    m_volumeSetByUser = false;
}

void CMidiInstrument::SendSetup() const {
    if (IInstrumentDevices* devices = DevicesOf(m_owner))
        devices->SendSetup(*this);
}

void CMidiInstrument::SendSustainOff() const {
    if (IInstrumentDevices* devices = DevicesOf(m_owner))
        devices->SendSustainOff(*this);
}

void CMidiInstrument::SendAllNotesOff() const {
    if (IInstrumentDevices* devices = DevicesOf(m_owner))
        devices->SendAllNotesOff(*this);
}

void CMidiInstrument::SendChannelState() const {
    if (IInstrumentDevices* devices = DevicesOf(m_owner))
        devices->SendChannelState(*this);
}

std::uint32_t CMidiInstrument::GetDisplayColor() const {
    const IInstrumentDocument* model = m_owner ? m_owner->GetDocumentModel() : nullptr;
    return model ? model->DisplayColor(*this) : 0;
}

bool CMidiInstrument::ChangeProgramWithUndo(COperationRecorder& recorder, int program) {
    IInstrumentDocument* model = m_owner ? m_owner->GetDocumentModel() : nullptr;
    return model != nullptr && model->ChangeProgramWithUndo(recorder, *this, program);
}

bool CMidiInstrument::SetControllerWithUndo(COperationRecorder& recorder, std::int32_t tick, int controller,
                                            int value) {
    IInstrumentDocument* model = m_owner ? m_owner->GetDocumentModel() : nullptr;
    return model != nullptr && model->SetControllerWithUndo(recorder, *this, tick, controller, value);
}

void CMidiInstrument::SetVolume(int volume) {
    m_volume = static_cast<std::uint8_t>(std::clamp(volume, 0, 127));
    m_volumeSetByUser = true;
}

void CMidiInstrument::SetMute(bool mute) {
    // The whole output follows: with two instruments on port 0, channel 3, muting either mutes
    // both. Without a list just this one changes.
    m_muted = mute;
    if (!m_owner)
        return;
    for (const auto& other : m_owner->Instruments()) {
        if (SharesOutput(other.get()))
            other->m_muted = mute;
    }
}

bool CMidiInstrument::IsSolo() const {
    const CMidiInstrument* solo = m_owner ? m_owner->GetSoloInstrument() : nullptr;
    // Also true for an instrument that merely shares the solo instrument's port and channel, so
    // SetSolo(false) on it ends the solo too.
    return solo && solo->SharesOutput(this);
}

void CMidiInstrument::SetSolo(bool solo) {
    if (!m_owner)
        return;
    if (solo)
        m_owner->SetSoloInstrument(this);
    else if (IsSolo())
        m_owner->SetSoloInstrument(nullptr);
}

bool CMidiInstrument::IsSilenced() const {
    // Mute wins over solo: a muted solo instrument is silent as well.
    if (m_muted)
        return true;
    const CMidiInstrument* solo = m_owner ? m_owner->GetSoloInstrument() : nullptr;
    return solo && !solo->SharesOutput(this);
}

bool CMidiInstrument::SharesOutput(const CMidiInstrument* other) const {
    return !other || (other->m_port == m_port && other->m_channel == m_channel);
}

void CMidiInstrument::CopySettingsFrom(const CMidiInstrument& other) {
    m_program = other.m_program;
    m_channel = other.m_channel;
    m_port = other.m_port;
    m_transposition = other.m_transposition;
    m_fixedChannel = other.m_fixedChannel;
    m_percussion = other.m_percussion;
}

void CMidiInstrument::CopyStateFrom(const CMidiInstrument& other) {
    CopySettingsFrom(other);
    m_currentProgram = other.m_currentProgram;
    m_pan = other.m_pan;
    m_volume = other.m_volume;
    m_panSetByUser = other.m_panSetByUser;
    m_volumeSetByUser = other.m_volumeSetByUser;
    m_muted = other.m_muted;
    m_name = other.m_name;
    // The voice number comes without the staff pointer; linking the copy takes a later SetStaff.
    // Owner, use count and changed flag stay its own.
    m_voice = other.m_voice;
}

bool CMidiInstrument::DeleteWithUndo(COperationRecorder& recorder) {
    if (m_owner == nullptr)
        return false;
    if (!recorder.HasHistory()) {
        // Deletes this object, so no member may be touched afterwards.
        m_owner->DeleteInstrument(this);
        return true;
    }
    recorder.Begin(kUndoDeleteInstrument);
    recorder.Do(std::make_unique<COpInstrumentListDel>(*this));
    return recorder.End();
}

void CMidiInstrument::AddUse() {
    // Marks a change at the step from 0 to 1 and not from 1 to 2, since what counts is whether the
    // instrument is in use.
    if (m_useCount++ == 0)
        m_changed = true;
}

void CMidiInstrument::RemoveUse() {
    // The first test keeps the count from falling below 0; a surplus call changes nothing, the
    // flag included.
    if (m_useCount > 0 && --m_useCount == 0)
        m_changed = true;
}

}  // namespace corv
