// The instrument settings dialog and the custom instrument names dialog as the user drives them: the port list,
// the bank box's typing check, OK writing the shown values into the output ports, the ".CIF" Save and Load
// buttons, and the custom names' editor and its scheme take-over.

#include "app/ui/CInstrumentSettingsDialog.h"
#include "app/ui/CInstrumentSettingsDialogCustom.h"
#include "app/ui/MidiEditorDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "doctables/CCustomInstrumentNames.h"
#include "doctables/InstrumentNames.h"
#include "playback/CMidiDeviceRecord.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Plays the program around the dialogs: it holds the custom names, answers the file chooser and
// records what it is told. The callbacks keep this object's address, so it must outlive each
// dialog made with them.
struct CServices {
    CCustomInstrumentNames names;
    // The file chooser's next answer; empty means that no file was chosen.
    std::optional<std::string> chosen;
    std::vector<std::string> errors;
    std::vector<std::string> remembered;
    // The path the dialog last offered to the file chooser.
    std::string proposed;

    TInstrumentSettingsServices Make(const fs::path& folder) {
        TInstrumentSettingsServices services;
        // Passed as a pointer, so a load through the dialog changes the names the test looks at.
        services.customNames = &names;
        services.customNamesFolder = folder;
        // The flag is ignored, so Save and Load get the same answer from the chooser.
        services.chooseFile = [this](bool, const std::string& path) {
            proposed = path;
            return chosen;
        };
        services.showError = [this](const std::string& text) { errors.push_back(text); };
        services.rememberFile = [this](const std::string& path) { remembered.push_back(path); };
        return services;
    }
};

TEST(InstrumentSettingsDialogTest, OnePortGivesNoAllDevicesAndALetterInTheBankBoxIsTakenBack) {
    test::CTempFolder folder;
    CServices services;
    // OK writes into this vector, so the results are read from it and not from the dialog.
    std::vector<CMidiDeviceRecord> ports{CMidiDeviceRecord::Mapper()};
    CInstrumentSettingsDialog dialog(ports, services.Make(folder.Path()));
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.PortCombo()->count(), 1);
    EXPECT_EQ(dialog.PortCombo()->itemText(0), QStringLiteral("A"));
    EXPECT_TRUE(dialog.AllBanksBox()->isEnabled());
    EXPECT_TRUE(dialog.AllBanksBox()->isChecked());
    EXPECT_FALSE(dialog.BankEdit()->isEnabled());

    dialog.show();
    // The box starts checked, so this click clears it and the bank number comes into use.
    dialog.AllBanksBox()->click();
    EXPECT_EQ(dialog.BankEdit()->text(), QStringLiteral("0"));
    // A Sub step raises the number here: two of them take the box from 0 to 2.
    dialog.BankSpin()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    dialog.BankSpin()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.BankEdit()->text(), QStringLiteral("2"));
    dialog.BankEdit()->setFocus();
    // With all text selected the 5 replaces the 2 and is not added to it.
    dialog.BankEdit()->selectAll();
    QTest::keyClicks(dialog.BankEdit(), QStringLiteral("5"));
    QTest::keyClicks(dialog.BankEdit(), QStringLiteral("x"));
    EXPECT_EQ(dialog.BankEdit()->text(), QStringLiteral("5"));
    // Only the letter beeps; the digit before it passes without a sound.
    EXPECT_EQ(dialog.BankCheck().Beeps(), 1);

    // Bank 5 of a port with two banks grows it to six with the values shown: the rest new, drums on 10.
    ports[0].SoundSets().assign(2, TSoundSet{2, 8, 0x0200});
    // A new dialog, built after the port's sound sets were replaced, so that it starts from the
    // two banks.
    CInstrumentSettingsDialog grow(ports, services.Make(folder.Path()));
    grow.OnInitDialog();
    grow.show();
    grow.AllBanksBox()->click();
    grow.BankEdit()->setText(QStringLiteral("5"));
    grow.SchemeCombo()->setCurrentIndex(3);
    // Channel buttons count from zero, so this sets bit 0 of the drum mask: 0x0200 becomes 0x0201.
    // Bit 9, already set, is channel 10.
    grow.ChannelButton(0, true)->click();
    grow.OnOK();
    EXPECT_EQ(grow.result(), QDialog::Accepted);
    const std::vector<TSoundSet>& sets = ports[0].SoundSets();
    // Banks count from zero, so writing bank 5 needs six entries.
    ASSERT_EQ(sets.size(), 6u);
    // A bank that was there before and is not the chosen one keeps its values.
    EXPECT_EQ(sets[1].first, 2u);
    // Banks 2 to 4 only fill the gap, so they get the values of a new bank and not those shown in
    // the dialog.
    for (std::size_t bank = 2; bank < 5; ++bank) {
        EXPECT_EQ(sets[bank].first, 0u);
        EXPECT_EQ(sets[bank].second, 6u);
        EXPECT_EQ(sets[bank].drumMask, 0x0200);
    }
    // Only the chosen bank takes the shown values: scheme row 3 is stored as 3. The drum scheme
    // was not touched, and 8 is what the port's two banks already had.
    EXPECT_EQ(sets[5].first, 3u);
    EXPECT_EQ(sets[5].second, 8u);
    EXPECT_EQ(sets[5].drumMask, 0x0201);
}

