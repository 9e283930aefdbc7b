// The instrument settings rules without windows: the port list, the bank box's typing check and steps, what a
// port and bank show, and where OK stores the values (one port or all, one bank grown to or every bank); the
// custom names' working lists and their take-over from a naming scheme.

#include "app/shell/InstrumentSettingsValues.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doctables/CCustomInstrumentNames.h"
#include "doctables/InstrumentNames.h"

namespace corv {
namespace {

const TInstrumentBank kXg{3, 9, 0x0300};
const TInstrumentBank kCustom{5, 11, 0x0001};

TEST(InstrumentSettingsValuesTest, ThePortListOffersAllDevicesOnlyForMoreThanOnePort) {
    using TItems = std::vector<std::pair<std::string, int>>;
    const struct {
        int ports;
        TItems items;
    } cases[] = {
        {1, {{"A", 0}}},
        {2, {{"All devices", -1}, {"A", 0}, {"B", 1}}},
        {3, {{"All devices", -1}, {"A", 0}, {"B", 1}, {"C", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports);
        const CInstrumentSettingsValues values(
            std::vector<TPortBanks>(static_cast<std::size_t>(c.ports), TPortBanks(1)));
        EXPECT_EQ(values.PortItems(), c.items);
    }
}

TEST(InstrumentSettingsValuesTest, TheBankBoxTakesDigitsOnlyAndTheSpinStaysInsideTheBanks) {
    const struct {
        const char* text;
        bool accepted;
    } texts[] = {{"", false}, {"0", true}, {"16383", true}, {"5a", false}, {"a", false}, {"-1", false}, {" 3", false}};
    for (const auto& t : texts)
        EXPECT_EQ(CInstrumentSettingsValues::IsBankText(t.text), t.accepted) << '"' << t.text << '"';
    EXPECT_EQ(CInstrumentSettingsValues::BankOfText("99999"), CInstrumentSettingsValues::kMaxBank);

    CInstrumentSettingsValues values({TPortBanks(1), TPortBanks(1)});
    // All devices: no bank to choose.
    EXPECT_FALSE(values.BankControlsEnabled());
    values.SetAllBanks(false);
    EXPECT_TRUE(values.AllBanks());
    values.ChoosePort(1);
    EXPECT_TRUE(values.BankControlsEnabled());
    EXPECT_TRUE(values.AllBanks());
    values.SetAllBanks(false);
    EXPECT_EQ(values.Bank(), 0);
    values.StepBank(false);
    EXPECT_EQ(values.Bank(), 0);
    values.StepBank(true);
    EXPECT_EQ(values.Bank(), 1);
    values.SetBank(CInstrumentSettingsValues::kMaxBank);
    values.StepBank(true);
    EXPECT_EQ(values.Bank(), CInstrumentSettingsValues::kMaxBank);
    // A port number from the list's data that is no port means all devices again.
    values.ChoosePort(255);
    EXPECT_EQ(values.Port(), CInstrumentSettingsValues::kAllDevices);
    EXPECT_TRUE(values.AllBanks());
}

TEST(InstrumentSettingsValuesTest, APortAndBankShowTheirValuesAndABankThePortLacksKeepsTheShownOnes) {
    CInstrumentSettingsValues values({TPortBanks{kXg, kCustom}, TPortBanks{kCustom}});
    // All devices show the first port's first bank.
    EXPECT_EQ(values.Shown(), kXg);
    values.ChoosePort(1);
    EXPECT_EQ(values.Shown(), kCustom);
    values.ChoosePort(0);
    values.SetBank(1);
    EXPECT_EQ(values.Shown(), kCustom);
    values.SetBank(0);
    EXPECT_EQ(values.Shown(), kXg);
    values.SetBank(7);
    EXPECT_EQ(values.Shown(), kXg);
}

TEST(InstrumentSettingsValuesTest, OkStoresIntoTheChosenPortsAndBanks) {
    const TInstrumentBank fresh;
    ASSERT_EQ(fresh, (TInstrumentBank{0, 6, 0x0200}));
    const struct {
        const char* name;
        int port;
        int bank;  // -1: all banks
        std::vector<TPortBanks> expected;
    } cases[] = {
        // Bank 5 of a port with two banks grows it to six; the new ones are General MIDI with drums on 10.
        {"bank 5 of port A", 0, 5, {{kXg, kXg, fresh, fresh, fresh, kCustom}, {}}},
        {"bank 0 of port A", 0, 0, {{kCustom, kXg}, {}}},
        // All banks: every bank the port has; a port without banks gets none.
        {"all banks of port A", 0, -1, {{kCustom, kCustom}, {}}},
        {"all banks of port B", 1, -1, {{kXg, kXg}, {}}},
        {"bank 1 of port B", 1, 1, {{kXg, kXg}, {fresh, kCustom}}},
        {"all devices", -1, -1, {{kCustom, kCustom}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstrumentSettingsValues values({TPortBanks{kXg, kXg}, TPortBanks{}});
        values.ChoosePort(c.port);
        if (c.bank >= 0)
            values.SetBank(c.bank);
        values.Store(kCustom);
        EXPECT_EQ(values.Ports(), c.expected);
    }
}

TEST(InstrumentSettingsValuesTest, TakingNamesFromASchemeFillsEveryRowOfTheTab) {
    CCustomInstrumentNames custom;
    custom.SetCustomInstrumentName(0, "My Piano");
    custom.SetCustomDrumName(36, "My Kick");
    CCustomNamesValues values(custom);
    EXPECT_EQ(values.RowText(CCustomNamesValues::kInstrumentTab, 0), "1\tMy Piano");
    EXPECT_EQ(values.Name(CCustomNamesValues::kDrumTab, 36), "My Kick");
    EXPECT_EQ(CCustomNamesValues::SchemeNames(CCustomNamesValues::kDrumTab).at(1), "General Midi Drums");

    // "General Midi Drums": keys 35 to 81 by name, the others numbered.
    values.TakeNamesFrom(CCustomNamesValues::kDrumTab, 1, custom);
    for (int key = 0; key < CCustomNamesValues::kRows; ++key) {
        SCOPED_TRACE(key);
        const std::string& name = values.Name(CCustomNamesValues::kDrumTab, key);
        EXPECT_EQ(name, GetInstrumentOrDrumName(key, kSchemeGeneralMidiDrums));
        EXPECT_EQ(name == " - " + std::to_string(key + 1) + " - ", key < 35 || key > 81);
    }
    EXPECT_EQ(values.Name(CCustomNamesValues::kDrumTab, 36), "Bass Drum 1");
    // The other tab keeps its names; Clear and Clear All empty rows of their tab only.
    EXPECT_EQ(values.Name(CCustomNamesValues::kInstrumentTab, 0), "My Piano");
    values.Clear(CCustomNamesValues::kInstrumentTab, 0);
    EXPECT_EQ(values.RowText(CCustomNamesValues::kInstrumentTab, 0), "1\t");
    values.ClearAll(CCustomNamesValues::kDrumTab);
    EXPECT_EQ(values.Name(CCustomNamesValues::kDrumTab, 36), "");
    EXPECT_EQ(values.Name(CCustomNamesValues::kInstrumentTab, 1), custom.GetInstrumentName(1));

    // Nothing reaches the program's names before Apply.
    EXPECT_EQ(custom.GetDrumName(36), "My Kick");
    values.Apply(custom);
    EXPECT_EQ(custom.GetDrumName(36), "");
    EXPECT_EQ(custom.GetInstrumentName(0), "");
}

}  // namespace
}  // namespace corv
