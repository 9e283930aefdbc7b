/*
 * Runs the program's image handling end to end: opening TIFF and PDF files, editing, saving, PDF
 * output through the built-in writer or a print queue, and taking over scanned pages. Commands go
 * through the app's router as menu choices would, while a scripted dialog object supplies the
 * answers and records what was asked. Results are read back from disk, often with external tools,
 * so the checks do not rest on the program's own view of its output. Each test sets its script
 * values before routing the command that asks for them.
 */
#include "app/main/CCorvanelle4App.h"
#include "app/main/CSelectPDFPrinterDlg.h"
#include "app/main/PdfConversionDialogs.h"

#include "app/CommandOutput.h"
#include "app/main/PrivateHome.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CImageView.h"
#include "app/ui/IDialogScript.h"
#include "imaging/ImagePages.h"
#include "imaging/PdfToTiff.h"
#include "imaging/RasterImage.h"
#include "properties/CPropertyItem.h"
#include "properties/CPropertySet.h"
#include "support/PrivatePrintServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Answers for the user and keeps the questions. Both message box forms record into the same list,
// but the checked one returns 0 whatever answer holds.
class CImageScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return answer;
    }
    int CheckedMessageBox(const std::string& text, int&) override {
        messages.push_back(text);
        return 0;
    }
    // The proposal is recorded even when the user cancels, so a test can check the suggested name
    // without saving. On a cancel filterIndex stays as the caller set it.
    std::optional<std::string> SaveFileName(const std::string& proposed, int& filterIndex) override {
        proposals.push_back(proposed);
        if (!savePath)
            return std::nullopt;
        filterIndex = saveFilter;
        return savePath;
    }
    // Each request uses up one path; an empty queue acts as Cancel, so an unexpected second
    // request opens nothing.
    std::optional<std::string> OpenFileName() override {
        if (openPaths.empty())
            return std::nullopt;
        std::string path = openPaths.front();
        openPaths.pop_front();
        return path;
    }
    bool NewDocumentDialog() override { return false; }

    int answer = 2;  // Cancel
    std::vector<std::string> messages;
    std::vector<std::string> proposals;
    std::deque<std::string> openPaths;
    // Empty means that Save As is cancelled.
    std::optional<std::string> savePath;
    int saveFilter = 3;
};

using test::RunCommand;

class CCorvanelle4AppImagesTest : public testing::Test {
protected:
    // Points the home and XDG folders into the temporary folder, so settings and cached pages of
    // one test do not reach the user's files or another test. CUPS_SERVER names a socket that is
    // not created here, which keeps the machine's real print queues out. This must happen before a
    // test constructs its app.
    CCorvanelle4AppImagesTest() {
        setenv("HOME", m_folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("CUPS_SERVER", (m_folder / "no-print-server.sock").c_str(), 1);
        fs::create_directories(m_folder / "run");
    }

    test::CTempFolder m_folder;
    CImageScript m_script;

private:
    // Members are initialised before the constructor body runs, so this object is built while the
    // variables still have their earlier values. A variable newly set in the constructor belongs
    // in this list too. Being declared last, it is destroyed before the temporary folder.
    test::CSavedEnvironment m_saved{"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                    "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR",
                                    "CUPS_SERVER"};
};

TEST_F(CCorvanelle4AppImagesTest, FileOpenShowsATiffPageEditsItAndSavesIt) {
    const fs::path page = m_folder / "page.TIF";
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / "melody-300.tif", page);
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    m_script.openPaths = {page.string()};
    app.Router().Route(kCmdFileOpen);
    CImageFrame* frame = app.ActiveImageFrame();
    ASSERT_NE(frame, nullptr) << (m_script.messages.empty() ? "" : m_script.messages.back());
    CImageDoc& document = frame->Document();
    EXPECT_EQ(document.GetPageCount(), 1);
    EXPECT_EQ(frame->View().ZoomPercent(), 33);