TEST(InstrumentSettingsDialogTest, TwoPortsOfferAllDevicesWhichDisablesTheBanksAndStoresIntoEveryPort) {
    test::CTempFolder folder;
    CServices services;
    std::vector<CMidiDeviceRecord> ports{CMidiDeviceRecord::Mapper(), CMidiDeviceRecord::Mapper()};
    ports[1].SoundSets().clear();
    CInstrumentSettingsDialog dialog(ports, services.Make(folder.Path()));
    dialog.OnInitDialog();
    // One row for all devices and one for each of the two ports.
    ASSERT_EQ(dialog.PortCombo()->count(), 3);
    EXPECT_EQ(dialog.PortCombo()->itemText(0), QStringLiteral("All devices"));
    EXPECT_FALSE(dialog.AllBanksBox()->isEnabled());
    // Drum scheme row 2 is stored as 8, as the first port shows below.
    dialog.DrumSchemeCombo()->setCurrentIndex(2);
    dialog.OnOK();
    ASSERT_EQ(ports[0].SoundSets().size(), 1u);
    EXPECT_EQ(ports[0].SoundSets()[0].second, 8u);
    // Writing to all banks changes the banks a port has and adds none.
    EXPECT_TRUE(ports[1].SoundSets().empty()) << "all banks of a port without banks: nothing stored";
}

