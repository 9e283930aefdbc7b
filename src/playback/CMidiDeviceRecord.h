#pragma once
// One MIDI output port as the device manager keeps it: the device behind it (port 0 the internal synthesizer,
// which stands where the MIDI mapper stood), its description, master volumes, sound sets and the live state
// of its 16 channels.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/TimerAbi.h"

namespace corv {

class CTimerLibrary;

// Two values the instrument settings dialog edits, and the channels that play drums (bit c: channel c).
struct TSoundSet {
    std::uint32_t first = 0;
    std::uint32_t second = 6;
    std::uint16_t drumMask = 0x200;
};

struct TChannelSlot {
    static constexpr std::uint8_t kFree = 255;
    std::uint16_t soundSet = 0;
    std::uint8_t program = kFree;  // kFree: no instrument plays on the channel
    std::uint8_t volume = 100;
    std::uint8_t pan = 64;
    std::int8_t transposition = 0;
};

class CMidiDeviceRecord {
public:
    static constexpr std::int32_t kMapperId = -1;
    static constexpr std::uint32_t kFullVolume = 0xFFFF;

    // The record of port 0: a fixed description, "MIDI Mapper" with 16 voices.
    static CMidiDeviceRecord Mapper();
    // Output device `deviceId` of the timer library; its description stays zero when the library cannot give it.
    static CMidiDeviceRecord Device(std::int32_t deviceId, CTimerLibrary& library);

    std::int32_t DeviceId() const { return m_deviceId; }
    int PortNumber() const { return m_deviceId == kMapperId ? 0 : m_deviceId + 1; }
    const TMidiOutCaps& Caps() const { return m_caps; }
    bool IsDrumChannel(int channel) const;
    TChannelSlot& Slot(int channel) { return m_slots[static_cast<std::size_t>(channel & 0xF)]; }
    const TChannelSlot& Slot(int channel) const { return m_slots[static_cast<std::size_t>(channel & 0xF)]; }
    std::vector<TSoundSet>& SoundSets() { return m_soundSets; }
    std::uint32_t LeftVolume() const { return m_left; }
    std::uint32_t RightVolume() const { return m_right; }
    void SetVolumes(std::uint32_t left, std::uint32_t right);
    // 0x83 left, 0x84 right and 0x85 the louder side in percent, for this port.
    void SendVolume(CTimerLibrary& library) const;

private:
    std::int32_t m_deviceId = kMapperId;
    TMidiOutCaps m_caps;
    std::uint32_t m_left = kFullVolume;
    std::uint32_t m_right = kFullVolume;
    std::vector<TSoundSet> m_soundSets{TSoundSet{}};
    std::array<TChannelSlot, 16> m_slots{};
};

}  // namespace corv
