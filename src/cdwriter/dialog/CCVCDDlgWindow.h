#pragma once
// The CD writer's window: the track list with its buttons, the drive and disc panel, the burn buttons and the
// status line. What it shows comes from CCVCDDlg, the dialog's window-free logic; its buttons call
// that one's handlers.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "cdwriter/CCVCDDlg.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace corv::cdwriter {

class CMyListCtrl;

class CCVCDDlgWindow : public QDialog, private ICdWriterUi {
public:
    // `paths`: files to add when the window opens (null or ending with a null entry).
    CCVCDDlgWindow(QWidget* parent, CCVCDApp& app, std::unique_ptr<IBurnBackEnd> backEnd, const char* const* paths,
                   TExportMidi exportMidi, const std::string& rendererFile, const std::string& soundFont);
    ~CCVCDDlgWindow() override;

    CCVCDDlg& Session() { return *m_session; }

    void OnAddFiles();
    void OnAddFolder();
    void OnProperties();
    void OnSpeed();
    void reject() override;

private:
    // ICdWriterUi
    void ErrorBox(const std::string& text) override;
    void WarningBox(const std::string& text) override;
    bool QuestionBox(const std::string& text) override;
    SMessageAnswer MessageDialog(const std::string& text, bool question, bool withCheckBox) override;
    std::optional<std::string> AskWaveFileName(const std::string& suggested) override;
    std::vector<std::string> AskOpenFiles(const std::string& folder) override;
    std::optional<std::string> AskFolder(const std::string& title, const std::string& folder) override;
    void ShowProperties(const CCVCDTrackItem& item) override;
    std::optional<int> AskSpeed(int speed) override;
    bool PumpMessages() override;
    void Refresh() override;

    QAbstractButton* Button(int id, const QString& text, const char* name);
    void SetListColumns();
    void ReadControls();
    void ReadSelection();
    void FillRows();
    void OnTimer();

    std::unique_ptr<CCVCDDlg> m_session;
    std::vector<std::string> m_paths;
    std::map<int, QWidget*> m_controls;
    CMyListCtrl* m_list = nullptr;
    QComboBox* m_drive = nullptr;
    QComboBox* m_method = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QCheckBox* m_testOnly = nullptr;
    QCheckBox* m_burnProof = nullptr;
    QCheckBox* m_quickErase = nullptr;
    QLabel *m_driveType = nullptr, *m_readSpeed = nullptr, *m_bufferSize = nullptr, *m_discType = nullptr,
           *m_discStatus = nullptr, *m_usedSpace = nullptr, *m_estimated = nullptr, *m_status = nullptr,
           *m_percent = nullptr, *m_speed = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer* m_poll = nullptr;
    QTimer* m_scan = nullptr;
    bool m_filling = false;
    int m_shownRows = -1;
};

}  // namespace corv::cdwriter
