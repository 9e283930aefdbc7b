#pragma once
// The Scan dialog: a prescan of the whole bed at 100 dpi shown as a thumbnail (deskewed on request, with the
// printed area framed), a crop rectangle drawn with the mouse, resolution and brightness, and runs of final
// scans whose pages the caller takes over when the dialog ends with 1. Scans run off the UI thread; Cancel
// stops a scan under way.

#include "imaging/CScanRun.h"
#include "imaging/CScanSession.h"
#include "imaging/PageThumbnail.h"

#include <QDialog>

#include <functional>
#include <future>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace corv {

class CPreviewWnd;
class IPropertiesOwner;

class CScanDlg : public QDialog {
public:
    CScanDlg(IPropertiesOwner& properties, QWidget* parent = nullptr);
    ~CScanDlg() override;

    // Source options added to every scan (the document feeder, a test picture).
    void SetSourcePreparation(std::function<void(CScanRequest&)> prepare) { m_prepare = std::move(prepare); }
    // Pages a run asks for (1 at the start).
    void SetPages(int pages) { m_pagesRequested = pages; }

    void Prescan();
    void FinalScan();
    void ResetToDefault();
    // Stops the scan under way, or leaves the dialog.
    void CancelOrLeave();

    // The frame of the next final scan in inches: the whole bed, or the crop rectangle drawn on the prescan.
    CScanFrame FinalFrame() const;
    // The crop rectangle in thumbnail pixels of the preview (all 0: none).
    const CEdgeRect& CropRect() const { return m_crop; }
    bool HasPrescan() const { return m_prescan != nullptr; }
    int ProposedResolution() const { return m_proposed; }
    int Resolution() const { return m_resolution; }
    std::string StatusText() const;
    CPreviewWnd* Preview() const { return m_preview; }
    // The pages of the finished run, handed over once.
    std::vector<std::unique_ptr<RasterImage>> TakePages() { return std::move(m_pages); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class CQuestions;

    // Runs `work` on a worker thread while the dialog stays responsive; its result.
    int RunOffUiThread(const std::function<int()>& work);
    // Runs `request` on the UI thread for a worker and waits for its result.
    int CallOnUiThread(const std::function<int()>& request);
    void SetStatus(const std::string& text);
    void EnableButtons(bool on);
    void ShowResolution();
    void ShowPrescan();
    void SaveSettings();
    void UpdateCursor(int edges);
    QPoint ThumbnailPoint(const QPoint& windowPoint) const;
    CScanRequest PrescanRequest() const;

    IPropertiesOwner& m_properties;
    std::function<void(CScanRequest&)> m_prepare;
    CScanSession m_session;
    CScanRun m_run;
    std::vector<std::unique_ptr<RasterImage>> m_pages;
    std::unique_ptr<RasterImage> m_prescan;   // recognition form
    std::unique_ptr<RasterImage> m_deskewed;  // the prescan turned by its skew
    double m_skew = 0;
    int m_proposed = 0;
    int m_resolution = 350;
    int m_userResolution = 350;
    int m_brightness = -25;
    int m_pagesRequested = 1;
    bool m_multiPage = true;
    bool m_busy = false;
    bool m_shown = false;
    CEdgeRect m_crop;
    int m_grabbedEdges = 0;

    CPreviewWnd* m_preview;
    QLabel* m_status;
    QLabel* m_resolutionText;
    QLabel* m_brightnessText;
    QScrollBar* m_resolutionBar;
    QScrollBar* m_brightnessBar;
    QCheckBox* m_useProposed;
    QCheckBox* m_cropping;
    QCheckBox* m_autoPreview;
    QCheckBox* m_deskew;
    QCheckBox* m_invert;
    QPushButton* m_previewButton;
    QPushButton* m_finalButton;
    QPushButton* m_resetButton;
    QPushButton* m_selectButton;
    QPushButton* m_cancelButton;
};

}  // namespace corv
