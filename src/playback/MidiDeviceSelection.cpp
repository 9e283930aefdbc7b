/*
 * Keeps a choice of MIDI devices as names in the settings store and converts it to and from a bit
 * mask over a device list. Because names are stored and looked up again on loading, a choice
 * survives a change in the order of the devices. In both directions a device's position in the
 * given list is its bit number, so a mask means something only together with the list it was made
 * from.
 */
#include "playback/MidiDeviceSelection.h"

#include <cstring>

#include "playback/CMidiDeviceRecord.h"
#include "playback/CTimerLibrary.h"
#include "properties/ISettingsStore.h"

namespace corv {

namespace {
std::string NameOf(const TMidiOutCaps& caps) {
    // strnlen keeps the read inside the array when a name fills it without a terminator.
    return std::string(caps.name, strnlen(caps.name, sizeof caps.name));
}

std::uint32_t Load(const ISettingsStore& store, const char* key, const std::vector<std::string>& devices) {
    const std::string stored = store.ReadText(MidiDeviceSelection::kSection, key).value_or(std::string());
    return SelectionMaskFromNames(stored, devices);
}
}  // namespace

std::uint32_t SelectionMaskFromNames(std::string_view stored, const std::vector<std::string>& devices) {
    const std::size_t listed = std::min(devices.size(), MidiDeviceSelection::kMaxListed);
    std::uint32_t mask = 0;
    std::size_t start = 0;
    while (start <= stored.size()) {
        std::size_t end = stored.find('\n', start);
        if (end == std::string_view::npos)
            end = stored.size();
        const std::string_view name = stored.substr(start, end - start);
        start = end + 1;
        // Skips the empty piece after the last newline, and keeps it from matching a device whose
        // name could not be read and is listed as empty.
        if (name.empty())
            continue;
        // With devices A, B, C, the text "C\nB\n" sets bits 2 and 1, mask 6. Names not listed are
        // dropped, and of two equal names the first gets the bit.
        for (std::size_t i = 0; i < listed; ++i) {
            if (devices[i] == name) {
                mask |= 1u << i;
                break;
            }
        }
    }
    // With nothing recognised, the first device is chosen.
    if (mask == 0 && listed > 0)
        mask = 1;
    return mask;
}

std::string SelectionNames(std::uint32_t mask, const std::vector<std::string>& devices) {
    std::string names;
    for (std::size_t i = 0; i < devices.size() && i < MidiDeviceSelection::kMaxListed; ++i) {
        if (mask & (1u << i))
            names += devices[i] + "\n";
    }
    return names;
}

std::uint32_t LoadMidiInputDeviceSelection(const ISettingsStore& store, const std::vector<std::string>& inputs) {
    return Load(store, MidiDeviceSelection::kInputKey, inputs);
}

std::uint32_t LoadMidiOutputDeviceSelection(const ISettingsStore& store, const std::vector<std::string>& outputs) {
    return Load(store, MidiDeviceSelection::kOutputKey, outputs);
}

bool StoreMidiDeviceSelection(ISettingsStore& store, const std::string& inputNames, const std::string& outputNames) {
    // Both writes are made before the results are combined, so a failed first one does not prevent
    // the second.
    const bool inputs = store.WriteText(MidiDeviceSelection::kSection, MidiDeviceSelection::kInputKey, inputNames);
    const bool outputs = store.WriteText(MidiDeviceSelection::kSection, MidiDeviceSelection::kOutputKey, outputNames);
    return inputs && outputs;
}

void ApplyOutputSelectionRule(std::vector<bool>& selected) {
    if (selected.empty())
        return;
    bool any = false;
    for (bool on : selected)
        any = any || on;
    if (!any) {
        selected[0] = true;
        return;
    }
    // The first entry excludes the others: on, off, on becomes on, off, off, while off, on, on
    // stays as it is.
    if (selected[0]) {
        for (std::size_t i = 1; i < selected.size(); ++i)
            selected[i] = false;
    }
}

std::vector<std::string> ListMidiOutputNames(CTimerLibrary& library) {
    std::vector<std::string> names{NameOf(CMidiDeviceRecord::Mapper().Caps())};
    const std::uint32_t count = library.MidiOutGetNumDevs();
    for (std::uint32_t device = 0; device < count; ++device) {
        TMidiOutCaps caps;
        // A device whose query fails still gets an empty entry, so device n stays at position n +
        // 1, behind the mapper.
        names.push_back(library.MidiOutGetDevCapsA(device, caps) == 0 ? NameOf(caps) : std::string());
    }
    return names;
}

// Has no mapper entry, so here a position equals the device number.
std::vector<std::string> ListMidiInputNames(CTimerLibrary& library) {
    std::vector<std::string> names;
    const std::uint32_t count = library.MidiInGetNumDevs();
    for (std::uint32_t device = 0; device < count; ++device) {
        TMidiOutCaps caps;
        names.push_back(library.MidiInGetDevCapsA(device, caps) == 0 ? NameOf(caps) : std::string());
    }
    return names;
}

}  // namespace corv
