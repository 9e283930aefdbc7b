// File > Scan Music through the program, scanning from SANE's "pnm" backend (a corpus page as the scanner's
// paper) and its "test" backend: pages scanned one after another through the scanner's own acquisition are saved
// over an existing TIFF file and recognised; the program's own scan dialog cancelled forgets the last scan; a full
// run of feeder pages through that dialog opens in the image editor; a jam says the scanner is not ready.

#include "app/main/CCorvanelle4App.h"

#include "app/CommandOutput.h"
#include "app/main/CMainFrame.h"
#include "app/main/CScanDlg.h"
#include "app/main/PrivateHome.h"
#include "app/main/ScanDialogs.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CImageDoc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CImageView.h"
#include "app/ui/IDialogScript.h"
#include "imaging/CScanDriver.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterImageList.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include "app/main/ModalDialogScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QVariant>

#include <stdlib.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

using test::ButtonOf;
using test::CMarkingScript;

class CScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 2;  // Cancel, Ignore, or go on with a page as it is
    }
    int CheckedMessageBox(const std::string& text, int&) override {
        messages.push_back(text);
        return 0;
    }
    std::optional<std::string> SaveFileName(const std::string&, int& filterIndex) override {
        filterIndex = 2;
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }

    std::vector<std::string> messages;
    std::optional<std::string> savePath;
};

using test::RunCommand;

class CCorvanelle4AppScanTest : public testing::Test {
protected:
    CCorvanelle4AppScanTest() {
        unsetenv("XDG_DOCUMENTS_DIR");
        // The private scanner configuration offers SANE's pnm and test backends.
        std::ofstream(folder / "sane" / "dll.conf") << "pnm\ntest\n";
    }
    ~CCorvanelle4AppScanTest() override { SetDefaultScanSource(""); }

    // A corpus page as the gray paper the pnm backend scans.
    fs::path PaperOf(const std::string& corpusPage) {
        std::unique_ptr<RasterImageList> pages =
            LoadImagePages(fs::path(CORV_TEST_DATA_DIR) / "corpus" / corpusPage, nullptr);
        EXPECT_TRUE(pages);
        const RasterImage& page = GetListImage(*pages, 0);
        const int width = GetImageWidth(page);
        const int height = GetImageHeight(page);
        const fs::path path = folder / "paper.pgm";
        std::ofstream file(path, std::ios::binary);
        file << "P5\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = GetImageRow(page, y);
            for (int x = 0; x < width; ++x)
                file.put((row[x >> 3] >> (7 - (x & 7)) & 1) ? '\0' : '\xff');  // a set bit is black
        }
        return path;
    }

    test::CTempFolder folder;
    CScript script;

private:
    test::CPrivateHome m_home{folder};
    test::CSavedEnvironment m_documents{"XDG_DOCUMENTS_DIR"};
};

void Press(QDialog& dialog, const char* button) {
    QAbstractButton* found = ButtonOf(dialog, button);
    ASSERT_TRUE(found) << button;
    found->click();
}

// Three pages through the scanner's own acquisition (the default interface), each followed by "Scan Next Page"
// until the last, saved over an existing TIFF file: the file holds the three pages, is the last scanned file and
// a recent file, and the new score document recognises it. Then the program's own scan dialog, cancelled,
// forgets that scan.
TEST_F(CCorvanelle4AppScanTest, PagesScannedOneByOneReplaceAnExistingTiffAndAreRecognised) {
    const fs::path paper = PaperOf("melody-300.tif");
    const fs::path old = folder / "Old.TIF";
    std::ofstream(old) << "an old file";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.RequestFlags() & RequestFlags::kScanningAvailable, 0u);
    SetDefaultScanSource("pnm:0");
    app.SetScanPreparation([paper](CScanRequest& request) { request.SetSourceOption("filename", paper.string()); });
    script.savePath = old.string();
    app.SetSettingBool(kSettingSelectBeforeScan, false);
    EXPECT_EQ(app.GetSettingDword(kSettingScanFlags) & 0x8, 0u) << "the program's own dialog by default";
    ASSERT_TRUE(app.Router().Route(kCmdScanScannerInterface));
    EXPECT_EQ(app.GetSettingDword(kSettingScanFlags), 406u | 0x8u) << "the other scan flags are kept";

    CMarkingScript answers({[](QDialog& post) { Press(post, "Scan &Next Page"); },
                            [](QDialog& post) { Press(post, "Scan &Next Page"); },
                            [](QDialog& post) { Press(post, "Save As and Begin Recognition"); }});
    ASSERT_TRUE(app.Router().Route(kCmdScan));
    EXPECT_EQ(answers.Done(), 3u);
    const std::string info = RunCommand("tiffinfo '" + old.string() + "' 2>&1");
    std::size_t directories = 0;
    for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos;
         at = info.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3u) << info;
    EXPECT_EQ(app.LastScannedFile(), old.string());
    ASSERT_FALSE(app.RecentFiles().empty());
    EXPECT_EQ(app.RecentFiles().front(), old.string());
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1) << (script.messages.empty() ? "" : script.messages.back());
    const CCorvanelle4Doc& document = *app.DocumentAt(0);
    EXPECT_TRUE(document.IsRecognitionResult());
    EXPECT_EQ(document.GetPathName(), (folder / "Old.diz").string());
    int measures = 0;
    for (int p = 0; p < document.GetScore()->GetPartCount(); ++p)
        if (const auto* part = dynamic_cast<const CPart*>(document.GetScore()->GetPart(p)))
            for (int s = 0; s < part->GetSystemManager()->GetSystemCount(); ++s)
                measures += part->GetSystemManager()->GetSystem(s)->GetMeasureCount();
    EXPECT_GE(measures, 3 * 4) << "the engraved page's measures, three times";

    // The program's own dialog, left with Cancel.
    ASSERT_TRUE(app.Router().Route(kCmdScanOwnInterface));
    EXPECT_EQ(app.GetSettingDword(kSettingScanFlags), 406u) << "multi-page mode stays on";
    CMarkingScript leave({[](QDialog& scan) {
        ASSERT_NE(dynamic_cast<CScanDlg*>(&scan), nullptr);
        scan.reject();
    }});
    ASSERT_TRUE(app.Router().Route(kCmdScan));
    EXPECT_EQ(leave.Done(), 1u);
    EXPECT_TRUE(app.LastScannedFile().empty());
    app.ExitInstance();
}

