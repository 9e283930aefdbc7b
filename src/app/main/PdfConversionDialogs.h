#pragma once
// The windows of opening a PDF as page images: the question whether to reuse the pages converted earlier, and
// the notice shown while the pages are rendered, with the pages done so far and Cancel.

#include <memory>

#include <QDialog>

#include "imaging/IPdfConversionDialogs.h"

class QProgressBar;
class QRadioButton;
class QWidget;

namespace corv {

class IDialogScript;

// "PDF to Tiff conversion": which PDF is converted into which TIFF, the pages done so far, and Cancel.
class CPDFtoTIFFDlg : public QDialog {
public:
    CPDFtoTIFFDlg(const std::filesystem::path& pdf, const std::filesystem::path& tiff, QWidget* parent = nullptr);
    void ShowPages(int done, int count);
    bool IsCancelled() const { return m_cancelled; }
    void Cancel() { m_cancelled = true; }

private:
    QProgressBar* m_progress;
    bool m_cancelled = false;
};

// "File already exists": convert the PDF again (choice 0) or use the TIFF converted earlier (choice 1).
class CPdfToTiffFileExistDlg : public QDialog {
public:
    explicit CPdfToTiffFileExistDlg(const std::filesystem::path& tiff, QWidget* parent = nullptr);
    int Choice() const;

private:
    QRadioButton* m_reuse;
};

class CPdfConversionDialogs : public IPdfConversionDialogs {
public:
    // `script` (may be null) answers the reuse question instead of the user: convert again.
    explicit CPdfConversionDialogs(QWidget* parent, IDialogScript* script = nullptr);
    ~CPdfConversionDialogs() override;

    ExistingTiffChoice AskExistingTiff(const std::filesystem::path& tiff) override;
    void ShowProgress(const std::filesystem::path& pdf, const std::filesystem::path& tiff) override;
    bool ReportPages(int done, int count) override;
    void HideProgress() override;

    // The notice while it is shown (null otherwise), and what it last showed.
    CPDFtoTIFFDlg* Notice() const { return m_notice.get(); }
    int PagesShown() const { return m_pagesShown; }

private:
    QWidget* m_parent;
    IDialogScript* m_script;
    std::unique_ptr<CPDFtoTIFFDlg> m_notice;
    int m_pagesShown = -1;
};

}  // namespace corv
