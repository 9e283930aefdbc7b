/*
 * Connects an instrument list to the MIDI output and to the events of its model. Commands go
 * straight to the device manager, which the stored function answers anew at each call, so a
 * manager that comes or goes between calls is noticed. TrackStateAt needs no manager: it finds the
 * instrument's track and reads its events up to a tick.
 */
#include "playback/CInstrumentDevices.h"

#include "midi/CMidi.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiTrack.h"
#include "playback/CMidiDeviceManager.h"

namespace corv {

namespace {

constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;

// The track that plays the instrument: the last of the model's tracks whose use table counts it.
const CMidiTrack* TrackOf(const CMidi& model, const CMidiInstrument& instrument) {
    // The scan goes on after a match, so a later track replaces an earlier one; null means that no
    // track counts the instrument.
    const CMidiTrack* found = nullptr;
    for (int part = 0; part < model.GetPartCount(); ++part) {
        const CMidiPart* midiPart = model.GetPart(part);
        if (!midiPart)
            continue;
        for (int index = 0; index < midiPart->GetTrackCount(false); ++index) {
            const CMidiTrack* track = midiPart->GetTrack(index);
            if (track && track->GetInstrumentUseCount(&instrument) > 0)
                found = track;
        }
    }
    return found;
}

}  // namespace

bool CInstrumentDevices::IsInUse(const CMidiInstrument& instrument) const {
    const CMidiDeviceManager* devices = m_devices();
    return devices && devices->IsInUse(&instrument);
}

// Having no device manager counts as success; false comes only from a reallocation that failed.
bool CInstrumentDevices::AssignChannels() {
    CMidiDeviceManager* devices = m_devices();
    return !devices || devices->ReallocateChannels(m_model);
}

void CInstrumentDevices::SendSetup(const CMidiInstrument& instrument) {
    if (CMidiDeviceManager* devices = m_devices())
        devices->SendSetup(instrument);
}

void CInstrumentDevices::SendSustainOff(const CMidiInstrument& instrument) {
    if (CMidiDeviceManager* devices = m_devices())
        devices->SendSustainOff(instrument);
}

void CInstrumentDevices::SendAllNotesOff(const CMidiInstrument& instrument) {
    if (CMidiDeviceManager* devices = m_devices())
        devices->SendAllNotesOff(instrument);
}

void CInstrumentDevices::SendChannelState(const CMidiInstrument& instrument) {
    if (CMidiDeviceManager* devices = m_devices())
        devices->SendChannelState(instrument);
}

// The manager cuts the value to 7 bits and stores it in the channel's slot, but only for an
// instrument in use.
void CInstrumentDevices::SetChannelPan(CMidiInstrument& instrument, int pan) {
    if (CMidiDeviceManager* devices = m_devices())
        devices->SetChannelPan(pan, &instrument);
}

void CInstrumentDevices::SetChannelVolume(CMidiInstrument& instrument, int volume) {
    if (CMidiDeviceManager* devices = m_devices())
        devices->SetChannelVolume(volume, &instrument);
}

TInstrumentTrackState CInstrumentDevices::TrackStateAt(const CMidiInstrument& instrument, std::int32_t tick) const {
    TInstrumentTrackState state;
    const CMidiTrack* track = TrackOf(m_model, instrument);
    if (!track)
        return state;
    const CMidiProgramChange* program = nullptr;
    // The events must come in time order, as the walk ends at the first one past the tick. An
    // event exactly at the tick still counts, and a later one of the same kind overrides an
    // earlier one.
    for (const CMidiTrackEvent* event = track->GetNextEvent(nullptr); event && event->GetTime() <= tick;
         event = track->GetNextEvent(event)) {
        // Events that are no CMidiEvent, and those of another instrument on the same track, are
        // passed over.
        const auto* own = dynamic_cast<const CMidiEvent*>(event);
        if (!own || own->GetInstrument() != &instrument)
            continue;
        // A stored controller value of 12800 gives 12800 >> 7 = 100.
        if (const auto* control = dynamic_cast<const CMidiControlEvent*>(own)) {
            // Pan and volume are coarse controllers, kept with their fine part below 7 bits.
            if (control->GetController() == kControllerPan)
                state.pan = (control->GetValue() >> 7) & 0x7F;
            else if (control->GetController() == kControllerVolume)
                state.volume = (control->GetValue() >> 7) & 0x7F;
        } else if (const auto* change = dynamic_cast<const CMidiProgramChange*>(own)) {
            program = change;
        }
    }
    // A program change that follows the staff's voice gives no program of its own, and earlier ones do not count.
    if (program && !program->FollowsInstrument())
        state.program = static_cast<std::uint8_t>(program->GetProgram());
    return state;
}

}  // namespace corv
