// The stored device choice: names to masks for the devices present now, the output list's rule, and the names
// written back, through a settings store in memory.

#include "playback/MidiDeviceSelection.h"

#include <gtest/gtest.h>

#include "properties/CIniSettingsStore.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

TEST(MidiDeviceSelectionTest, StoredNamesSelectThePresentDevicesAndOtherwiseTheFirst) {
    const std::vector<std::string> outputs = {"MIDI Mapper", "Synth A", "Port B", "Port B", "Port C"};
    struct TCase {
        const char* stored;
        std::uint32_t mask;
    };
    const TCase cases[] = {
        {"Unplugged\nPort C\n", 1u << 4},            // the unplugged one is ignored
        {"Unplugged\nGone too\n", 1u << 0},          // none present: the first
        {"", 1u << 0},                               // nothing stored: the first
        {"Port B\n", 1u << 2},                       // two of one name: the first of them
        {"Synth A\n\n\nPort C", 1u << 1 | 1u << 4},  // empty pieces skipped, the last name needs no line feed
        {"synth a\n", 1u << 0},                      // names match exactly, case included
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SelectionMaskFromNames(c.stored, outputs), c.mask) << '"' << c.stored << '"';
    EXPECT_EQ(SelectionMaskFromNames("Anything\n", {}), 0u);

    test::CTempFolder folder;
    CIniSettingsStore store(folder / "Corvanelle.ini");
    EXPECT_EQ(LoadMidiOutputDeviceSelection(store, outputs), 1u) << "nothing stored yet";
    ASSERT_TRUE(StoreMidiDeviceSelection(store, "Keys\n", SelectionNames(1u << 1 | 1u << 3, outputs)));
    EXPECT_EQ(store.ReadText("Midi Devs", "OutDevNames").value_or(""), "Synth A\nPort B\n");
    EXPECT_EQ(LoadMidiOutputDeviceSelection(store, outputs), 1u << 1 | 1u << 2)
        << "the stored second \"Port B\" selects the first of that name";
    // The next start reads the choice from the file.
    const CIniSettingsStore reread(folder / "Corvanelle.ini");
    EXPECT_EQ(LoadMidiOutputDeviceSelection(reread, outputs), 1u << 1 | 1u << 2);
    EXPECT_EQ(LoadMidiInputDeviceSelection(reread, {"Other", "Keys"}), 1u << 1);
    EXPECT_EQ(LoadMidiInputDeviceSelection(reread, {"Other"}), 1u << 0);
}

TEST(MidiDeviceSelectionTest, TheInternalSynthesizerIsUsedAloneOrNotAtAll) {
    struct TCase {
        std::vector<bool> chosen;
        std::vector<bool> kept;
    };
    const TCase cases[] = {
        {{true, true, true}, {true, false, false}},     // with two other outputs: only it stays
        {{false, false, false}, {true, false, false}},  // nothing: it is selected
        {{false, true, true}, {false, true, true}},     // without it: untouched
        {{true, false, false}, {true, false, false}},
    };
    for (TCase c : cases) {
        ApplyOutputSelectionRule(c.chosen);
        EXPECT_EQ(c.chosen, c.kept);
    }
    std::vector<bool> none;
    ApplyOutputSelectionRule(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace corv
