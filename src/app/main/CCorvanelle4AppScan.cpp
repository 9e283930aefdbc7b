// File > Scan Music: the choice of scanner and of the scan dialog, the scan itself through the program's dialog or
// through the scanner's own acquisition, and what becomes of the scanned pages: a TIFF file (recognised when the
// user asks), the image editor, or nothing.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/CScanDlg.h"
#include "app/main/ScanDialogs.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ScannedPages.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/IDialogScript.h"
#include "base/StringTable.h"
#include "imaging/CGear.h"
#include "imaging/CScanDriver.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterThreshold.h"
#include "imaging/StaffSkew.h"
#include "settings/FolderPaths.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace corv {

namespace {

// The scan flags' bit of value 8: scan through the scanner's own acquisition. The bit of value 0x100 is the scan
// dialog's multi-page mode, which must not change with the choice of interface.
constexpr std::uint32_t kUseScannerInterface = 0x8;
constexpr std::int32_t kSettingImageFolder = 0x10c;

std::string Text(int id) {
    return std::string(GetString(id));
}

}  // namespace

void CCorvanelle4App::SetUpScanCommands() {
    const auto scanner = [this](CCmdUI& state) {
        state.Enable((m_requestFlags & RequestFlags::kScanningAvailable) != 0);
    };
    m_appCommands.On(
        kCmdScan, [this] { OnScan(); }, scanner);
    m_appCommands.On(
        kCmdSelectScanner, [this] { SelectScanner(*this, m_mainFrame.get()); }, scanner);
    const auto useInterface = [this](bool scanners) {
        const std::uint32_t flags = GetSettingDword(kSettingScanFlags);
        SetSettingDword(kSettingScanFlags, scanners ? flags | kUseScannerInterface : flags & ~kUseScannerInterface);
    };
    const auto usesInterface = [this] { return (GetSettingDword(kSettingScanFlags) & kUseScannerInterface) != 0; };
    m_appCommands.On(
        kCmdScanOwnInterface, [useInterface] { useInterface(false); },
        [usesInterface](CCmdUI& state) { state.SetRadio(!usesInterface()); });
    m_appCommands.On(
        kCmdScanScannerInterface, [useInterface] { useInterface(true); },
        [usesInterface](CCmdUI& state) { state.SetRadio(usesInterface()); });
}

void CCorvanelle4App::OnScan() {
    if (GetSettingBool(kSettingSelectBeforeScan)) {
        SelectScanner(*this, m_mainFrame.get());
        SetSettingBool(kSettingSelectBeforeScan, false);
    }
    if (GetSettingDword(kSettingScanFlags) & kUseScannerInterface) {
        ScanWithScannerInterface();
        return;
    }
    TScannedPages pages;
    {
        CScanDlg dialog(*this, m_mainFrame.get());
        if (m_scanPreparation)
            dialog.SetSourcePreparation(m_scanPreparation);
        if (dialog.exec() != 1) {
            // A following Recognize does not offer the previous scan.
            m_lastScannedFile.clear();
            return;
        }
        pages = dialog.TakePages();
    }
    // The choice is asked again while the pages are still there (a cancelled save, no image editor): they are
    // never lost without the user's Cancel.
    while (!pages.empty()) {
        CPostScanDlg post(false, m_mainFrame.get());
        const int choice = post.exec();
        if (choice == CPostScanDlg::kRecognize)
            SaveScannedPages(pages, true);
        else if (choice == CPostScanDlg::kOpenInEditor)
            OpenScannedPagesInEditor(pages);
        else
            DiscardScannedPages(pages);
    }
}

