#pragma once
// "Midi devices": the inputs the program listens to and the outputs it plays on, each a list of several
// selections by device name, with "Refresh Midi Devices" and "Use Mod Wheel Controller for Velocity". The internal
// synthesizer, first in the output list, is used alone or not at all. OK writes the chosen names to the settings
// file ("Midi Devs") and leaves the masks for the caller; Cancel changes nothing.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;

namespace corv {

class ISettingsStore;

class CMidiDeviceDialog : public QDialog {
public:
    struct TDevices {
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;  // the internal synthesizer first
        std::uint32_t inputMask = 0;
        std::uint32_t outputMask = 1;
    };
    // Reads the devices and the masks in use (at start and on Refresh).
    using TReadDevices = std::function<TDevices()>;

    CMidiDeviceDialog(ISettingsStore& store, TReadDevices readDevices, QWidget* parent = nullptr);

    void SetModWheelForVelocity(bool on);
    bool IsModWheelForVelocity() const;
    const TDevices& Devices() const { return m_devices; }
    std::uint32_t InputMask() const { return m_devices.inputMask; }
    std::uint32_t OutputMask() const { return m_devices.outputMask; }
    QListWidget& InputList() const { return *m_inputList; }
    QListWidget& OutputList() const { return *m_outputList; }

    // Reads the devices again and fills both lists.
    void Refresh();
    void accept() override;

private:
    void Fill();
    void OnOutputSelectionChanged();

    ISettingsStore& m_store;
    TReadDevices m_read;
    TDevices m_devices;
    QListWidget* m_inputList;
    QListWidget* m_outputList;
    QCheckBox* m_modWheel;
    bool m_filling = false;
};

}  // namespace corv
