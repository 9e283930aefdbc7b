#pragma once
// Ports 1 and up: the MIDI outputs of the ALSA sequencer (or JACK) through RtMidi, listed once when the engine
// starts, then the custom devices whose procedures the program registered. Ports open when sound is enabled
// for them and stay open until the engine is freed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/TimerAbi.h"

class RtMidiOut;

namespace corv {

struct TCustomMidiOut {
    TimerExports::TCustomGetNumDevs getNumDevs = nullptr;
    TimerExports::TCustomGetDevCaps getDevCaps = nullptr;
    TimerExports::TCustomOneDevice open = nullptr;
    TimerExports::TCustomOneDevice close = nullptr;
    TimerExports::TCustomOneDevice reset = nullptr;
    TimerExports::TCustomShortMsg shortMsg = nullptr;
    TimerExports::TCustomVolume getVolume = nullptr;
    TimerExports::TCustomVolume setVolume = nullptr;
};

class CMidiPortOutputs {
public:
    CMidiPortOutputs();
    ~CMidiPortOutputs();
    CMidiPortOutputs(const CMidiPortOutputs&) = delete;
    CMidiPortOutputs& operator=(const CMidiPortOutputs&) = delete;

    // Lists the sequencer's outputs again and asks the custom procedures how many devices they drive.
    void Enumerate(const TCustomMidiOut& custom);
    // Closes the program's own devices that are open (the library is about to be freed or to list them again), so
    // none is left running with nobody to close it.
    void CloseCustomDevices();
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_devices.size()); }
    // False for a device number outside the list.
    bool GetCaps(std::uint32_t device, TMidiOutCaps& caps) const;
    // Opens the devices whose bit (device n: bit n + 1) the mask has.
    void Enable(std::uint32_t portMask);
    // One short message to device `device` (port - 1); nothing when it is not open.
    void Send(std::uint32_t device, std::uint32_t word);
    void AllNotesOff();

private:
    struct TDevice {
        std::string name;
        bool custom = false;
        int api = 0;              // the RtMidi interface it was listed by
        std::uint32_t index = 0;  // RtMidi port number or custom device number
        std::unique_ptr<RtMidiOut> out;
        bool open = false;
    };

    TCustomMidiOut m_custom;
    std::vector<TDevice> m_devices;
};

}  // namespace corv
