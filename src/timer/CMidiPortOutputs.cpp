/*
 * Holds one list of output devices, RtMidi ports first and custom devices after them, and routes
 * short messages to either kind by list position. Enumerate builds the list, Enable opens the
 * entries a mask selects, and Send drops words for entries that are not open. RtMidi ports signal
 * failure by exception, custom procedures by a nonzero result; either way a device that fails to
 * open stays closed.
 */
#include "timer/CMidiPortOutputs.h"

#include "timer/SequencerApis.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace corv {

namespace {
constexpr std::uint32_t kMidiErrorNone = 0;
constexpr std::uint16_t kTechnologyPort = 1;
constexpr std::uint16_t kAllChannels = 0xFFFF;

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. Send sizes its RtMidi message by this.
int DataBytesOf(std::uint32_t status) {
    switch (status & 0xF0u) {
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            return 2;
    }
}
}  // namespace

CMidiPortOutputs::CMidiPortOutputs() = default;
CMidiPortOutputs::~CMidiPortOutputs() {
    CloseCustomDevices();
}

void CMidiPortOutputs::CloseCustomDevices() {
    for (TDevice& device : m_devices) {
        // A device whose close procedure reports an error keeps its open mark.
        if (device.open && device.custom && m_custom.close)
            device.open = m_custom.close(device.index) != kMidiErrorNone;
    }
}

void CMidiPortOutputs::Enumerate(const TCustomMidiOut& custom) {
    // Runs before m_custom is replaced, because open devices must be closed through the procedures
    // that opened them.
    CloseCustomDevices();
    m_custom = custom;
    m_devices.clear();
    for (RtMidi::Api api : AvailableSequencerApis()) {
        try {
            RtMidiOut lister(api, "corvanelle");
            const unsigned count = lister.getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                TDevice device;
                device.name = lister.getPortName(i);
                device.api = static_cast<int>(api);
                device.index = i;
                m_devices.push_back(std::move(device));
            }
        } catch (const RtMidiError&) {
            // This sequencer went away: its ports are not listed.
        }
    }
    const std::uint32_t customCount = m_custom.getNumDevs ? m_custom.getNumDevs() : 0;
    for (std::uint32_t i = 0; i < customCount; ++i) {
        TDevice device;
        device.custom = true;
        device.index = i;
        TMidiOutCaps caps;
        // strnlen stops at the end of the field, so a name that fills it without a terminating
        // zero is still read within bounds.
        if (m_custom.getDevCaps && m_custom.getDevCaps(i, &caps, sizeof caps) == kMidiErrorNone)
            device.name.assign(caps.name, strnlen(caps.name, sizeof caps.name));
        m_devices.push_back(std::move(device));
    }
}

bool CMidiPortOutputs::GetCaps(std::uint32_t device, TMidiOutCaps& caps) const {
    if (device >= m_devices.size())
        return false;
    const TDevice& entry = m_devices[device];
    if (entry.custom && m_custom.getDevCaps)
        return m_custom.getDevCaps(entry.index, &caps, sizeof caps) == kMidiErrorNone;
    caps = TMidiOutCaps{};
    // One byte is held back so that the zeroed structure still terminates the name; longer names
    // are cut.
    const std::size_t length = std::min(entry.name.size(), sizeof caps.name - 1);
    std::memcpy(caps.name, entry.name.data(), length);
    caps.technology = kTechnologyPort;
    caps.channelMask = kAllChannels;
    return true;
}

void CMidiPortOutputs::Enable(std::uint32_t portMask) {
    // Device i uses bit i + 1, so mask 0x6 opens devices 0 and 1, and bit 0 selects nothing here.
    // Stopping at 31 keeps the shift within 32 bits.
    for (std::size_t i = 0; i < m_devices.size() && i < 31; ++i) {
        TDevice& device = m_devices[i];
        if (device.open || !(portMask & (1u << (i + 1))))
            continue;
        if (device.custom) {
            device.open = m_custom.open && m_custom.open(device.index) == kMidiErrorNone;
            continue;
        }
        try {
            device.out = std::make_unique<RtMidiOut>(static_cast<RtMidi::Api>(device.api), "corvanelle");
            device.out->openPort(device.index, "play");
            device.open = true;
        } catch (const RtMidiError&) {
            device.out.reset();
        }
    }
}

void CMidiPortOutputs::Send(std::uint32_t device, std::uint32_t word) {
    if (device >= m_devices.size() || !m_devices[device].open)
        return;
    TDevice& entry = m_devices[device];
    if (entry.custom) {
        if (m_custom.shortMsg)
            m_custom.shortMsg(entry.index, word & 0xFFFFFFu);
        return;
    }
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8 & 0x7F),
                                   static_cast<std::uint8_t>(word >> 16 & 0x7F)};
    try {
        // Word 0x05C0 goes out as the two bytes C0 05.
        entry.out->sendMessage(bytes, 1 + static_cast<std::size_t>(DataBytesOf(word)));
    } catch (const RtMidiError&) {
    }
}

void CMidiPortOutputs::AllNotesOff() {
    for (std::uint32_t device = 0; device < m_devices.size(); ++device) {
        // Controller 123 is MIDI's all notes off; for channel 2 the word is 0x7BB2.
        for (std::uint32_t channel = 0; channel < 16; ++channel)
            Send(device, 0xB0u | channel | 123u << 8);
    }
}

}  // namespace corv
