#pragma once
// The MIDI output ports and which of them the user enabled, the live state of every port's 16 channels, and
// which instrument plays on which port and channel. Before playback it gives the instruments of a MIDI model
// ports and channels by one of several strategies, chosen by how many channels are free; instruments that
// share a channel keep the channel's state.
//
// Port 0 is the internal synthesizer, port n output device n - 1 of the timer library.

#include <cstdint>
#include <functional>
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
    // The instrument settings dialog, which edits the sound sets of a copy of the output ports; true for OK.
    using TInstrumentSettingsDialog = std::function<bool(std::vector<CMidiDeviceRecord>& ports)>;
    // Runs the dialog on a copy of the output ports; on OK every port takes the sound sets of its copy (matched by
    // port number). True on OK.
    bool EditInstrumentSettings(const TInstrumentSettingsDialog& dialog);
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
    // Moves an instrument to a port and channel: false, changing nothing, for no instrument, a port outside the
    // list or a channel above 15. An instrument in use moves its slot (the engine is told and the old channel
    // silenced) and sends its set-up on the new one; the port's drum channels decide its percussion flag.
    bool AssignInstrument(CMidiInstrument* instrument, int port, int channel);
    // The playback side's name for the same move.
    bool AssignChannel(CMidiInstrument* instrument, int port, int channel) {
        return AssignInstrument(instrument, port, channel);
    }
    // Gives every used instrument of the model a port and channel again, melodic and percussion instruments each
    // by the strategy their counts allow; true when both groups were placed.
    bool ReallocateChannels(CMidi& model);
    // The instrument list's name for the same allocation.
    bool AllocateChannels(CMidi& model) { return ReallocateChannels(model); }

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
    // Controller 123 (all notes off) value 0 at once on the instrument's port and channel.
    void SendAllNotesOff(const CMidiInstrument& instrument);
    // The engine's channel flags of the instrument's port and channel: silenced, pan and volume held by the user.
    void SendChannelState(const CMidiInstrument& instrument);
    int InstrumentsOn(int port, int channel) const;

private:
    // Instrument i takes (port, channel) and its slot takes i's state; without an instrument the slot is freed.
    void Occupy(int port, int channel, CMidiInstrument* instrument);
    // Every instrument on the instrument's channel takes the slot's state.
    void SyncChannel(const CMidiInstrument& instrument);
    // Sets one value of the slot of an instrument in use, then syncs its channel; does nothing for others.
    template <class TValue>
    void SetSlotValue(CMidiInstrument* instrument, TValue TChannelSlot::*field, TValue value);
    bool AllocateKind(CMidi& model, bool drum, int usedCount);

    CTimerLibrary& m_library;
    std::vector<CMidiDeviceRecord> m_outputs;
    std::uint32_t m_outputMask = 1;
    std::uint32_t m_inputMask = 0;
    std::map<CMidiInstrument*, int> m_inUse;
    std::multimap<std::pair<int, int>, CMidiInstrument*> m_channelMap;
};

}  // namespace corv
