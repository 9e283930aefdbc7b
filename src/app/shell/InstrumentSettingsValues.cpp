/*
 * Holds an edited copy of each port's bank list and tracks the port and bank being looked at, with
 * -1 for all of either. Changing the choice ends in Show, which refreshes m_shown; Store then
 * writes one set of values to the place m_port and m_bank point at, so the choice has to be made
 * first. The second half copies the custom names into two lists, edits them there and writes them
 * back only in Apply.
 */
#include "app/shell/InstrumentSettingsValues.h"

#include <algorithm>

#include "doctables/CCustomInstrumentNames.h"
#include "doctables/InstrumentNames.h"

namespace corv {

namespace {

constexpr int kLastPortData = 254;
constexpr int kSchemesPerTab = 6;

}  // namespace

CInstrumentSettingsValues::CInstrumentSettingsValues(std::vector<TPortBanks> ports) : m_ports(std::move(ports)) {
    Show();
}

std::vector<std::pair<std::string, int>> CInstrumentSettingsValues::PortItems() const {
    std::vector<std::pair<std::string, int>> items;
    if (m_ports.size() > 1)
        items.emplace_back("All devices", kAllDevices);
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        // Ports past "Z" go on with two letters rather than with signs.
        std::string label;
        // The last letter comes out first, counting from 1 in base 26 without a zero: i = 25 gives
        // n = 26 and "Z"; i = 26 gives n = 27, an 'A', then n = 1 and another 'A', so "AA".
        for (std::size_t n = i + 1; n > 0; n = (n - 1) / 26)
            label.insert(label.begin(), static_cast<char>('A' + (n - 1) % 26));
        items.emplace_back(label, static_cast<int>(i));
    }
    return items;
}

void CInstrumentSettingsValues::ChoosePort(int data) {
    m_port = data < 0 || data > kLastPortData || data >= static_cast<int>(m_ports.size()) ? kAllDevices : data;
    m_bank = kAllBanks;
    Show();
}

void CInstrumentSettingsValues::SetAllBanks(bool all) {
    m_bank = all || !BankControlsEnabled() ? kAllBanks : 0;
    Show();
}

void CInstrumentSettingsValues::StepBank(bool up) {
    if (!BankControlsEnabled())
        return;
    // All banks is -1 and counts as bank 0 here, so stepping up from it gives bank 1 and stepping
    // down gives bank 0.
    const int bank = std::max(m_bank, 0);
    m_bank = up ? std::min(bank + 1, kMaxBank) : std::max(bank - 1, 0);
    Show();
}

void CInstrumentSettingsValues::SetBank(int bank) {
    if (!BankControlsEnabled())
        return;
    m_bank = std::clamp(bank, 0, kMaxBank);
    Show();
}

bool CInstrumentSettingsValues::IsBankText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int CInstrumentSettingsValues::BankOfText(std::string_view text) {
    long long bank = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Capping at each digit keeps a long text from overflowing: "20000" reaches 2000, then
        // 20000 becomes 16383, and further digits leave it there.
        bank = std::min<long long>(bank * 10 + (c - '0'), kMaxBank);
    }
    return static_cast<int>(bank);
}

void CInstrumentSettingsValues::Show() {
    if (m_port == kAllDevices)
        m_bank = kAllBanks;
    const int port = m_port == kAllDevices ? 0 : m_port;
    if (port >= static_cast<int>(m_ports.size()))
        return;
    const TPortBanks& banks = m_ports[static_cast<std::size_t>(port)];
    const std::size_t bank = static_cast<std::size_t>(std::max(m_bank, 0));
    // A bank past the end of the list leaves m_shown alone, so the last values serve as the start
    // for a new bank.
    if (banks.size() > bank)
        m_shown = banks[bank];
}

void CInstrumentSettingsValues::StoreInto(TPortBanks& banks, const TInstrumentBank& values) const {
    if (m_bank == kAllBanks) {
        for (TInstrumentBank& bank : banks)
            bank = values;
        return;
    }
    const std::size_t bank = static_cast<std::size_t>(m_bank);
    // Storing bank 5 into a list of 2 grows it to 6; banks 2 to 4 get the default values.
    if (banks.size() <= bank)
        banks.resize(bank + 1);
    banks[bank] = values;
}

