#pragma once
// The device side of one MIDI model's instrument list: the device manager for the player's registrations,
// channel assignment and what is sent, the model's tracks for what they hold at a tick. Its play controller
// sets it on the list while both live.

#include <functional>

#include "doctables/IInstrumentDevices.h"

namespace corv {

class CMidi;
class CMidiDeviceManager;

class CInstrumentDevices : public IInstrumentDevices {
public:
    // `devices` answers the device manager, null while there is none: then nothing is in use or sent, and the
    // track state is still read.
    CInstrumentDevices(CMidi& model, std::function<CMidiDeviceManager*()> devices)
        : m_model(model), m_devices(std::move(devices)) {}

    bool IsInUse(const CMidiInstrument& instrument) const override;
    bool AssignChannels() override;
    void SendSetup(const CMidiInstrument& instrument) override;
    void SendSustainOff(const CMidiInstrument& instrument) override;
    void SendAllNotesOff(const CMidiInstrument& instrument) override;
    void SendChannelState(const CMidiInstrument& instrument) override;
    void SetChannelPan(CMidiInstrument& instrument, int pan) override;
    void SetChannelVolume(CMidiInstrument& instrument, int volume) override;
    TInstrumentTrackState TrackStateAt(const CMidiInstrument& instrument, std::int32_t tick) const override;

private:
    CMidi& m_model;
    std::function<CMidiDeviceManager*()> m_devices;
};

}  // namespace corv
