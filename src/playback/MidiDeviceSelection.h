#pragma once
// The user's choice of MIDI devices, kept by name in the settings file (section "Midi Devs", values "InpDevNames"
// and "OutDevNames", each name followed by a line feed) so that it survives a change in the order or number of
// devices, and turned back into a device mask for the devices present now. Bit i of a mask is entry i of the
// device list: for outputs the port number (port 0 the internal synthesizer, which stands where the MIDI mapper
// stood), for inputs the input device number of the timer engine.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

class ISettingsStore;
class CTimerLibrary;

namespace MidiDeviceSelection {
constexpr const char* kSection = "Midi Devs";
constexpr const char* kInputKey = "InpDevNames";
constexpr const char* kOutputKey = "OutDevNames";
constexpr std::size_t kMaxListed = 32;
}  // namespace MidiDeviceSelection

// The mask of the stored names: each name selects the first device of that exact name; when none of them is
// present (or nothing is stored) the first device, and 0 for an empty list.
std::uint32_t SelectionMaskFromNames(std::string_view stored, const std::vector<std::string>& devices);
// The names of the mask's devices, each followed by "\n", in list order.
std::string SelectionNames(std::uint32_t mask, const std::vector<std::string>& devices);

std::uint32_t LoadMidiInputDeviceSelection(const ISettingsStore& store, const std::vector<std::string>& inputs);
std::uint32_t LoadMidiOutputDeviceSelection(const ISettingsStore& store, const std::vector<std::string>& outputs);
// Writes both values; false when the store refused one.
bool StoreMidiDeviceSelection(ISettingsStore& store, const std::string& inputNames, const std::string& outputNames);

// The output list's rule after a change of its selection: nothing selected selects the first entry (the internal
// synthesizer); the first entry together with others keeps only the first.
void ApplyOutputSelectionRule(std::vector<bool>& selected);

// The devices as the library lists them now: outputs with the internal synthesizer's name first, inputs in the
// engine's numbering. A device whose description cannot be read has an empty name.
std::vector<std::string> ListMidiOutputNames(CTimerLibrary& library);
std::vector<std::string> ListMidiInputNames(CTimerLibrary& library);

}  // namespace corv