TEST(InstrumentSettingsDialogTest, CustomNamesSaveToACifFileAndLoadBackEqual) {
    test::CTempFolder folder;
    CServices services;
    services.names.SetCustomInstrumentName(0, "Grand of the hall");
    services.names.SetCustomDrumName(36, "Low kick");
    std::vector<CMidiDeviceRecord> ports{CMidiDeviceRecord::Mapper()};
    CInstrumentSettingsDialog dialog(ports, services.Make(folder.Path()));
    dialog.OnInitDialog();

    const fs::path file = folder / "Mine.CIF";
    // Set before the click, because the chooser callback returns it while the button's handler
    // runs.
    services.chosen = file.string();
    dialog.SaveButton()->click();
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(services.proposed, (folder / "Custom.CIF").string()) << "the dialog starts in the user's folder";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(services.remembered, std::vector<std::string>{file.string()});

    // A copy taken before the reset, to compare the loaded names with.
    const CCustomInstrumentNames saved = services.names;
    services.names.ResetCustomInstrumentNames();
    // Makes sure the reset took effect; otherwise the comparison below would pass even if the load
    // did nothing.
    ASSERT_NE(services.names.GetInstrumentName(0), "Grand of the hall");
    // Both lists are moved off "Custom", so that finding it there afterwards proves the load
    // selected it.
    dialog.SchemeCombo()->setCurrentIndex(0);
    dialog.DrumSchemeCombo()->setCurrentIndex(1);
    dialog.LoadButton()->click();
    EXPECT_TRUE(services.errors.empty());
    // The instrument and drum tables have the same length, so one loop compares both in full.
    for (int i = 0; i < CCustomInstrumentNames::kNameCount; ++i) {
        EXPECT_EQ(services.names.GetInstrumentName(i), saved.GetInstrumentName(i)) << i;
        EXPECT_EQ(services.names.GetDrumName(i), saved.GetDrumName(i)) << i;
    }
    EXPECT_EQ(dialog.SchemeCombo()->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(dialog.DrumSchemeCombo()->currentText(), QStringLiteral("Custom"));

    // A failed load says so, keeps the names and still shows "Custom" in both lists.
    dialog.SchemeCombo()->setCurrentIndex(0);
    dialog.DrumSchemeCombo()->setCurrentIndex(0);
    services.chosen = (folder / "missing.CIF").string();
    dialog.LoadButton()->click();
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "Cannot load instrument names from file:\n" + (folder / "missing.CIF").string());
    // The name loaded before is still there, so a failed load does not leave the table reset or
    // half filled.
    EXPECT_EQ(services.names.GetInstrumentName(0), "Grand of the hall");
    EXPECT_EQ(dialog.SchemeCombo()->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(dialog.DrumSchemeCombo()->currentText(), QStringLiteral("Custom"));

    // A save that can't be written is reported with its path.
    services.chosen = (folder / "no-such-folder" / "x.CIF").string();
    // The parent folder does not exist, so the file cannot be created.
    dialog.SaveButton()->click();
    // The list was not cleared, so the failed load's message is still the first of the two.
    ASSERT_EQ(services.errors.size(), 2u);
    EXPECT_EQ(services.errors[1], "Cannot save instrument names to file:\n" + *services.chosen);
}

TEST(InstrumentSettingsDialogTest, TheCustomNamesEditorTakesNamesAndOnlyOkHandsThemOn) {
    CCustomInstrumentNames names;
    names.SetCustomDrumName(36, "Low kick");
    {
        // The dialog edits its own copy of the names, and the caller's object changes only on OK.
        // The block ends this dialog before the second one is built on the result.
        CInstrumentSettingsDialogCustom dialog(names);
        dialog.OnInitDialog();
        dialog.show();
        ASSERT_EQ(dialog.List()->count(), 128);
        // A row shows its number counted from one, a tab and the name, so index 0 reads "1" and
        // drum 36 reads "37".
        EXPECT_EQ(dialog.List()->item(0)->text().toStdString(), "1\t" + names.GetInstrumentName(0));
        EXPECT_FALSE(dialog.EditButton()->isEnabled()) << "no row chosen";

        // Drums tab: names from "General Midi Drums".
        dialog.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(dialog.List()->item(36)->text(), QStringLiteral("37\tLow kick"));
        dialog.SchemeCombo()->setCurrentIndex(1);
        // Taking a scheme over replaces the whole list, the user's own names included: "Low kick"
        // gives way to "Bass Drum 1". A drum the scheme has no name for shows its number between
        // dashes.
        dialog.TakeButton()->click();
        EXPECT_EQ(dialog.List()->item(36)->text(), QStringLiteral("37\tBass Drum 1"));
        EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("1\t - 1 - "));

        // The editor over row 38: typed text, Up stores it and edits the row above.
        dialog.List()->setCurrentRow(37);
        dialog.EditButton()->click();
        ASSERT_TRUE(dialog.IsEditing());
        // The tabs and the clear button are locked during an edit, so the list under the open
        // editor cannot change.
        EXPECT_FALSE(dialog.ClearAllButton()->isEnabled());
        EXPECT_FALSE(dialog.Tabs()->isEnabled());
        dialog.Editor()->setText(QStringLiteral("Crack"));
        // Up stores "Crack" in row 37 and opens the editor again on row 36, filled with that row's
        // name.
        QTest::keyClick(dialog.Editor(), Qt::Key_Up);
        EXPECT_EQ(dialog.List()->item(37)->text(), QStringLiteral("38\tCrack"));
        ASSERT_TRUE(dialog.IsEditing());
        EXPECT_EQ(dialog.Editor()->text(), QStringLiteral("Bass Drum 1"));
        // Cancel while editing ends the edit only; the dialog stays.
        dialog.Editor()->setText(QStringLiteral("thrown away"));
        dialog.reject();
        EXPECT_FALSE(dialog.IsEditing());
        EXPECT_TRUE(dialog.isVisible());
        // The text typed before the cancel never reached the row.
        EXPECT_EQ(dialog.List()->item(36)->text(), QStringLiteral("37\tBass Drum 1"));
        EXPECT_EQ(names.GetDrumName(37), GetInstrumentOrDrumName(37, kSchemeGeneralMidiDrums)) << "not yet OK";
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Index 37 is the row shown as 38, the one edited above.
    EXPECT_EQ(names.GetDrumName(37), "Crack");
    // The scheme take-over was handed on too, not just the typed name.
    EXPECT_EQ(names.GetDrumName(36), "Bass Drum 1");

    // Cancel hands nothing on.
    CInstrumentSettingsDialogCustom dialog(names);
    dialog.OnInitDialog();
    // Clears the names in the dialog's copy only, and the cancel that follows drops that copy.
    dialog.ClearAllButton()->click();
    dialog.reject();
    // The first instrument was never given a custom name, so it must still read as in the General
    // MIDI scheme.
    EXPECT_EQ(names.GetInstrumentName(0), GetInstrumentName(0, kSchemeGeneralMidi));
}

}  // namespace
}  // namespace corv