void CCorvanelle4App::ScanWithScannerInterface() {
    TScannedPages pages;
    CScanSession session;
    const bool gray = GetSettingInt(kSettingScanBits) != 1;
    for (;;) {
        CScanRequest request;
        if (m_scanPreparation)
            m_scanPreparation(request);
        std::unique_ptr<RasterImage> page;
        if (AcquireScan(session, request, true, gray, page) != 0 || !page) {
            DiscardScannedPages(pages);
            if (!session.WasScanCancelled())
                m_boxes.Show("Scanner not ready.", Text(kStrAppTitle), EMessageIcon::Information);
            return;
        }
        // The resolution that gives 23 pixels between staff lines, measured on a bilevel copy.
        int advice = 0;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            RasterImage copy;
            if (CopyImage(copy, *page) == kRasterOk &&
                (GetBitsPerPixel(copy) <= 1 || BinarizeInPlace(copy, ComputeAutoThreshold(*page)) == kRasterOk)) {
                const int dpi = GetResolutionDpi(page.get()).second;
                int spacing = 0;
                EstimateStaffSpacing(copy, true, spacing, dpi);
                advice = AdviseScanResolution(dpi, spacing);
            }
            QApplication::restoreOverrideCursor();
        }
        if (advice != 0) {
            const std::string text = "This music should be scanned at " + std::to_string(advice) +
                                     " dpi.\nPush RESET to return to your scanner's control window to update "
                                     "resolution (dpi).\nPush IGNORE to continue and keep current resolution.";
            bool reset = false;
            if (m_script) {
                reset = m_script->MessageBox(text, "Improper Resolution", 0) == kIdRetry;
            } else {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Improper Resolution"),
                                QString::fromStdString(text), QMessageBox::NoButton, m_mainFrame.get());
                QPushButton* resetButton = box.addButton(QStringLiteral("Reset"), QMessageBox::AcceptRole);
                box.addButton(QStringLiteral("Ignore"), QMessageBox::RejectRole);
                box.exec();
                reset = box.clickedButton() == resetButton;
            }
            if (reset)
                continue;  // the page goes, the scanner's window opens again
        }
        // Held as the scan dialog holds its pages (a gray page with every value turned over, a bilevel page in
        // recognition form), the form the save and the image editor take scanned pages in.
        if (GetImageType(*page) == IMG_GRAY8)
            Invert(*page);
        pages.push_back(std::move(page));
        // The choice is asked again while the pages are still there (a cancelled or failed save, no image
        // editor, a next page when the list is full): they go only with the user's Cancel.
        bool scanNext = false;
        while (!pages.empty() && !scanNext) {
            CPostScanUIDlg post(m_mainFrame.get());
            const int choice = post.exec();
            if (choice == CPostScanDlg::kScanNext)
                scanNext = static_cast<int>(pages.size()) < kMaxScannedPages;
            else if (choice == CPostScanDlg::kRecognize)
                SaveScannedPages(pages, true);
            else if (choice == CPostScanDlg::kOpenInEditor)
                OpenScannedPagesInEditor(pages);
            else
                DiscardScannedPages(pages);
        }
        if (!scanNext)
            return;
    }
}

bool CCorvanelle4App::SaveScannedPages(TScannedPages& pages, bool recognize) {
    if (pages.empty())
        return false;
    int filter = kScanSaveGroup4Filter;
    const std::string folder = GetSettingString(kSettingImageFolder);
    std::optional<std::string> chosen;
    if (m_script) {
        chosen = m_script->SaveFileName(folder, filter);
    } else {
        const QStringList filters = {QStringLiteral("Tiff Uncompressed (*.tif)"),
                                     QStringLiteral("Tiff CCITT G4 (*.tif)")};
        QString selected = filters.value(filter - 1);
        const QString name = QFileDialog::getSaveFileName(m_mainFrame.get(), QString(), QString::fromStdString(folder),
                                                          filters.join(QStringLiteral(";;")), &selected);
        if (!name.isEmpty()) {
            chosen = name.toStdString();
            filter = static_cast<int>(filters.indexOf(selected)) + 1;
        }
    }
    if (!chosen || chosen->empty())
        return false;
    if (filter != kScanSaveUncompressedFilter)
        filter = kScanSaveGroup4Filter;
    SetSettingString(kSettingImageFolder, std::filesystem::path(*chosen).parent_path().string());
    const std::string path = ScannedPagesFileName(*chosen);
    std::string error;
    if (!SaveScannedPagesFile(pages, path, ScanSaveCode(filter), error)) {
        m_boxes.Show("The scanned pages could not be saved to " + path + ".\n" + error, Text(kStrAppTitle),
                     EMessageIcon::Stop);
        return false;
    }
    AddToRecentFiles(path);
    m_lastScannedFile = path;
    if (recognize) {
        m_scanToRecognize = path;
        OnFileNew(RequestFlags::kRecognize, 0);
        m_scanToRecognize.clear();
    }
    return true;
}

void CCorvanelle4App::DiscardScannedPages(TScannedPages& pages) {
    while (!pages.empty())
        pages.pop_back();
}

}  // namespace corv
