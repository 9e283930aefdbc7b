#pragma once
// The windows of opening a PDF as page images: the question whether to reuse the pages converted earlier, and
// the notice shown while the pages are rendered, with the pages done so far and Cancel.

#include <memory>

#include "imaging/IPdfConversionDialogs.h"

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace corv {

class IDialogScript;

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
    QDialog* Notice() const { return m_notice.get(); }
    int PagesShown() const { return m_pagesShown; }
    // Cancel, as the notice's button does.
    void Cancel() { m_cancelled = true; }

private:
    QWidget* m_parent;
    IDialogScript* m_script;
    std::unique_ptr<QDialog> m_notice;
    QProgressBar* m_progress = nullptr;
    int m_pagesShown = -1;
    bool m_cancelled = false;
};

}  // namespace corv
