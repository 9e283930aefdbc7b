#pragma once
// "VST Playback Setup": the plug-in list of the software-instrument player (the first entry is the instrument,
// the others effects in chain order), its buttons, and "Use Mod Wheel Controller for Velocity". The list's logic
// is CNativePlaybackSetupModel's; the dialog shows it, asks for plug-in files, and shows and hides the open
// player's editor and parameter windows. While it exists, the player refreshes its buttons when one of those
// windows is closed.

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "playback/CNativePlaybackSetupModel.h"
#include "playback/VstWindows.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace corv {

class CNativePlaybackSetupDialog : public QDialog, public CVstWndListener {
public:
    enum EControl {
        kList = 2101,
        kAdd = 2012,
        kChange = 2016,
        kMoveUp = 2017,
        kMoveDown = 2018,
        kRemove = 3,
        kApply = 20900,
        kEditor = 2019,
        kParameters = 2024,
        kModWheel = 2124,
        kDefaultPlugins = 2182,
        kOk = 1,
        kCancel = 2,
    };

    struct TServices {
        // The stored plug-in list and where Apply stores it.
        std::function<std::string()> readList;
        std::function<void(const std::string&)> storeList;
        // The plug-in file the user picks (nothing for Cancel).
        std::function<std::optional<std::string>()> choosePlugin;
    };

    explicit CNativePlaybackSetupDialog(TServices services, QWidget* parent = nullptr);
    ~CNativePlaybackSetupDialog() override;

    // The check box's value, 1 when checked.
    void SetOption(int option);
    int Option() const;

    QPushButton& Button(EControl control) const { return *m_buttons.at(control); }
    QListWidget& List() const { return *m_list; }
    const CNativePlaybackSetupModel& Model() const { return m_model; }

    // A window of the player was closed: the buttons and captions follow.
    void OnVstWindowClosed() override { RefreshButtons(); }
    void RefreshButtons();

    void accept() override;

private:
    void Press(EControl control);
    void FillList();

    TServices m_services;
    CNativePlaybackSetupModel m_model;
    QListWidget* m_list = nullptr;
    QCheckBox* m_modWheel = nullptr;
    std::map<int, QPushButton*> m_buttons;
};

}  // namespace corv
