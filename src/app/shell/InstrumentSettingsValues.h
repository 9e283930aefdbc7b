#pragma once
// The rules of the instrument settings dialog without its window: which output port and bank the user looks at,
// the naming schemes and drum channels shown for them, and how OK stores the shown values into one port or all,
// one bank or every bank the port has (growing a port's bank list up to a new bank). Also the working lists of
// the custom instrument names dialog and the ".CIF" file dialogs' starting point and messages.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corv {

class CCustomInstrumentNames;

// One bank of a port: how its programs and drum keys are named and which channels play drums (bit c: channel
// c + 1). A bank the dialog adds starts as General MIDI with General MIDI drums on channel 10.
struct TInstrumentBank {
    int scheme = 0;
    int drumScheme = 6;
    std::uint16_t drumChannels = 0x0200;

    bool operator==(const TInstrumentBank&) const = default;
};

// The banks of one output port, indexed by bank number.
using TPortBanks = std::vector<TInstrumentBank>;

class CInstrumentSettingsValues {
public:
    static constexpr int kAllDevices = -1;
    static constexpr int kAllBanks = -1;
    static constexpr int kMaxBank = 16383;
    static constexpr int kChannelCount = 16;

    // Starts on all devices and all banks, showing the first port's first bank.
    explicit CInstrumentSettingsValues(std::vector<TPortBanks> ports);

    // The port list: "All devices" (data -1) only when there is more than one port, then "A", "B", ... with the
    // port index as data.
    std::vector<std::pair<std::string, int>> PortItems() const;
    // A port chosen from the list; data outside the ports (or above 254) means all devices. Bank -> all.
    void ChoosePort(int data);
    // The "All" box: all banks when checked, else bank 0.
    void SetAllBanks(bool all);
    // The bank scroll bar: one up (at most 16383) or one down (at least 0).
    void StepBank(bool up);
    // The bank number typed (clamped to 0..16383).
    void SetBank(int bank);
    // Whether a text typed into the bank box may stay: not empty, digits only.
    static bool IsBankText(std::string_view text);
    // The number of an accepted bank text (the largest bank for more digits than a bank has).
    static int BankOfText(std::string_view text);

    int Port() const { return m_port; }
    int Bank() const { return m_bank; }
    bool AllBanks() const { return m_bank == kAllBanks; }
    // With all devices the bank controls ("All" and "Bank:") are disabled.
    bool BankControlsEnabled() const { return m_port != kAllDevices; }
    // The values shown for the port and bank (the first real port for all devices; a bank the port doesn't have
    // shows the values last shown).
    const TInstrumentBank& Shown() const { return m_shown; }

    // OK: the values go into the chosen port, or every port for all devices; into the chosen bank (the port's
    // list grown with new banks up to it), or with all banks into every bank the port already has.
    void Store(const TInstrumentBank& values);
    const std::vector<TPortBanks>& Ports() const { return m_ports; }

private:
    void Show();
    void StoreInto(TPortBanks& banks, const TInstrumentBank& values) const;

    std::vector<TPortBanks> m_ports;
    int m_port = kAllDevices;
    int m_bank = kAllBanks;
    TInstrumentBank m_shown;
};

// The working lists of the custom instrument names dialog: tab 0 the 128 program names, tab 1 the 128 drum names.
class CCustomNamesValues {
public:
    static constexpr int kRows = 128;
    static constexpr int kInstrumentTab = 0;
    static constexpr int kDrumTab = 1;

    explicit CCustomNamesValues(const CCustomInstrumentNames& custom);

    // "%d\t%s": number 1 to 128 and name.
    std::string RowText(int tab, int row) const;
    const std::string& Name(int tab, int row) const;
    void SetName(int tab, int row, std::string name);
    void Clear(int tab, int row);
    void ClearAll(int tab);
    // The six scheme names the tab can take names from.
    static std::vector<std::string> SchemeNames(int tab);
    // Every name of the tab from scheme `index` (0..5) of the tab's schemes; `custom` answers the custom scheme.
    void TakeNamesFrom(int tab, int index, const CCustomInstrumentNames& custom);
    // OK: the lists become the program's custom names.
    void Apply(CCustomInstrumentNames& custom) const;

private:
    std::array<std::array<std::string, kRows>, 2> m_names;
};

// The ".CIF" file dialogs: filters, and where they start (the user's data folder: the program's folder is not
// writable).
constexpr const char* kCustomNamesFilter = "Custom Instrument Files (*.CIF);;All Files (*)";
constexpr const char* kCustomNamesExtension = ".CIF";
// "Cannot save instrument names to file:\n<path>" and "Cannot load instrument names from file:\n<path>".
std::string CustomNamesSaveError(const std::filesystem::path& path);
std::string CustomNamesLoadError(const std::filesystem::path& path);
// The path the file dialog proposes: the remembered file's name in the starting folder, "Custom.CIF" when none.
std::filesystem::path ProposedCustomNamesPath(const std::filesystem::path& folder, const std::string& remembered);

}  // namespace corv
