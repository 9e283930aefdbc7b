#pragma once
// "INSTRUMENT SETTINGS": for each MIDI output port and bank, how programs and drum keys are named and which
// channels play drums; also saves and loads the custom names to and from ".CIF" files and opens the custom names
// dialog. It edits the device manager's copy of the output ports and writes the shown values back into them on
// OK. The rules live in CInstrumentSettingsValues.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/InstrumentSettingsValues.h"
#include "app/ui/CDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace corv {

class CCustomInstrumentNames;
class CInstrumentSettingsDialogCustom;
class CMidiDeviceRecord;
class CNumberEditCheck;

struct TInstrumentSettingsServices {
    // The program's custom names, which Save writes, Load and the custom names dialog change.
    CCustomInstrumentNames* customNames = nullptr;
    // Where the ".CIF" file dialogs start, and the file last saved or loaded (its name is proposed).
    std::filesystem::path customNamesFolder;
    std::string rememberedFile;
    // Asks for a ".CIF" file to save (true) or open; nothing for Cancel. Without it a file dialog asks.
    std::function<std::optional<std::string>(bool save, const std::string& proposed)> chooseFile;
    // Shows an error; without it a message box does.
    std::function<void(const std::string& text)> showError;
    // Runs the custom names dialog; 1 for OK. Without it the dialog runs modal.
    std::function<int(CInstrumentSettingsDialogCustom& dialog)> runCustom;
    // A ".CIF" file saved or loaded: the program remembers it for the next start.
    std::function<void(const std::string& path)> rememberFile;
};

class CInstrumentSettingsDialog : public CDialog {
public:
    CInstrumentSettingsDialog(std::vector<CMidiDeviceRecord>& ports, TInstrumentSettingsServices services,
                              QWidget* parent = nullptr);

    // Fills the port list and the scheme lists and shows the chosen port and bank.
    void OnInitDialog();
    // The shown values go into the ports as the chosen port and bank say; closes with OK.
    void OnOK();
    void accept() override { OnOK(); }

    void OnSaveCustomNames();
    void OnLoadCustomNames();
    void OnEditCustomNames();

    const CInstrumentSettingsValues& Values() const { return m_values; }
    QComboBox* PortCombo() const { return m_port; }
    QLineEdit* BankEdit() const { return m_bankEdit; }
    QScrollBar* BankSpin() const { return m_bankSpin; }
    QCheckBox* AllBanksBox() const { return m_allBanks; }
    QComboBox* SchemeCombo() const { return m_scheme; }
    QComboBox* DrumSchemeCombo() const { return m_drumScheme; }
    // Channel 0..15: the instruments (false) or the drums (true) button of its pair.
    QRadioButton* ChannelButton(int channel, bool drums) const;
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* LoadButton() const { return m_load; }
    QPushButton* EditButton() const { return m_edit; }
    const CNumberEditCheck& BankCheck() const { return *m_bankCheck; }

protected:
    void DoDataExchange(CDataExchange& /*exchange*/) override {}

private:
    void Show();
    std::optional<std::string> ChooseFile(bool save);
    void ShowError(const std::string& text);

    std::vector<CMidiDeviceRecord>& m_ports;
    TInstrumentSettingsServices m_services;
    CInstrumentSettingsValues m_values;
    QComboBox* m_port;
    QLabel* m_bankLabel;
    QLineEdit* m_bankEdit;
    QScrollBar* m_bankSpin;
    QCheckBox* m_allBanks;
    QComboBox* m_scheme;
    QComboBox* m_drumScheme;
    std::array<std::array<QRadioButton*, 2>, CInstrumentSettingsValues::kChannelCount> m_channels{};
    QPushButton* m_save;
    QPushButton* m_load;
    QPushButton* m_edit;
    CNumberEditCheck* m_bankCheck;
    bool m_showing = false;
};

}  // namespace corv