void CInstrumentSettingsValues::Store(const TInstrumentBank& values) {
    // Show has set m_bank to all banks whenever no single port is chosen, so this overwrites the
    // banks that exist; an empty list stays empty.
    if (m_port == kAllDevices) {
        for (TPortBanks& banks : m_ports)
            StoreInto(banks, values);
    } else if (m_port < static_cast<int>(m_ports.size())) {
        StoreInto(m_ports[static_cast<std::size_t>(m_port)], values);
    }
    m_shown = values;
}

CCustomNamesValues::CCustomNamesValues(const CCustomInstrumentNames& custom) {
    for (int i = 0; i < kRows; ++i) {
        m_names[kInstrumentTab][static_cast<std::size_t>(i)] = GetInstrumentName(i, kSchemeCustomInstruments, &custom);
        m_names[kDrumTab][static_cast<std::size_t>(i)] = GetInstrumentOrDrumName(i, kSchemeCustomDrums, &custom);
    }
}

std::string CCustomNamesValues::RowText(int tab, int row) const {
    return std::to_string(row + 1) + "\t" + Name(tab, row);
}

// A tab other than kDrumTab counts as the instrument tab. A row outside 0..127 makes at() throw, a
// negative one too, since the cast turns it into a huge index.
const std::string& CCustomNamesValues::Name(int tab, int row) const {
    return m_names.at(tab == kDrumTab ? 1 : 0).at(static_cast<std::size_t>(row));
}

void CCustomNamesValues::SetName(int tab, int row, std::string name) {
    m_names.at(tab == kDrumTab ? 1 : 0).at(static_cast<std::size_t>(row)) = std::move(name);
}

void CCustomNamesValues::Clear(int tab, int row) {
    if (row >= 0 && row < kRows)
        SetName(tab, row, {});
}

void CCustomNamesValues::ClearAll(int tab) {
    for (std::string& name : m_names.at(tab == kDrumTab ? 1 : 0))
        name.clear();
}

std::vector<std::string> CCustomNamesValues::SchemeNames(int tab) {
    std::vector<std::string> names;
    const int first = tab == kDrumTab ? kSchemeNoDrums : kSchemeGeneralMidi;
    // Relies on a tab's six scheme numbers being consecutive; the position in this list is the
    // index TakeNamesFrom adds to the same first scheme.
    for (int i = 0; i < kSchemesPerTab; ++i)
        names.push_back(GetNamingSchemeName(first + i));
    return names;
}

void CCustomNamesValues::TakeNamesFrom(int tab, int index, const CCustomInstrumentNames& custom) {
    if (index < 0 || index >= kSchemesPerTab)
        return;
    for (int i = 0; i < kRows; ++i)
        SetName(tab, i,
                tab == kDrumTab ? GetInstrumentOrDrumName(i, kSchemeNoDrums + index, &custom)
                                : GetInstrumentName(i, kSchemeGeneralMidi + index, &custom));
}

void CCustomNamesValues::Apply(CCustomInstrumentNames& custom) const {
    for (int i = 0; i < kRows; ++i) {
        custom.SetCustomInstrumentName(i, Name(kInstrumentTab, i));
        custom.SetCustomDrumName(i, Name(kDrumTab, i));
    }
}

std::string CustomNamesSaveError(const std::filesystem::path& path) {
    return "Cannot save instrument names to file:\n" + path.string();
}

std::string CustomNamesLoadError(const std::filesystem::path& path) {
    return "Cannot load instrument names from file:\n" + path.string();
}

std::filesystem::path ProposedCustomNamesPath(const std::filesystem::path& folder, const std::string& remembered) {
    // filename() drops the remembered folder: "old/Band.CIF" with the folder "data" becomes
    // "data/Band.CIF".
    const std::filesystem::path name = std::filesystem::path(remembered).filename();
    return folder / (name.empty() ? std::filesystem::path("Custom.CIF") : name);
}

}  // namespace corv