    // Copied before Invert, because the comparison after saving needs the page as it was.
    const RasterImage before = *document.GetCurrentImage();
    ASSERT_TRUE(app.Router().Update(ImageCommands::kInvert).IsEnabled());
    app.Router().Route(ImageCommands::kInvert);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(app.Router().Update(kCmdEditUndo).IsEnabled());
    EXPECT_FALSE(app.Router().Update(ImageCommands::kZoomNoHandlerFirst).IsEnabled()) << "800%";

    // File > Save writes the bilevel page over its own Group 4 file.
    app.Router().Route(kCmdFileSave);
    EXPECT_FALSE(document.IsModified());
    // Loaded again from the file, so the check covers what Save wrote and not the document in
    // memory. One byte is enough to compare: byte 10 of row 100 holds pixels 80 to 87, and an
    // inverted byte differs from its original whatever its value.
    auto saved = LoadImagePages(page, nullptr);
    ASSERT_TRUE(saved);
    const RasterImage& written = GetListImage(*saved, 0);
    ASSERT_EQ(GetImageHeight(written), GetImageHeight(before));
    EXPECT_NE(GetImageRow(written, 100)[10], GetImageRow(before, 100)[10]) << "inverted";
    EXPECT_NE(RunCommand("tiffinfo " + page.string()).find("CCITT Group 4"), std::string::npos);
}

TEST_F(CCorvanelle4AppImagesTest, RecognizeStopsWhenTheSaveQuestionIsCancelled) {
    const fs::path page = m_folder / "page.TIF";
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / "melody-300.tif", page);
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.OpenImageDocument(page.string()));
    // The edit makes the document modified, and that is what brings up the save question when
    // recognition is requested.
    app.Router().Route(ImageCommands::kInvert);
    m_script.answer = 2;  // Cancel
    app.Router().Route(kCmdRecognize);
    // A fatal check, since back() on an empty vector is undefined. The rfind from position 0 below
    // is a prefix test, so text after the file name may vary.
    ASSERT_FALSE(m_script.messages.empty());
    EXPECT_EQ(m_script.messages.back().rfind("Save changes to page.TIF", 0), 0u) << m_script.messages.back();
    EXPECT_EQ(app.CountDocuments(0xFF), 0) << "no recognition ran";
    EXPECT_TRUE(app.ActiveImageFrame()->Document().IsModified());
}

TEST_F(CCorvanelle4AppImagesTest, APdfOpensThroughItsConvertedPagesAndSaveProposesThePdfsFolder) {
    const fs::path pdf = m_folder / "scores" / "song.pdf";
    fs::create_directories(pdf.parent_path());
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "imaging" / "lily-three-pages.pdf", pdf);
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    m_script.openPaths = {pdf.string()};
    app.Router().Route(kCmdFileOpen);
    CImageFrame* frame = app.ActiveImageFrame();
    ASSERT_NE(frame, nullptr);
    // The expected count comes from pdfinfo instead of a fixed number. "Pages:" has six
    // characters, so at + 6 is just behind the colon, and stoi skips the blanks and stops at the
    // line's end.
    const std::string info = RunCommand("pdfinfo " + pdf.string());
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(frame->Document().GetPageCount(), std::stoi(info.substr(at + 6)));
    EXPECT_FALSE(fs::exists(pdf.parent_path() / "song.tif")) << "the converted pages stay in the cache";

    // Save has to ask for a name here, because the document came from a PDF. With savePath empty
    // the question is cancelled, so the proposal is all this step yields.
    app.Router().Route(kCmdFileSave);
    ASSERT_EQ(m_script.proposals.size(), 1u);
    EXPECT_EQ(m_script.proposals[0], (pdf.parent_path() / "song").string());
}

