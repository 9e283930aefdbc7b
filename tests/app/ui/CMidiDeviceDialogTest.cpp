// The device dialog on the offscreen platform: the stored names select the present devices, the internal
// synthesizer is used alone, and OK writes the names to the settings file (Cancel writes nothing).

#include "app/ui/CMidiDeviceDialog.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include "playback/MidiDeviceSelection.h"
#include "properties/CIniSettingsStore.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

struct TDialogFixture {
    TDialogFixture() : store(folder / "Corvanelle.ini") {}
    CMidiDeviceDialog::TDevices Read() {
        CMidiDeviceDialog::TDevices devices;
        devices.inputs = {"Keys", "Pads"};
        devices.outputs = {"MIDI Mapper", "Synth A", "Synth B"};
        devices.inputMask = LoadMidiInputDeviceSelection(store, devices.inputs);
        devices.outputMask = LoadMidiOutputDeviceSelection(store, devices.outputs);
        return devices;
    }
    std::string Stored(const char* key) const { return store.ReadText("Midi Devs", key).value_or("<none>"); }
    test::CTempFolder folder;
    CIniSettingsStore store;
};

std::vector<bool> Selection(const QListWidget& list) {
    std::vector<bool> selected;
    for (int row = 0; row < list.count(); ++row)
        selected.push_back(list.item(row)->isSelected());
    return selected;
}

TEST(CMidiDeviceDialogTest, TheSynthesizerWithTwoOtherOutputsStaysAloneAndOkWithoutOutputStoresIt) {
    TDialogFixture f;
    ASSERT_TRUE(f.store.WriteText("Midi Devs", "OutDevNames", "Unplugged\nSynth B\n"));
    ASSERT_TRUE(f.store.WriteText("Midi Devs", "InpDevNames", "Pads\n"));
    CMidiDeviceDialog dialog(f.store, [&f] { return f.Read(); });
    EXPECT_EQ(Selection(dialog.OutputList()), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Selection(dialog.InputList()), (std::vector<bool>{false, true}));

    // The user adds the synthesizer to the others: only it stays.
    dialog.OutputList().item(1)->setSelected(true);
    dialog.OutputList().item(0)->setSelected(true);
    EXPECT_EQ(Selection(dialog.OutputList()), (std::vector<bool>{true, false, false}));

    // Cancel writes nothing.
    dialog.reject();
    EXPECT_EQ(f.Stored("OutDevNames"), "Unplugged\nSynth B\n");

    // Nothing selected at OK: the synthesizer is chosen and stored by name.
    CMidiDeviceDialog again(f.store, [&f] { return f.Read(); });
    again.InputList().clearSelection();
    again.OutputList().item(2)->setSelected(false);
    again.OutputList().clearSelection();
    again.accept();
    EXPECT_EQ(again.OutputMask(), 1u);
    EXPECT_EQ(again.InputMask(), 0u);
    EXPECT_EQ(f.Stored("OutDevNames"), "MIDI Mapper\n");
    EXPECT_EQ(f.Stored("InpDevNames"), "");
}

TEST(CMidiDeviceDialogTest, OkStoresTheChosenNamesAndRefreshReadsThemBack) {
    TDialogFixture f;
    CMidiDeviceDialog dialog(f.store, [&f] { return f.Read(); });
    EXPECT_EQ(Selection(dialog.OutputList()), (std::vector<bool>{true, false, false})) << "nothing stored: the first";
    // A click on Synth A, then Ctrl+click on Synth B.
    dialog.OutputList().setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    dialog.OutputList().setCurrentRow(2, QItemSelectionModel::Select);
    dialog.InputList().item(0)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(dialog.OutputMask(), 0b110u);
    EXPECT_EQ(f.Stored("OutDevNames"), "Synth A\nSynth B\n");
    EXPECT_EQ(f.Stored("InpDevNames"), "Keys\n");
    dialog.Refresh();
    EXPECT_EQ(Selection(dialog.OutputList()), (std::vector<bool>{false, true, true}));
}

}  // namespace
}  // namespace corv
