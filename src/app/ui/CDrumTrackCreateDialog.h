#pragma once
// "Generate Automatic Drumtrack Pattern": a new drum style made from the percussion notes of some bars of a MIDI
// model (one track, or all merged by time) and saved as a ".cvd" file in the user's "Style" folder. Every failure
// keeps the dialog open with its values.

#include <functional>
#include <string>

#include "app/shell/DrumTrackDialogValues.h"
#include "app/ui/CDialog.h"
#include "doctables/CDrumData.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace corv {

class CDataFolders;
class CMidi;
class CMidiTrack;

struct TDrumTrackCreateServices {
    // An error box; without it a message box shows.
    std::function<void(const std::string& text)> showError;
    // A Yes/No question; true for Yes. Without it a message box asks.
    std::function<bool(const std::string& text)> askYesNo;
};

class CDrumTrackCreateDialog : public CDialog {
public:
    CDrumTrackCreateDialog(CMidi& midi, const CDataFolders& folders, TDrumTrackCreateServices services = {},
                           QWidget* parent = nullptr);

    // The presets, before OnInitDialog.
    void SetName(std::string name) { m_name = std::move(name); }
    void SetKind(int kind) { m_kind = kind; }
    void SetLength(int length) { m_range.length = length; }

    void OnInitDialog();
    // Keeps the beginning and length inside the chosen source's bars.
    void UpdateRanges();
    // "Generate >>>": builds and saves the style; the dialog closes only when it was written.
    void OnOK();
    void accept() override { OnOK(); }

    const std::string& Name() const { return m_name; }
    int Kind() const { return m_kind; }
    TDrumGenerateRange Range() const { return m_range; }
    // The track chosen; null for "All".
    CMidiTrack* ChosenTrack() const;
    const CDrumData& Style() const { return m_style; }

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QComboBox* StyleCombo() const { return m_styleCombo; }
    QComboBox* TrackCombo() const { return m_trackCombo; }
    QSpinBox* BeginningSpin() const { return m_beginning; }
    QSpinBox* LengthSpin() const { return m_length; }

protected:
    void DoDataExchange(CDataExchange& /*exchange*/) override {}

private:
    void ReadControls();
    void ShowError(const std::string& text);
    bool AskYesNo(const std::string& text);

    CMidi& m_midi;
    const CDataFolders& m_folders;
    TDrumTrackCreateServices m_services;
    std::string m_name;
    int m_kind = 0;
    TDrumGenerateRange m_range;
    CDrumData m_style;
    bool m_initialised = false;
    QLineEdit* m_nameEdit;
    QComboBox* m_styleCombo;
    QComboBox* m_trackCombo;
    QSpinBox* m_beginning;
    QSpinBox* m_length;
};

}  // namespace corv
