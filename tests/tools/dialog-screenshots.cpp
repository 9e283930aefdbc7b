// dialog-screenshots: draws the set-up windows on fixture data and writes one PNG each, for people to look at
// (run under xvfb-run or with QT_QPA_PLATFORM=offscreen).
// Usage: dialog-screenshots DATA_FOLDER OUTPUT_FOLDER   (DATA_FOLDER: the program's data, with SysTempl.dat)
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QPixmap>

#include "app/main/CDocumentPageSetupDlg.h"
#include "app/main/CInstrumentTemplatesDlg.h"
#include "app/main/CNewDocumentDialog.h"
#include "app/main/CPageTemplateSettingsDlg.h"
#include "app/shell/CDialogDocumentPageSetup.h"
#include "app/shell/CInstrumentTemplatesDialog.h"
#include "app/shell/CNewEmfDlg.h"
#include "platform/CDataFolders.h"

using namespace corv;

namespace {

bool Save(QWidget& window, const std::filesystem::path& path) {
    window.adjustSize();
    const bool saved = window.grab().save(QString::fromStdString(path.string()));
    std::printf("%s%s\n", path.string().c_str(), saved ? "" : ": not written");
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data(argv[1]);
    const std::filesystem::path out(argv[2]);
    std::filesystem::create_directories(out);
    const CDataFolders folders(out / "user", data);
    bool written = true;

    CSystemTemplateTable table;
    table.Load(data / CSystemTemplateTable::kFileName);
    CNewEmfDlg newDocument(table, nullptr, kPaperLetter, kPortrait);
    newDocument.DoModal([&](CNewEmfDlg& model) {
        CNewDocumentDialog window(model, [](CPageTemplateList&) { return 2; });
        window.UpdateData(false);
        written = Save(window, out / "new-document.png") && written;
        return 2;
    });

    CDialogDocumentPageSetup pages(out / "user" / "Pages" / "pages.cvp", false, kPaperLetter, kPortrait);
    pages.Set() = CPageTemplateList(kPaperLetter, kPortrait);
    pages.SetPartCount(2);
    pages.InitDialog();
    CDocumentPageSetupDlg pageWindow(pages, false);
    pageWindow.UpdateData(false);
    written = Save(pageWindow, out / "document-page-setup.png") && written;

    CPageTemplateSettings layout(false);
    layout.Layout().SetStandard(5);
    layout.InitDialog();
    CPageTemplateSettingsDlg layoutWindow(layout);
    layoutWindow.UpdateData(false);
    written = Save(layoutWindow, out / "page-layout.png") && written;

    CInstrumentTemplatesDialog instruments(folders);
    instruments.Table().LoadShippedFile(folders);
    instruments.InitDialog();
    CInstrumentTemplatesDlg instrumentWindow(instruments);
    instrumentWindow.UpdateData(false);
    written = Save(instrumentWindow, out / "instrument-templates.png") && written;
    return written ? 0 : 1;
}
