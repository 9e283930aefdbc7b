#pragma once
// What an instrument list asks of the playback side that serves its MIDI model: whether the player holds an
// instrument, the assignment of ports and channels, sending an instrument's set-up and sustain-off, and the
// settings its track holds at a tick. Playback sets one on the list of every model it plays; without one the
// list's device methods do nothing.

#include <cstdint>

namespace corv {

class CMidiInstrument;

// Pan, volume and program of an instrument as its track has them at a tick.
struct TInstrumentTrackState {
    int pan = 64;
    int volume = 100;
    std::uint8_t program = 255;  // none
};

class IInstrumentDevices {
public:
    virtual ~IInstrumentDevices() = default;
    // Registered by the player.
    virtual bool IsInUse(const CMidiInstrument& instrument) const = 0;
    // Gives the instruments of the model ports and channels; true when all found places.
    virtual bool AssignChannels() = 0;
    virtual void SendSetup(const CMidiInstrument& instrument) = 0;
    // Controller 64 (sustain) value 0 at once on the instrument's port and channel.
    virtual void SendSustainOff(const CMidiInstrument& instrument) = 0;
    // Controller 123 (all notes off) value 0 at once on the instrument's port and channel.
    virtual void SendAllNotesOff(const CMidiInstrument& instrument) = 0;
    // Tells the engine whether the instrument's channel is silenced and whether the user holds its pan and volume.
    virtual void SendChannelState(const CMidiInstrument& instrument) = 0;
    // The instrument's pan and volume go to its port's channel slot.
    virtual void SetChannelPan(CMidiInstrument& instrument, int pan) = 0;
    virtual void SetChannelVolume(CMidiInstrument& instrument, int volume) = 0;
    // The latest pan, volume and program change of the instrument at or before `tick` on the track that plays
    // it (the last of the model's tracks that uses it); the defaults when there is none.
    virtual TInstrumentTrackState TrackStateAt(const CMidiInstrument& instrument, std::int32_t tick) const = 0;
};

}  // namespace corv
