#pragma once
// The MIDI output ports and which of them the user enabled, the live state of every port's 16 channels, and
// which instrument plays on which port and channel. Before playback it gives the instruments of a MIDI model
// ports and channels by one of several strategies, chosen by how many channels are free; instruments that
// share a channel keep the channel's state.
//
// Port 0 is the internal synthesizer, port n output device n - 1 of the timer library.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "playback/CMidiDeviceRecord.h"

namespace corv {

class CMidi;
class CMidiInstrument;
class CTimerLibrary;

class CMidiDeviceManager {
public:
    // Lists the ports of the library; the output mask enables the ports whose names the saved selection
    // holds, or only port 0 when it holds none.
    CMidiDeviceManager(CTimerLibrary& library, const std::vector<std::string>& savedOutputNames);

    const std::vector<CMidiDeviceRecord>& OutputPorts() const { return m_outputs; }
    CMidiDeviceRecord* Port(int port);
    std::uint32_t OutputMask() const { return m_outputMask; }
    void SetOutputMask(std::uint32_t mask) { m_outputMask = mask == 0 ? 1u : mask; }
    std::uint32_t InputMask() const { return m_inputMask; }
    // The inputs recordings read (input device n: bit n).
    void SetInputMask(std::uint32_t mask) { m_inputMask = mask; }
    // The names of the enabled ports, to save as the selection.
    std::vector<std::string> EnabledOutputNames() const;

    void SendAllVolumes();
    int FirstEnabledPort() const;
    // Melodic and drum channels over the enabled ports.
    std::pair<int, int> CountChannels() const;
    // The first (port, channel) of the kind over the enabled ports; (-1, -1) when none.
    std::pair<int, int> FindFirstChannel(bool drum) const;
    std::pair<int, int> FindFreeChannel(bool drum) const;

    bool IsInUse(const CMidiInstrument* instrument) const;
    void UseInstrument(CMidiInstrument* instrument);
    void ReleaseInstrument(CMidiInstrument* instrument);
    bool AssignAll(CMidi& model);
    void ReleaseAll(CMidi& model);
    bool AssignChannel(CMidiInstrument* instrument, int port, int channel);
    bool AllocateChannels(CMidi& model);

    void SetChannelPan(int value, CMidiInstrument* instrument);
    void SetChannelVolume(int value, CMidiInstrument* instrument);
    void SetChannelTransposition(int value, CMidiInstrument* instrument);
    // A played program change; for an instrument not in use the model's channels are allocated again.
    void ProgramChanged(int program, CMidiInstrument* instrument, CMidi* model);

    // The instrument's set-up on its port and channel: its silence and fixed flags, program, volume, pan and
    // transposition.
    void SendSetup(const CMidiInstrument& instrument);
    // Controller 64 (sustain) value 0 at once on the instrument's port and channel.
    void SendSustainOff(const CMidiInstrument& instrument);
    int InstrumentsOn(int port, int channel) const;

private:
    // Instrument i takes (port, channel) and its slot takes i's state; without an instrument the slot is freed.
    void Occupy(int port, int channel, CMidiInstrument* instrument);
    // Every instrument on the instrument's channel takes the slot's state.
    void SyncChannel(const CMidiInstrument& instrument);
    bool AllocateKind(CMidi& model, bool drum, int usedCount);

    CTimerLibrary& m_library;
    std::vector<CMidiDeviceRecord> m_outputs;
    std::uint32_t m_outputMask = 1;
    std::uint32_t m_inputMask = 0;
    std::map<CMidiInstrument*, int> m_inUse;
    std::multimap<std::pair<int, int>, CMidiInstrument*> m_channelMap;
};

}  // namespace corv
