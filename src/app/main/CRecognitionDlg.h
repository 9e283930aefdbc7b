#pragma once
// The Begin Recognition dialog: the user assembles the page images to recognise (adds files, reorders and removes
// pages, previews one, saves them all into one multi-page TIFF file) and sets the recognition options. On
// "&Begin Recognition" the caller's list receives the head item and the pages in list order. The page list and
// the options are CRecognitionPageList's; this class shows them.

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/RecognitionPageList.h"
#include "app/ui/CDialog.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabBar;
class QWidget;

namespace corv {

class CPreviewWnd;
class IPropertiesOwner;

// What the dialog needs of the program.
class IRecognitionDlgHost {
public:
    virtual ~IRecognitionDlgHost() = default;
    virtual IPropertiesOwner& RecognitionSettings() = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption, EMessageIcon icon) = 0;
    // The image files chosen in an open-file dialog starting in `folder`; none for Cancel.
    virtual std::vector<std::string> AskImageFiles(const std::string& folder) = 0;
    // The path chosen in the pages' save-file dialog; `filterIndex` (1 uncompressed, 2 Group 4) in and out.
    virtual std::optional<std::string> AskPagesSaveName(int& filterIndex) = 0;
    virtual void AddToRecentFiles(const std::string& path) = 0;
};

class CRecognitionDlg : public CDialog {
public:
    static constexpr int kOptionsTab = 1;
    static constexpr int kPreviewTab = 0;

    CRecognitionDlg(IRecognitionDlgHost& host, QWidget* parent = nullptr);

    // The list OK fills; set before the dialog runs.
    void SetResultList(CRecogList* result) { m_result = result; }
    int DoModal() override;
    void OnInitDialog();
    void accept() override;
    void reject() override;
    void OnOK() { accept(); }
    void OnCancel() { reject(); }

    // Adds the pages of one image file as rows; answers the rows added (0, after a message, when it cannot be
    // read).
    int AddImageFile(const std::string& path);
    void UpdateButtons();
    // true: the controls into the settings; false: the settings into the controls.
    void ExchangeOptions(bool store);
    void OnAddFiles();
    void OnRemoveFiles();
    void OnMoveUp();
    void OnMoveDown();
    void OnSaveAs();
    // Shows the options (true) or the preview (false).
    void ShowOptionsPage(bool options);

    // The rows' labels as the list shows them, and the selected rows.
    std::vector<std::string> RowLabels() const;
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);
    const CRecognitionPageList& Pages() const { return m_pages; }
    QPushButton* BeginButton() const { return m_begin; }
    QCheckBox* TupletsBox() const { return m_tuplets; }
    QCheckBox* LimitToTripletsBox() const { return m_limitTriplets; }
    const CPreviewWnd* Preview() const { return m_preview; }
    QTabBar* Tabs() const { return m_tabs; }
    const TRecognitionOptions& ShownOptions() const { return m_options; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowRows(const std::vector<int>& selection);
    void OnSelectionChanged();
    void PreviewRow(int row);

    IRecognitionDlgHost& m_host;
    CRecogList* m_result = nullptr;
    CRecognitionPageList m_pages;
    TRecognitionOptions m_options;

    QListWidget* m_list;
    CPreviewWnd* m_preview;
    QWidget* m_optionsPage;
    QTabBar* m_tabs;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_saveAs;
    QPushButton* m_begin;
    QCheckBox* m_tuplets;
    QCheckBox* m_limitTriplets;
    QCheckBox* m_pedals;
    QCheckBox* m_bowings;
    QCheckBox* m_heavyBeams;
    QCheckBox* m_hymnalFonts;
    QCheckBox* m_ossias;
    QComboBox* m_joinVoices;
    QComboBox* m_partLinking;
    QComboBox* m_fretboard;
};

}  // namespace corv