TEST_F(CCorvanelle4AppImagesTest, SaveAsPdfWithTheBuiltInWriterGivesAPdfPagePerPageThatRendersAsThePage) {
    const fs::path page = m_folder / "two.tif";
    {
        // Two pages at 100 dpi with a dark band each, in different places.
        std::vector<std::unique_ptr<RasterImage>> images;
        // Borrowed pointers for SaveImageArray, with images as the owner. get() is called before
        // the move, which empties image; the raster itself stays where it is, so the pointer
        // remains valid.
        std::vector<const RasterImage*> pointers;
        for (int index = 0; index < 2; ++index) {
            auto image = std::make_unique<RasterImage>();
            // Height comes before width: 300 rows of 200 pixels. At 100 dpi that is 2 by 3 inches,
            // so rendering the PDF at 100 dpi must give 200 by 300 pixels again.
            ASSERT_EQ(CreateImage(*image, 300, 200, IMG_BILEVEL), kRasterOk);
            SetDpiX(*image, 100);
            SetDpiY(*image, 100);
            // The band covers rows 40 to 79 on the first page and 140 to 179 on the second. Bytes
            // 0 to 9 are pixels 0 to 79. Different rows let the comparison notice swapped or
            // repeated pages.
            for (int y = 40 + 100 * index; y < 80 + 100 * index; ++y)
                for (int x = 0; x < 10; ++x)
                    GetImageRow(*image, y)[x] = 0xFF;
            pointers.push_back(image.get());
            images.push_back(std::move(image));
        }
        ASSERT_EQ(SaveImageArray(page, pointers, kSaveTiffGroup4), kRasterOk);
    }
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.OpenImageDocument(page.string()));
    app.SetPrefInt(0x2090, 0);
    EXPECT_FALSE(app.Router().Update(ImageCommands::kSaveAsPdf).IsEnabled()) << "no PDF output chosen";
    app.SetPrefInt(0x2090, 2);  // a driver the print server does not have: the program's own writer
    ASSERT_TRUE(app.Router().Update(ImageCommands::kSaveAsPdf).IsEnabled());
    const fs::path pdf = m_folder / "two.pdf";
    m_script.savePath = pdf.string();
    app.Router().Route(ImageCommands::kSaveAsPdf);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(m_script.proposals.back(), (m_folder / "two.pdf").string());
    const std::string info = RunCommand("pdfinfo " + pdf.string());
    const auto pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pagesAt + 6)), 2) << info;

    // Rendered at the pages' resolution, each PDF page shows its page: the band where the page has it.
    RunCommand("pdftoppm -r 100 -gray " + pdf.string() + " " + (m_folder / "render").string());
    const CImageDoc& document = app.ActiveImageFrame()->Document();
    for (int index = 0; index < 2; ++index) {
        // pdftoppm numbers its files from 1, while the document's pages count from 0. Both passes
        // reuse render.tif, so each must load it before the next one overwrites it.
        const fs::path render = m_folder / ("render-" + std::to_string(index + 1) + ".pgm");
        // The raster library reads no PGM: ImageMagick turns the render into a gray TIFF first.
        RunCommand("convert " + render.string() + " -depth 8 -type Grayscale " + (m_folder / "render.tif").string());
        auto pages = LoadImagePages(m_folder / "render.tif", nullptr);
        ASSERT_TRUE(pages) << render;
        const RasterImage& rendered = GetListImage(*pages, 0);
        const RasterImage& original = *document.GetPage(index);
        ASSERT_NEAR(GetImageWidth(rendered), 200, 1);
        ASSERT_NEAR(GetImageHeight(rendered), 300, 1);
        int differing = 0;
        // Leaving out two pixels at each border keeps the indices inside a render that came out
        // one pixel smaller, and ignores blending at the page edge.
        for (int y = 2; y < 298; ++y)
            for (int x = 2; x < 198; ++x) {
                // The original packs eight pixels in a byte, leftmost in the highest bit: x = 10
                // is byte 1, mask 0x20. The render has one gray byte per pixel, where a value
                // below 128 counts as black.
                const bool black = (GetImageRow(original, y)[x / 8] & (0x80 >> (x % 8))) != 0;
                differing += black != (GetImageRow(rendered, y)[x] < 128);
            }
        // The limit is 592 pixels. A missing band would differ in 40 rows of 78 compared columns,
        // 3120 pixels, and a band in the wrong place in twice that, so both fail clearly.
        EXPECT_LT(differing, 2 * 296) << "page " << index << ": at most the band's edges differ";
    }
}