// Thirty-two sheets from the document feeder through the program's own scan dialog in multi-page mode: the
// dialog asks for the next page after each of the first 31 and ends the run with the 32nd, so no 33rd page is
// ever scanned (the one way 33 pages would reach the image editor). "Open Pages in Image Editor" then gives an
// image document of the 32 pages, brought into the document's form: the white paper is white.
TEST_F(CCorvanelle4AppScanTest, ThirtyTwoFeederPagesThroughTheScanDialogOpenInTheImageEditor) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    SetDefaultScanSource("test:0");
    app.SetSettingBool(kSettingSelectBeforeScan, false);
    app.SetSettingDword(kSettingScanFlags, 0x10 | 0x100);  // cropping, multi-page mode; no automatic preview
    app.SetSettingInt(kSettingScanResolution, 150);
    app.SetSettingInt(kSettingScanBrightness, 0);
    app.SetSettingInt(kSettingScanBits, 8);
    int sheets = 0;
    app.SetScanPreparation([&sheets](CScanRequest& request) {
        ++sheets;
        request.SetSourceOption("source", "Automatic Document Feeder");
        request.SetSourceOption("test-picture", "Solid white");
    });
    // Presses Final Scan whenever the dialog waits for it (queued: the scan runs its own event loop), and answers
    // the next-page questions and the post-scan choice.
    int nextPages = 0;
    bool pressQueued = false;
    bool opened = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->property("answered").toBool())
            return;
        if (dynamic_cast<CScanDlg*>(dialog) != nullptr) {
            QAbstractButton* scan = ButtonOf(*dialog, "Final &Scan");
            if (scan != nullptr && scan->isEnabled() && !pressQueued) {
                pressQueued = true;
                QMetaObject::invokeMethod(scan, &QAbstractButton::click, Qt::QueuedConnection);
            }
        } else if (QAbstractButton* next = ButtonOf(*dialog, "Next Page")) {
            dialog->setProperty("answered", true);
            ++nextPages;
            pressQueued = false;
            next->click();
        } else if (QAbstractButton* editor = ButtonOf(*dialog, "Open Pages in Image Editor")) {
            dialog->setProperty("answered", true);
            opened = true;
            editor->click();
        }
    });
    driver.start();
    ASSERT_TRUE(app.Router().Route(kCmdScan));
    EXPECT_EQ(sheets, 32);
    EXPECT_EQ(nextPages, 31) << "the 32nd page ends the run";
    ASSERT_TRUE(opened);
    CImageFrame* frame = app.ActiveImageFrame();
    ASSERT_NE(frame, nullptr);
    const CImageDoc& document = frame->Document();
    ASSERT_EQ(document.GetPageCount(), 32);
    EXPECT_TRUE(document.IsModified());
    for (const int index : {0, 31}) {
        const RasterImage& page = *document.GetPage(index);
        ASSERT_EQ(GetImageType(page), IMG_GRAY8);
        EXPECT_EQ(GetImageRow(page, 20)[20], 255) << "page " << index << ": the paper is white";
    }
    app.ExitInstance();
}

// A jam with no image through the scanner's own acquisition: "Scanner not ready." and no pages.
TEST_F(CCorvanelle4AppScanTest, AJamWithNoImageSaysTheScannerIsNotReady) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    SetDefaultScanSource("test:0");
    app.SetSettingBool(kSettingSelectBeforeScan, false);
    ASSERT_TRUE(app.Router().Route(kCmdScanScannerInterface));
    app.SetScanPreparation(
        [](CScanRequest& request) { request.SetSourceOption("read-return-value", "SANE_STATUS_JAMMED"); });
    script.messages.clear();
    ASSERT_TRUE(app.Router().Route(kCmdScan));
    ASSERT_FALSE(script.messages.empty());
    EXPECT_EQ(script.messages.back(), "Scanner not ready.");
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
