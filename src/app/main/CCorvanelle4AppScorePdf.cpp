// File > Save as PDF of a score window. Without a PDF driver chosen, "PDF driver configuration..." asks for one
// first. The driver "Other" prints to the print server's queue of the chosen name; every other driver is the
// program's own PDF writer, which asks for the file's name and writes the whole file beside it before it takes
// the name, so a failed save never costs the user a PDF they had. The pages print as File > Print prints them.

#include "app/main/CCorvanelle4App.h"

#include "app/main/CConfigPDFExportDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/PdfPrinting.h"
#include "app/main/ScoreViewCommands.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/PdfPrinters.h"
#include "app/shell/ShellStrings.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CMessageBoxes.h"
#include "app/ui/IDialogScript.h"
#include "base/StringTable.h"
#include "layout/CScorePage.h"
#include "model/CScore.h"
#include "view/CCorvanelle4View.h"

#include <QFileDialog>
#include <QMdiArea>

#include <filesystem>

namespace corv {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kPrefPdfDriver = 0x2090;
constexpr int kPdfDriverOther = 4;
constexpr int kStrNoPdfPrinter = 61490;
constexpr int kStrFileSaveFailed = 24680;  // "Warning: File save failed\n"
// The preferences page of the PDF settings.
constexpr int kPreferencesPagePdf = 50049;

}  // namespace

std::string ProposedPdfName(const std::string& path, const std::string& title) {
    fs::path name = path.empty() ? fs::path(title.empty() ? std::string("Untitled") : title) : fs::path(path);
    const std::string file = name.filename().string();
    const auto dot = file.rfind('.');
    name.replace_filename((dot == std::string::npos || dot == 0 ? file : file.substr(0, dot)) + ".pdf");
    return name.string();
}

void CCorvanelle4App::SetUpScorePdfCommand() {
    // Always enabled for a score: without a driver the command asks for one.
    m_documentCommands.On(
        kCmdSaveScoreAsPdf, [this] { SaveActiveScoreAsPdf(); },
        [this](CCmdUI& state) { state.Enable(ActiveDocument() != nullptr && ActiveDocument()->IsScoreDocument()); });
}

bool CCorvanelle4App::SaveActiveScoreAsPdf() {
    if (!m_mainFrame)
        return false;
    auto* frame = dynamic_cast<CDIZFrame*>(m_mainFrame->MdiArea()->activeSubWindow());
    if (frame == nullptr || frame->Splitter().PaneCount() == 0)
        return false;
    auto* view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
    if (view == nullptr)
        return false;
    CCorvanelle4Doc& document = view->GetDocument();
    CScore* score = document.GetScore();
    if (score == nullptr || score->GetPageCount() == 0)
        return false;

    DetectPdfPrinters();
    if (GetPrefInt(kPrefPdfDriver) == 0) {
        CConfigPDFExportDlg dialog(
            [this](int driver) {
                DetectPdfPrinters();
                if (m_pdfPrinters[static_cast<std::size_t>(driver)])
                    SetPrefInt(kPrefPdfDriver, driver);
                else
                    m_router.Route(kCmdInstallPdfDriverFirst + driver - 1);
            },
            [this] { OpenPreferencesPage(kPreferencesPagePdf); }, m_mainFrame.get());
        RunScoreDialog(dialog);
    }
    const EPdfOutput output = PdfOutputOf(GetPrefInt(kPrefPdfDriver));
    if (output == EPdfOutput::None)
        return false;

    const CScorePage* first = score->GetPageAt(0);
    SetPrinterOrientation(first->GetWidth() > first->GetHeight());
    const auto print = [view](CPagedDeviceContext& context) {
        const int resolution = context.Resolution();
        const bool printed =
            view->PrintPages(context.DeviceContext(), resolution, resolution, [&context] { return context.NewPage(); });
        return context.Finish() && printed;
    };
    if (output == EPdfOutput::Queue) {
        std::unique_ptr<CPagedDeviceContext> context = CreatePdfPrinterDC();
        if (context == nullptr || !print(*context)) {
            m_boxes.ShowId(kStrNoPdfPrinter, EMessageIcon::Exclamation);
            return false;
        }
        return true;
    }

    const std::string proposed = ProposedPdfName(document.GetPathName(), document.GetTitle());
    const std::optional<std::string> chosen = AskPdfFileName(proposed);
    if (!chosen)
        return false;
    std::string target = *chosen;
    if (fs::path(target).extension().empty())
        target += ".pdf";
    const bool written = ReplaceWhenComplete(target, [&](const std::string& path) {
        std::unique_ptr<CPagedDeviceContext> context = CreatePdfFileDC(path, *this);
        return context != nullptr && print(*context);
    });
    if (!written)
        m_boxes.Show(std::string(GetString(kStrFileSaveFailed)) + target, std::string(GetString(kStrAppTitle)),
                     EMessageIcon::Exclamation);
    return written;
}

std::optional<std::string> CCorvanelle4App::AskPdfFileName(const std::string& proposed) {
    std::optional<std::string> chosen;
    if (m_script) {
        int filter = 1;
        chosen = m_script->SaveFileName(proposed, filter);
    } else {
        const QString name = QFileDialog::getSaveFileName(
            m_mainFrame.get(), QString(), QString::fromStdString(proposed), QStringLiteral("PDF Files (*.pdf)"));
        if (!name.isEmpty())
            chosen = name.toStdString();
    }
    return chosen;
}

}  // namespace corv