TEST_F(CCorvanelle4AppImagesTest, TheConversionNoticeCountsThePagesAndItsCancelStopsTheConversion) {
    const fs::path pdf = fs::path(CORV_TEST_DATA_DIR) / "imaging" / "lily-three-pages.pdf";
    {
        // First a full run as the reference: three pages counted and the notice gone. The block
        // ends this object before the cancelled run begins with a fresh count.
        CPdfConversionDialogs dialogs(nullptr);
        ASSERT_EQ(ConvertPdfToTiff(pdf, m_folder / "all.tif", &dialogs), PdfConversion::Ready);
        EXPECT_EQ(dialogs.PagesShown(), 3);
        EXPECT_EQ(dialogs.Notice(), nullptr) << "hidden at the end";
    }
    CPdfConversionDialogs dialogs(nullptr);
    // Cancel is pressed while the notice shows the first pages.
    QTimer::singleShot(0, [&dialogs] {
        if (dialogs.Notice())
            dialogs.Notice()->Cancel();
    });
    // The queued Cancel can run only if the conversion processes events while it works. Were the
    // notice not up at that moment, the lambda would do nothing and this check would fail. A
    // cancelled conversion must also leave no file under the target name.
    EXPECT_EQ(ConvertPdfToTiff(pdf, m_folder / "cancelled.tif", &dialogs), PdfConversion::Cancelled);
    EXPECT_LT(dialogs.PagesShown(), 3);
    EXPECT_FALSE(fs::exists(m_folder / "cancelled.tif"));
}

// Save as PDF with a print server queue chosen (8336 = 4, the queue named in 8337): the PDF Printer dialog lists
// the queue and the three pages come out of it as a PDF of three pages. Once through a queue that hands on the
// job as it was sent, once through a cups-pdf queue, which makes its own PDF of what it was sent.
TEST_F(CCorvanelle4AppImagesTest, SaveAsPdfToAPrintServerQueuePrintsEveryPage) {
    // Starts with a queue that is not a target of the test, so the dialog has to list the added
    // queues beside another one. Without a running server the test is skipped, not failed.
    test::CPrivatePrintServer server(m_folder.Path(), {"Office-Laser"});
    if (!server.Running())
        GTEST_SKIP() << server.Problem();
    struct TQueue {
        std::string name;
        fs::path out;
        bool cupsPdf;
    };
    // cups-pdf's settings file is named after the queue: a name of this run's own.
    const TQueue queues[] = {{"Page-PDF", m_folder / "captured", false},
                             {"Corvanelle-Test-PDF-" + std::to_string(getpid()), m_folder / "cups-pdf", true}};
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "imaging" / "lily-three-pages.pdf", m_folder / "three.pdf");
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.OpenImageDocument((m_folder / "three.pdf").string()));
    for (const TQueue& queue : queues) {
        SCOPED_TRACE(queue.name);
        if (queue.cupsPdf) {
            // A missing cups-pdf backend passes over this queue with a note, while a failure with
            // the backend installed is an error. Both continue, so the result of the other queue
            // still counts.
            if (!server.AddPdfQueue(queue.name, queue.out)) {
                if (!fs::exists("/usr/lib/cups/backend/cups-pdf")) {
                    std::cout << "cups-pdf is not installed: its queue is not tried\n";
                    continue;
                }
                ADD_FAILURE() << server.Problem();
                continue;
            }
        } else {
            fs::create_directories(queue.out);
            ASSERT_TRUE(server.AddQueue(queue.name, "capture:" + (queue.out / "job.pdf").string()));
        }
        {
            // Built after the queue was added, so that the dialog can find it, and closed by the
            // block before printing starts.
            CSelectPDFPrinterDlg dialog;
            bool listed = false;
            for (int i = 0; i < dialog.Printers()->count(); ++i)
                listed = listed || dialog.Printers()->itemText(i) == QString::fromStdString(queue.name);
            EXPECT_TRUE(listed) << "the PDF Printer dialog lists the queue";
        }
        // 0x2090 and 0x2091 are the 8336 and 8337 named above. The edits belong between the two
        // SyncAll calls, and both are made before SyncAll(true). The casts are unchecked, so the
        // items must really have these types.
        app.PreferenceSet()->SyncAll(false);
        static_cast<CPropertyItem_string*>(app.PreferenceSet()->Find(0x2091))->SetEdit(queue.name);
        static_cast<CPropertyItem_int*>(app.PreferenceSet()->Find(0x2090))->SetEdit(4);
        app.PreferenceSet()->SyncAll(true);
        ASSERT_TRUE(app.Router().Update(ImageCommands::kSaveAsPdf).IsEnabled());
        app.Router().Route(ImageCommands::kSaveAsPdf);
        // The queue's PDF is complete once pdfinfo reads its pages.
        std::string info;
        // Printing goes on after the command returns, so the folder is polled up to 300 times with
        // 100 ms pauses, about 30 s. A file still being written gives no "Pages:" line and is
        // tried again.
        for (int attempt = 0; attempt < 300 && info.find("Pages:") == std::string::npos; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // With an error code a folder that does not exist yet counts as empty instead of
            // throwing. file_size reports failure as a huge value, which passes the size test, so
            // the error is checked after it.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(queue.out, error))
                if (entry.path().extension() == ".pdf" && fs::file_size(entry.path(), error) > 0 && !error)
                    info = RunCommand("pdfinfo '" + entry.path().string() + "' 2>/dev/null");
        }
        const auto at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << "the queue wrote no PDF";
        EXPECT_EQ(std::stoi(info.substr(at + 6)), 3);
    }
}

