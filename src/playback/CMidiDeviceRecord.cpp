/*
 * Builds the records of the output ports, tells which channels play drums and sends a port's
 * master volumes. The factories start from the defaults and fill in what differs, and new volumes
 * are only stored until SendVolume passes them to the timer library.
 */
#include "playback/CMidiDeviceRecord.h"

#include <algorithm>
#include <cstring>

#include "playback/CTimerLibrary.h"
#include "playback/TimerWords.h"

namespace corv {

namespace {
constexpr std::uint16_t kMapperTechnology = 5;
constexpr std::uint16_t kMapperVoices = 16;
constexpr std::uint16_t kMapperNotes = 1;
constexpr std::uint16_t kAllChannels = 0xFFFF;
constexpr std::uint32_t kMapperSupport = 2;
}  // namespace

CMidiDeviceRecord CMidiDeviceRecord::Mapper() {
    CMidiDeviceRecord record;
    const char name[] = "MIDI Mapper";
    // The size counts the terminating zero: 11 characters and 1 make 12 bytes.
    std::memcpy(record.m_caps.name, name, sizeof name);
    record.m_caps.technology = kMapperTechnology;
    record.m_caps.voices = kMapperVoices;
    record.m_caps.notes = kMapperNotes;
    record.m_caps.channelMask = kAllChannels;
    record.m_caps.support = kMapperSupport;
    return record;
}

CMidiDeviceRecord CMidiDeviceRecord::Device(std::int32_t deviceId, CTimerLibrary& library) {
    CMidiDeviceRecord record;
    record.m_deviceId = deviceId;
    if (library.MidiOutGetDevCapsA(static_cast<std::uint32_t>(deviceId), record.m_caps) != 0)
        record.m_caps = TMidiOutCaps{};
    return record;
}

bool CMidiDeviceRecord::IsDrumChannel(int channel) const {
    const TChannelSlot& slot = Slot(channel);
    // An index past the list falls back to the first set, so the list must keep at least one.
    const TSoundSet& set = slot.soundSet < m_soundSets.size() ? m_soundSets[slot.soundSet] : m_soundSets.front();
    // With the default mask 0x200, channel 9 gives 0x200 >> 9 & 1 = 1, a drum channel.
    return (set.drumMask >> (channel & 0xF) & 1u) != 0;
}

void CMidiDeviceRecord::SetVolumes(std::uint32_t left, std::uint32_t right) {
    m_left = std::min<std::uint32_t>(left, kFullVolume);
    m_right = std::min<std::uint32_t>(right, kFullVolume);
}

void CMidiDeviceRecord::SendVolume(CTimerLibrary& library) const {
    const auto port = static_cast<std::uint32_t>(PortNumber());
    library.MidiMessage(MakePortCommand(TimerCommands::kLeftVolume, port, m_left), 0);
    library.MidiMessage(MakePortCommand(TimerCommands::kRightVolume, port, m_right), 0);
    // Both sides are at most 0xFFFF, so the product fits 32 bits; 0x8000 gives 3276800 / 65535 =
    // 50.
    library.MidiMessage(
        MakePortCommand(TimerCommands::kPortVolumePercent, port, std::max(m_left, m_right) * 100 / kFullVolume), 0);
}

}  // namespace corv