TEST_F(CCorvanelle4AppImagesTest, ThirtyThreeScannedPagesKeepThirtyTwoAsScanned) {
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    CCorvanelle4App::TScannedPages pages;
    // One page more than the 32 the document is expected to keep.
    for (int index = 0; index < 33; ++index) {
        auto page = std::make_unique<RasterImage>();
        ASSERT_EQ(CreateImage(*page, 40, 30, IMG_BILEVEL), kRasterOk);
        GetImageRow(*page, 0)[0] = 0xF0;  // the scanner's recognition form: set bits are the paper
        pages.push_back(std::move(page));
    }
    ASSERT_TRUE(app.OpenScannedPagesInEditor(pages));
    // The call takes over the caller's list and leaves it empty, including the page that did not
    // fit.
    EXPECT_TRUE(pages.empty());
    CImageFrame* frame = app.ActiveImageFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Document().GetPageCount(), 32);
    EXPECT_TRUE(frame->Document().IsModified());
    // Index 31 is the last page kept. Its 0xF0 comes through unchanged, whereas the two-page scan
    // in the next test is inverted.
    EXPECT_EQ(GetImageRow(*frame->Document().GetPage(31), 0)[0], 0xF0) << "not normalised";
}

TEST_F(CCorvanelle4AppImagesTest, ScannedPagesAreNormalisedIntoTheDocumentsForm) {
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({}));
    CCorvanelle4App::TScannedPages pages;
    for (int index = 0; index < 2; ++index) {
        auto page = std::make_unique<RasterImage>();
        ASSERT_EQ(CreateImage(*page, 40, 32, IMG_BILEVEL), kRasterOk);
        // A width of 32 pixels fills exactly four bytes, so each row is entirely paper or entirely
        // ink and one byte stands for the row.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 4; ++x)
                GetImageRow(*page, y)[x] = y == 5 ? 0x00 : 0xFF;  // paper set, one line of ink
        pages.push_back(std::move(page));
    }
    ASSERT_TRUE(app.OpenScannedPagesInEditor(pages));
    CImageFrame* frame = app.ActiveImageFrame();
    ASSERT_NE(frame, nullptr);
    // Normalising swaps the bits: the ink row goes from 0x00 to 0xFF and a paper row from 0xFF to
    // 0x00. The second page is examined to show that the change reaches beyond the first.
    EXPECT_EQ(GetImageRow(*frame->Document().GetPage(1), 5)[0], 0xFF) << "the ink is black";
    EXPECT_EQ(GetImageRow(*frame->Document().GetPage(1), 20)[0], 0x00);
}

}  // namespace
}  // namespace corv
